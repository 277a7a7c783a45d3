// The Schedule page hosted in a property sheet over a working copy, and its dialogs, driven by
// their control numbers on the test's thread.
#include "schedule_page_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "page_test_services_win32.h"
#include "resource.h"
#include "utf.h"

namespace tw {

using testing::CRecordingPrompts;
using testing::CTestPageServices;

namespace {

// Dispatches every message already queued on this thread and returns as soon as the queue is
// empty. Posted notifications and timer ticks are handled here before a check reads the page.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A POP3 account with the given id and name, dialling over any connection. It is returned as the
// base type so that it can be appended to the working copy's account list.
std::unique_ptr<CMailAccount> Account(const std::string& id, const std::string& name) {
  auto account = std::make_unique<CPop3Account>();
  account->id = id;
  account->name = name;
  account->dialOption = kDialAnyConnection;
  return account;
}

// The modal dialog of that caption, once it shows, is handed to the test's driver.
const wchar_t* g_caption = nullptr;
// The timer has no window, so its tick is dispatched by whichever message loop this thread runs.
// That includes a modal dialog's own loop, which lets the driver run while the call that showed
// the dialog is still waiting.
std::function<void(HWND)> g_drive;
UINT_PTR g_driveTimer = 0;
// Kills the timer only when one is set, then clears both, so calling it twice or with no driver
// does nothing.
void StopDriving() {
  if (g_driveTimer) KillTimer(nullptr, g_driveTimer);
  g_driveTimer = 0;
  g_drive = nullptr;
}
// Each 50 ms tick looks for the caption and waits for the next tick until that window exists and
// is visible. The driver is copied and the state cleared before it runs. Ticks that arrive while
// the driver presses buttons cannot start it again, and the driver may itself call WhenShown.
void CALLBACK DriveDialog(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = FindWindowW(nullptr, g_caption);
  if (!dialog || !IsWindowVisible(dialog)) return;
  const std::function<void(HWND)> drive = g_drive;
  StopDriving();
  drive(dialog);
}
// Must be called before the action that shows the dialog, since that action blocks until the
// driver closes it. An earlier driver is dropped.
void WhenShown(const wchar_t* caption, std::function<void(HWND)> drive) {
  StopDriving();
  g_caption = caption;
  g_drive = std::move(drive);
  g_driveTimer = SetTimer(nullptr, 0, 50, DriveDialog);
}

void Press(HWND dialog, int id) {
  SendDlgItemMessageW(dialog, id, BM_CLICK, 0, 0);
}
// Sets the text only; the dialog checks it when OK is pressed.
void Type(HWND dialog, int id, const wchar_t* text) {
  SetDlgItemTextW(dialog, id, text);
}
bool Checked(HWND box) {
  return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
// The start-check dialog keeps one check box window per list entry as the entry's item data; this
// reads it back for the entry at that index.
HWND BoxOf(HWND list, int entry) {
  return reinterpret_cast<HWND>(SendMessageW(list, LB_GETITEMDATA, entry, 0));
}

class SchedulePage : public ::testing::Test {
 protected:
  // Every test starts from two accounts and two schedule lines: a default check entry (all
  // accounts, every 10 minutes, all day) and a weekday suspend period.
  void SetUp() override {
    prompts.answer = PromptAnswer::Ok;  // the page's questions have OK and Cancel
    copy.accounts.Append(Account("1", "Home"));
    copy.accounts.Append(Account("2", "Office"));
    CScheduleEntry suspend(CScheduleEntry::SuspendPeriod);
    suspend.days = kWeekdays;
    copy.schedule.Add(CScheduleEntry());
    copy.schedule.Add(suspend);
  }
  void TearDown() override {
    StopDriving();  // a dialog that never showed leaves no driver behind
    // The sheet is modeless, so a test that presses neither OK nor Cancel would otherwise leave it
    // open.
    if (sheet) DestroyWindow(sheet);
  }

  // The page is hosted alone in a modeless sheet, so PropertySheetW returns the sheet window at
  // once rather than running its own loop. Pump lets the page initialise before its window and
  // list are looked up.
  void Open() {
    pageObject = MakeSchedulePage(copy, services);
    PROPSHEETPAGEW page = pageObject->Describe(GetModuleHandleW(nullptr), IDD_PROPERTIES_SCHEDULE);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_NOAPPLYNOW;
    header.hInstance = GetModuleHandleW(nullptr);
    header.pszCaption = L"Tidewatch Properties";
    header.nPages = 1;
    header.ppsp = &page;
    sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    ASSERT_NE(sheet, nullptr);
    Pump();
    page_ = PropSheet_GetCurrentPageHwnd(sheet);
    ASSERT_NE(page_, nullptr);
    list = GetDlgItem(page_, IDC_SCHEDULE_LIST);
  }

  // Each line is read into a 128-character buffer and narrowed to UTF-8 for comparison.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t text[128] = L"";
      SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      lines.push_back(Narrow(text));
    }
    return lines;
  }
  void Click(int id) {
    Press(page_, id);
    Pump();
  }

