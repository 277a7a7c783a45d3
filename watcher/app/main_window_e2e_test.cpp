// The main window driven from outside, as the viewer, a second copy and the instance
// closer drive it.
#include <gtest/gtest.h>

#include "resource.h"
#include "watcher_driver.h"

// After <windows.h>, which the driver brings in.
#include <shellapi.h>

namespace tw {

using namespace tw::testing;

TEST(MainWindow, ViewLogFromASecondCopyShowsTheStartLine) {
  SetEmptySchedule(InstanceRoot(L"E2eLog"));
  CRunningWatcher watcher(L"mailbox=E2eLog", L"Tidewatch - E2eLog");
  ASSERT_NE(watcher.Window(), nullptr);
  CStartedProgram second = StartProgram(L"Tidewatch.exe", L"mailbox=E2eLog viewlog");
  DWORD code = 12345;
  EXPECT_TRUE(second.WaitForExit(kExitTimeout, &code));
  EXPECT_EQ(code, 0u);
  HWND log = FindLogWindow(watcher.Program().processId);
  ASSERT_NE(log, nullptr);
  std::vector<std::wstring> lines = LogLines(log);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front()[0], L'[');
  EXPECT_EQ(WithoutStamp(lines.front()), L"Tidewatch 2.0.0 started.");
  EXPECT_EQ(watcher.Close(), 0u);
}

TEST(MainWindow, SuspendTwiceLogsBothWays) {
  SetEmptySchedule(InstanceRoot(L"E2ePause"));
  CRunningWatcher watcher(L"mailbox=E2ePause", L"Tidewatch - E2ePause");
  ASSERT_NE(watcher.Window(), nullptr);
  watcher.Post(ID_SUSPEND);
  watcher.Post(ID_SUSPEND);
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);
  std::vector<std::wstring> lines = LogLines(log);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(WithoutStamp(lines[0]), L"Tidewatch un-suspended.");
  EXPECT_EQ(WithoutStamp(lines[1]), L"Tidewatch suspended.");
  EXPECT_EQ(WithoutStamp(lines.back()), L"Tidewatch 2.0.0 started.");
  // A line added while the window is open appears at the top.
  watcher.Post(ID_SUSPEND);
  EXPECT_TRUE(WaitForWindow(
      [&] { return WithoutStamp(LogLines(log).front()) == L"Tidewatch suspended." ? log : nullptr; },
      kStartTimeout));
  EXPECT_EQ(watcher.Close(), 0u);
}

TEST(MainWindow, ViewerQueryAnswersZeroWhileTheEnvelopeWindowIsClosed) {
  CRunningWatcher watcher(L"mailbox=E2eCopyData", L"Tidewatch - E2eCopyData");
  ASSERT_NE(watcher.Window(), nullptr);
  for (ULONG_PTR word :
       {ULONG_PTR{COPYDATA_ENVELOPE_OPEN_QUERY}, ULONG_PTR{ID_ENVELOPE_NEXT}, ULONG_PTR{ID_ENVELOPE_REPLY}}) {
    COPYDATASTRUCT data{word, 0, nullptr};
    DWORD_PTR reply = 99;
    ASSERT_TRUE(SendMessageTimeoutW(watcher.Window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                    SMTO_ABORTIFHUNG, 10000, &reply));
    EXPECT_EQ(reply, 0u) << word;
  }
  EXPECT_EQ(watcher.Close(), 0u);
}

TEST(MainWindow, IconIsAddedAgainWhenTheTaskBarStartsAgain) {
  SetEmptySchedule(InstanceRoot(L"E2eTaskbar"));
  CRunningWatcher watcher(L"mailbox=E2eTaskbar", L"Tidewatch - E2eTaskbar");
  ASSERT_NE(watcher.Window(), nullptr);
  NOTIFYICONDATAW icon{};
  icon.cbSize = NOTIFYICONDATAW_V1_SIZE;
  icon.hWnd = watcher.Window();
  icon.uID = 1;  // the default icon of a first start
  // A change of nothing is refused for an icon the notification area does not hold.
  ASSERT_TRUE(WaitForWindow([&] { return Shell_NotifyIconW(NIM_MODIFY, &icon) ? watcher.Window() : nullptr; },
                            kStartTimeout));
  // What a restarted Explorer's new task bar amounts to: the icon is gone, and every top-level
  // window is told.
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &icon));
  DWORD_PTR ignored = 0;
  ASSERT_TRUE(SendMessageTimeoutW(watcher.Window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0,
                                  SMTO_ABORTIFHUNG, 10000, &ignored));
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &icon));
  EXPECT_EQ(watcher.Close(), 0u);
}

TEST(MainWindow, ExitCommandEndsTheProgram) {
  CRunningWatcher watcher(L"mailbox=E2eExit", L"Tidewatch - E2eExit");
  ASSERT_NE(watcher.Window(), nullptr);
  watcher.Post(ID_EXIT);
  DWORD code = 12345;
  EXPECT_TRUE(watcher.Program().WaitForExit(kExitTimeout, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(FindMainWindow(L"Tidewatch - E2eExit"), nullptr);
}

}  // namespace tw

namespace tw {

TEST(MainWindow, FirstStartLeavesTheDefaultIconAndTheCurrentLayout) {
  const std::wstring root = InstanceRoot(L"E2eFirst");
  DeleteTree(root);
  CRunningWatcher watcher(L"mailbox=E2eFirst", L"Tidewatch - E2eFirst");
  ASSERT_NE(watcher.Window(), nullptr);
  EXPECT_EQ(ReadNumber(root, L"Schema"), 250);
  EXPECT_EQ(ReadNumber(root + L"\\Icons", L"Count"), 1);
  ASSERT_EQ(ReadText(root + L"\\Icons\\0", L"Name"), L"mailbox");
  // The default schedule entry is written at once.
  EXPECT_EQ(ReadNumber(root + L"\\Schedule", L"Count"), 1);
  EXPECT_EQ(ReadNumber(root + L"\\Schedule\\1", L"EventType"), 1);
  EXPECT_EQ(watcher.Close(), 0u);
  // A second start reads the icon back instead of making another.
  CRunningWatcher again(L"mailbox=E2eFirst", L"Tidewatch - E2eFirst");
  ASSERT_NE(again.Window(), nullptr);
  EXPECT_EQ(ReadNumber(root + L"\\Icons", L"Count"), 1);
  EXPECT_EQ(again.Close(), 0u);
}

}  // namespace tw
