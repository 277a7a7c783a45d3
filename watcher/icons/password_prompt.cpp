/*
 * Counts wrong entries against the icon's stored password and maps each verdict to its message.
 */
#include "password_prompt.h"

namespace tw {

PasswordVerdict CPasswordAttempts::Check(const std::string& typed) {
  // The typed text is cut like the stored field is, so any extra characters beyond the field's
  // capacity are ignored.
  if (CutToCapacity(typed, CMailIcon::kPasswordCapacity) == m_password) return PasswordVerdict::Accepted;
  ++m_failures;
  return m_failures < kMaxFailures ? PasswordVerdict::TryAgain : PasswordVerdict::GiveUp;
}

const char* PasswordVerdictMessage(PasswordVerdict verdict) {
  switch (verdict) {
    case PasswordVerdict::TryAgain: return "Password Incorrect";
    case PasswordVerdict::GiveUp: return "Password Incorrect 3 times. Sorry";
    case PasswordVerdict::Accepted: break;
  }
  return "";
}

}  // namespace tw
