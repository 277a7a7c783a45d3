/*
 * Converts between UTF-8 and wide strings through a single decoder, DecodeUtf8, and a single
 * encoder, AppendUtf8. Widen decodes each sequence and emits one wide character, or a surrogate
 * pair when wchar_t is 16 bits; Narrow joins pairs back into code points and re-encodes them. The
 * UTF-16 count and cut decode the same way, taking two units for each code point from U+10000.
 * Malformed input of either kind becomes U+FFFD rather than failing.
 */
#include "utf.h"

#include <cstdint>

namespace tw {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// For U+1F4E7, subtracting 0x10000 leaves 0xF4E7, which gives the high unit 0xD800+0x3D = 0xD83D
// and the low unit 0xDC00+0xE7 = 0xDCE7.
void AppendWide(std::wstring& out, char32_t cp) {
  if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (cp >> 10));
    out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<wchar_t>(cp);
  }
}

}  // namespace

// The lead byte carries the length and the top bits; each following byte carries six bits. U+00E9
// becomes 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t CountUtf16Units(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) units += DecodeUtf8(utf8, i) >= 0x10000 ? 2 : 1;
  return units;
}

std::string CutUtf16Units(const std::string& utf8, std::size_t maxUnits) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    units += DecodeUtf8(utf8, i) >= 0x10000 ? 2 : 1;
    // start is the offset of the character that overflows, so that character is dropped whole.
    // With "A é € envelope" and maxUnits 4, the count reaches 3 after the euro and 5 at the emoji,
    // so the cut falls before the emoji.
    if (units > maxUnits) return utf8.substr(0, start);
  }
  return utf8;
}

char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  // The sequence needs bytes i+1 through i+extra. When they run past the end, as with a lone
  // "\xC3", only the lead byte is replaced.
  if (i + extra >= text.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    unsigned char cc = byte(i + k);
    if ((cc & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the byte that broke the sequence is decoded on its own
      // next time.
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  // min rejects overlong forms, so C0 AF decodes to 0x2F, below 0x80, and is replaced. Its AF byte
  // then decodes separately, which is why it yields two U+FFFD.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += extra + 1;
  return cp;
}

std::wstring Widen(const std::string& utf8) {
  std::wstring out;
  // Every wide unit comes from at least one byte, so the byte count bounds the result length.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) AppendWide(out, DecodeUtf8(utf8, i));
  return out;
}

std::string Narrow(const std::wstring& wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t cp = static_cast<char32_t>(wide[i]);
    if (sizeof(wchar_t) == 2) {
      // Keeps only the 16 bits of the unit before it is compared against the surrogate ranges.
      cp &= 0xFFFF;
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size()) {
        char32_t low = static_cast<char32_t>(wide[i + 1]) & 0xFFFF;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // D83D DCE7 gives 0x10000 + (0x3D << 10) + 0xE7 = 0x1F4E7.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        } else {
          // Only the high surrogate is replaced; the unit after it is handled on its own in the
          // next pass.
          cp = kReplacement;
        }
      } else if (cp >= 0xD800 && cp <= 0xDFFF) {
        cp = kReplacement;
      }
    } else if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string Cp1252ToUtf8(const std::string& bytes) {
  // 0x80..0x9F differ from Latin-1; unassigned positions map to the replacement character.
  static const char16_t kHigh[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                     0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    char32_t cp = c;
    // Only bytes 0x80 to 0x9F go through the table; every other byte keeps its own value as the
    // code point.
    if (c >= 0x80 && c < 0xA0) cp = kHigh[c - 0x80];
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace tw
