/*
 * Implements the message model: an address's display form, a message text that keeps its body
 * offset alongside, and the summary's copy, header reset, subject setter and recipient counts.
 */
#include "message_summary.h"

#include <algorithm>

#include "text.h"

namespace tw {

std::string CMailAddress::Display() const {
  if (name.empty()) return "<" + address + ">";
  return "\"" + name + "\" <" + address + ">";
}

void CMessageText::SetText(std::string text, std::ptrdiff_t bodyOffset) {
  if (bodyOffset < 0) {
    // This search runs before the move below, which empties text. For "A: 1\r\nB: 2\r\n\r\nbody"
    // the blank line is found at 10, so the body starts at 14. Bare line feeds are not matched and
    // give 0.
    std::size_t blank = text.find("\r\n\r\n");
    m_bodyOffset = blank == std::string::npos ? 0 : blank + 4;
  } else {
    // Clamping keeps GetBody's substr within the text: "short" with offset 99 gets 5 and an empty
    // body.
    m_bodyOffset = std::min(static_cast<std::size_t>(bodyOffset), text.size());
  }
  m_text = std::move(text);
}

void CMessageText::Clear() {
  m_text.reset();
  // The offset is reset with the text so BodyOffset reads 0 when there is none.
  m_bodyOffset = 0;
}

std::optional<std::string_view> CMessageText::GetBody() const {
  if (!m_text) return std::nullopt;
  return std::string_view(*m_text).substr(m_bodyOffset);
}

void CMessageSummary::CopyFrom(const CMessageSummary& other) {
  if (this == &other) return;
  subject = other.subject;
  dateReceived = other.dateReceived;
  attachmentCount = other.attachmentCount;
  identity = other.identity;
  foundStamp = other.foundStamp;
  state = other.state;
  previewed = other.previewed;
  size = other.size;
  accountId = other.accountId;
  contentType = other.contentType;
  mimeVersion = other.mimeVersion;
  from = other.from;
  replyTo = other.replyTo;
  recipients = other.recipients;
  messageId = other.messageId;
  references = other.references;
}

// foundStamp, accountId, state, savedState, previewed and text survive this reset.
void CMessageSummary::ClearHeaderFields() {
  identity.clear();
  from = CMailAddress(CMailAddress::kSender);
  replyTo = CMailAddress(CMailAddress::kAbsent);
  subject.clear();
  dateReceived.clear();
  size = 0;
  attachmentCount = 0;
  recipients.clear();
  messageId.clear();
  references.clear();
  contentType.reset();
  mimeVersion.reset();
}

void CMessageSummary::SetSubject(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && IsSpaceAscii(value[i])) ++i;
  // Leading white space is dropped before the cut, so the 80 characters count from the first other
  // character.
  subject = CutChars(std::string(value.substr(i)), kMaxSubjectChars);
}

int CMessageSummary::CountTo() const {
  return static_cast<int>(std::count_if(recipients.begin(), recipients.end(),
                                        [](const CMailAddress& a) { return a.kind == CMailAddress::kTo; }));
}

int CMessageSummary::CountCc() const {
  return static_cast<int>(std::count_if(recipients.begin(), recipients.end(),
                                        [](const CMailAddress& a) { return a.kind == CMailAddress::kCc; }));
}

}  // namespace tw
