// Answering mail from the real program: a reply composed in its Compose Message dialog from the
// Envelope Information window, and a rule's automatic forward inside a check, both sent through
// the test SMTP server and read back from the recipient's mailbox on the real Dovecot.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activity_log.h"
#include "clock.h"
#include "dovecot_fixture.h"
#include "global_settings.h"
#include "message_summary.h"
#include "pop3_client.h"
#include "resource.h"
#include "utf.h"
#include "watcher_driver.h"
#include "win_test_support.h"

namespace tw {

using namespace tw::testing;

namespace {

// Asks with WM_GETTEXT messages, because the dialog belongs to the watcher process and
// GetWindowText does not fetch a control's text from another process's window. The result is cut
// to the length asked first.
std::wstring ItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  const LRESULT length = SendMessageW(item, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(item, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// The whole texts of the mailbox's messages, once it holds count of them (fewer after the wait).
std::vector<std::string> WaitForTexts(const CDovecot& server, const std::string& user, std::size_t count) {
  // Polls by logging in afresh over POP3 each time and collecting every message's whole text.
  // WaitForWindow serves only as a poller, with HWND(1) as a non-null "done". After 20 s the last,
  // possibly shorter, list is returned.
  std::vector<std::string> texts;
  WaitForWindow(
      [&]() -> HWND {
        CGlobalSettings settings;
        CSystemClock clock;
        CActivityLog log{settings, clock};
        CPop3Client pop(log);
        texts.clear();
        // Any failure, such as the server not yet accepting the login, counts as "not yet" and the
        // poll is retried.
        try {
          pop.Login(server.host, server.pop3Port, user, kDovecotPassword, 30);
          bool first = true;
          for (CMessageSummary summary; pop.GetNextSummary(first, summary);)
            if (pop.GetMessageText(summary, false)) texts.push_back(summary.text.Text().value_or(""));
          pop.Logout();
        } catch (...) {
        }
        return texts.size() >= count ? HWND(1) : nullptr;
      },
      20000);
  return texts;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The account of the instance sends through the test SMTP server, in clear.
bool SetSender(const std::wstring& root, const CDovecot& server, const std::string& address) {
  const std::wstring account = root + L"\\Accounts\\Account0";
  // The && chain stops at the first write that fails, and the test's ASSERT reports it.
  // FriendlyUserName and EMailAddress are what the reply's From header is checked against.
  return SetText(account, L"MailSendServer", Widen(server.host)) &&
         SetNumber(account, L"SMTPPort", static_cast<DWORD>(server.smtpPlainPort)) &&
         SetText(account, L"EMailAddress", Widen(address)) &&
         SetText(account, L"FriendlyUserName", L"Tess Watcher");
}

}  // namespace

TEST(ComposeEndToEnd, AReplyFromTheEnvelopeWindowIsComposedQuotedAndDelivered) {
  const char user[] = "tw43";
  const char sender[] = "tw44";
  const wchar_t instance[] = L"E2eReply";
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  // Both mailboxes start empty, so the one message read back can only be the reply.
  server->ClearMailbox(user);
  server->ClearMailbox(sender);
  // Its Message-ID is what the reply must carry as In-Reply-To.
  server->DeliverMessage(user,
                         "From: Bea Example <tw44@localhost>\r\nTo: tw43@localhost\r\nSubject: Lunch?\r\n"
                         "Message-ID: <lunch-1@example.org>\r\nDate: Wed, 16 Dec 2026 09:00:00 +0000\r\n\r\n"
                         "Noon at the usual place?\r\n.\r\n");

  const std::wstring root = InstanceRoot(instance);
  ASSERT_TRUE(WriteInstanceWithAccount(
      root, {2, 0, L"Dovecot", server->host, server->pop3Port, user, StoredPassword(kDovecotPassword)}));
  ASSERT_TRUE(SetSender(root, *server, "tw43@localhost"));
  ASSERT_TRUE(SetNumber(root, L"UseTideread", 0));

  CRunningWatcher watcher(std::wstring(L"mailbox=") + instance, std::wstring(L"Tidewatch - ") + instance,
                          false);
  ASSERT_NE(watcher.Window(), nullptr);
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);
  ASSERT_TRUE(RequestCheckNow(instance));
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 1.", kStartTimeout))
      << LogText(log);
  const DWORD process = watcher.Program().processId;
  HWND window = WaitForWindow([&] { return FindEnvelopeWindow(process); }, kStartTimeout);
  ASSERT_NE(window, nullptr);
  Sleep(600);  // the window refuses commands for half a second after a check
  HWND list = GetDlgItem(window, IDC_ENVELOPE_LIST);
  // The reply acts on the selected envelope, the single new message.
  ASSERT_TRUE(RemoteSelectItem(list, 0));
  PostMessageW(window, WM_COMMAND, ID_ENVELOPE_REPLY, 0);

  // Found by the dialog class and caption the compose dialog registers, in the watcher's process
  // only.
  HWND compose = WaitForWindow(
      [&] { return FindProcessWindow(process, L"mydialog", L"Tidewatch Compose Message"); }, 20000);
  ASSERT_NE(compose, nullptr) << LogText(log);
  // The envelope window closes (as a scheduled suspension or the properties sheet closes it):
  // the message being written stays.
  PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  // Waits until the envelope window is destroyed; the compose dialog surviving it shows it is not
  // owned by that window.
  ASSERT_NE(WaitForWindow([&] { return IsWindow(window) ? nullptr : HWND(1); }, 20000), nullptr);
  ASSERT_TRUE(IsWindow(compose));
  EXPECT_EQ(ItemText(compose, IDC_COMPOSE_SUBJECT), L"Re: Lunch?");
  EXPECT_EQ(ItemText(compose, IDC_COMPOSE_TO), L"tw44@localhost");
  const std::wstring body = ItemText(compose, IDC_COMPOSE_BODY);
  EXPECT_NE(body.find(L"----Original Message----\r\nFrom: tw44@localhost"), std::wstring::npos)
      << Narrow(body);
  EXPECT_NE(body.find(L"Noon at the usual place?"), std::wstring::npos) << Narrow(body);
  // The typed line goes above the quoted text that the reply filled in.
  SetDlgItemTextW(compose, IDC_COMPOSE_BODY, (L"Yes, see you there.\r\n" + body).c_str());
  PostMessageW(compose, WM_COMMAND, ID_COMPOSE_SEND, 0);
  // The dialog closing after Send is the sign that sending finished; the mailbox is read only
  // after that.
  ASSERT_NE(WaitForWindow([&] { return IsWindow(compose) ? nullptr : HWND(1); }, 20000), nullptr);

  const std::vector<std::string> texts = WaitForTexts(*server, sender, 1);
  ASSERT_EQ(texts.size(), 1u) << LogText(log);
  const std::string& sent = texts[0];
  EXPECT_TRUE(Has(sent, "Subject: Re: Lunch?\r\n")) << sent;
  EXPECT_TRUE(Has(sent, "From: \"Tess Watcher\" <tw43@localhost>\r\n")) << sent;
  EXPECT_TRUE(Has(sent, "In-Reply-To: <lunch-1@example.org>\r\n")) << sent;
  EXPECT_TRUE(Has(sent, "Message-ID: <")) << sent;
  EXPECT_TRUE(Has(sent, "Date: ")) << sent;
  EXPECT_TRUE(Has(sent, "Yes, see you there.\r\n")) << sent;
  EXPECT_TRUE(Has(sent, "Noon at the usual place?\r\n")) << sent;
  // No error dialog captioned with the program's name appeared during the send.
  EXPECT_EQ(FindProcessDialog(process, L"Tidewatch"), nullptr) << "no failure was shown";
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteTree(root);
}

TEST(ComposeEndToEnd, ARulesForwardInsideACheckArrivesWithoutAnyWindow) {
  const char user[] = "tw45";
  const char forwardTo[] = "tw46";
  const wchar_t instance[] = L"E2eForward";
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  server->ClearMailbox(user);
  server->ClearMailbox(forwardTo);
  server->DeliverMessage(user,
                         "From: Ann <ann@example.org>\r\nTo: tw45@localhost\r\nSubject: Invoice 42\r\n"
                         "Date: Wed, 16 Dec 2026 09:00:00 +0000\r\n\r\nPlease pay.\r\n");

  const std::wstring root = InstanceRoot(instance);
  ASSERT_TRUE(WriteInstanceWithAccount(
      root, {2, 0, L"Dovecot", server->host, server->pop3Port, user, StoredPassword(kDovecotPassword)}));
  ASSERT_TRUE(SetSender(root, *server, "tw45@localhost"));
  // One rule: its subject condition with "invoice" matches the delivered "Invoice 42", and its
  // action sends to tw46 with the action text above the original.
  const std::wstring rule = root + L"\\Notifications\\0";
  ASSERT_TRUE(SetNumber(root + L"\\Notifications", L"Count", 1) && SetNumber(rule, L"SubjectCondition", 3) &&
              SetText(rule, L"SubjectText", L"invoice") && SetNumber(rule, L"Beep", 0) &&
              SetNumber(rule, L"ActionType", 1) && SetText(rule, L"ActionTo", L"tw46@localhost") &&
              SetText(rule, L"ActionText", L"For the books.") && SetNumber(rule, L"IncludeOrigText", 1));

  CRunningWatcher watcher(std::wstring(L"mailbox=") + instance, std::wstring(L"Tidewatch - ") + instance,
                          false);
  ASSERT_NE(watcher.Window(), nullptr);
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);
  ASSERT_TRUE(RequestCheckNow(instance));
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 1.", kStartTimeout))
      << LogText(log);
  // The forward is sent during the check itself, so the recipient's mailbox is polled the same way
  // as for the reply.
  const std::vector<std::string> texts = WaitForTexts(*server, forwardTo, 1);
  ASSERT_EQ(texts.size(), 1u) << LogText(log);
  EXPECT_TRUE(Has(texts[0], "Subject: FW: Invoice 42\r\n")) << texts[0];
  EXPECT_TRUE(Has(texts[0], "For the books.\r\n")) << texts[0];
  EXPECT_TRUE(Has(texts[0], "Please pay.\r\n")) << texts[0];
  const DWORD process = watcher.Program().processId;
  // No compose dialog was opened for the rule's forward.
  EXPECT_EQ(FindProcessWindow(process, L"mydialog", L"Tidewatch Compose Message"), nullptr);
  EXPECT_EQ(FindProcessDialog(process, L"Tidewatch"), nullptr);
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteTree(root);
}

}  // namespace tw
