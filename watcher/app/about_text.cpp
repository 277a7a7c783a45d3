/*
 * Builds the About sheet's plain texts by formatting into fixed stack buffers with snprintf, which
 * cuts an overlong result rather than overrunning, and by joining fixed prefixes to the caller's
 * strings.
 */
#include "about_text.h"

#include <cstdio>

#include "text.h"

namespace tw {

namespace {

constexpr std::size_t kMaxVersionChars = 39;

}  // namespace

std::string WindowsVersionText(bool ntFamily, unsigned major, unsigned minor, unsigned build) {
  char text[96];
  if (ntFamily) {
    std::snprintf(text, sizeof text, "Microsoft Windows NT %u.%u (Build: %u)", major, minor, build);
  } else if (major >= 4) {
    // Windows 98 reports 4.10 and Me 4.90; Windows 95 stays at 4.0.
    std::snprintf(text, sizeof text, "Microsoft Windows %s %u.%u", minor > 9 ? "98" : "95", major, minor);
  } else {
    // Only the low 15 bits of the build are printed: 0x8000|172 prints 172, and 0xFFFF prints
    // 32767.
    std::snprintf(text, sizeof text, "Microsoft Win32s %u.%u (Build: %u)", major, minor, build & 0x7FFFu);
  }
  return text;
}

std::string VersionLine(const std::string& productVersion) {
  // The cut counts characters, not bytes, so a version of 40 two-byte characters keeps 39 of them.
  return "Tidewatch version:  " + CutChars(productVersion, kMaxVersionChars);
}

std::string AboutCaption(const std::string& productName) {
  return "About " + productName;
}

std::string VersionLookupError(unsigned long code) {
  char text[32];
  std::snprintf(text, sizeof text, "Error %lu", code);
  return text;
}

}  // namespace tw
