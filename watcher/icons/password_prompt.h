// The rule of the icon's password prompt: three wrong entries and the prompt gives up.
#pragma once

#include <cstddef>
#include <string>

namespace tw {

enum class PasswordVerdict { Accepted, TryAgain, GiveUp };

class CPasswordAttempts {
 public:
  static constexpr int kMaxFailures = 3;
  // The edit field holds 30 characters; only the first 29 count, as the stored password
  // never holds more.
  static constexpr std::size_t kComparedChars = 29;

  explicit CPasswordAttempts(std::string password) : m_password(std::move(password)) {}

  // Compared exactly, with case.
  PasswordVerdict Check(const std::string& typed);
  int Failures() const { return m_failures; }

 private:
  std::string m_password;
  int m_failures = 0;
};

// The message shown after a wrong entry: "Password Incorrect", or the closing one.
const char* PasswordVerdictMessage(PasswordVerdict verdict);

}  // namespace tw
