#include "reply_forward.h"

#include "message_actions.h"

namespace tw {

std::string ReplySubject(const std::string& subject, const std::string& prefix) {
  return prefix + subject;
}

std::string QuotedOriginal(const CMessageSummary&) {
  return std::string();
}

CReplyThread ReplyThreadOf(const CMessageSummary&) {
  return CReplyThread();
}

bool ReplyOrForward(CMessageActions&, CMailAccount*, PromptOwner, CMessageSummary&,
                    const std::vector<CMailAddress>&, const std::string&, const std::string*, bool, bool) {
  return false;
}

void ComposeNew(CMailAccount*, PromptOwner) {}

}  // namespace tw
