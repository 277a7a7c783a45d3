// UTF-8 inside the programs, UTF-16 at the Win32 boundary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

// Invalid UTF-8 bytes become U+FFFD; on platforms with a 32-bit wchar_t the result holds
// code points instead of UTF-16 units.
std::wstring Widen(const std::string& utf8);

// Unpaired surrogates become U+FFFD.
std::string Narrow(const std::wstring& wide);

// Decodes the code point at text[i] (i < text.size()) and moves i past it. A byte that does not
// start a valid, shortest-form sequence (overlong, surrogate, above U+10FFFF, cut short) decodes
// alone as U+FFFD, so one bad byte never swallows the good text behind it.
char32_t DecodeUtf8(std::string_view text, std::size_t& i);
void AppendUtf8(std::string& out, char32_t codePoint);

// The UTF-16 units a text takes once widened on Windows, as the registry and edit controls
// count it: a character above U+FFFF takes two, a byte that decodes as U+FFFD one.
std::size_t CountUtf16Units(std::string_view utf8);

// The longest prefix of whole characters that takes at most maxUnits UTF-16 units, so a cut
// never leaves half a sequence or half a surrogate pair.
std::string CutUtf16Units(const std::string& utf8, std::size_t maxUnits);

// Windows-1252 bytes (the usual ANSI code page of older settings) to UTF-8.
std::string Cp1252ToUtf8(const std::string& bytes);

}  // namespace tw
