/*
 * Byte-level helpers over UTF-8 and ASCII text. Character counting and cutting rest on
 * IsContinuation, which treats each byte of the form 10xxxxxx as part of the preceding character.
 * Nothing here decodes or validates sequences, and the case helpers change only A to Z.
 */
#include "text.h"

#include <cstring>

namespace tw {

bool CopyBounded(char* dst, std::size_t capacity, const char* src) {
  if (capacity == 0) return false;
  std::size_t n = std::strlen(src);
  // n < capacity leaves room for the terminator. With capacity 5, "abcd" fits whole, while
  // "abcdef" is cut to "abcd" and the function returns false.
  bool whole = n < capacity;
  if (!whole) n = capacity - 1;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
  return whole;
}

static bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

std::string CutBytes(const std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte dropped; it exists because the size exceeds maxBytes.
  std::size_t end = maxBytes;
  // Step back over continuation bytes so that no sequence is split; a stray
  // continuation byte run longer than a sequence is cut as plain bytes.
  std::size_t steps = 0;
  while (end > 0 && steps < 3 && IsContinuation(static_cast<unsigned char>(text[end]))) {
    --end;
    ++steps;
  }
  // Still on a continuation byte after three steps means no valid lead byte is near, so the cut
  // falls back to maxBytes. With "a\xC3\xA9b" and maxBytes 2, text[2] is a continuation byte, end
  // backs up to 1, and the result is "a".
  if (steps == 3 && IsContinuation(static_cast<unsigned char>(text[end]))) end = maxBytes;
  return text.substr(0, end);
}

std::size_t CountChars(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if (!IsContinuation(c)) ++n;
  return n;
}

std::string CutChars(const std::string& text, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsContinuation(static_cast<unsigned char>(text[i]))) {
      // Stops at the lead byte of character maxChars+1, so the continuation bytes of the last kept
      // character stay.
      if (chars == maxChars) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

char ToLowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ToLowerAscii(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = ToLowerAscii(c);
  return out;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  return true;
}

std::size_t FindNoCase(const std::string& haystack, const std::string& needle, std::size_t from) {
  // An empty needle matches at from itself, or nowhere when from lies past the end.
  if (needle.empty()) return from <= haystack.size() ? from : std::string::npos;
  if (haystack.size() < needle.size()) return std::string::npos;
  for (std::size_t i = from; i + needle.size() <= haystack.size(); ++i) {
    std::size_t j = 0;
    while (j < needle.size() && ToLowerAscii(haystack[i + j]) == ToLowerAscii(needle[j])) ++j;
    if (j == needle.size()) return i;
  }
  return std::string::npos;
}

bool IsSpaceAscii(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace tw
