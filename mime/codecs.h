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

// Base64 of any bytes, padded, on one line: the caller breaks it where its format wants.
std::string EncodeBase64(std::string_view bytes);

// Quoted-printable for a body whose lines end in CR LF (those stay as hard line breaks; a lone
// CR or LF is a byte like any other and is escaped). "=", control bytes, bytes above 0x7E and a
// blank at the end of a line are escaped; no line comes out longer than 76 characters, the
// soft break's "=" included.
std::string EncodeQuotedPrintable(std::string_view text);

}  // namespace tw::mime
