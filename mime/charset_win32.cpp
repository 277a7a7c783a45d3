#include <windows.h>

#include <climits>

#include "charset_platform.h"
#include "utf.h"

namespace tw::mime {

bool PlatformToUtf8(std::string_view bytes, const CPlatformCharset& charset, std::string& text) {
  text.clear();
  // The ISO-2022 code pages convert without being "valid" code pages of the system.
  const bool iso2022 = charset.codePage >= 50220 && charset.codePage <= 50229;
  if (!iso2022 && !IsValidCodePage(charset.codePage)) return false;
  if (bytes.empty()) return true;
  if (bytes.size() > static_cast<std::size_t>(INT_MAX / 2)) return false;
  const int size = static_cast<int>(bytes.size());
  // Strict first, so that a converter that would drop a bad byte silently is not asked; then
  // with the system's own replacement for what cannot be read.
  DWORD flags = MB_ERR_INVALID_CHARS;
  if (iso2022) flags = 0;  // they take no flags
  int wide = MultiByteToWideChar(charset.codePage, flags, bytes.data(), size, nullptr, 0);
  if (wide <= 0 && flags != 0) {
    if (GetLastError() != ERROR_NO_UNICODE_TRANSLATION) return false;
    flags = 0;
    wide = MultiByteToWideChar(charset.codePage, flags, bytes.data(), size, nullptr, 0);
  }
  if (wide <= 0) return false;
  std::wstring converted(static_cast<std::size_t>(wide), L'\0');
  if (MultiByteToWideChar(charset.codePage, flags, bytes.data(), size, converted.data(), wide) != wide)
    return false;
  text = Narrow(converted);
  return true;
}

}  // namespace tw::mime
