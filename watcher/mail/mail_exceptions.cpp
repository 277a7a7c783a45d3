/*
 * Builds the texts of the mail exceptions: a given text is cut by CutBytes to kMaxMessage, and an
 * empty one gives way to a fixed text of its kind, with unlisted kinds taking a general one.
 * FormatText renders printf-style text into a string through a 1024-byte buffer.
 */
#include "mail_exceptions.h"

#include <cstdarg>
#include <cstdio>

#include "text.h"

namespace tw {

namespace {
constexpr std::size_t kMaxMessage = 511;
}

CSocketException::CSocketException(std::int32_t kind, const std::string& message) : m_kind(kind) {
  if (!message.empty()) {
    m_message = CutBytes(message, kMaxMessage);
  } else {
    switch (kind) {
      case kConnect: m_message = "Socket Connect Error"; break;
      case kRead: m_message = "Socket Read Error"; break;
      case kWrite: m_message = "Socket Write Error"; break;
      default: m_message = "General Socket Error"; break;
    }
  }
}

// Its text is never empty, so the kind's default never applies.
CCancelledException::CCancelledException() : CSocketException(kGeneral, "Check cancelled.") {}

CMessageException::CMessageException(std::int32_t kind, const std::string& message) : m_kind(kind) {
  if (!message.empty()) {
    m_message = CutBytes(message, kMaxMessage);
    return;
  }
  switch (kind) {
    case kPop3Login: m_message = "POP3 Login Error"; break;
    case kPop3General: m_message = "General POP3 Error"; break;
    case kImap4Login: m_message = "IMap4 Login Error"; break;
    case kImap4General: m_message = "General IMap4 Error"; break;
    case kMapiLogin: m_message = "Mapi Login Error"; break;
    case kMapiGeneral: m_message = "General Mapi Error"; break;
    // Kind 0 lands here, as this type's kinds start at 1.
    default: m_message = "Unknown Error"; break;
  }
}

std::string FormatText(const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n < 0) return std::string();
  // vsnprintf returns the full length needed, so a 1500-character result keeps only the 1023
  // characters written before the terminator.
  return std::string(buf,
                     static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1);
}

}  // namespace tw
