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

const std::wstring kRoot = L"Software\\Copperbeck\\Tidewatch 2.0\\E2eDove";
const char kUser[] = "tw12";

void SetNumber(const std::wstring& path, const wchar_t* name, DWORD value) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_DWORD, &value, sizeof value),
            ERROR_SUCCESS);
}

void SetText(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name, REG_SZ, value.c_str(),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

std::string Message(const std::string& from, const std::string& subject) {
  return "From: " + from + "\r\nTo: tw12@example.com\r\nSubject: " + subject +
         "\r\nDate: Wed, 16 Dec 2026 08:00:00 +0000\r\n\r\nHello.\r\n";
}

// Asks the running copy to check every account, from a second copy, and waits for it to pass
// the request on.
void CheckNow() {
  CStartedProgram second = StartProgram(L"Tidewatch.exe", L"mailbox=E2eDove checknow");
  DWORD code = 12345;
  EXPECT_TRUE(second.WaitForExit(kExitTimeout, &code));
  EXPECT_EQ(code, 0u);
}

std::string Shown(HWND log) {
  std::string text;
  for (const auto& line : LogLines(log)) text += Narrow(line) + "\n";
  return text;
}

}  // namespace

TEST(CheckEndToEnd, ChecknowFindsNewMailAndForgetsDeletedMail) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  server->ClearMailbox(kUser);
  server->DeliverMessage(kUser, Message("Ann <ann@example.com>", "One"));
  server->DeliverMessage(kUser, Message("Bob <bob@example.org>", "Two"));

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
  SetText(account, L"MailPassword", AnsiText(ScramblePassword(std::string(kDovecotPassword))));

  CRunningWatcher watcher(L"mailbox=E2eDove", L"Tidewatch - E2eDove", false);
  ASSERT_NE(watcher.Window(), nullptr);
  watcher.Post(ID_VIEW_LOG);
  HWND log = FindLogWindow(watcher.Program().processId);
  ASSERT_NE(log, nullptr);

  CheckNow();
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 2.", kStartTimeout))
      << Shown(log);
  std::vector<std::wstring> lines = LogLines(log);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(WithoutStamp(lines[1]), L"New mail count now 2.");
  EXPECT_EQ(WithoutStamp(lines[2]), L"Checking for mail on Dovecot");

  // A message that arrives later is new to the next check.
  server->DeliverMessage(kUser, Message("Cy <cy@example.net>", "Three"));
  CheckNow();
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 3.", kStartTimeout))
      << Shown(log);

  // One deleted on the server leaves the count.
  {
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
      << Shown(log);
  EXPECT_EQ(watcher.Close(), 0u);
  RegDeleteTreeW(HKEY_CURRENT_USER, kRoot.c_str());
}

}  // namespace tw
