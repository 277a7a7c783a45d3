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

// The longest encoded word RFC 2047 allows.
inline constexpr std::size_t kMaxEncodedWordChars = 75;

// UTF-8 text as a row of encoded words ("=?UTF-8?B?...?=" or "=?UTF-8?Q?...?=", whichever
// encoding is shorter for the whole text), for a header line to join with folding white space.
// The first word is at most firstWordChars long (so that it fits behind a field name), the
// others at most kMaxEncodedWordChars. No word splits a UTF-8 character, so each decodes on its
// own; the Q form uses only the characters RFC 2047 allows in a phrase, so a word may stand for
// a display name as well as in a subject. A first word too short to hold one character gives
// way to an empty first word (""), which tells the caller to fold before the rest.
std::vector<std::string> EncodeHeaderWords(std::string_view text,
                                           std::size_t firstWordChars = kMaxEncodedWordChars);

}  // namespace tw::mime