  // t must stay declared before the three references, because members are initialised in
  // declaration order and the references bind to its parts.
  CTestPageServices t;
  CRecordingPrompts& prompts = t.prompts;
  CPageServices& services = t.services;
  CPropertiesWorkingCopy copy;
  std::unique_ptr<CPropertyPageBase> pageObject;
  HWND sheet = nullptr;
  HWND page_ = nullptr;
  HWND list = nullptr;
};

TEST_F(SchedulePage, ListsTheEntries) {
  Open();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Check [All] Every 10 mins. from 12:00am to 11:59pm every day",
                                               "Suspend Tidewatch from 12:00am to 5:59pm weekdays"}));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, IDC_SCHEDULE_EDIT)));
  EXPECT_EQ(t.settings.lastPropPage, kSchedulePageIndex);
}

// "At" disables the interval. "25:00" is refused with a prompt and the dialog stays open. "7:30"
// PM then succeeds, with Sunday cleared.
TEST_F(SchedulePage, AddsACheckEntryThroughItsDialogWhichRefusesABadTime) {
  Open();
  bool intervalEnabled = true, keptOpen = false;
  WhenShown(L"Schedule Entry", [&](HWND dialog) {
    Press(dialog, IDC_SCHEDULE_AT);
    intervalEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_SCHEDULE_INTERVAL));
    Type(dialog, IDC_SCHEDULE_ONCE_TIME, L"25:00");
    Press(dialog, IDOK);
    keptOpen = IsWindow(dialog) && IsWindowVisible(dialog);
    Type(dialog, IDC_SCHEDULE_ONCE_TIME, L"7:30");
    Press(dialog, IDC_SCHEDULE_ONCE_PM);
    Press(dialog, IDC_SCHEDULE_SUN);
    Press(dialog, IDOK);
  });
  // Sending the menu item's command skips the popup. SendMessage returns only after the driver has
  // closed the modal dialog.
  SendMessageW(page_, WM_COMMAND, ID_SCHEDULE_ADD_CHECK, 0);  // the choice of "&Add"'s menu
  Pump();
  EXPECT_FALSE(intervalEnabled);
  EXPECT_TRUE(keptOpen);
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"Time must be between 0:00 and 23:59."}));
  ASSERT_EQ(Lines().size(), 3u);
  // Pressing SUN cleared Sunday from the default every-day set, which leaves Monday to Saturday.
  EXPECT_EQ(Lines()[2], "Check [All] Once at 7:30pm on [Mon Tue Wed Thu Fri Sat]");
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  // The page edits its own list; the working copy gets the third entry only when the sheet's OK is
  // pressed.
  EXPECT_EQ(copy.schedule.Count(), 2u);

  PropSheet_PressButton(sheet, PSBTN_OK);
  Pump();
  ASSERT_EQ(copy.schedule.Count(), 3u);
  EXPECT_EQ(copy.schedule.At(2)->eventType, CScheduleEntry::CheckOnce);
}

// Removing index 1, the last line, leaves no selection, so Edit and Remove are disabled. Cancel
// then asks, and the OK answer discards the removal.
TEST_F(SchedulePage, RemovingTheLastEntryLeavesNoSelectionAndCancelKeepsTheWorkingCopy) {
  Open();
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  Click(IDC_SCHEDULE_REMOVE);
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"Delete selected schedule entry?"}));
  EXPECT_EQ(Lines().size(), 1u);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, IDC_SCHEDULE_EDIT)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, IDC_SCHEDULE_REMOVE)));

  PropSheet_PressButton(sheet, PSBTN_CANCEL);
  Pump();
  ASSERT_FALSE(prompts.shown.empty());
  EXPECT_EQ(prompts.shown.back().text, "Discard changes?.");
  EXPECT_EQ(copy.schedule.Count(), 2u);
}

