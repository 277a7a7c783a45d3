// Checks run by the real program on a real Dovecot, asked for by a second copy as a user's
// shortcut or script would.
#include <gtest/gtest.h>

#include "activity_log.h"
#include "dovecot_fixture.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "message_summary.h"
#include "network.h"
#include "password_scrambler.h"
#include "pop3_client.h"
#include "resource.h"
#include "utf.h"
#include "watcher_driver.h"

namespace tw {

using namespace tw::testing;

namespace {

// Each test writes its settings under its own key below the same parent, and the running copy and
// the second copy are both pointed at that key by the matching mailbox= argument.
const std::wstring kRoot = L"Software\\Copperbeck\\Tidewatch 2.0\\E2eDove";
// Mailbox user on the Dovecot fixture; the other tests use different users, so their message
// counts do not mix.
const char kUser[] = "tw12";

void SetNumber(const std::wstring& path, const wchar_t* name, DWORD value) {
  // ASSERT_EQ in a void helper ends only this helper on failure, not the calling test, so a failed
  // write shows up as a failure while the test carries on.
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_DWORD, &value, sizeof value),
            ERROR_SUCCESS);
}

void SetText(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  // REG_SZ takes its size in bytes including the terminating null; for L"1" that is (1 + 1) * 2 =
  // 4 bytes.
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_SZ, value.c_str(),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

std::string Message(const std::string& from, const std::string& subject) {
  // Headers end at the blank CRLF line before the body; the fixed Date means messages differ only
  // in sender and subject.
  return "From: " + from + "\r\nTo: tw12@example.com\r\nSubject: " + subject +
         "\r\nDate: Wed, 16 Dec 2026 08:00:00 +0000\r\n\r\nHello.\r\n";
}

// Asks the running copy to check every account, from a second copy, and waits for it to pass
// the request on.
void CheckNow() {
  // The second copy gets the same mailbox= value as the running copy, so its checknow request
  // reaches that copy.
  CStartedProgram second = StartProgram(L"Tidewatch.exe", L"mailbox=E2eDove checknow");
  // Preset to a nonzero value so the exit-code check below fails if WaitForExit never fills it in.
  DWORD code = 12345;
  EXPECT_TRUE(second.WaitForExit(kExitTimeout, &code));
  EXPECT_EQ(code, 0u);
}

// Joins the log window's lines so a failed wait shows the whole log in the test output.
std::string Shown(HWND log) {
  std::string text;
  for (const auto& line : LogLines(log)) text += Narrow(line) + "\n";
  return text;
}

}  // namespace

