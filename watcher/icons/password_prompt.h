// The rule of the icon's password prompt: three wrong entries and the prompt gives up.
#pragma once

#include <cstddef>
#include <string>

#include "mail_icon.h"
#include "settings_record.h"

namespace tw {

enum class PasswordVerdict { Accepted, TryAgain, GiveUp };

class CPasswordAttempts {
 public:
  static constexpr int kMaxFailures = 3;
  // The edit takes what the icon's password field keeps, so whatever the Security page
  // accepted can be typed again.
  static constexpr std::size_t kTypedLimit = TextLimit(CMailIcon::kPasswordCapacity);

  explicit CPasswordAttempts(std::string password) : m_password(std::move(password)) {}

  // Compared exactly, with case, as the field would keep the typed text.
  PasswordVerdict Check(const std::string& typed);
  int Failures() const { return m_failures; }

 private:
  std::string m_password;
  int m_failures = 0;
};

// The message shown after a wrong entry: "Password Incorrect", or the closing one.
const char* PasswordVerdictMessage(PasswordVerdict verdict);

}  // namespace tw
