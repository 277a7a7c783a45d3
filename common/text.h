// Text helpers shared by every program: bounded copies, ASCII case rules and UTF-8 cuts.
#pragma once

#include <cstddef>
#include <string>

namespace tw {

// Copies src into dst[capacity], always terminated; returns false when src was cut.
bool CopyBounded(char* dst, std::size_t capacity, const char* src);

// The longest prefix of text that is at most maxBytes long and does not split a UTF-8
// sequence.
std::string CutBytes(const std::string& text, std::size_t maxBytes);

// The first maxChars characters (code points) of a UTF-8 text.
std::string CutChars(const std::string& text, std::size_t maxChars);

// Number of characters (code points) in a UTF-8 text.
std::size_t CountChars(const std::string& text);

char ToLowerAscii(char c);
std::string ToLowerAscii(const std::string& text);
bool EqualsNoCase(const std::string& a, const std::string& b);

// Position of needle in haystack, ignoring ASCII case; std::string::npos when absent.
std::size_t FindNoCase(const std::string& haystack, const std::string& needle, std::size_t from = 0);

bool IsSpaceAscii(char c);

}  // namespace tw
