/*
 * Decodes and encodes MIME transfer encodings: base64, quoted-printable, and the Q form of encoded
 * words. The decoders never fail. Base64 skips characters outside its alphabet, and an "=" that
 * starts no valid escape is kept as written. Both the quoted-printable and Q decoders read "=XY"
 * escapes through AppendEscape. The encoders split lines on CRLF and write CRLF, and
 * EncodeQuotedPrintable wraps each line with soft breaks so that no output line is longer than 76
 * characters.
 */
#include "codecs.h"

#include <algorithm>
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
  // The size test comes first, so that size() - 3 cannot wrap around for texts shorter than three
  // bytes.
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
  // Each character adds 6 bits; after four characters the 24 bits become three bytes.
  std::uint32_t group = 0;
  int count = 0;
  for (const char c : text) {
    // Padding ends the data, and anything after the first "=" is ignored.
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
  // Leftover characters hold whole bytes in their top bits: 2 characters are 12 bits, giving 1
  // byte, and 3 characters are 18 bits, giving 2 bytes. For "QQ", group = 16·64+16 = 1040, and
  // 1040 >> 4 = 65, which is 'A'. A single leftover character holds fewer than 8 bits and is
  // dropped.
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
    // A CR is removed only before an LF, so a lone CR stays in the content.
    if (hasEnd && contentEnd > i && text[contentEnd - 1] == '\r') --contentEnd;
    // lineEnd keeps the line's own "\r\n", "\n" or nothing, and is copied unless a soft break
    // removes it.
    const std::string_view lineEnd = text.substr(contentEnd, (hasEnd ? end + 1 : end) - contentEnd);
    // Blanks at the end of a line were added on the way (RFC 2045 rule 3).
    while (contentEnd > i && IsBlank(text[contentEnd - 1])) --contentEnd;
    bool soft = false;
    for (std::size_t j = i; j < contentEnd; ++j) {
      if (text[j] != '=') {
        out.push_back(text[j]);
        continue;
      }
      // Because trailing blanks were stripped first, "=" followed by blanks still counts as a soft
      // break.
      if (j + 1 == contentEnd) {
        soft = true;  // "=" ends the line: the line break is not part of the text
        break;
      }
      // Both hex digits must lie inside the line's content. For "=4" at a line's end, j + 2 equals
      // contentEnd, so the "=" is kept as written.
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

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::size_t kMaxQuotedPrintableLine = 76;

void AppendHexEscape(unsigned char c, std::string& out) {
  out.push_back('=');
  out.push_back(kHexDigits[c >> 4]);
  out.push_back(kHexDigits[c & 0x0f]);
}

void EncodeQuotedPrintableLine(std::string_view line, std::string& out) {
  std::size_t column = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    const bool last = i + 1 == line.size();
    // A blank is literal except as the line's last character, because the decoder strips trailing
    // blanks; there it becomes "=20" or "=09". CR, a lone LF, "=" and 8-bit bytes are always
    // escaped.
    const bool literal = (c >= 33 && c <= 126 && c != '=') || (IsBlank(line[i]) && !last);
    const std::size_t width = literal ? 1 : 3;
    // The line's last character may use the column a soft break's "=" would need.
    const std::size_t room = last ? kMaxQuotedPrintableLine : kMaxQuotedPrintableLine - 1;
    if (column + width > room) {
      out += "=\r\n";
      column = 0;
    }
    if (literal)
      out.push_back(line[i]);
    else
      AppendHexEscape(c, out);
    column += width;
  }
}

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  // Missing bytes of the last group count as zero. Only n + 1 characters carry data and the rest
  // are "=": one byte gives two characters and "==", two bytes give three characters and "=".
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k)
      out.push_back(k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3f] : '=');
  }
  return out;
}

std::string EncodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  std::size_t start = 0;
  // The "<=" together with the break below also encodes the empty line after a final CRLF, so an
  // input ending in CRLF gives output ending in CRLF, and an empty input gives empty output.
  while (start <= text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EncodeQuotedPrintableLine(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), out);
    if (end == std::string_view::npos) break;
    out += "\r\n";
    start = end + 2;
  }
  return out;
}

}  // namespace tw::mime
