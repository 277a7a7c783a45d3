// The real program checks a real Dovecot by itself when its schedule says so.
#include <gtest/gtest.h>

#include "dovecot_fixture.h"
#include "resource.h"
#include "utf.h"
#include "watcher_driver.h"

namespace tw {

using namespace tw::testing;

namespace {

const std::wstring kRoot = InstanceRoot(L"E2eTimed");
const char kUser[] = "tw6";

std::string Message(const std::string& subject) {
  return "From: Ann <ann@example.com>\r\nTo: tw6@example.com\r\nSubject: " + subject +
         "\r\nDate: Wed, 16 Dec 2026 08:00:00 +0000\r\n\r\nHello.\r\n";
}

}  // namespace

TEST(ScheduleEndToEnd, ACheckOnceEntryChecksAtItsMinute) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  server->ClearMailbox(kUser);
  server->DeliverMessage(kUser, Message("One"));
  server->DeliverMessage(kUser, Message("Two"));

  ASSERT_TRUE(WriteInstanceWithAccount(
      kRoot, {2, 0, L"Dovecot", server->host, server->pop3Port, kUser, StoredPassword(kDovecotPassword)}));

  // The next minute, or the one after when this one is nearly over, so that the program is
  // surely running when it comes.
  SYSTEMTIME now;
  GetLocalTime(&now);
  const int ahead = now.wSecond >= 40 ? 2 : 1;
  const int due = (now.wHour * 60 + now.wMinute + ahead) % 1440;
  const int hour = due / 60, minute = due % 60;
  const std::wstring entry = kRoot + L"\\Schedule\\1";
  ASSERT_TRUE(SetNumber(kRoot + L"\\Schedule", L"Count", 1) && SetNumber(entry, L"EventType", 0) &&
              SetNumber(entry, L"Days", 127) &&
              SetNumber(entry, L"TimeOnceH", static_cast<DWORD>(hour % 12 == 0 ? 12 : hour % 12)) &&
              SetNumber(entry, L"TimeOnceM", static_cast<DWORD>(minute)) &&
              SetNumber(entry, L"TimeOnceAM", hour < 12 ? 1 : 0) &&
              SetNumber(entry, L"CheckAllMailSystems", 1) &&
              SetNumber(entry, L"DialIfNeededAllMailSystems", 1));

  CRunningWatcher watcher(L"mailbox=E2eTimed", L"Tidewatch - E2eTimed", false);
  ASSERT_NE(watcher.Window(), nullptr);
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);
  // Nothing is checked at start: the account does not ask for it.
  ASSERT_FALSE(LogLines(log).empty());
  EXPECT_EQ(WithoutStamp(LogLines(log).front()), L"Tidewatch 2.0.0 started.");

  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 2.", 130000))
      << LogText(log);
  std::vector<std::wstring> lines = LogLines(log);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(WithoutStamp(lines[2]), L"Checking for mail on Dovecot");
  wchar_t stamp[8];
  swprintf(stamp, 8, L"%02d:%02d]", hour, minute);
  EXPECT_NE(lines[2].find(stamp), std::wstring::npos) << LogText(log);
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteTree(kRoot);
}

}  // namespace tw
