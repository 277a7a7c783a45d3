// The Envelope Information window of the real program after a check of a real Dovecot, driven
// from this process as a user's clicks would.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dovecot_fixture.h"
#include "resource.h"
#include "watcher_driver.h"

namespace tw {

using namespace tw::testing;

namespace {

const char kUser[] = "tw29";
const wchar_t kInstance[] = L"E2eEnv";
const wchar_t kTitle[] = L"Tidewatch - E2eEnv";

std::string Message(const std::string& from, const std::string& subject, const std::string& date) {
  return "From: " + from + "\r\nTo: tw29@example.com\r\nSubject: " + subject + "\r\nDate: " + date +
         "\r\n\r\nHello.\r\n";
}

// Checks every account and returns the window the new mail opens.
HWND CheckAndFindEnvelope(const CRunningWatcher& watcher, HWND log) {
  EXPECT_TRUE(RequestCheckNow(kInstance));
  EXPECT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 3.", kStartTimeout))
      << LogText(log);
  return WaitForWindow([&] { return FindEnvelopeWindow(watcher.Program().processId); }, kStartTimeout);
}

std::vector<std::wstring> WaitForSubjects(HWND list, const std::vector<std::wstring>& expected) {
  std::vector<std::wstring> subjects;
  WaitForWindow(
      [&]() -> HWND {
        subjects = RemoteColumn(list, 1);
        return subjects == expected ? list : nullptr;
      },
      10000);
  return subjects;
}

}  // namespace

TEST(EnvelopeEndToEnd, ListsSortsHidesAndKeepsItsLayoutAcrossARestart) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  server->ClearMailbox(kUser);
  server->DeliverMessage(kUser, Message("Ann <ann@example.com>", "Alpha", "Wed, 16 Dec 2026 09:00:00 +0000"));
  server->DeliverMessage(kUser, Message("bob@example.org", "Bravo", "Tue, 15 Dec 2026 08:00:00 +0000"));
  server->DeliverMessage(kUser, Message("Cy <cy@example.net>", "Charlie", "Wed, 16 Dec 2026 11:00:00 +0000"));

  const std::wstring root = InstanceRoot(kInstance);
  const std::wstring envelope = root + L"\\Notifications\\Default";
  ASSERT_TRUE(WriteInstanceWithAccount(
      root, {2, 0, L"Dovecot", server->host, server->pop3Port, kUser, StoredPassword(kDovecotPassword)}));

  {
    CRunningWatcher watcher(std::wstring(L"mailbox=") + kInstance, kTitle, false);
    ASSERT_NE(watcher.Window(), nullptr);
    HWND log = watcher.OpenLogWindow();
    ASSERT_NE(log, nullptr);
    HWND window = CheckAndFindEnvelope(watcher, log);
    ASSERT_NE(window, nullptr) << LogText(log);
    HWND list = GetDlgItem(window, IDC_ENVELOPE_LIST);

    // From, Subject, Received, Size, Account; newest first.
    EXPECT_EQ(WaitForSubjects(list, {L"Charlie", L"Alpha", L"Bravo"}),
              (std::vector<std::wstring>{L"Charlie", L"Alpha", L"Bravo"}));
    EXPECT_EQ(RemoteCellText(list, 0, 0), L"Cy");
    EXPECT_EQ(RemoteCellText(list, 2, 0), L"bob@example.org");
    EXPECT_EQ(RemoteCellText(list, 0, 3), L"1 KB");
    EXPECT_EQ(RemoteCellText(list, 0, 4), L"Dovecot");

    // A click on "Subject" sorts by it, ascending, and stores the order at once.
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    RECT subject{};
    ASSERT_TRUE(RemoteHeaderItemRect(header, 1, subject));
    const LPARAM at = MAKELPARAM((subject.left + subject.right) / 2, (subject.top + subject.bottom) / 2);
    PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(header, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(WaitForSubjects(list, {L"Alpha", L"Bravo", L"Charlie"}),
              (std::vector<std::wstring>{L"Alpha", L"Bravo", L"Charlie"}));
    EXPECT_EQ(ReadNumber(envelope, L"SortColumn"), 2);
    EXPECT_EQ(ReadNumber(envelope, L"SortAscending"), 1);

    // Hiding the first message takes its row away (once the half second after the check in
    // which the window refuses it has passed).
    Sleep(600);
    ASSERT_TRUE(RemoteSelectItem(list, 0));
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
    PostMessageW(window, WM_COMMAND, ID_ENVELOPE_HIDE, 0);
    EXPECT_EQ(WaitForSubjects(list, {L"Bravo", L"Charlie"}),
              (std::vector<std::wstring>{L"Bravo", L"Charlie"}));

    // Closing stores where the window was and how wide its columns were.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(150, 0));
    SetWindowPos(window, nullptr, 60, 70, 600, 320, SWP_NOZORDER | SWP_NOACTIVATE);
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_NE(WaitForWindow([&] { return IsWindow(window) ? nullptr : HWND(1); }, 10000), nullptr);
    EXPECT_EQ(ReadNumber(envelope, L"EnvelopeX"), 60);
    EXPECT_EQ(ReadNumber(envelope, L"EnvelopeY"), 70);
    EXPECT_EQ(ReadNumber(envelope, L"EnvelopeW"), 600);
    EXPECT_EQ(ReadNumber(envelope, L"EnvelopeH"), 320);
    EXPECT_EQ(ReadNumber(envelope, L"EnvelopeWidth1"), 150);  // From
    EXPECT_EQ(watcher.Close(), 0u);
  }

  // The next run opens the window where it was, as wide and sorted as it was.
  CRunningWatcher watcher(std::wstring(L"mailbox=") + kInstance, kTitle, false);
  ASSERT_NE(watcher.Window(), nullptr);
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);
  HWND window = CheckAndFindEnvelope(watcher, log);
  ASSERT_NE(window, nullptr) << LogText(log);
  HWND list = GetDlgItem(window, IDC_ENVELOPE_LIST);
  EXPECT_EQ(WaitForSubjects(list, {L"Alpha", L"Bravo", L"Charlie"}),
            (std::vector<std::wstring>{L"Alpha", L"Bravo", L"Charlie"}));
  RECT frame{};
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, 60);
  EXPECT_EQ(frame.top, 70);
  EXPECT_EQ(frame.right - frame.left, 600);
  EXPECT_EQ(frame.bottom - frame.top, 320);
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 150);
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteTree(root);
}

}  // namespace tw
