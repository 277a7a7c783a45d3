// The address and date parsers that every mailbox client applies to header values (already
// unfolded). They accept any bytes; a value ends at its first NUL, as it would on the wire.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "message_summary.h"
#include "reply_text.h"

namespace tw {

// What parsing a header noticed that only the troubleshooting log wants to hear.
struct CHeaderNotes {
  // The charsets of encoded words that were not recognised, each once, a few at most.
  std::vector<std::string> unknownCharsets;
  void AddUnknownCharsets(const std::vector<std::string>& names);
};

// How a parsed address gives its name: as written in the header, or as a person reads it
// (encoded words and raw 8-bit text decoded to UTF-8; the summaries take this one).
enum class NameText { kAsWritten, kDecoded };

// Reads the address at the start of text into target's address and name (its kind is kept).
// Returns how much of text it used: the address and the white space, commas and semicolons
// after it, so the next address starts there; all of text once nothing of it is left.
// The name is cut to its capacity after any decoding; the address stays as written and whole
// (up to CMailAddress::kMaxAddressBytes, past what any server takes).
// What decoding noticed goes to notes, when given.
std::size_t ParseAddress(std::string_view text, CMailAddress& target,
                         NameText nameText = NameText::kAsWritten, CHeaderNotes* notes = nullptr);

// The most recipients a message keeps, over all its To, Cc and Bcc fields: a header of
// millions of addresses must not take the memory of the whole program.
inline constexpr std::size_t kMaxRecipients = 1000;

// Appends the addresses of a header value to list with the given kind, in order, until the
// value is used up, an address comes out empty or the list holds kMaxRecipients (the rest is
// ignored). Names as ParseAddress gives them.
void ParseAddressList(std::string_view value, std::vector<CMailAddress>& list, int kind,
                      NameText nameText = NameText::kAsWritten, CHeaderNotes* notes = nullptr);

// The local time, "%Y/%m/%d %H:%M:%S", of an RFC 822 date; kUnrepresentableDate when the
// instant is before 1970 or past what the system's time functions convert.
std::string ConvertDate(std::string_view value);

inline constexpr const char* kUnrepresentableDate = "1970/01/01 00:00:00";

// A header field folded over several lines is joined up to this size; the rest of its lines
// are read but not kept, so that a field folded without end takes bounded memory.
inline constexpr std::size_t kMaxUnfoldedField = 65536;

// Whether a header line continues the field above it: it begins with a blank or a tab.
inline bool ContinuesField(std::string_view line) {
  return !line.empty() && IsBlank(line[0]);
}

// Joins a continuation line to its field, without separator, within kMaxUnfoldedField.
inline void Unfold(std::string& field, const std::string& continuation) {
  if (field.size() < kMaxUnfoldedField) field += continuation;
}

// A "Message-ID" or "References" value longer than this is not kept: a reply could not carry it
// on a header line of its own.
inline constexpr std::size_t kMaxThreadingFieldChars = 998;

// Which header fields a walk takes into its summaries.
enum class HeaderFields {
  kEnvelope,         // sender, reply address, recipients, subject, date, Message-ID and References
  kEnvelopeAndMime,  // those, the content type and the MIME version
};

// One header line, unfolded ("Name: value"), into summary when it names one of fields; any
// other line is passed over. Names are matched without regard to case. The subject and the
// names of addresses are decoded to UTF-8, then cut to their capacity; what the decoding
// noticed goes to notes.
void ParseHeaderLine(std::string_view line, CMessageSummary& summary, HeaderFields fields,
                     CHeaderNotes* notes = nullptr);

}  // namespace tw