TEST(CheckEndToEnd, ChecknowFindsNewMailAndForgetsDeletedMail) {
  // An empty result means the fixture is not reachable from this environment, and the test stops
  // with that message.
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  // Emptying the mailbox first keeps messages from earlier runs out of the counts checked below.
  server->ClearMailbox(kUser);
  server->DeliverMessage(kUser, Message("Ann <ann@example.com>", "One"));
  server->DeliverMessage(kUser, Message("Bob <bob@example.org>", "Two"));

  // Clears settings that an earlier run left behind, including one stopped by a failed assertion
  // before its own clean-up at the end.
  RegDeleteTreeW(HKEY_CURRENT_USER, kRoot.c_str());
  SetNumber(kRoot, L"Schema", 250);
  SetEmptySchedule(kRoot);
  const std::wstring account = kRoot + L"\\Accounts\\Account0";
  SetNumber(kRoot + L"\\Accounts", L"Count", 1);
  SetNumber(kRoot + L"\\Accounts", L"NextID", 2);
  SetNumber(account, L"MailSystemType", 2);
  SetText(account, L"ID", L"1");
  SetText(account, L"Name", L"Dovecot");
  SetText(account, L"MailServer", Widen(server->host));
  SetNumber(account, L"Port", static_cast<DWORD>(server->pop3Port));
  SetText(account, L"Profile", Widen(kUser));
  // The password is stored as a scrambled ANSI string, which the String case of
  // CSettingsKey::ReadPassword unscrambles.
  SetText(account, L"MailPassword", AnsiText(ScramblePassword(std::string(kDovecotPassword))));

  // Starts the program on this test's settings and waits for a window with this title.
  CRunningWatcher watcher(L"mailbox=E2eDove", L"Tidewatch - E2eDove", false);
  ASSERT_NE(watcher.Window(), nullptr);
  // Opens the log window so each check's lines can be read back from it.
  watcher.Post(ID_VIEW_LOG);
  HWND log = FindLogWindow(watcher.Program().processId);
  ASSERT_NE(log, nullptr);

  CheckNow();
  // Only the newest line is compared, so this waits until the check has finished, not merely
  // started.
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 2.", kStartTimeout))
      << Shown(log);
  std::vector<std::wstring> lines = LogLines(log);
  // Guards the indexing below.
  ASSERT_GE(lines.size(), 3u);
  // These indexes read the log newest first: after the completion line come the new-mail count,
  // then the account being checked.
  EXPECT_EQ(WithoutStamp(lines[1]), L"New mail count now 2.");
  EXPECT_EQ(WithoutStamp(lines[2]), L"Checking for mail on Dovecot");

  // A message that arrives later is new to the next check.
  server->DeliverMessage(kUser, Message("Cy <cy@example.net>", "Three"));
  // The two messages already counted stay new, so the total grows from 2 to 3 instead of
  // restarting at 1.
  CheckNow();
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 3.", kStartTimeout))
      << Shown(log);

  // One deleted on the server leaves the count.
  {
    // A separate POP3 session in the test process deletes one message behind the running copy's
    // back.
    CGlobalSettings settings;
    CFakeClock clock;
    CActivityLog pop3Log(settings, clock);
    ASSERT_TRUE(StartNetworking(pop3Log));
    CPop3Client pop(pop3Log);
    pop.Login(server->host, server->pop3Port, kUser, kDovecotPassword, 30);
    bool first = true;
    CMessageSummary summary;
    // With first set to true, this fetches the summary of the first message on the server; its
    // identity is then used to delete that message.
    ASSERT_TRUE(pop.GetNextSummary(first, summary));
    ASSERT_TRUE(pop.DeleteMessage(summary.identity));
    pop.Logout();
    StopNetworking();
  }
  // The count falls back from 3 to 2 only if the running copy drops a message that is no longer on
  // the server.
  CheckNow();
  EXPECT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 2.", kStartTimeout))
      << Shown(log);
  // Close gives the program's exit code. The registry clean-up after it runs only when every
  // assertion above has passed.
  EXPECT_EQ(watcher.Close(), 0u);
  RegDeleteTreeW(HKEY_CURRENT_USER, kRoot.c_str());
}

TEST(CheckEndToEnd, RulesHideMailAndShowTheirMessageWindow) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  const char user[] = "tw7";
  server->ClearMailbox(user);
  server->DeliverMessage(user, Message("Ann <ann@example.com>", "Lunch"));
  server->DeliverMessage(user, Message("Offers <spam@example.net>", "Buy now"));

  // A separate key and mailbox keep this test's rules away from the other tests.
  const std::wstring root = L"Software\\Copperbeck\\Tidewatch 2.0\\E2eRules";
  RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str());
  SetNumber(root, L"Schema", 250);
  SetEmptySchedule(root);
  const std::wstring account = root + L"\\Accounts\\Account0";
  SetNumber(root + L"\\Accounts", L"Count", 1);
  SetNumber(account, L"MailSystemType", 2);
  SetText(account, L"ID", L"1");
  SetText(account, L"Name", L"Dovecot");
  SetText(account, L"MailServer", Widen(server->host));
  SetNumber(account, L"Port", static_cast<DWORD>(server->pop3Port));
  SetText(account, L"Profile", Widen(user));
  SetText(account, L"MailPassword", AnsiText(ScramblePassword(std::string(kDovecotPassword))));
  // Rule 0 hides the advertiser's mail; rule 1 shows a window for Ann's.
  const std::wstring rules = root + L"\\Notifications";
  SetNumber(rules, L"Count", 2);
  SetNumber(rules + L"\\0", L"AuthorCondition", 3);
  SetText(rules + L"\\0", L"AuthorText", L"SPAM@");
  SetNumber(rules + L"\\0", L"Hide", 1);
  SetNumber(rules + L"\\0", L"Beep", 0);
  SetNumber(rules + L"\\1", L"AuthorCondition", 1);
  SetText(rules + L"\\1", L"AuthorText", L"ann@example.com");
  SetNumber(rules + L"\\1", L"Beep", 0);
  SetNumber(rules + L"\\1", L"Message", 1);
  // Checked below: %B becomes the sender's display name and %S the subject, so Ann's message gives
  // "New from Ann: Lunch".
  SetText(rules + L"\\1", L"MessageBoxText", L"New from %B: %S");

  CRunningWatcher watcher(L"mailbox=E2eRules", L"Tidewatch - E2eRules", false);
  ASSERT_NE(watcher.Window(), nullptr);
  watcher.Post(ID_VIEW_LOG);
  HWND log = FindLogWindow(watcher.Program().processId);
  ASSERT_NE(log, nullptr);
  CStartedProgram second = StartProgram(L"Tidewatch.exe", L"mailbox=E2eRules checknow");
  EXPECT_TRUE(second.WaitForExit(kExitTimeout));
  // Two messages arrive, but only Ann's is counted, because rule 0 hides the other one.
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 1.", kStartTimeout))
      << Shown(log);
  // Polls until the running copy's process owns a dialog with this title, or the timeout passes.
  HWND window = WaitForWindow(
      [&] { return FindProcessDialog(watcher.Program().processId, L"Tide Watch Notification"); },
      kStartTimeout);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(WindowText(GetDlgItem(window, IDC_NOTIFY_TEXT)), L"New from Ann: Lunch");
  EXPECT_EQ(WindowText(GetDlgItem(window, IDC_NOTIFY_FROM)), L"Ann");
  EXPECT_EQ(WindowText(GetDlgItem(window, IDC_NOTIFY_SUBJECT)), L"Lunch");
  EXPECT_EQ(watcher.Close(), 0u);
  RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str());
}

