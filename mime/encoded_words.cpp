/*
 * Decodes the RFC 2047 encoded words of a header text into UTF-8, and encodes UTF-8 text as a row
 * of UTF-8 encoded words. DecodeHeaderText looks for each "=?" and asks ReadWord whether a whole
 * word starts there. It hands the plain stretches and the words, in order, to a CDecoder. The
 * CDecoder holds the decoded bytes of adjacent words of one charset and converts them together
 * when a plain stretch, another charset or the end makes it flush. EncodeHeaderWords chooses Q or
 * B once for the whole text, then fills each word with whole UTF-8 characters up to that word's
 * length budget.
 */
#include "encoded_words.h"

#include <algorithm>

#include "charset.h"
#include "codecs.h"
#include "utf.h"

namespace tw::mime {

namespace {

// CR and LF count as blanks, so a folded line between two words is dropped with the rest of the
// white space, and a word's encoded text cannot run over a line break.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A charset name is an RFC 2045 token of printable ASCII; anything else is no encoded word.
bool IsCharsetChar(char c) {
  return c > ' ' && c < 0x7f && c != '?';
}

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// DecodeBase64 reads anything; an encoded word must hold proper base64 to count as one.
bool IsBase64Word(std::string_view text) {
  // Counts the characters of the alphabet, then allows at most two "=" and nothing after them. A
  // data length of 4n+1 would leave a character that makes no byte. With padding, the whole word
  // must be a multiple of 4: "w6k=" and the unpadded "QQ" pass, while "w6k==" (length 5) and
  // "R3LDv" (data 5) fail.
  std::size_t data = 0;
  while (data < text.size() && IsBase64Char(text[data])) ++data;
  const std::size_t pad = text.size() - data;
  if (pad > 2 || text.find_first_not_of('=', data) != std::string_view::npos) return false;
  if (data % 4 == 1) return false;
  return pad == 0 || text.size() % 4 == 0;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// Only the shortest form of each code point passes. Lead bytes C0, C1 and above F4 fail at once,
// and the value is checked against the least value its length needs, against the surrogates and
// against 0x10FFFF, so E0 80 80 (value 0, below 0x800) is refused.
bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned int min = 0, code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xc2 && c <= 0xdf) {
      length = 2, min = 0x80, code = c & 0x1fu;
    } else if (c >= 0xe0 && c <= 0xef) {
      length = 3, min = 0x800, code = c & 0x0fu;
    } else if (c >= 0xf0 && c <= 0xf4) {
      length = 4, min = 0x10000, code = c & 0x07u;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3fu);
    }
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

// One parsed encoded word. Its views point into the header text, which must outlive it.
struct CWord {
  std::string_view charset;  // without its "*language" part
  char encoding = 'B';
  std::string_view encoded;
  std::size_t end = 0;  // just past "?="
};

// The encoded word that starts at text[start] ("=?"), if one does. Each scan stops at the
// next "?", so the scans of all the starts tried over a text stay linear in its length.
bool ReadWord(std::string_view text, std::size_t start, CWord& word) {
  std::size_t p = start + 2;
  const std::size_t charsetStart = p;
  while (p < text.size() && IsCharsetChar(text[p])) ++p;
  if (p == charsetStart || p + 2 >= text.size() || text[p] != '?' || text[p + 2] != '?') return false;
  const char letter = text[p + 1];
  if (letter != 'B' && letter != 'b' && letter != 'Q' && letter != 'q') return false;
  const std::string_view charset = text.substr(charsetStart, p - charsetStart);
  const std::size_t encodedStart = p + 3;
  p = encodedStart;
  while (p < text.size() && text[p] != '?' && !IsBlank(text[p])) ++p;
  if (p + 1 >= text.size() || text[p] != '?' || text[p + 1] != '=') return false;
  word.charset = charset.substr(0, charset.find('*'));
  word.encoding = letter == 'b' || letter == 'B' ? 'B' : 'Q';
  word.encoded = text.substr(encodedStart, p - encodedStart);
  word.end = p + 2;
  // The charset is cut at "*" only after the word has parsed, so "=?*de?Q?a?=" reads through to
  // here and is refused because it has no charset left.
  if (word.charset.empty()) return false;
  return word.encoding == 'Q' || IsBase64Word(word.encoded);
}

// Writes decoded header text into the caller's CDecodedText. Plain text goes out at once, while
// encoded words wait in m_pending as long as their charset stays the same, so the bytes of one
// character split over two words are converted together. Literal and a change of charset flush the
// run first, which keeps the output in text order.
class CDecoder {
 public:
  explicit CDecoder(CDecodedText& result) : m_result(result) {}

