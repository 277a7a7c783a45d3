// The Notification and Custom Notifications pages hosted in a property sheet over a working copy,
// and the Notification Properties sheet driven from a timer while it runs modally, all by their
// control numbers on the test's thread.
#include "notification_pages_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "page_test_services_win32.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// Dispatches every message already queued for the thread without waiting, so what a click or
// button press posted is handled before the test reads the controls.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// With TIDEWATCH_PAGE_SHOTS set, the window is kept as a bitmap there for a look.
void SaveShot(HWND window, const char* name) {
  const char* folder = std::getenv("TIDEWATCH_PAGE_SHOTS");
  if (!folder) return;
  // The capture below copies pixels from the screen, so the window and its children are repainted
  // first.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  RECT r{};
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  // A positive height gives bottom-up rows at 24 bits per pixel, which is the layout the BitBlt
  // fills and the headers written below describe.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  // Each row is padded to a multiple of 4 bytes: with w = 101, 303 bytes round up to 304, so the
  // pixels take 304 * h bytes.
  const DWORD size = static_cast<DWORD>(((w * 3 + 3) & ~3) * h);
  // The file size counts both headers and the pixels, and the pixel offset points just past the
  // two headers.
  BITMAPFILEHEADER file{0x4D42,
                        static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0, 0,
                        sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  HANDLE out = CreateFileW(Widen(std::string(folder) + "\\" + name + ".bmp").c_str(), GENERIC_WRITE, 0,
                           nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(out, &file, sizeof file, &written, nullptr);
  WriteFile(out, &info.bmiHeader, sizeof info.bmiHeader, &written, nullptr);
  WriteFile(out, bits, size, &written, nullptr);
  CloseHandle(out);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// Steps run one per timer tick once a window of the caption is visible; each step gets it.
std::wstring g_caption;
// Shared by Drive and RunNextStep: the queued steps and the index of the next one to run.
std::vector<std::function<void(HWND)>> g_steps;
std::size_t g_next = 0;

// Runs from the modal sheet's own message loop, because the test's thread is blocked in the call
// that opened it. No step runs until a visible window with g_caption exists, so the first step
// never sees a half-built sheet. One step runs per 50 ms tick, so a page switch or button press
// made in one step has taken effect when the next step runs.
void CALLBACK RunNextStep(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND window = FindWindowW(nullptr, g_caption.c_str());
  if (!window || !IsWindowVisible(window)) return;
  if (g_next >= g_steps.size()) {
    KillTimer(nullptr, timer);
    return;
  }
  g_steps[g_next++](window);
}

// Must be called before the click that opens the sheet, since that click returns only after the
// sheet closes. Resetting g_next makes every Drive start at its first step.
void Drive(const wchar_t* caption, std::vector<std::function<void(HWND)>> steps) {
  g_caption = caption;
  g_steps = std::move(steps);
  g_next = 0;
  SetTimer(nullptr, 0, 50, RunNextStep);
}

std::string ComboText(HWND dialog, int id) {
  // Gives an empty string when the combo box has nothing selected.
  const LRESULT at = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return "";
  wchar_t text[128] = L"";
  SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  return Narrow(text);
}

std::string ListText(HWND list, int entry) {
  wchar_t text[128] = L"";
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(text));
  return Narrow(text);
}

void AddAccount(CAccountList& accounts, const std::string& id, const std::string& name,
                const std::string& program) {
  // An empty program is allowed: the fixture's Work account has none, and the first test expects
  // it to be left out of the run-mail choices.
  auto account = std::make_unique<CPop3Account>();
  account->id = id;
  account->name = name;
  account->mailPath = program;
  accounts.Append(std::move(account));
}

class NotificationPages : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every prompt a page shows is answered with OK, so error messages are dismissed and the
    // remove confirmation goes ahead.
    t.prompts.answer = PromptAnswer::Ok;
    AddAccount(copy.accounts, "7", "Home", "C:\\mail.exe");
    AddAccount(copy.accounts, "8", "Work", "");
    // The Notification page edits copy.notifications.Default(), so a default record has to exist
    // before it opens.
    copy.notifications.SetDefault(std::make_unique<CDefaultNotification>());
  }
  void TearDown() override {
    if (sheet) DestroyWindow(sheet);
  }

  // PSH_MODELESS makes PropertySheetW return the sheet's window instead of running its own loop,
  // so the test drives the one page from its own thread. The Pump lets the page's init run before
  // its handle is read.
  void Open(std::unique_ptr<CPropertyPageBase> made, int resource, const char* shot) {
    pageObject = std::move(made);
    PROPSHEETPAGEW description = pageObject->Describe(GetModuleHandleW(nullptr), resource);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_NOAPPLYNOW;
    header.hInstance = GetModuleHandleW(nullptr);
    header.pszCaption = L"Tidewatch Properties";
    header.nPages = 1;
    header.ppsp = &description;
    sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    ASSERT_NE(sheet, nullptr);
    Pump();
    page = PropSheet_GetCurrentPageHwnd(sheet);
    ASSERT_NE(page, nullptr);
    SaveShot(sheet, shot);
  }

  // True when the sheet closed, false when the page kept it open.
  bool Press(int button) {
    // For a modeless sheet the current page handle turns null once OK or Cancel is accepted; a
    // refusal from the page's apply leaves it set.
    PropSheet_PressButton(sheet, button);
    Pump();
    return PropSheet_GetCurrentPageHwnd(sheet) == nullptr;
  }
  void Click(int id) {
    SendDlgItemMessageW(page, id, BM_CLICK, 0, 0);
    Pump();
  }
  bool Checked(int id) const { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }

  // The rule list as "name" or "name (off)" per entry, and the selected entry.
  std::vector<std::string> Rules() const {
    std::vector<std::string> rules;
    HWND list = GetDlgItem(page, IDC_CUSTOM_LIST);
    const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t text[128] = L"";
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      // Each entry's item data holds the handle of that entry's check box, and that box's state
      // decides the " (off)" suffix.
      HWND box = reinterpret_cast<HWND>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
      rules.push_back(Narrow(text) + (SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? "" : " (off)"));
    }
    return rules;
  }
  int SelectedRule() const {
    return static_cast<int>(SendDlgItemMessageW(page, IDC_CUSTOM_LIST, LB_GETCURSEL, 0, 0));
  }
  void ClickMark(int entry) {
    HWND list = GetDlgItem(page, IDC_CUSTOM_LIST);
    HWND box = reinterpret_cast<HWND>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(entry), 0));
    SendMessageW(box, BM_CLICK, 0, 0);
    Pump();
  }
  // Nothing in the page renames a rule behind the list's back, so the test gives an entry a
  // stale text itself: the entry keeps its box, only its text changes.
  void MakeStale(int entry, const wchar_t* text) {
    // Deleting and reinserting an entry drops its item data and can move the selection, so both
    // are saved first and restored afterwards.
    HWND list = GetDlgItem(page, IDC_CUSTOM_LIST);
    const int selected = SelectedRule();
    const LRESULT box = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(entry), 0);
    SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(entry), 0);
    SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(text));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(entry), box);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  }
  void DoubleClickRule(int entry) {
    HWND list = GetDlgItem(page, IDC_CUSTOM_LIST);
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(&r));
    // 40 pixels in from the left edge lands on the entry's text rather than its check box.
    const LPARAM at = MAKELPARAM(r.left + 40, (r.top + r.bottom) / 2);  // on the text, off the box
    // Sends the messages of a real double click, so the list box reports a double click to the
    // page.
    for (UINT msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
      SendMessageW(list, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
    Pump();
  }
  void AddRule(const char* name, bool enabled) {
    auto rule = std::make_unique<CNotification>();
    rule->condition.DisplayName = name;
    rule->condition.Enabled = enabled ? 1 : 0;
    copy.notifications.Append(std::move(rule));
  }
  std::vector<std::string> CopyRules() const {
    // Reads the working copy rather than the list, so it shows only what the page has stored.
    std::vector<std::string> rules;
    for (std::size_t i = 0; i < copy.notifications.Count(); ++i) {
      const CNotificationCondition& c = copy.notifications.At(i)->condition;
      rules.push_back(c.DisplayName + (c.Enabled ? "" : " (off)"));
    }
    return rules;
  }

  testing::CTestPageServices t;
  CPropertiesWorkingCopy copy;
  std::unique_ptr<CPropertyPageBase> pageObject;
  HWND sheet = nullptr;
  HWND page = nullptr;
};

}  // namespace

