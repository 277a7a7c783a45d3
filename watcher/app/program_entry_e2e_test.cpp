// Drives the real Tidewatch.exe as another program would: starts it, finds its windows and
// message boxes, and closes it.
#include <gtest/gtest.h>

#include "settings_store_registry.h"
#include "watcher_driver.h"

namespace tw {

using namespace tw::testing;

namespace {
// Root of the unnamed instance, whose tree the unnamed start must create.
const std::wstring kRoot = InstanceRoot(L"");
}  // namespace

TEST(ProgramEntry, SecondStartWithCheckNowEndsAtOnceAndLeavesOneMainWindow) {
  CRunningWatcher first(L"mailbox=E2eCheck", L"Tidewatch - E2eCheck");
  ASSERT_NE(first.Window(), nullptr);
  CStartedProgram second = StartProgram(L"Tidewatch.exe", L"mailbox=E2eCheck checknow");
  // The exit code can't be mistaken for this value, so a code that was never written fails the
  // check below.
  DWORD code = 12345;
  EXPECT_TRUE(second.WaitForExit(kExitTimeout, &code));
  EXPECT_EQ(code, 0u);
  // Exactly one window means the checknow start handed its request on and opened no main window of
  // its own.
  EXPECT_EQ(CountMainWindows(L"Tidewatch - E2eCheck"), 1);
  // Neither copy said that no running copy was found.
  DWORD firstPid = first.Program().processId, secondPid = second.processId;
  // Only boxes of these two processes count, so a box left on the desktop by another program can't
  // fail the test.
  EXPECT_EQ(FindMessageBox(L"Running copy of Tidewatch not found.",
                           [&](HWND h) {
                             DWORD p = 0;
                             GetWindowThreadProcessId(h, &p);
                             return p == firstPid || p == secondPid;
                           }),
            nullptr);
  EXPECT_EQ(first.Close(), 0u);
}

TEST(ProgramEntry, SecondPlainStartAnnouncesTheRunningCopy) {
  CRunningWatcher first(L"mailbox=E2eActivate", L"Tidewatch - E2eActivate");
  ASSERT_NE(first.Window(), nullptr);
  // The keyword in capitals must still reach the same instance; otherwise a second main window
  // with this title would appear and the count below would be two.
  CStartedProgram second = StartProgram(L"Tidewatch.exe", L"MAILBOX=E2eActivate");
  HWND owner = first.Window();
  // The box is owned by the first copy's main window yet belongs to the second process, as the
  // checks after it show.
  HWND box = WaitForWindow(
      [&] {
        return FindMessageBox(L"Activating previously running copy of Tidewatch.",
                              [&](HWND h) { return GetWindow(h, GW_OWNER) == owner; });
      },
      kStartTimeout);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(WindowText(box), L"Tidewatch");
  DWORD boxProcess = 0;
  GetWindowThreadProcessId(box, &boxProcess);
  EXPECT_EQ(boxProcess, second.processId);
  // The second copy ends only after its box is answered, so the exit wait comes after this post.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  DWORD code = 12345;
  EXPECT_TRUE(second.WaitForExit(kExitTimeout, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(CountMainWindows(L"Tidewatch - E2eActivate"), 1);
  EXPECT_EQ(first.Close(), 0u);
}

TEST(ProgramEntry, CheckNowWithoutRunningCopySaysSoAndStartsNothing) {
  const std::wstring root = InstanceRoot(L"E2eNobody");
  // Removing the tree first lets the end of the test show that this start created none.
  DeleteTree(root);
  CStartedProgram lone = StartProgram(L"Tidewatch.exe", L"mailbox=E2eNobody CheckNow");
  DWORD pid = lone.processId;
  HWND box = WaitForWindow(
      [&] {
        return FindMessageBox(L"Running copy of Tidewatch not found.", [&](HWND h) {
          DWORD p = 0;
          GetWindowThreadProcessId(h, &p);
          return p == pid;
        });
      },
      kStartTimeout);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(WindowText(box), L"Tidewatch");
  // With no running copy, the box has no owner window.
  EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
  EXPECT_EQ(FindMainWindow(L"Tidewatch - E2eNobody"), nullptr);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  DWORD code = 12345;
  EXPECT_TRUE(lone.WaitForExit(kExitTimeout, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(KeyExists(root));
  // Ends the process in case the exit wait timed out, so it can't outlive the test.
  lone.Kill();
}

TEST(ProgramEntry, NamedInstanceRunsBesideTheUnnamedOneWithItsOwnTree) {
  const std::wstring homeRoot = InstanceRoot(L"Home");
  DeleteTree(homeRoot);
  CRunningWatcher unnamed(L"", L"Tidewatch");
  ASSERT_NE(unnamed.Window(), nullptr);
  // Starting the unnamed instance must not create the named one's tree.
  EXPECT_FALSE(KeyExists(homeRoot));
  CRunningWatcher home(L"mailbox=Home", L"Tidewatch - Home");
  ASSERT_NE(home.Window(), nullptr);
  EXPECT_NE(home.Window(), unnamed.Window());
  EXPECT_TRUE(KeyExists(kRoot));
  EXPECT_TRUE(KeyExists(homeRoot));
  // A zero wait only asks whether the unnamed copy has ended; it must still be running beside the
  // named one.
  EXPECT_FALSE(unnamed.Program().WaitForExit(0));
  EXPECT_EQ(home.Close(), 0u);
  EXPECT_NE(FindMainWindow(L"Tidewatch"), nullptr);
  EXPECT_EQ(unnamed.Close(), 0u);
}

}  // namespace tw
