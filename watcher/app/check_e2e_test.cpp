// Checks run by the real program on a real Dovecot, asked for by a second copy as a user's
// shortcut or script would.
#include <gtest/gtest.h>

#include "activity_log.h"
#include "dovecot_fixture.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "message_summary.h"
#include "network.h"
#include "pop3_client.h"
#include "resource.h"
#include "utf.h"
#include "watcher_driver.h"

namespace tw {

using namespace tw::testing;

namespace {

// Used only by the first test; the other tests keep their own instance names and users, so their
// stored settings and mailboxes do not mix.
const std::wstring kRoot = InstanceRoot(L"E2eDove");
const char kUser[] = "tw12";

// Builds a minimal message with fixed headers, CRLF line ends and an empty line before a one-line
// body; only the sender and the subject vary between tests.
std::string Message(const std::string& from, const std::string& subject) {
  return "From: " + from + "\r\nTo: tw12@example.com\r\nSubject: " + subject +
         "\r\nDate: Wed, 16 Dec 2026 08:00:00 +0000\r\n\r\nHello.\r\n";
}

// EXPECT rather than ASSERT: a refused request is reported, but the test goes on to its wait,
// which then fails and prints the log text.
void CheckNow() {
  EXPECT_TRUE(RequestCheckNow(L"E2eDove"));
}

}  // namespace

// Each test needs the mail server fixture from the environment and clears its mailbox first, so
// messages left by earlier runs do not change the counts.
TEST(CheckEndToEnd, ChecknowFindsNewMailAndForgetsDeletedMail) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  server->ClearMailbox(kUser);
  server->DeliverMessage(kUser, Message("Ann <ann@example.com>", "One"));
  server->DeliverMessage(kUser, Message("Bob <bob@example.org>", "Two"));

  ASSERT_TRUE(WriteInstanceWithAccount(
      kRoot, {2, 0, L"Dovecot", server->host, server->pop3Port, kUser, StoredPassword(kDovecotPassword)}));

  // Starts the program with a mailbox= line for this instance; the expected window title is the
  // base title plus " - " and the instance name, as CInstanceIdentity::For builds it.
  CRunningWatcher watcher(L"mailbox=E2eDove", L"Tidewatch - E2eDove", false);
  ASSERT_NE(watcher.Window(), nullptr);
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);

  CheckNow();
  // The expected totals run 2 after the first check, 3 once a third message arrives, and back to 2
  // after one is deleted on the server.
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 2.", kStartTimeout))
      << LogText(log);
  std::vector<std::wstring> lines = LogLines(log);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(WithoutStamp(lines[1]), L"New mail count now 2.");
  EXPECT_EQ(WithoutStamp(lines[2]), L"Checking for mail on Dovecot");

  // A message that arrives later is new to the next check.
  server->DeliverMessage(kUser, Message("Cy <cy@example.net>", "Three"));
  CheckNow();
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 3.", kStartTimeout))
      << LogText(log);

  // One deleted on the server leaves the count.
  {
    // Deletes one message through a separate POP3 session of the test's own, with its own
    // settings, fake clock and log; networking is started before the session and stopped after it,
    // and GetNextSummary with first set returns whichever message the server lists first.
    CGlobalSettings settings;
    CFakeClock clock;
    CActivityLog pop3Log(settings, clock);
    ASSERT_TRUE(StartNetworking(pop3Log));
    CPop3Client pop(pop3Log);
    pop.Login(server->host, server->pop3Port, kUser, kDovecotPassword, 30);
    bool first = true;
    CMessageSummary summary;
    ASSERT_TRUE(pop.GetNextSummary(first, summary));
    ASSERT_TRUE(pop.DeleteMessage(summary.identity));
    pop.Logout();
    StopNetworking();
  }
  CheckNow();
  EXPECT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 2.", kStartTimeout))
      << LogText(log);
  // Close is expected to return 0; DeleteTree runs only when every ASSERT above passed, since a
  // failed ASSERT returns from the test.
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteTree(kRoot);
}

TEST(CheckEndToEnd, RulesHideMailAndShowTheirMessageWindow) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  const char user[] = "tw7";
  server->ClearMailbox(user);
  server->DeliverMessage(user, Message("Ann <ann@example.com>", "Lunch"));
  server->DeliverMessage(user, Message("Offers <spam@example.net>", "Buy now"));

  const std::wstring root = InstanceRoot(L"E2eRules");
  ASSERT_TRUE(WriteInstanceWithAccount(
      root, {2, 0, L"Dovecot", server->host, server->pop3Port, user, StoredPassword(kDovecotPassword)}));
  // Rule 0 hides the advertiser's mail; rule 1 shows a window for Ann's.
  const std::wstring rules = root + L"\\Notifications";
  // The rules go straight into the instance's Notifications key, with Count matching the subkeys
  // written, 0 and 1; a total of 1 after the check holds only if rule 0 matches the lower-case
  // sender with its upper-case text and hides that message.
  ASSERT_TRUE(SetNumber(rules, L"Count", 2) && SetNumber(rules + L"\\0", L"AuthorCondition", 3) &&
              SetText(rules + L"\\0", L"AuthorText", L"SPAM@") && SetNumber(rules + L"\\0", L"Hide", 1) &&
              SetNumber(rules + L"\\0", L"Beep", 0) && SetNumber(rules + L"\\1", L"AuthorCondition", 1) &&
              SetText(rules + L"\\1", L"AuthorText", L"ann@example.com") &&
              SetNumber(rules + L"\\1", L"Beep", 0) && SetNumber(rules + L"\\1", L"Message", 1) &&
              SetText(rules + L"\\1", L"MessageBoxText", L"New from %B: %S"));

  CRunningWatcher watcher(L"mailbox=E2eRules", L"Tidewatch - E2eRules", false);
  ASSERT_NE(watcher.Window(), nullptr);
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(RequestCheckNow(L"E2eRules"));
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 1.", kStartTimeout))
      << LogText(log);
  // The notification window is searched for by caption among the program's process windows until
  // it shows or the timeout passes; the expected texts show %B replaced by the sender's display
  // name and %S by the subject.
  HWND window = WaitForWindow(
      [&] { return FindProcessDialog(watcher.Program().processId, L"Tide Watch Notification"); },
      kStartTimeout);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(WindowText(GetDlgItem(window, IDC_NOTIFY_TEXT)), L"New from Ann: Lunch");
  EXPECT_EQ(WindowText(GetDlgItem(window, IDC_NOTIFY_FROM)), L"Ann");
  EXPECT_EQ(WindowText(GetDlgItem(window, IDC_NOTIFY_SUBJECT)), L"Lunch");
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteTree(root);
}