TEST(CheckEndToEnd, AnImapAccountIsCheckedByTheRunningProgram) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  const char user[] = "tw18";
  server->ClearMailbox(user);
  server->DeliverMessage(user, Message("Ann <ann@example.com>", "One"));
  server->DeliverMessage(user, Message("Bob <bob@example.org>", "Two"));

  const std::wstring root = L"Software\\Copperbeck\\Tidewatch 2.0\\E2eImap";
  RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str());
  SetNumber(root, L"Schema", 250);
  SetEmptySchedule(root);
  const std::wstring account = root + L"\\Accounts\\Account0";
  SetNumber(root + L"\\Accounts", L"Count", 1);
  SetNumber(account, L"MailSystemType", 3);
  SetNumber(account, L"MailVendor", 10);
  SetText(account, L"ID", L"1");
  SetText(account, L"Name", L"Dovecot IMAP");
  SetText(account, L"MailServer", Widen(server->host));
  // Uses the fixture's IMAP port instead of the POP3 port used by the other tests.
  SetNumber(account, L"Port", static_cast<DWORD>(server->imapPort));
  SetText(account, L"Profile", Widen(user));
  SetText(account, L"MailPassword", AnsiText(ScramblePassword(std::string(kDovecotPassword))));

  CRunningWatcher watcher(L"mailbox=E2eImap", L"Tidewatch - E2eImap", false);
  ASSERT_NE(watcher.Window(), nullptr);
  watcher.Post(ID_VIEW_LOG);
  HWND log = FindLogWindow(watcher.Program().processId);
  ASSERT_NE(log, nullptr);
  // Unlike CheckNow, this waits for the second copy to exit but does not check its exit code.
  auto checkNow = [] {
    CStartedProgram second = StartProgram(L"Tidewatch.exe", L"mailbox=E2eImap checknow");
    EXPECT_TRUE(second.WaitForExit(kExitTimeout));
  };
  checkNow();
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 2.", kStartTimeout))
      << Shown(log);
  // Index 2 names the account that was checked, which shows the IMAP account's name reached the
  // log.
  EXPECT_EQ(WithoutStamp(LogLines(log)[2]), L"Checking for mail on Dovecot IMAP");

  // A third message arrives: new to the next check.
  server->DeliverMessage(user, Message("Cy <cy@example.net>", "Three"));
  checkNow();
  // As in the POP3 test, the two messages counted earlier stay new, so the total is 3.
  EXPECT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 3.", kStartTimeout))
      << Shown(log);
  EXPECT_EQ(watcher.Close(), 0u);
  RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str());
}

}  // namespace tw
