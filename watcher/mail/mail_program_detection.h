// The settings of the user's mail programs as new accounts find them: which programs have
// settings on this machine, and reading those settings into an account.
#pragma once

#include <cstdint>

namespace tw {

class CMailAccount;

class CMailProgramDetection {
 public:
  virtual ~CMailProgramDetection() = default;
  // Whether the settings of the mail program of a vendor (FindMailVendor) are present.
  virtual bool SettingsPresent(std::int32_t vendor) = 0;
  // Reads them into the account; wantsDialup tells whether they ask for a dial-up connection.
  // False when nothing could be read.
  virtual bool Import(std::int32_t vendor, CMailAccount& account, bool& wantsDialup) = 0;
};

// No mail program settings to offer.
class CNoMailProgramDetection : public CMailProgramDetection {
 public:
  bool SettingsPresent(std::int32_t) override { return false; }
  bool Import(std::int32_t, CMailAccount&, bool&) override { return false; }
};

}  // namespace tw
