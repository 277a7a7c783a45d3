#include "reply_forward.h"

#include <cctype>

#include "message_actions.h"

namespace tw {

namespace {

const char kComposeCaption[] = "Tidewatch Compose Message";

// Replying needs no cursor of our own where the program has given none.
void ShowWaitCursor(CMailAccount& account, bool wait) {
  if (CAccountContext* context = account.Context())
    if (context->setWaitCursor) context->setWaitCursor(wait);
}

bool StartsWithPrefix(const std::string& subject, const char* prefix) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (i >= subject.size()) return false;
    if (std::toupper(static_cast<unsigned char>(subject[i])) != prefix[i]) return false;
  }
  return true;
}

// The display names of the recipients of one kind, the address standing in for a missing name.
std::string NamesOf(const CMessageSummary& message, int kind) {
  std::string joined;
  for (const CMailAddress& recipient : message.recipients) {
    if (recipient.kind != kind) continue;
    if (!joined.empty()) joined += ", ";
    joined += recipient.name.empty() ? recipient.address : recipient.name;
  }
  return joined;
}

std::string QuoteHeader(const CMessageSummary& message) {
  std::string quote = "\r\n\r\n----Original Message----\r\nFrom: " + message.from.address;
  const std::string to = NamesOf(message, CMailAddress::kTo);
  if (!to.empty()) quote += "\r\nTo: " + to;
  const std::string cc = NamesOf(message, CMailAddress::kCc);
  if (!cc.empty()) quote += "\r\nCc: " + cc;
  quote += "\r\nSent: " + message.dateReceived;
  quote += "\r\nSubject: " + message.subject;
  quote += "\r\n\r\n";
  return quote;
}

}  // namespace

std::string ReplySubject(const std::string& subject, const std::string& prefix) {
  std::size_t start = 0;
  if (StartsWithPrefix(subject, "FW:") || StartsWithPrefix(subject, "RE:")) {
    start = 3;
    if (start < subject.size() && subject[start] == ' ') ++start;
  }
  return prefix + subject.substr(start);
}

std::string QuotedOriginal(const CMessageSummary& message) {
  std::string quote = QuoteHeader(message);
  if (std::optional<std::string_view> body = message.text.GetBody()) quote.append(*body);
  return quote;
}

CReplyThread ReplyThreadOf(const CMessageSummary& message) {
  CReplyThread thread;
  if (message.messageId.empty()) return thread;
  thread.inReplyTo = message.messageId;
  std::string references = message.references + " " + message.messageId;
  const std::size_t first = references.find_first_not_of(" \t");
  const std::size_t last = references.find_last_not_of(" \t");
  thread.references = first == std::string::npos ? std::string() : references.substr(first, last - first + 1);
  return thread;
}

bool ReplyOrForward(CMessageActions& actions, CMailAccount* account, PromptOwner owner,
                    CMessageSummary& message, const std::vector<CMailAddress>& recipients,
                    const std::string& prefix, const std::string* text, bool quote, bool automatic) {
  if (!account) return false;
  ShowWaitCursor(*account, true);
  if (account->Kind() != kMailSystemMapi && !actions.EnsureConnected(owner, *account, kComposeCaption)) {
    ShowWaitCursor(*account, false);
    return false;
  }
  std::string body = text ? *text : std::string();
  if (quote) {
    const bool markRead = account->GetMarkPreviewedAsRead();
    if ((!message.text.HasText() || markRead) && !actions.RetrieveText(*account, message, owner, markRead)) {
      ShowWaitCursor(*account, false);
      return false;
    }
    body += QuotedOriginal(message);
  }
  const std::string subject = ReplySubject(message.subject, prefix);
  // Only a reply answers the message; a forward starts a conversation of its own.
  const CReplyThread thread = prefix == kReplyPrefix ? ReplyThreadOf(message) : CReplyThread();
  ShowWaitCursor(*account, false);
  account->SendMessage(owner, recipients, subject, body, automatic, thread);
  return true;
}

void ComposeNew(CMailAccount* account, PromptOwner owner) {
  if (!account) return;
  account->SendMessage(owner, {}, std::string(), std::string(), false);
}

}  // namespace tw