TEST_F(NotificationPages, DefaultPageShowsTheRecordRefusesAMissingMediaFileAndStoresOnOk) {
  CDefaultNotification& record = *copy.notifications.Default();
  record.RunMail = 1;
  record.RunMailAccountID = "7";
  copy.notifications.UseDefault = 1;
  Open(MakeNotificationPage(copy, t.services), IDD_PROPERTIES_NOTIFICATION, "notification-default");
  // Opening the page stores its index, kNotificationPageIndex, as the page to open on.
  EXPECT_EQ(t.settings.lastPropPage, 2u);
  EXPECT_EQ(ComboText(page, IDC_NOTIFY_RUN_MAIL_ACCOUNT), "Home");
  EXPECT_EQ(SendDlgItemMessageW(page, IDC_NOTIFY_RUN_MAIL_ACCOUNT, CB_GETCOUNT, 0, 0),
            1);  // Work has no program
  EXPECT_EQ(ComboText(page, IDC_NOTIFY_USE_DEFAULT), "When no custom notification matches");
  EXPECT_TRUE(Checked(IDC_NOTIFY_ENVELOPE) && Checked(IDC_NOTIFY_BEEP));
  EXPECT_TRUE(Enabled(IDC_NOTIFY_ENVELOPE_OPTIONS));
  EXPECT_FALSE(Enabled(IDC_NOTIFY_MEDIA_SELECT));

  // Turning the envelope off disables its options button.
  Click(IDC_NOTIFY_ENVELOPE);
  EXPECT_FALSE(Enabled(IDC_NOTIFY_ENVELOPE_OPTIONS));
  Click(IDC_NOTIFY_MEDIA_FILE);
  EXPECT_TRUE(Enabled(IDC_NOTIFY_MEDIA_SELECT));
  // Media file is on with an empty path, so OK is refused and the sheet stays open.
  EXPECT_FALSE(Press(PSBTN_OK));
  ASSERT_EQ(t.prompts.shown.size(), 1u);
  EXPECT_EQ(t.prompts.shown[0].text, "You must specify a media file.");
  EXPECT_EQ(t.prompts.shown[0].caption, "Tidewatch Input Error");
  EXPECT_EQ(t.prompts.shown[0].icon, PromptIcon::Error);
  EXPECT_EQ(GetFocus(), GetDlgItem(page, IDC_NOTIFY_MEDIA_PATH));
  EXPECT_EQ(record.Envelope, 0);  // the boxes are stored before the checks

  // Turning media file off again removes the reason for the refusal.
  Click(IDC_NOTIFY_MEDIA_FILE);
  Click(IDC_NOTIFY_REPEAT);
  SetDlgItemTextW(page, IDC_NOTIFY_REPEAT_MINUTES, L"5");
  // The third entry of the use-default box is stored as 2.
  SendDlgItemMessageW(page, IDC_NOTIFY_USE_DEFAULT, CB_SETCURSEL, 2, 0);
  EXPECT_TRUE(Press(PSBTN_OK));
  EXPECT_EQ(record.Repeat, 1);
  EXPECT_EQ(record.RepeatMinutes, 5);
  EXPECT_EQ(record.MediaFile, 0);
  EXPECT_EQ(copy.notifications.UseDefault, 2);
}

