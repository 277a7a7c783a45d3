// Notification windows built from the watcher's resources, driven on the test's thread.
#include "notification_window_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// Dispatches every message already queued for this thread and returns once the queue is empty,
// without waiting. Messages posted by Show, SetActiveWindow or a close therefore reach the dialogs
// before the checks that follow.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Reads a window's text into a fixed buffer of 4096 UTF-16 units and narrows as many units as
// WM_GETTEXT reports copying. A longer text comes back cut.
std::string TextOf(HWND hwnd) {
  wchar_t buffer[4096];
  auto n = SendMessageW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer));
  return Narrow(std::wstring(buffer, static_cast<std::size_t>(n)));
}

std::string ItemText(HWND dialog, int id) {
  return TextOf(GetDlgItem(dialog, id));
}

RECT FrameOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// The edit's rectangle in the dialog's client coordinates.
RECT EditIn(HWND dialog) {
  RECT r = FrameOf(GetDlgItem(dialog, IDC_NOTIFY_TEXT));
  // The RECT's two corners are mapped together, so this gives the same client coordinates that
  // OnInit measures its margins in.
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

// Each test gets a fresh set of windows and records every onLastActiveChanged call in told, in
// order. TearDown pumps once more so that messages left by closed windows are handled before the
// set is destroyed.
class NotificationWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    windows.onLastActiveChanged = [this](HWND h) { told.push_back(h); };
  }
  void TearDown() override { Pump(); }

  std::vector<HWND> told;
  // windows is declared after told, so it is destroyed first. Its destructor clears
  // onLastActiveChanged before dropping the windows, so the lambda never writes to a destroyed
  // told.
  CNotificationWindows windows{GetModuleHandleW(nullptr)};
};

TEST_F(NotificationWindows, ShowTheMessageTopmostAtAQuarterOfTheScreen) {
  windows.ResetPosition();
  // The body mixes a bare LF with a CRLF. The edit must show the LF turned into CRLF and the
  // existing CRLF left as it is, not doubled.
  HWND w = windows.Show(nullptr, "Ann Example", "Tides & times", "2026/12/16 10:40:00",
                        "line one\nline two\r\nend");
  ASSERT_NE(w, nullptr);
  Pump();
  EXPECT_EQ(TextOf(w), "Tide Watch Notification");
  EXPECT_EQ(ItemText(w, IDC_NOTIFY_FROM), "Ann Example");
  EXPECT_EQ(ItemText(w, IDC_NOTIFY_SUBJECT), "Tides & times");
  EXPECT_EQ(ItemText(w, IDC_NOTIFY_RECEIVED), "2026/12/16 10:40:00");
  EXPECT_EQ(ItemText(w, IDC_NOTIFY_TEXT), "line one\r\nline two\r\nend");
  EXPECT_EQ(ItemText(w, IDOK), "&Close");
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_NE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  RECT frame = FrameOf(w);
  // The first window sits at a quarter of each screen dimension; for example, 480 and 270 on a
  // 1920 by 1080 screen.
  EXPECT_EQ(frame.left, GetSystemMetrics(SM_CXSCREEN) / 4);
  EXPECT_EQ(frame.top, GetSystemMetrics(SM_CYSCREEN) / 4);
  EXPECT_EQ(windows.LastActive(), w);
  // Show reports the new window itself, so it is told exactly once even when the test process is
  // not in front.
  EXPECT_EQ(told, std::vector<HWND>{w});
}

TEST_F(NotificationWindows, TheSecondWindowCascadesByACaptionAndEachClosesOnItsOwn) {
  windows.ResetPosition();
  HWND first = windows.Show(nullptr, "a", "b", "c", "d");
  HWND second = windows.Show(nullptr, "e", "f", "g", "h");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Pump();
  const int step = GetSystemMetrics(SM_CYCAPTION);
  RECT a = FrameOf(first);
  RECT b = FrameOf(second);
  // The next position moves right and down by one caption height per window, and the second window
  // keeps the dialog's width.
  EXPECT_EQ(b.left, a.left + step);
  EXPECT_EQ(b.top, a.top + step);
  EXPECT_EQ(b.right - b.left, a.right - a.left);
  EXPECT_EQ(windows.NextPosition(), (CPoint{b.left + step, b.top + step}));
  EXPECT_EQ(windows.LastActive(), second);
  EXPECT_EQ(windows.OpenCount(), 2u);

  // Going back to the first window makes it the last active one; closing the other keeps it.
  SetActiveWindow(first);
  Pump();
  EXPECT_EQ(windows.LastActive(), first);
  // Close on the second window, which is no longer the last active one, destroys it without
  // anything being told.
  SendMessageW(second, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  Pump();
  EXPECT_FALSE(IsWindow(second));
  EXPECT_EQ(windows.LastActive(), first);
  EXPECT_EQ(windows.OpenCount(), 1u);

  // Escape.
  SendMessageW(first, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  Pump();
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(windows.LastActive(), nullptr);
  EXPECT_EQ(windows.OpenCount(), 0u);
  // The two Shows told their windows, reactivating the first told it again, and closing the last
  // active window told nullptr. Closing second told nothing.
  EXPECT_EQ(told, (std::vector<HWND>{first, second, first, nullptr}));

  // A new run starts at the quarter of the screen again.
  windows.ResetPosition();
  EXPECT_EQ(windows.NextPosition(),
            (CPoint{GetSystemMetrics(SM_CXSCREEN) / 4, GetSystemMetrics(SM_CYSCREEN) / 4}));
}

TEST_F(NotificationWindows, TheTextFollowsTheWindowsSizeKeepingItsMargins) {
  HWND w = windows.Show(nullptr, "a", "b", "c", "d");
  ASSERT_NE(w, nullptr);
  RECT before = EditIn(w);
  RECT frame = FrameOf(w);
  // The window is first enlarged and then made smaller than its starting size, so the edit is
  // checked both growing and shrinking.
  for (int grow : {120, -40}) {
    SetWindowPos(w, nullptr, 0, 0, frame.right - frame.left + grow, frame.bottom - frame.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    GetClientRect(w, &client);
    RECT edit = EditIn(w);
    EXPECT_EQ(edit.left, before.left) << grow;
    EXPECT_EQ(edit.top, before.top) << grow;
    // The right and bottom margins both equal the left one, because Layout subtracts the left
    // margin for both and never the top one.
    EXPECT_EQ(edit.right, client.right - before.left) << grow;
    EXPECT_EQ(edit.bottom, client.bottom - before.left) << grow;
  }
}

}  // namespace tw
