// The small readers every mail protocol client applies to a server's lines: prefixes without
// regard to case, blanks, and decimal numbers that cannot overflow whatever the server sends.
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>

#include "text.h"

namespace tw {

// Whether line begins with prefix, ASCII case ignored: "+ok", "subject:" and "* ok" all count.
inline bool HasPrefixNoCase(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (ToLowerAscii(line[i]) != ToLowerAscii(prefix[i])) return false;
  return true;
}

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The first position at or after pos that holds neither a blank nor a tab (the end when none).
inline std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return pos;
}

inline bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether text is one or more decimal digits and nothing else.
inline bool IsDecimal(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDecimalDigit(c)) return false;
  return true;
}

// The decimal number at text[pos] into value, held at T's largest value rather than
// overflowing; pos moves past its digits. False, with nothing moved, when no digit is there.
template <typename T>
bool ReadDecimal(std::string_view text, std::size_t& pos, T& value) {
  if (pos >= text.size() || !IsDecimalDigit(text[pos])) return false;
  constexpr T kLargest = std::numeric_limits<T>::max();
  T v = 0;
  for (; pos < text.size() && IsDecimalDigit(text[pos]); ++pos)
    v = v > (kLargest - 9) / 10 ? kLargest : static_cast<T>(v * 10 + (text[pos] - '0'));
  value = v;
  return true;
}

}  // namespace tw