TEST_F(NotificationPages, CustomPageAddsARuleThroughItsSheetMovesItAndWritesMarksAndOrderOnOk) {
  AddRule("Boss", true);
  AddRule("Lists", false);
  Open(MakeCustomNotificationsPage(copy, t.services), IDD_PROPERTIES_CUSTOM_NOTIFICATIONS,
       "notification-custom");
  EXPECT_EQ(t.settings.lastPropPage, 3u);
  // The disabled rule shows " (off)", and the first entry is selected on open, so Up starts
  // disabled.
  EXPECT_EQ(Rules(), (std::vector<std::string>{"Boss", "Lists (off)"}));
  EXPECT_EQ(SelectedRule(), 0);
  EXPECT_FALSE(Enabled(IDC_CUSTOM_UP));
  EXPECT_TRUE(Enabled(IDC_CUSTOM_DOWN) && Enabled(IDC_CUSTOM_REMOVE) && Enabled(IDC_CUSTOM_PROPERTIES));

  std::string tabs[3];
  // These steps run inside the modal sheet that Click(IDC_CUSTOM_ADD) opens below.
  Drive(L"Notification Properties",
        {[&](HWND rules) {
           HWND condition = PropSheet_IndexToHwnd(rules, 0);
           SaveShot(rules, "notification-rule-condition");
           EXPECT_EQ(ComboText(condition, IDC_CONDITION_SUBJECT_OP), "Contains");
           // A new rule starts with the subject condition off, so its text stays disabled until
           // the box is clicked.
           EXPECT_FALSE(IsWindowEnabled(GetDlgItem(condition, IDC_CONDITION_SUBJECT_TEXT)));
           SetDlgItemTextW(condition, IDC_CONDITION_NAME, L"Hide X");
           SendDlgItemMessageW(condition, IDC_CONDITION_SUBJECT_ON, BM_CLICK, 0, 0);
           EXPECT_TRUE(IsWindowEnabled(GetDlgItem(condition, IDC_CONDITION_SUBJECT_TEXT)));
           SetDlgItemTextW(condition, IDC_CONDITION_SUBJECT_TEXT, L"X");
           HWND tabControl = PropSheet_GetTabControl(rules);
           // The tab titles are kept here and compared only after the sheet has closed and Add has
           // returned.
           for (int i = 0; i < 3; ++i) {
             wchar_t text[64] = L"";
             TCITEMW item{};
             item.mask = TCIF_TEXT;
             item.pszText = text;
             item.cchTextMax = 64;
             TabCtrl_GetItem(tabControl, i, &item);
             tabs[i] = Narrow(text);
           }
           // The page switch takes effect before the next tick runs the second step.
           PropSheet_SetCurSel(rules, nullptr, 1);
         },
         [&](HWND rules) {
           SaveShot(rules, "notification-rule-notification");
           PropSheet_SetCurSel(rules, nullptr, 2);
         },
         [&](HWND rules) {
           HWND action = PropSheet_IndexToHwnd(rules, 2);
           SaveShot(rules, "notification-rule-action");
           SendDlgItemMessageW(action, IDC_ACTION_HIDE, BM_CLICK, 0, 0);
           // OK closes the sheet, which lets Click(IDC_CUSTOM_ADD) return.
           PropSheet_PressButton(rules, PSBTN_OK);
         }});
  Click(IDC_CUSTOM_ADD);
  EXPECT_EQ(tabs[0] + "|" + tabs[1] + "|" + tabs[2], "Condition|Notification|Action");
  EXPECT_EQ(Rules(), (std::vector<std::string>{"Boss", "Lists (off)", "Hide X"}));
  // The new rule is appended and selected, so Down is disabled at the last entry.
  EXPECT_EQ(SelectedRule(), 2);
  EXPECT_FALSE(Enabled(IDC_CUSTOM_DOWN));

  // Up moves "Hide X" from entry 2 to entry 1, and ClickMark(0) then turns "Boss" off.
  Click(IDC_CUSTOM_UP);
  ClickMark(0);
  EXPECT_EQ(Rules(), (std::vector<std::string>{"Boss (off)", "Hide X", "Lists (off)"}));
  EXPECT_EQ(SelectedRule(), 1);
  EXPECT_EQ(CopyRules(), (std::vector<std::string>{"Boss", "Lists (off)"}));  // not before OK

  EXPECT_TRUE(Press(PSBTN_OK));
  EXPECT_EQ(CopyRules(), (std::vector<std::string>{"Boss (off)", "Hide X", "Lists (off)"}));
  const CNotification& added = *copy.notifications.At(1);
  EXPECT_EQ(added.condition.SubjectCondition, static_cast<std::int32_t>(ConditionOperator::Contains));
  EXPECT_EQ(added.condition.SubjectText, "X");
  EXPECT_EQ(added.action.Hide, 1);
  EXPECT_EQ(added.Beep, 1);
}

