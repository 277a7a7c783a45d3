// The exceptions of the mail clients. Both carry a kind and a text ready for the activity
// log; an empty text takes the default of its kind.
#pragma once

#include <cstdint>
#include <string>

namespace tw {

class CSocketException {
 public:
  static constexpr std::int32_t kConnect = 0;
  static constexpr std::int32_t kRead = 1;
  static constexpr std::int32_t kWrite = 2;
  static constexpr std::int32_t kGeneral = 3;

  explicit CSocketException(std::int32_t kind, const std::string& message = std::string());
  std::int32_t Kind() const { return m_kind; }
  const std::string& Message() const { return m_message; }

 private:
  std::int32_t m_kind;
  std::string m_message;  // at most 511 characters
};

// A wait ended because the user stopped the check (or the program is ending): not the
// server's fault, and every later wait of the same check ends the same way.
class CCancelledException : public CSocketException {
 public:
  CCancelledException();
};

class CMessageException {
 public:
  static constexpr std::int32_t kPop3Login = 1;
  static constexpr std::int32_t kPop3General = 2;
  static constexpr std::int32_t kImap4Login = 3;
  static constexpr std::int32_t kImap4General = 4;
  static constexpr std::int32_t kMapiLogin = 5;
  static constexpr std::int32_t kMapiGeneral = 6;

  explicit CMessageException(std::int32_t kind, const std::string& message = std::string());
  std::int32_t Kind() const { return m_kind; }
  const std::string& Message() const { return m_message; }

 private:
  std::int32_t m_kind;
  std::string m_message;
};

// printf-style formatting into a std::string, for the few texts that carry a number.
std::string FormatText(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace tw