// Cancelling a new entry's dialog keeps the entry with its defaults: every day, from 12:00am to
// 5:59pm.
TEST_F(SchedulePage, AnAddedSuspendEntryStaysWhenItsDialogIsCancelledAndTheKeysOfTheListWork) {
  Open();
  bool dayShown = false;
  WhenShown(L"Suspend Entry", [&](HWND dialog) {
    dayShown = Checked(GetDlgItem(dialog, IDC_SCHEDULE_SUN));
    Press(dialog, IDCANCEL);
  });
  SendMessageW(page_, WM_COMMAND, ID_SCHEDULE_ADD_SUSPEND, 0);
  Pump();
  EXPECT_TRUE(dayShown);
  ASSERT_EQ(Lines().size(), 3u);
  EXPECT_EQ(Lines()[2], "Suspend Tidewatch from 12:00am to 5:59pm every day");

  // A double click edits the selected entry; an accepted edit rewrites its line.
  WhenShown(L"Suspend Entry", [&](HWND dialog) {
    // Clearing Saturday and Sunday from every day leaves weekdays.
    Press(dialog, IDC_SCHEDULE_SAT);
    Press(dialog, IDC_SCHEDULE_SUN);
    Press(dialog, IDOK);
  });
  // The double click edits the selection, which is still the entry added above, at index 2.
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(IDC_SCHEDULE_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
  Pump();
  EXPECT_EQ(Lines()[2], "Suspend Tidewatch from 12:00am to 5:59pm weekdays");

  // The Delete key removes the selected entry after the question.
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  SendMessageW(list, WM_KEYDOWN, VK_DELETE, 0);
  Pump();
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"Delete selected schedule entry?"}));
  EXPECT_EQ(Lines().size(), 2u);

  PropSheet_PressButton(sheet, PSBTN_OK);
  Pump();
  ASSERT_EQ(copy.schedule.Count(), 2u);
  // After index 0 is deleted, the edited suspend entry has moved from index 2 to index 1.
  EXPECT_EQ(copy.schedule.At(1)->eventType, CScheduleEntry::SuspendPeriod);
  EXPECT_EQ(copy.schedule.At(1)->days, kWeekdays);
}

// Unlike a removal, an entry whose add dialog was cancelled does not make the sheet's Cancel ask
// before discarding.
TEST_F(SchedulePage, AnEntryAddedWithItsDialogCancelledIsDroppedByTheSheetsCancelWithoutAQuestion) {
  Open();
  WhenShown(L"Schedule Entry", [&](HWND dialog) { Press(dialog, IDCANCEL); });
  SendMessageW(page_, WM_COMMAND, ID_SCHEDULE_ADD_CHECK, 0);
  Pump();
  EXPECT_EQ(Lines().size(), 3u);
  PropSheet_PressButton(sheet, PSBTN_CANCEL);
  Pump();
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(copy.schedule.Count(), 2u);
}

// The start-check dialog writes to the working copy as soon as its own OK is pressed, with no
// sheet OK. Ticking Home adds it to the stored Office.
TEST_F(SchedulePage, StartCheckDialogStoresTheAccountsOrAll) {
  copy.accounts.At(1)->checkOnStart = true;
  Open();
  bool shownAsStored = false;
  WhenShown(L"Check on Tidewatch Start", [&](HWND dialog) {
    HWND accounts = GetDlgItem(dialog, IDC_START_CHECK_ACCOUNTS);
    shownAsStored = SendMessageW(accounts, LB_GETCOUNT, 0, 0) == 2 && !Checked(BoxOf(accounts, 0)) &&
                    Checked(BoxOf(accounts, 1)) && IsWindowEnabled(accounts);
    SendMessageW(BoxOf(accounts, 0), BM_CLICK, 0, 0);
    Press(dialog, IDOK);
  });
  Click(IDC_SCHEDULE_START_CHECK);
  EXPECT_TRUE(shownAsStored);
  EXPECT_TRUE(copy.accounts.At(0)->checkOnStart);
  EXPECT_TRUE(copy.accounts.At(1)->checkOnStart);
  EXPECT_FALSE(copy.accounts.checkAllOnStart);

  bool cleared = false;
  WhenShown(L"Check on Tidewatch Start", [&](HWND dialog) {
    HWND accounts = GetDlgItem(dialog, IDC_START_CHECK_ACCOUNTS);
    Press(dialog, IDC_START_CHECK_ALL);
    cleared = !IsWindowEnabled(accounts) && !Checked(BoxOf(accounts, 0)) && !Checked(BoxOf(accounts, 1));
    Press(dialog, IDOK);
  });
  Click(IDC_SCHEDULE_START_CHECK);
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(copy.accounts.checkAllOnStart);
  // Choosing All sets only the flag and disables and clears the boxes, but the accounts' own flags
  // stay as they were.
  EXPECT_TRUE(copy.accounts.At(0)->checkOnStart);
}

}  // namespace

}  // namespace tw
