// Secrets sealed for the current Windows user with the data protection API.
#pragma once

#include "data_protector.h"

namespace tw {

class CDpapiDataProtector : public CDataProtector {
 public:
  bool Protect(const std::string& plain, std::vector<std::uint8_t>& sealed) override;
  bool Unprotect(const std::vector<std::uint8_t>& sealed, std::string& plain) override;
};

}  // namespace tw
