#include "reply_forward.h"

#include <cctype>

#include "charset.h"
#include "entity.h"
#include "message_actions.h"

namespace tw {

namespace {

const char kComposeCaption[] = "Tidewatch Compose Message";

// Replying needs no cursor of our own where the program has given none.
void ShowWaitCursor(CMailAccount& account, bool wait) {
  if (CAccountContext* context = account.Context())
    if (context->setWaitCursor) context->setWaitCursor(wait);
}

// One message is written at a time: a second reply or compose shows the one being written
// instead of fetching a text that no dialog would show.
bool ComposeWindowBroughtForward(CMailAccount& account) {
  CAccountContext* context = account.Context();
  return context && context->composeDialog && context->composeDialog->BringForward();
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

// The first part a person reads as the message's text: a plain text one before any other
// text, never an attachment, and not inside an attached message. An entity without a type is
// plain text.
const mime::CEntity* TextPart(const mime::CEntity& entity, bool plainOnly) {
  const mime::EType type = entity.Type();
  if (type == mime::EType::kNone || type == mime::EType::kText) {
    if (entity.Disposition().IsAttachment()) return nullptr;
    const mime::ESubtype subtype = entity.Subtype();
    return !plainOnly || subtype == mime::ESubtype::kNone || subtype == mime::ESubtype::kPlain ? &entity
                                                                                               : nullptr;
  }
  if (type != mime::EType::kMultipart) return nullptr;
  for (const mime::CEntity& part : entity.Parts())
    if (const mime::CEntity* found = TextPart(part, plainOnly)) return found;
  return nullptr;
}

}  // namespace

std::string QuotedBody(const CMessageText& text) {
  const std::optional<std::string_view> body = text.GetBody();
  if (!body) return {};
  const mime::CMessage message(*text.Text());
  const mime::CEntity* part = TextPart(message.Root(), true);
  if (!part) part = TextPart(message.Root(), false);
  // The quote goes out as UTF-8: bytes in another charset would arrive as other characters, or
  // as none. A text that names no charset is read as Windows-1252, as mailers without MIME wrote.
  if (part) return mime::ConvertToUtf8(part->DecodedBody(), part->ContentType().Charset()).text;
  return mime::ConvertToUtf8(*body, std::string_view()).text;
}

std::string ReplySubject(const std::string& subject, const std::string& prefix) {
  std::size_t start = 0;
  if (StartsWithPrefix(subject, "FW:") || StartsWithPrefix(subject, "RE:")) {
    start = 3;
    if (start < subject.size() && subject[start] == ' ') ++start;
  }
  return prefix + subject.substr(start);
}

std::string QuotedOriginal(const CMessageSummary& message) {
  return QuoteHeader(message) + QuotedBody(message.text);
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
  if (!automatic && ComposeWindowBroughtForward(*account)) return false;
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
  if (!account || ComposeWindowBroughtForward(*account)) return;
  account->SendMessage(owner, {}, std::string(), std::string(), false);
}

}  // namespace tw