// A rule typed with umlauts meets a subject and a sender sent as encoded words, and the
// message window shows them as a person reads them; over POP3 and IMAP, whose header walks
// differ.
TEST(CheckEndToEnd, EncodedSubjectsAndNamesShowDecoded) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  const struct {
    const char* user;
    DWORD mailSystemType;
    int port;
  } cases[] = {{"tw25", 2, server->pop3Port}, {"tw26", 3, server->imapPort}};
  // Both passes use the same instance root and delete it at the end of each pass, so the IMAP pass
  // starts from fresh settings; a failed ASSERT in the POP3 pass ends the whole test and skips
  // IMAP.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    server->ClearMailbox(c.user);
    server->DeliverMessage(c.user, Message("=?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <j@example.de>",
                                           "=?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?="));

    const std::wstring root = InstanceRoot(L"E2eWords");
    ASSERT_TRUE(WriteInstanceWithAccount(root, {c.mailSystemType, 0, L"Dovecot", server->host, c.port, c.user,
                                                StoredPassword(kDovecotPassword)}));
    const std::wstring rules = root + L"\\Notifications";
    // The message window below appears only if this rule matches, and the rule's text differs in
    // case from the subject the test expects.
    ASSERT_TRUE(SetNumber(rules, L"Count", 1) && SetNumber(rules + L"\\0", L"SubjectCondition", 3) &&
                SetText(rules + L"\\0", L"SubjectText", L"gr\u00fc\u00dfe AUS") &&
                SetNumber(rules + L"\\0", L"Beep", 0) && SetNumber(rules + L"\\0", L"Message", 1) &&
                SetText(rules + L"\\0", L"MessageBoxText", L"New from %B: %S"));

    CRunningWatcher watcher(L"mailbox=E2eWords", L"Tidewatch - E2eWords", false);
    ASSERT_NE(watcher.Window(), nullptr);
    HWND log = watcher.OpenLogWindow();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(RequestCheckNow(L"E2eWords"));
    ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 1.", kStartTimeout))
        << LogText(log);
    HWND window = WaitForWindow(
        [&] { return FindProcessDialog(watcher.Program().processId, L"Tide Watch Notification"); },
        kStartTimeout);
    ASSERT_NE(window, nullptr);
    // The same decoded expectations must hold over both protocols, whose header walks differ.
    EXPECT_EQ(WindowText(GetDlgItem(window, IDC_NOTIFY_TEXT)),
              L"New from J\u00fcrgen M\u00fcller: Gr\u00fc\u00dfe aus K\u00f6ln");
    EXPECT_EQ(WindowText(GetDlgItem(window, IDC_NOTIFY_FROM)), L"J\u00fcrgen M\u00fcller");
    EXPECT_EQ(WindowText(GetDlgItem(window, IDC_NOTIFY_SUBJECT)), L"Gr\u00fc\u00dfe aus K\u00f6ln");
    EXPECT_EQ(watcher.Close(), 0u);
    DeleteTree(root);
  }
}

// Same flow as the first POP3 test, but with the IMAP port and mail system type and no deletion
// step.
TEST(CheckEndToEnd, AnImapAccountIsCheckedByTheRunningProgram) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  const char user[] = "tw18";
  server->ClearMailbox(user);
  server->DeliverMessage(user, Message("Ann <ann@example.com>", "One"));
  server->DeliverMessage(user, Message("Bob <bob@example.org>", "Two"));

  const std::wstring root = InstanceRoot(L"E2eImap");
  ASSERT_TRUE(WriteInstanceWithAccount(root, {3, 10, L"Dovecot IMAP", server->host, server->imapPort, user,
                                              StoredPassword(kDovecotPassword)}));

  CRunningWatcher watcher(L"mailbox=E2eImap", L"Tidewatch - E2eImap", false);
  ASSERT_NE(watcher.Window(), nullptr);
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);
  auto checkNow = [] { EXPECT_TRUE(RequestCheckNow(L"E2eImap")); };
  checkNow();
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 2.", kStartTimeout))
      << LogText(log);
  // The entry at index 2 names the account by its stored name, as in the POP3 test.
  EXPECT_EQ(WithoutStamp(LogLines(log)[2]), L"Checking for mail on Dovecot IMAP");

  // A third message arrives: new to the next check.
  server->DeliverMessage(user, Message("Cy <cy@example.net>", "Three"));
  checkNow();
  EXPECT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 3.", kStartTimeout))
      << LogText(log);
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteTree(root);
}

}  // namespace tw
