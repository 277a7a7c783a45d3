// Sending from a POP3 or IMAP4 account through its SMTP server.
#include "mail_account.h"

namespace tw {

bool CServerAccount::SendMessage(PromptOwner, const std::vector<CMailAddress>&, const std::string&,
                                 const std::string&, bool, const CReplyThread&) {
  LogError("Unable to send from " + name + ": sending is not built yet.");
  return false;
}

}  // namespace tw
