/*
 * Runs the message actions that talk to a server outside a check, all through the message's
 * account. Fetch and delete take a mail source from the account, run one server operation and then
 * end the account's check. On a socket or message exception they log it, close the source so the
 * broken session is not reused, and show the unable-to-connect box. Delete and preview first pass
 * the dial-up step for accounts that are not MAPI. Print writes its page through the spooler and
 * fetches the text only when it needs to.
 */
#include "message_actions.h"

#include "activity_log.h"
#include "dialer.h"
#include "mail_account.h"
#include "mail_exceptions.h"
#include "mail_source.h"
#include "message_summary.h"

namespace tw {

// RetrieveText stores this text when GetMessageText returns false, so the preview and the print
// show it in place of a body.
const char kMessageGoneText[] =
    "<Message no longer available on the server.>\r\n\r\nRun your mail program to see if the message has "
    "been "
    "downloaded already.";
const char kUnableToConnectText[] =
    "Unable to connect to Mail Server. You must have an active network or dial-up connection";
const char kUnableToDeleteText[] = "Unable to delete message. It may no longer available from Mail Server.";

namespace {

const char kCaption[] = "Tidewatch";
const char kPreviewCaption[] = "Tidewatch Preview Message";
const char kDeleteCaption[] = "Tidewatch Delete Message";

// MAPI accounts skip the dial-up step entirely.
bool IsMapi(const CMailAccount& account) {
  return account.Kind() == kMailSystemMapi;
}

}  // namespace

// The dialer fills the flags. No prompt is shown when no dial-up is needed or the connection is
// already up. Otherwise one OK/Cancel box asks the user, and at most one dial is made. Cancel
// returns false with no further box; a failed dial shows a second box that points to the activity
// log.
bool CMessageActions::EnsureConnected(PromptOwner owner, CMailAccount& account, const std::string& caption) {
  if (IsMapi(account)) return true;
  bool needed = false;
  bool connected = false;
  bool anyConnected = false;
  m_services.dialer.QueryDialup(account, needed, connected, anyConnected);
  if (!needed || connected) return true;
  const std::string question =
      "A dial up connection to '" + account.GetDialupSettings().rasEntry +
      "' is needed to complete this command.You will need to Hangup the connection when "
      "done. Choose [OK] to dial now.";
  if (m_services.prompts.Message(owner, question, caption, PromptButtons::OkCancel,
                                 PromptIcon::Information) != PromptAnswer::Ok)
    return false;
  bool dialled = false;
  // A dial that returns true but leaves connected false counts as a failure too.
  if (!m_services.dialer.Dial(account, connected, dialled) || !connected) {
    m_services.prompts.Message(owner, "Unable to connect. See Activity Log for reason.", caption,
                               PromptButtons::Ok, PromptIcon::Error);
    return false;
  }
  return true;
}

bool CMessageActions::RetrieveText(CMailAccount& account, CMessageSummary& message, PromptOwner owner,
                                   bool markRead) {
  // A null source ends the action with no box from here. For an account that is busy with a check,
  // the tests show a single log entry and no prompt.
  CMailSource* source = account.OpenMailSourceForAction(owner, false);
  if (!source) return false;
  try {
    // A false return means the server no longer has the message; this still counts as success,
    // because the message now has a text.
    if (!source->GetMessageText(message, markRead)) message.text.SetText(kMessageGoneText, 0);
    // Ends the action's use of the session, as a check would. The POP3 tests see QUIT after each
    // fetch.
    account.EndCheck();
    return true;
  } catch (const CSocketException& e) {
    m_services.log.AddError(e.Message());
  } catch (const CMessageException& e) {
    m_services.log.AddError(e.Message());
  }
  // The session is in an unknown state: it is not kept for the next action.
  account.CloseMailSource();
  m_services.prompts.Message(owner, kUnableToConnectText, kCaption, PromptButtons::Ok, PromptIcon::Error);
  return false;
}

bool CMessageActions::DeleteOnServer(CMailAccount& account, PromptOwner owner, const std::string& identity,
                                     bool silent) {
  // The account's own MAPI test runs first, so MAPI accounts go straight to opening the source.
  if (!IsMapi(account) && !EnsureConnected(owner, account, kDeleteCaption)) return false;
  CMailSource* source = account.OpenMailSourceForAction(owner, false);
  if (!source) return false;
  try {
    // A server that does not list the identity or refuses the delete gives false here without
    // throwing.
    const bool deleted = source->DeleteMessage(identity);
    // The server removes a deleted message when the session ends.
    account.EndCheck();
    // A refusal still returns true, because the server was reached. silent only suppresses the
    // box, so a rule's delete reports to nobody.
    if (!deleted && !silent)
      m_services.prompts.Message(owner, kUnableToDeleteText, kCaption, PromptButtons::Ok, PromptIcon::Error);
    return true;
  } catch (const CSocketException& e) {
    m_services.log.AddError(e.Message());
  } catch (const CMessageException& e) {
    m_services.log.AddError(e.Message());
  }
  // After an exception the session is in an unknown state, so it is closed, not kept for the next
  // action.
  account.CloseMailSource();
  if (!silent)
    m_services.prompts.Message(owner, kUnableToConnectText, kCaption, PromptButtons::Ok, PromptIcon::Error);
  return false;
}

void CMessageActions::PrintMessage(CMailAccount& account, CMessageSummary& message, PromptOwner owner) {
  // With no print file, the method returns before any fetch, so no box can appear.
  std::unique_ptr<CPrintJob> job = m_services.printer.Begin();
  if (!job) return;
  job->Write("\r\n");
  job->Write("From: " + message.from.address + "\r\n");
  job->Write("Sent: " + message.dateReceived + "\r\n");
  job->Write("Subject: " + message.subject + "\r\n\r\n");
  // The account's setting decides two things: whether a text already known is fetched again, and
  // whether the fetch marks the message read.
  const bool markRead = account.GetMarkPreviewedAsRead();
  // A failed fetch has already shown its box. The page is still printed, with the headers alone.
  if (!message.text.HasText() || markRead) RetrieveText(account, message, owner, markRead);
  // The body leaves out the message's own header block. A text of "Subject: Lunch\r\n\r\nAt
  // noon?\r\n" prints only "At noon?\r\n".
  if (std::optional<std::string_view> body = message.text.GetBody()) job->Write(std::string(*body));
  job->Finish();
}

bool CMessageActions::FetchForPreview(CMailAccount& account, CMessageSummary& message, PromptOwner owner) {
  const bool markRead = account.GetMarkPreviewedAsRead();
  // A known text is shown without a server unless the account marks previews read, in which case
  // the fetch sets the flag on the server.
  if (message.text.HasText() && !markRead) return true;
  if (!IsMapi(account) && !EnsureConnected(owner, account, kPreviewCaption)) return false;
  return RetrieveText(account, message, owner, markRead);
}

}  // namespace tw