  void Literal(std::string_view bytes) {
    Flush();
    if (IsValidUtf8(bytes))
      m_result.text.append(bytes);
    else
      m_result.text += Cp1252ToUtf8(std::string(bytes));
  }

  void Word(const CWord& word) {
    // Charsets compare without case, so "x-martian" and "X-Martian" words join one run, and the
    // run keeps the name its first word gave.
    if (!m_pending.empty() && !EqualsNoCaseAscii(word.charset, m_charset)) Flush();
    if (m_pending.empty()) m_charset = word.charset;
    m_pending += word.encoding == 'B' ? DecodeBase64(word.encoded) : DecodeQ(word.encoded);
  }

  // Converts the run with the charset of its first word and reports that charset when the
  // conversion does not know it. Only bytes below 0x20 and 0x7F become spaces, so a decoded
  // "=0D=0A" cannot break the header line, and multi-byte UTF-8 passes untouched.
  void Flush() {
    if (m_pending.empty()) return;
    CConversion converted = ConvertToUtf8(m_pending, m_charset);
    m_pending.clear();
    if (!converted.known) Report(m_charset);
    for (char& c : converted.text)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    m_result.text += converted.text;
  }

 private:
  void Report(std::string_view charset) {
    std::vector<std::string>& names = m_result.unknownCharsets;
    // The name is cut before the checks, so two long names that share their first
    // kMaxReportedCharsetBytes bytes are reported once. Once the list is full, further names are
    // dropped.
    const std::string name(charset.substr(0, kMaxReportedCharsetBytes));
    if (names.size() >= kMaxReportedCharsets) return;
    if (std::find_if(names.begin(), names.end(),
                     [&](const std::string& n) { return EqualsNoCaseAscii(n, name); }) == names.end())
      names.push_back(name);
  }

  CDecodedText& m_result;
  std::string m_pending;  // the decoded bytes of adjacent words of one charset
  std::string_view m_charset;
};

}  // namespace

CDecodedText DecodeHeaderText(std::string_view text) {
  CDecodedText result;
  CDecoder decoder(result);
  std::size_t literalStart = 0;  // text not yet given to the decoder starts here
  bool afterWord = false;        // the text since literalStart follows an encoded word
  std::size_t p = text.find("=?");
  while (p != std::string_view::npos) {
    CWord word;
    // A "=?" that starts no valid word is passed over by one byte. literalStart stays where it is,
    // so the failed word's text remains in the plain stretch and comes out as written.
    if (!ReadWord(text, p, word)) {
      p = text.find("=?", p + 1);
      continue;
    }
    const std::string_view between = text.substr(literalStart, p - literalStart);
    const bool onlyBlanks = std::all_of(between.begin(), between.end(), IsBlank);
    // Only blanks that lie between two words are dropped; blanks after plain text or after a
    // failed word stay. Literal also flushes the pending run, so words separated by text are never
    // converted together.
    if (!(afterWord && onlyBlanks) && !between.empty()) decoder.Literal(between);
    decoder.Word(word);
    afterWord = true;
    literalStart = word.end;
    p = text.find("=?", literalStart);
  }
  if (literalStart < text.size()) decoder.Literal(text.substr(literalStart));
  decoder.Flush();
  return result;
}

