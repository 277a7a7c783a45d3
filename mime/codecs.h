// The content transfer decoders. Both read strangers' bytes: they never fail, take time and
// memory in proportion to their input, and keep what they cannot read rather than lose it.
#pragma once

#include <string>
#include <string_view>

namespace tw::mime {

// Base64 (RFC 2045 section 6.8): line breaks, blanks and characters outside the alphabet are
// skipped; decoding ends at the first "=" pad; a last group of 2 or 3 characters gives its 1 or
// 2 bytes; a single left-over character is dropped.
std::string DecodeBase64(std::string_view text);

// Quoted-printable (RFC 2045 section 6.7): "=" and two hex digits (either case) give a byte, "="
// at the end of a line is a soft break (the line end goes), trailing blanks of a line go; an "="
// that starts no valid escape is kept as written. Line ends come out as they came in.
std::string DecodeQuotedPrintable(std::string_view text);

// The "Q" encoding of an encoded word (RFC 2047 section 4.2): as quoted-printable without soft
// breaks, and "_" is a space.
std::string DecodeQ(std::string_view text);

}  // namespace tw::mime
