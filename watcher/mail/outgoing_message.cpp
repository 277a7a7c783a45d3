#include "outgoing_message.h"

namespace tw {

// Stand-in until the full header block lands: the minimal header lines and the line-break
// refusal, so that sending can be exercised end to end.
namespace {

bool HasBreak(const std::string& value) {
  return value.find_first_of("\r\n") != std::string::npos;
}

std::string AddressList(const std::vector<CMailAddress>& recipients, int kind) {
  std::string list;
  for (const CMailAddress& r : recipients) {
    if (r.kind != kind) continue;
    if (!list.empty()) list += ",";
    list += r.Display();
  }
  return list;
}

}  // namespace

std::string CheckOutgoingMessage(const COutgoingMessage& message) {
  if (HasBreak(message.subject)) return "The subject holds a line break; the message was not sent.";
  if (HasBreak(message.fromAddress) || HasBreak(message.fromName))
    return "The sender holds a line break; the message was not sent.";
  for (const CMailAddress& r : message.recipients) {
    if (HasBreak(r.address) || HasBreak(r.name))
      return "A recipient holds a line break; the message was not sent.";
  }
  return "";
}

std::string FormatOutgoingMessage(const COutgoingMessage& message, const COutgoingOptions&) {
  std::string text = "Subject: " + message.subject + "\r\n";
  text += message.fromName.empty() ? "From: <" + message.fromAddress + ">\r\n"
                                   : "From: \"" + message.fromName + "\" <" + message.fromAddress + ">\r\n";
  const std::string to = AddressList(message.recipients, CMailAddress::kTo);
  const std::string cc = AddressList(message.recipients, CMailAddress::kCc);
  if (!to.empty()) text += "TO: " + to + "\r\n";
  if (!cc.empty()) text += "CC: " + cc + "\r\n";
  return text + "\r\n" + message.text;
}

}  // namespace tw