TEST_F(NotificationPages, CustomPageCancelLeavesTheWorkingCopy) {
  AddRule("Boss", true);
  AddRule("Lists", false);
  Open(MakeCustomNotificationsPage(copy, t.services), IDD_PROPERTIES_CUSTOM_NOTIFICATIONS,
       "notification-custom-cancel");
  // Down moves "Boss" below "Lists" with the selection following it to entry 1, ClickMark(0) turns
  // "Lists" on, and Remove deletes the selected "Boss" once the confirmation is answered OK.
  Click(IDC_CUSTOM_DOWN);
  ClickMark(0);
  Click(IDC_CUSTOM_REMOVE);
  ASSERT_EQ(t.prompts.shown.size(), 1u);
  EXPECT_EQ(t.prompts.shown[0].text, "Delete selected Notification?");
  EXPECT_EQ(t.prompts.shown[0].buttons, PromptButtons::OkCancel);
  EXPECT_EQ(Rules(), (std::vector<std::string>{"Lists"}));
  // Cancel drops the move, the mark and the removal, none of which reached the working copy.
  EXPECT_TRUE(Press(PSBTN_CANCEL));
  EXPECT_EQ(CopyRules(), (std::vector<std::string>{"Boss", "Lists (off)"}));
}

TEST_F(NotificationPages, CustomPageShowsTheRulesNameOnFocusAndBeforeADoubleClickOpensItsSheet) {
  AddRule("Boss", true);
  AddRule("Lists", false);
  Open(MakeCustomNotificationsPage(copy, t.services), IDD_PROPERTIES_CUSTOM_NOTIFICATIONS,
       "notification-custom-refresh");
  HWND list = GetDlgItem(page, IDC_CUSTOM_LIST);
  // Focus is moved away first, so that SetFocus(list) below is a real change of focus for the
  // page.
  SetFocus(GetDlgItem(page, IDC_CUSTOM_ADD));
  // The entry's text is made stale while keeping its box and the selection; the list gaining focus
  // should bring back the rule's name.
  MakeStale(0, L"Old");
  SetFocus(list);
  Pump();
  EXPECT_EQ(Rules(), (std::vector<std::string>{"Boss", "Lists (off)"}));
  EXPECT_EQ(SelectedRule(), 0);

  std::string listed, named;
  Drive(L"Notification Properties", {[&](HWND rules) {
          // Read while the sheet is still open, so it shows what the entry held just before the
          // sheet opened.
          listed = ListText(list, 1);
          wchar_t text[64] = L"";
          GetDlgItemTextW(PropSheet_IndexToHwnd(rules, 0), IDC_CONDITION_NAME, text, 64);
          named = Narrow(text);
          PropSheet_PressButton(rules, PSBTN_CANCEL);
        }});
  MakeStale(1, L"Old");
  // Entry 1 was made stale just before, so the double-click itself has to refresh it before the
  // sheet opens.
  DoubleClickRule(1);
  EXPECT_EQ(named, "Lists");   // the double-click opened the entry's rule
  EXPECT_EQ(listed, "Lists");  // and its entry showed the rule's name before the sheet opened
  EXPECT_EQ(Rules(), (std::vector<std::string>{"Boss", "Lists (off)"}));
  EXPECT_EQ(SelectedRule(), 1);
}

