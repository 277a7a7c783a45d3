// The text of a message as it is sent after DATA: the header block the program writes itself
// and the body, with CR LF line ends (not yet dot-stuffed: the SMTP client does that).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "compose_message.h"

namespace tw {

struct COutgoingMessage {
  std::string fromAddress;               // "EMailAddress"
  std::string fromName;                  // "FriendlyUserName", may be empty
  std::vector<CMailAddress> recipients;  // To and Cc are written; Bcc never is
  std::string subject;
  std::string text;  // as the user typed it; line ends of any kind
  CReplyThread thread;
};

// What the message is written with: the moment and zone of its "Date" header, what makes its
// "Message-ID" unique, and whether the server takes 8-bit text.
struct COutgoingOptions {
  std::time_t now = 0;
  std::int32_t utcOffsetMinutes = 0;  // local time minus UTC
  std::string uniquePart;             // e.g. time and random digits; the domain is the sender's
  bool eightBitMime = false;
};

// A header value holding CR or LF would start a header line (or an SMTP command) of its own,
// and a recipient address longer than CMailAddress::kMaxSendableAddressBytes reaches no server
// whole: such a message is refused. Returns the text shown to the user, empty when the message may go.
std::string CheckOutgoingMessage(const COutgoingMessage& message);

// Subject, From, TO and CC lines, Date, Message-ID, In-Reply-To and References, and the MIME
// lines of a UTF-8 plain text; non-ASCII names and subjects as encoded words. Call only after
// CheckOutgoingMessage found nothing.
std::string FormatOutgoingMessage(const COutgoingMessage& message, const COutgoingOptions& options);

}  // namespace tw
