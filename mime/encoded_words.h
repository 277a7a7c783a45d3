// RFC 2047 encoded words ("=?charset?B?...?=", "=?charset?Q?...?=") in the header texts a person
// reads: unstructured fields such as Subject, and the phrases that name a mailbox.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tw::mime {

struct CDecodedText {
  std::string text;  // UTF-8
  // The charsets of encoded words that were not recognised (their bytes were read as
  // Windows-1252): each name once, as written, cut to kMaxReportedCharsetBytes, at most
  // kMaxReportedCharsets of them.
  std::vector<std::string> unknownCharsets;
};

inline constexpr std::size_t kMaxReportedCharsets = 4;
inline constexpr std::size_t kMaxReportedCharsetBytes = 40;

// A header text (already unfolded) with its encoded words decoded to UTF-8.
// - An encoded word is decoded wherever it stands, inside a quoted display name too: RFC 2047
//   forbids that, but most senders' programs write it and most readers decode it, and the raw
//   form helps nobody.
// - White space between two encoded words goes (RFC 2047 section 6.2); all other white space
//   stays. Adjacent words of the same charset are converted together, so that a character
//   whose bytes were split over two words comes out whole.
// - A word that does not parse (another encoding letter, base64 out of its alphabet, no "?=",
//   a blank inside) stays as written.
// - Control characters that a word decodes to (line breaks, NUL) become spaces: a header text
//   is one line.
// - Bytes outside encoded words are kept when they are valid UTF-8 and read as Windows-1252
//   otherwise: old programs sent 8-bit headers raw in their own code page, nearly always that.
// Time and memory are linear in the text; the result is at most three times its size.
CDecodedText DecodeHeaderText(std::string_view text);

}  // namespace tw::mime
