// UTF-8 inside the programs, UTF-16 at the Win32 boundary.
#pragma once

#include <string>

namespace tw {

// Invalid UTF-8 bytes become U+FFFD; on platforms with a 32-bit wchar_t the result holds
// code points instead of UTF-16 units.
std::wstring Widen(const std::string& utf8);

// Unpaired surrogates become U+FFFD.
std::string Narrow(const std::wstring& wide);

// Windows-1252 bytes (the usual ANSI code page of older settings) to UTF-8.
std::string Cp1252ToUtf8(const std::string& bytes);

}  // namespace tw