TEST_F(NotificationPages, RuleSheetRefusedAndThenCancelledLeavesTheRuleAsItWas) {
  AddRule("Boss", true);
  // "old" is set so the test can tell whether the message text the Notification page stored ever
  // reaches the rule.
  copy.notifications.At(0)->MessageBoxText = "old";
  Open(MakeCustomNotificationsPage(copy, t.services), IDD_PROPERTIES_CUSTOM_NOTIFICATIONS,
       "notification-custom-refusal");
  HWND focused = nullptr, expected = nullptr, shown = nullptr, notification = nullptr;
  Drive(L"Notification Properties",
        {[&](HWND rules) {
           SetDlgItemTextW(PropSheet_IndexToHwnd(rules, 0), IDC_CONDITION_NAME, L"Chief");
           PropSheet_SetCurSel(rules, nullptr, 1);
         },
         [&](HWND rules) {
           notification = PropSheet_IndexToHwnd(rules, 1);
           SendDlgItemMessageW(notification, IDC_NOTIFY_MEDIA_FILE, BM_CLICK, 0, 0);
           SetDlgItemTextW(notification, IDC_NOTIFY_MESSAGE_TEXT, L"new");
           PropSheet_SetCurSel(rules, nullptr, 0);
           PropSheet_PressButton(rules, PSBTN_OK);  // the Condition page passes, this one refuses
         },
         [&](HWND rules) {
           // Runs after the refusal prompt was answered: the sheet should have moved to the
           // Notification page with focus on the media path.
           focused = GetFocus();
           expected = GetDlgItem(notification, IDC_NOTIFY_MEDIA_PATH);
           shown = PropSheet_GetCurrentPageHwnd(rules);
           PropSheet_PressButton(rules, PSBTN_CANCEL);
         }});
  Click(IDC_CUSTOM_PROPERTIES);
  ASSERT_EQ(t.prompts.shown.size(), 1u);
  EXPECT_EQ(t.prompts.shown[0].text, "You must specify a media file.");
  EXPECT_EQ(t.prompts.shown[0].caption, "Tidewatch Input Error");
  EXPECT_EQ(t.prompts.shown[0].icon, PromptIcon::Error);
  EXPECT_EQ(shown, notification);
  EXPECT_EQ(focused, expected);
  // The Condition page had passed and the Notification page stored its boxes before refusing:
  // the sheet edited a copy, which Cancel dropped.
  EXPECT_EQ(Rules(), (std::vector<std::string>{"Boss"}));

  // OK on the list page writes the rules back, and the rule should be exactly as it was before the
  // sheet opened.
  EXPECT_TRUE(Press(PSBTN_OK));
  const CNotification& rule = *copy.notifications.At(0);
  EXPECT_EQ(rule.condition.DisplayName, "Boss");
  EXPECT_EQ(rule.MediaFile, 0);
  EXPECT_EQ(rule.MessageBoxText.value_or(""), "old");
}

}  // namespace tw
