#include "codecs.h"

#include <cstdint>

namespace tw::mime {

namespace {

// The value of a base64 character, or -1.
int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Appends the byte an "=XY" escape at text[i] stands for and returns true; false when text[i]
// starts no valid escape.
bool AppendEscape(std::string_view text, std::size_t i, std::string& out) {
  if (text.size() < 3 || i > text.size() - 3) return false;
  const int high = HexValue(text[i + 1]);
  const int low = HexValue(text[i + 2]);
  if (high < 0 || low < 0) return false;
  out.push_back(static_cast<char>(high * 16 + low));
  return true;
}

}  // namespace

std::string DecodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t group = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    const int value = Base64Value(static_cast<unsigned char>(c));
    if (value < 0) continue;
    group = (group << 6) | static_cast<std::uint32_t>(value);
    if (++count == 4) {
      out.push_back(static_cast<char>((group >> 16) & 0xFF));
      out.push_back(static_cast<char>((group >> 8) & 0xFF));
      out.push_back(static_cast<char>(group & 0xFF));
      group = 0;
      count = 0;
    }
  }
  if (count == 2) {
    out.push_back(static_cast<char>((group >> 4) & 0xFF));
  } else if (count == 3) {
    out.push_back(static_cast<char>((group >> 10) & 0xFF));
    out.push_back(static_cast<char>((group >> 2) & 0xFF));
  }
  return out;
}

std::string DecodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // One line and its end, if it has one.
    std::size_t end = text.find('\n', i);
    const bool hasEnd = end != std::string_view::npos;
    if (!hasEnd) end = text.size();
    std::size_t contentEnd = end;
    if (hasEnd && contentEnd > i && text[contentEnd - 1] == '\r') --contentEnd;
    const std::string_view lineEnd = text.substr(contentEnd, (hasEnd ? end + 1 : end) - contentEnd);
    // Blanks at the end of a line were added on the way (RFC 2045 rule 3).
    while (contentEnd > i && IsBlank(text[contentEnd - 1])) --contentEnd;
    bool soft = false;
    for (std::size_t j = i; j < contentEnd; ++j) {
      if (text[j] != '=') {
        out.push_back(text[j]);
        continue;
      }
      if (j + 1 == contentEnd) {
        soft = true;  // "=" ends the line: the line break is not part of the text
        break;
      }
      if (j + 2 < contentEnd && AppendEscape(text, j, out)) {
        j += 2;
        continue;
      }
      out.push_back('=');  // no escape: kept as written
    }
    if (!soft) out.append(lineEnd);
    i = hasEnd ? end + 1 : end;
  }
  return out;
}

std::string DecodeQ(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      out.push_back(' ');
    } else if (c == '=' && AppendEscape(text, i, out)) {
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace tw::mime
