#include "outgoing_message.h"

namespace tw {

std::string CheckOutgoingMessage(const COutgoingMessage&) {
  return "Sending is not built yet.";
}

std::string FormatOutgoingMessage(const COutgoingMessage& message, const COutgoingOptions&) {
  return "Subject: " + message.subject + "\r\n\r\n" + message.text;
}

}  // namespace tw
