// The activity log window built from the watcher's resources, driven on the test's thread.
#include "activity_log_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "fake_clock.h"
#include "global_settings.h"
#include "resource.h"
#include "settings_store_memory.h"
#include "utf.h"

namespace tw {

namespace {

// The root where the window saves "ShowEachError" on closing. The memory store is a fixture member
// and starts empty in each test, so a read that finds nothing means nothing was saved.
const std::string kRoot = "Software\\Copperbeck\\Tidewatch 2.0 Tests";

// Runs every queued message. This shows the lines the window queued behind its posted message and
// completes closes started by clicks, so tests pump before they read the edit.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The buffer has room for the terminator and is then cut to the count GetWindowTextW reports,
// before the text is narrowed to UTF-8.
std::string TextOf(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, &text[0], static_cast<int>(text.size()))));
  return Narrow(text);
}

// The click reaches the dialog's command handler, and the pump then runs whatever that handler
// queued.
void Click(HWND dialog, int id) {
  SendDlgItemMessageW(dialog, id, BM_CLICK, 0, 0);
  Pump();
}

}  // namespace

class ActivityLogWindow : public ::testing::Test {
 protected:
  // Common controls are initialised once for the suite, before any dialog is built from the
  // resources.
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
  }

  void SetUp() override {
    // Placement is tested on its own; elsewhere no task bar keeps the results the same
    // wherever the tests run.
    window.taskbarRect = [](RECT&) { return false; };
    // slot follows the handle the window reports, as the message loop's list of modeless dialogs
    // would.
    window.onHandleChanged = [this](HWND h) { slot = h; };
  }
  void TearDown() override { Pump(); }

  HWND Open() {
    window.Show(nullptr);
    Pump();
    return window.Handle();
  }
  std::string Edit() const { return TextOf(GetDlgItem(window.Handle(), IDC_LOG_TEXT)); }
  // False when the root key or the value is missing, which is how a test tells that nothing was
  // written.
  bool StoredShowEachError(std::uint32_t& value) {
    auto key = store.OpenKey(kRoot, false);
    return key && key->ReadNumber("ShowEachError", value);
  }

  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log{settings, clock};
  CMemorySettingsStore store;
  HWND slot = nullptr;  // before the window, which reports its closing while it is destroyed
  // Declared last, so it is destroyed first, while the log, settings, store and slot still exist.
  // Its destructor unsets the view and destroys the dialog, whose closing report still reaches
  // slot.
  CActivityLogWindow window{log, settings, store, kRoot, GetModuleHandleW(nullptr)};
};

TEST_F(ActivityLogWindow, OpensWithTheLogNewestFirstAndTheStoredChoice) {
  log.AddInformation("Checking Home");
  clock.now += 60;
  log.AddError("Cannot reach pop.example.com");
  // An unchecked box on opening is seen by the closing test, whose first click must check it.
  settings.showEachError = 1;
  // The error comes first in the edit because it was added last, sixty seconds after the
  // information line.
  HWND dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(window.IsOpen());
  EXPECT_EQ(slot, dialog);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(TextOf(dialog), "Tidewatch Activity Log");
  EXPECT_EQ(Edit(),
            "[2023/11/14 22:14] Cannot reach pop.example.com\r\n[2023/11/14 22:13] Checking Home\r\n");
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LOG_SHOW_EACH_ERROR), BST_CHECKED);

  // Closed with the choice unchanged: nothing is written.
  Click(dialog, IDCANCEL);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(window.IsOpen());
  EXPECT_EQ(slot, nullptr);
  std::uint32_t stored = 0;
  // The choice is unchanged, so Close skips Save and the key is never created.
  EXPECT_FALSE(StoredShowEachError(stored));
}

TEST_F(ActivityLogWindow, OpensWithTheFocusOnCloseAndTheWholeCheckBoxLabelInside) {
  HWND dialog = Open();
  ASSERT_NE(dialog, nullptr);
  // OnInit puts the focus on the close button rather than on the check box.
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDCANCEL));
  // The label in the dialog's font, after the check mark, within the box's own width.
  HWND box = GetDlgItem(dialog, IDC_LOG_SHOW_EACH_ERROR);
  HDC dc = GetDC(box);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
  const std::wstring label = L"Show error log after each error";
  SIZE extent{};
  GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  RECT client{};
  GetClientRect(box, &client);
  // The check mark's width, the measured label and 8 pixels of spacing must all fit inside the
  // box's client width, or the end of the label is cut off.
  EXPECT_LE(GetSystemMetrics(SM_CXMENUCHECK) + extent.cx + 8, client.right);
  Click(dialog, IDCANCEL);
}

