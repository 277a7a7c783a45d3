// The dialog forms and item helpers, on dialogs from the watcher's resources.
#include "dialog_base_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "resource.h"

namespace tw {

namespace {

// Dispatches everything queued without blocking, so work the dialog manager posts, such as focus
// changes, is done before the checks.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Ends with the command's id times ten, whichever form it runs in.
class CEndingDialog : public CDialogBase {
 public:
  using CDialogBase::CreateModeless;
  using CDialogBase::RunModal;
  // Set in OnInit: true when the owner is disabled at that moment, as it is under the modal loop.
  bool ownerDisabled = false;

 protected:
  BOOL OnInit() override {
    ownerDisabled = GetWindow(Handle(), GW_OWNER) && !IsWindowEnabled(GetWindow(Handle(), GW_OWNER));
    return TRUE;
  }
  bool OnCommand(int id, int code, HWND) override {
    // Only OK and Cancel clicks end the dialog; End(id * 10) makes Cancel return 20, a value that
    // can only come from End.
    if (code != BN_CLICKED || (id != IDOK && id != IDCANCEL)) return false;
    End(id * 10);
    return true;
  }
};

// Handle of the modal dialog, kept so the test can check afterwards that the window is gone.
HWND g_modal = nullptr;
// Polls for the dialog by its window title until it exists, then stops the timer and posts a
// Cancel click.
void CALLBACK ClickCancelInModal(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindowW(nullptr, L"Tidewatch Password Requried");
  if (!dialog) return;
  KillTimer(nullptr, timer);
  g_modal = dialog;
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

}  // namespace

TEST(DialogBase, EndReturnsFromTheModalFormAndDestroysTheModelessOne) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  {
    CEndingDialog dialog;
    g_modal = nullptr;
    // A thread timer without a window: its WM_TIMER is dispatched by the dialog's own modal loop,
    // which lets the callback run while RunModal blocks.
    SetTimer(nullptr, 0, 20, ClickCancelInModal);
    EXPECT_EQ(dialog.RunModal(GetModuleHandleW(nullptr), IDD_PASSWORD_PROMPT, owner), IDCANCEL * 10);
    EXPECT_TRUE(dialog.ownerDisabled);
    // The modal loop re-enables the owner when it ends.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(g_modal));
    EXPECT_EQ(dialog.Handle(), nullptr);
  }
  {
    CEndingDialog dialog;
    HWND hwnd = dialog.CreateModeless(GetModuleHandleW(nullptr), IDD_PASSWORD_PROMPT, owner);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(dialog.ownerDisabled);
    // SendMessage runs End synchronously, so the window is already destroyed on the next line.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(dialog.Handle(), nullptr);
  }
  CEndingDialog unknown;
  // A template name absent from the resources makes the modal form fail with -1.
  EXPECT_EQ(unknown.RunModal(GetModuleHandleW(nullptr), L"NOSUCHDIALOG", owner), -1);
  DestroyWindow(owner);
}

TEST(DialogBase, ItemHelpersReadAndWriteTheControls) {
  CEndingDialog dialog;
  ASSERT_NE(dialog.CreateModeless(GetModuleHandleW(nullptr), IDD_ACTIVITY_LOG, nullptr), nullptr);
  const int edit = IDC_LOG_TEXT;

  dialog.SetItemText(edit,
                     "Gr\xC3\xBC\xC3\x9F"
                     "e \xE2\x9C\x93 \xF0\x9F\x8C\x8A");
  EXPECT_EQ(dialog.ItemText(edit),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x9C\x93 \xF0\x9F\x8C\x8A");
  EXPECT_EQ(dialog.SecretItemText(edit), dialog.ItemText(edit));
  // The text is 10 UTF-16 units, one character needing two, so 16 slots hold it with its
  // terminator.
  wchar_t wide[16] = L"";
  GetDlgItemTextW(dialog.Handle(), edit, wide, 16);
  EXPECT_EQ(std::wstring(wide), L"Gr\u00FC\u00DFe \u2713 \U0001F30A");

  // 4294967295 is the unsigned maximum and 2147483647 the signed one; empty and non-numeric text
  // must fail and leave the 99 sentinel.
  struct Case {
    const char* text;
    bool isSigned;
    bool ok;
    std::int64_t value;
  } cases[] = {
      {"0", false, true, 0},    {"4294967295", false, true, 4294967295},
      {"-17", true, true, -17}, {"2147483647", true, true, 2147483647},
      {"abc", false, false, 0}, {"abc", true, false, 0},
      {"", false, false, 0},    {"", true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << (c.isSigned ? " signed" : " unsigned"));
    dialog.SetItemText(edit, c.text);
    std::int64_t read = 99;
    if (c.isSigned) {
      std::int32_t value = 99;
      EXPECT_EQ(dialog.ItemNumber(edit, value), c.ok);
      read = value;
    } else {
      std::uint32_t value = 99;
      EXPECT_EQ(dialog.ItemNumber(edit, value), c.ok);
      read = value;
    }
    EXPECT_EQ(read, c.ok ? c.value : 99);
  }
  // 3000000000 is above the int32 maximum, so a signed print would show it negative.
  dialog.SetItemNumber(edit, std::uint32_t{3000000000u});
  EXPECT_EQ(dialog.ItemText(edit), "3000000000");
  dialog.SetItemNumber(edit, std::int32_t{-5});
  EXPECT_EQ(dialog.ItemText(edit), "-5");

  dialog.SetItemChecked(IDC_LOG_SHOW_EACH_ERROR, true);
  EXPECT_TRUE(dialog.IsItemChecked(IDC_LOG_SHOW_EACH_ERROR));
  EXPECT_EQ(IsDlgButtonChecked(dialog.Handle(), IDC_LOG_SHOW_EACH_ERROR), static_cast<UINT>(BST_CHECKED));
  dialog.SetItemChecked(IDC_LOG_SHOW_EACH_ERROR, false);
  EXPECT_FALSE(dialog.IsItemChecked(IDC_LOG_SHOW_EACH_ERROR));

  dialog.LimitItemText(edit, 12);
  EXPECT_EQ(SendDlgItemMessageW(dialog.Handle(), edit, EM_GETLIMITTEXT, 0, 0), 12);
  dialog.EnableItem(IDC_LOG_COPY, false);
  EXPECT_FALSE(IsWindowEnabled(dialog.Item(IDC_LOG_COPY)));
  dialog.EnableItem(IDC_LOG_COPY, true);
  EXPECT_TRUE(IsWindowEnabled(dialog.Item(IDC_LOG_COPY)));
  // IsWindowVisible also needs the parent to be shown, hence the dialog is shown first.
  ShowWindow(dialog.Handle(), SW_SHOW);
  dialog.ShowItem(IDC_LOG_CLEAR, false);
  EXPECT_FALSE(IsWindowVisible(dialog.Item(IDC_LOG_CLEAR)));
  dialog.ShowItem(IDC_LOG_CLEAR, true);
  EXPECT_TRUE(IsWindowVisible(dialog.Item(IDC_LOG_CLEAR)));

  // The dialog manager moves the default button's frame along with the focus.
  SetForegroundWindow(dialog.Handle());
  dialog.FocusItem(IDC_LOG_COPY);
  Pump();
  EXPECT_EQ(GetFocus(), dialog.Item(IDC_LOG_COPY));
  // WM_GETDLGCODE reporting DLGC_DEFPUSHBUTTON tells which button holds the default frame.
  EXPECT_TRUE(SendMessageW(dialog.Item(IDC_LOG_COPY), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
  EXPECT_FALSE(SendMessageW(dialog.Item(IDCANCEL), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
}

namespace {

// Answers the sheet's notifications as told and records its own deletion.
class CAnsweringPage : public CPropertyPageBase {
 public:
  explicit CAnsweringPage(bool* deleted) : m_deleted(deleted) {}
  // Records deletion, so the test can see when the sheet's release callback ran.
  ~CAnsweringPage() override { *m_deleted = true; }
  bool answer = true;
  int resets = 0;

 protected:
  bool OnSetActive() override { return answer; }
  bool OnKillActive() override { return answer; }
  bool OnApply() override { return answer; }
  void OnReset() override { ++resets; }

 private:
  bool* m_deleted;
};

// Sends the notification straight to the page as the sheet would; SendMessage returns the value
// the page stored in DWLP_MSGRESULT.
LRESULT Notify(HWND page, UINT code) {
  NMHDR header{GetParent(page), 0, code};
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
}

}  // namespace

TEST(PropertyPageBase, ThePageAnswersTheSheetAndGoesWithIt) {
  bool deleted = false;
  auto owned = std::make_unique<CAnsweringPage>(&deleted);
  CAnsweringPage* page = owned.get();
  // Joining with L"" makes the resource name a wide string literal.
  PROPSHEETPAGEW description =
      CPropertyPageBase::HandOver(std::move(owned), GetModuleHandleW(nullptr), L"" IDD_ABOUT_NAME);
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  // PSH_MODELESS makes PropertySheetW return the sheet window at once, so the test can drive the
  // page.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
  header.hInstance = GetModuleHandleW(nullptr);
  header.pszCaption = L"Pages";
  header.nPages = 1;
  header.ppsp = &description;
  HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(page->Handle(), nullptr);
  EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), page->Handle());

  struct Case {
    UINT code;
    bool answer;
    LRESULT result;
  } cases[] = {
      {PSN_SETACTIVE, true, 0},          {PSN_SETACTIVE, false, -1},
      {PSN_KILLACTIVE, true, FALSE},     {PSN_KILLACTIVE, false, TRUE},
      {PSN_APPLY, true, PSNRET_NOERROR}, {PSN_APPLY, false, PSNRET_INVALID_NOCHANGEPAGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.answer);
    page->answer = c.answer;
    EXPECT_EQ(Notify(page->Handle(), c.code), c.result);
  }
  Notify(page->Handle(), PSN_RESET);
  EXPECT_EQ(page->resets, 1);

  EXPECT_FALSE(deleted);
  // Destroying the sheet releases its page, so Released deletes the handed-over object.
  DestroyWindow(sheet);
  EXPECT_TRUE(deleted);
}

}  // namespace tw
