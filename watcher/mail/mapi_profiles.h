// The MAPI profiles a MAPI account may log on with.
#pragma once

#include <string>
#include <vector>

namespace tw {

class CMapiProfiles {
 public:
  virtual ~CMapiProfiles() = default;
  // The profile names; empty when there are none or the mail library cannot be loaded.
  virtual std::vector<std::string> ListProfiles() = 0;
};

class CNoMapiProfiles : public CMapiProfiles {
 public:
  std::vector<std::string> ListProfiles() override { return {}; }
};

}  // namespace tw