TEST_F(ActivityLogWindow, NewLineComesFirstAndRaisesTheWindowWhereItIs) {
  log.AddInformation("Checking Home");
  HWND dialog = Open();
  ASSERT_NE(dialog, nullptr);
  RECT before{};
  GetWindowRect(dialog, &before);
  // Moved by hand so the next line can show that raising the window leaves it where the user put
  // it.
  SetWindowPos(dialog, nullptr, 15, 25, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

  clock.now += 120;
  log.AddInformation("Home: 2 new messages");
  // The new line appears only after the pump, because the window queues lines and posts itself a
  // message to show them.
  Pump();
  EXPECT_EQ(Edit(), "[2023/11/14 22:15] Home: 2 new messages\r\n[2023/11/14 22:13] Checking Home\r\n");
  // Raising uses HWND_TOPMOST, so the window stays above the others.
  EXPECT_NE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  RECT after{};
  GetWindowRect(dialog, &after);
  EXPECT_EQ(after.left, 15);
  EXPECT_EQ(after.top, 25);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);

  // Asked to show again while open: the same window, still where it was.
  window.Show(nullptr);
  Pump();
  EXPECT_EQ(window.Handle(), dialog);
  GetWindowRect(dialog, &after);
  EXPECT_EQ(after.left, 15);
  EXPECT_EQ(after.top, 25);
}

TEST_F(ActivityLogWindow, ClearLeavesOnlyItsNotice) {
  log.AddInformation("Checking Home");
  log.AddError("Cannot reach pop.example.com");
  HWND dialog = Open();
  ASSERT_NE(dialog, nullptr);
  Click(dialog, IDC_LOG_CLEAR);
  EXPECT_EQ(Edit(), "[2023/11/14 22:13] Log cleared manually.\r\n");
  EXPECT_EQ(log.Count(), 1u);
}

TEST_F(ActivityLogWindow, CopyPutsTheWholeTextOnTheClipboard) {
  log.AddInformation("Checking Home");
  // Non-ASCII UTF-8 bytes check that the wide edit text narrows back to the same bytes as the log
  // holds.
  log.AddInformation("Caf\xC3\xA9 \xE2\x82\xAC: 1 new message");
  HWND dialog = Open();
  ASSERT_NE(dialog, nullptr);
  Click(dialog, IDC_LOG_COPY);

  ASSERT_TRUE(OpenClipboard(nullptr));
  std::wstring copied;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
      copied = text;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  EXPECT_EQ(Narrow(copied), log.FormatAll());
  EXPECT_EQ(
      Narrow(copied),
      "[2023/11/14 22:13] Caf\xC3\xA9 \xE2\x82\xAC: 1 new message\r\n[2023/11/14 22:13] Checking Home\r\n");
  // Start and end are primed to different values, so the check passes only if EM_GETSEL writes
  // them. CopyAll ends with an empty selection.
  DWORD start = 1;
  DWORD end = 2;
  SendDlgItemMessageW(dialog, IDC_LOG_TEXT, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                      reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, end);
}

TEST_F(ActivityLogWindow, OpensBesideTheTaskbarKeepingItsSize) {
  RECT d{};
  GetWindowRect(GetDesktopWindow(), &d);
  struct Case {
    const char* where;
    bool present;
    RECT taskbar;
    POINT (*expected)(const RECT& d, const RECT& t, int w, int h);
  } cases[] = {
      {"bottom",
       true,
       {d.left, d.bottom - 40, d.right, d.bottom},
       [](const RECT& d, const RECT& t, int w, int h) {
         // Task bar at the bottom: the window sits against the desktop's right edge, just above
         // the bar.
         return POINT{d.right - w, t.top - h};
       }},
      {"top",
       true,
       {d.left, d.top, d.right, d.top + 40},
       [](const RECT& d, const RECT& t, int w, int) {
         // Task bar at the top: against the right edge, just below the bar.
         return POINT{d.right - w, t.bottom};
       }},
      {"none",
       false,
       {},
       [](const RECT& d, const RECT&, int w, int h) {
         // No task bar is treated as one that covers the desktop, and the window is centred on it.
         return POINT{(d.right - d.left) / 2 - w / 2, (d.bottom - d.top) / 2 - h / 2};
       }},
  };
  SIZE size{};
  for (const auto& c : cases) {
    // c is captured by reference, and the lambda is called only during this case's Open.
    window.taskbarRect = [&c](RECT& r) {
      r = c.taskbar;
      return c.present;
    };
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr) << c.where;
    RECT r{};
    GetWindowRect(dialog, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    // The first case fixes the size, and every later case must open at that size, because
    // placement only moves the window.
    if (size.cx == 0) size = {w, h};
    EXPECT_EQ(w, size.cx) << c.where;
    EXPECT_EQ(h, size.cy) << c.where;
    POINT expected = c.expected(d, c.taskbar, w, h);
    EXPECT_EQ(r.left, expected.x) << c.where;
    EXPECT_EQ(r.top, expected.y) << c.where;
    Click(dialog, IDCANCEL);
  }
}