namespace {

constexpr std::string_view kWordStartB = "=?UTF-8?B?";
constexpr std::string_view kWordStartQ = "=?UTF-8?Q?";
constexpr std::size_t kWordFrame = 12;  // "=?UTF-8?X?" and "?="

// The characters RFC 2047 section 5 (3) lets a Q-encoded word in a phrase carry as they are.
bool IsQLiteral(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' || c == '*' ||
         c == '+' || c == '-' || c == '/';
}

// Space becomes "_", so "_" itself, "=", "?" and every other byte that is not a literal take the
// "=XX" form with upper-case hex. QLength counts the same 1 or 3 characters per byte, and the
// budget check relies on that.
void AppendQ(char c, std::string& out) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  if (IsQLiteral(c)) {
    out.push_back(c);
  } else if (c == ' ') {
    out.push_back('_');
  } else {
    const auto b = static_cast<unsigned char>(c);
    out.push_back('=');
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 0x0f]);
  }
}

std::size_t QLength(std::string_view bytes) {
  std::size_t n = 0;
  for (char c : bytes) n += IsQLiteral(c) || c == ' ' ? 1 : 3;
  return n;
}

// The padded base64 length, for example 4 bytes give (4 + 2) / 3 * 4 = 8.
std::size_t BLength(std::size_t bytes) {
  return (bytes + 2) / 3 * 4;
}

// The length of the UTF-8 character at text[i]: its lead byte's count, or 1 for a stray
// continuation byte, never past the end.
std::size_t CharLength(std::string_view text, std::size_t i) {
  // Bytes below C0 (ASCII or a stray continuation byte) and leads F8 to FF count as 1. Only
  // continuation bytes that are really present are taken, so a sequence cut short by the end or by
  // another lead gives a shorter length.
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t n = 1;
  if (lead >= 0xf0 && lead < 0xf8)
    n = 4;
  else if (lead >= 0xe0)
    n = lead < 0xf0 ? 3 : 1;
  else if (lead >= 0xc0)
    n = 2;
  std::size_t k = 1;
  while (k < n && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80) ++k;
  return k;
}

}  // namespace

std::vector<std::string> EncodeHeaderWords(std::string_view text, std::size_t firstWordChars) {
  // Ties go to Q. For example, "Notes for José?" is 16 bytes and takes 22 characters in Q against
  // 24 in base64, so Q is used.
  const bool useQ = QLength(text) <= BLength(text.size());
  std::vector<std::string> words;
  std::size_t budget = std::min(firstWordChars, kMaxEncodedWordChars);
  std::size_t start = 0;
  while (start < text.size()) {
    // Take whole characters while the encoded form still fits the budget.
    std::size_t end = start;
    while (end < text.size()) {
      const std::size_t next = end + CharLength(text, end);
      const std::size_t encoded = useQ ? QLength(text.substr(start, next - start)) : BLength(next - start);
      if (kWordFrame + encoded > budget) break;
      end = next;
    }
    // No character fits the budget. With euro + euro and a budget of 15, base64 wins (8 against
    // 18), but one euro needs 12 + 4 = 16 > 15. An empty first word goes out and the budget
    // becomes 75, where 12 + 8 = 20 holds both euros.
    if (end == start) {
      if (budget == kMaxEncodedWordChars) break;  // cannot happen: a character takes at most 24
      words.emplace_back();
      budget = kMaxEncodedWordChars;
      continue;
    }
    const std::string_view chunk = text.substr(start, end - start);
    std::string word(useQ ? kWordStartQ : kWordStartB);
    if (useQ) {
      for (char c : chunk) AppendQ(c, word);
    } else {
      // Each chunk is encoded alone, so every B word carries its own padding and decodes on its
      // own.
      word += EncodeBase64(chunk);
    }
    word += "?=";
    words.push_back(std::move(word));
    budget = kMaxEncodedWordChars;
    start = end;
  }
  return words;
}

}  // namespace tw::mime