TEST_F(ActivityLogWindow, EachWayOfClosingSavesAChangedChoiceAtOnce) {
  struct Case {
    const char* how;
    void (*close)(HWND dialog);
  } cases[] = {
      {"Close button", [](HWND dialog) { Click(dialog, IDCANCEL); }},
      {"Esc",
       [](HWND dialog) {
         // As the message loop offers a key to the modeless dialogs.
         MSG msg{GetDlgItem(dialog, IDC_LOG_SHOW_EACH_ERROR), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
         // IsDialogMessageW turns Escape into IDCANCEL for the dialog, which is the path the
         // message loop takes.
         IsDialogMessageW(dialog, &msg);
       }},
      {"close box", [](HWND dialog) { SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  // Each case flips the choice from where the previous case left it, so every way of closing has a
  // change to save.
  std::uint32_t expected = settings.showEachError;
  for (const auto& c : cases) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr) << c.how;
    Click(dialog, IDC_LOG_SHOW_EACH_ERROR);
    expected = expected ? 0 : 1;
    c.close(dialog);
    Pump();
    EXPECT_FALSE(IsWindow(dialog)) << c.how;
    EXPECT_EQ(window.Handle(), nullptr) << c.how;
    EXPECT_EQ(slot, nullptr) << c.how;
    EXPECT_EQ(settings.showEachError, expected) << c.how;
    // Primed to 99 so the check passes only if the read overwrites it.
    std::uint32_t stored = 99;
    EXPECT_TRUE(StoredShowEachError(stored)) << c.how;
    EXPECT_EQ(stored, expected) << c.how;
  }
}

TEST_F(ActivityLogWindow, ErrorOpensTheClosedWindowOnlyWhenAsked) {
  // With the switch off the closed window stays closed. With it on, the second error opens the
  // window, and the edit shows both errors from the log.
  for (std::uint32_t showEachError : {0u, 1u}) {
    settings.showEachError = showEachError;
    log.AddError("Cannot reach pop.example.com");
    Pump();
    EXPECT_EQ(window.IsOpen(), showEachError != 0) << showEachError;
  }
  HWND dialog = window.Handle();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  // OpenForError shows the window with no owner.
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
  EXPECT_EQ(Edit(),
            "[2023/11/14 22:13] Cannot reach pop.example.com\r\n[2023/11/14 22:13] Cannot reach "
            "pop.example.com\r\n");
}

TEST_F(ActivityLogWindow, HoldsTwentyThousandLinesAddedOneAtATime) {
  const int kLines = 20000;
  // The limit is set above 20000, so no overflow clear happens during the loop.
  settings.errorLogOverflow = kLines + 10;
  HWND dialog = Open();
  ASSERT_NE(dialog, nullptr);
  for (int i = 1; i <= kLines; ++i) {
    log.AddInformation("Line " + std::to_string(i));
    // Pumping every 1000 lines shows the queued lines in batches, as the message loop would during
    // a burst.
    if (i % 1000 == 0) Pump();
  }
  HWND edit = GetDlgItem(dialog, IDC_LOG_TEXT);
  EXPECT_GE(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), kLines);
  wchar_t first[64] = {63};  // EM_GETLINE reads the buffer's size from its first word
  LRESULT n = SendMessageW(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(first));
  // The first line of the edit is the newest. Because the caret is put back at the start, the top
  // line stays visible.
  EXPECT_EQ(Narrow(std::wstring(first, static_cast<std::size_t>(n))), "[2023/11/14 22:13] Line 20000");
  EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

}  // namespace tw
