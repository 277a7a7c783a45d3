// The Connection page and the icon's Security and Mouse Actions pages built from the watcher's
// resources, each hosted in a modeless sheet of the test's own and driven by control number on
// the test's thread. With TIDEWATCH_PAGE_SHOTS naming a folder, each sheet is also saved there as
// a bitmap when it opens, to look at its layout.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "connection_page_win32.h"
#include "icon_pages_win32.h"
#include "page_test_services_win32.h"
#include "resource.h"
#include "utf.h"

namespace tw {

using testing::CRecordingPrompts;
using testing::CTestPageServices;

namespace {

// Dial-up support that is either missing or lists one entry.
class CSwitchedDialup : public CDialupNetworking {
 public:
  // Controls both Available and the listing; while it is false, the listing fails and returns
  // nothing.
  bool available = false;
  bool Available() override { return available; }
  bool ListPhonebookEntries(std::vector<std::string>& entries) override {
    if (!available) return false;
    entries = {"Office"};
    return true;
  }
};

// Runs every queued message on the test's thread, because the modeless sheet has no message loop
// of its own.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Does nothing unless TIDEWATCH_PAGE_SHOTS is set. Otherwise it copies the screen pixels inside
// the sheet's rectangle, so any window covering the sheet shows up in the shot.
void SaveShot(HWND sheet, const char* name) {
  const char* folder = std::getenv("TIDEWATCH_PAGE_SHOTS");
  if (!folder) return;
  // Forces the sheet and its children to repaint before the copy, and Pump lets that painting
  // finish.
  RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  RECT r{};
  GetWindowRect(sheet, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  // A positive height gives a bottom-up DIB with 24 bits per pixel, which matches the row order a
  // BMP file expects.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  // Each row is padded to a multiple of 4 bytes: with w=101, a row of 303 bytes becomes (303+3)&~3
  // = 304.
  const DWORD size = static_cast<DWORD>(((w * 3 + 3) & ~3) * h);
  // The fields are the type signature, the total file size, two reserved zeros, and the offset of
  // the pixels, which follow the two headers.
  BITMAPFILEHEADER file{0x4D42,
                        static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0, 0,
                        sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  // CREATE_ALWAYS replaces any earlier shot with the same name.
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

class CPageSheet : public ::testing::Test {
 protected:
  void TearDown() override {
    if (sheet) DestroyWindow(sheet);
  }

  // Hosts one page in a modeless sheet with no Apply button; for PSH_MODELESS, PropertySheetW
  // returns the sheet's window.
  void Open(CPropertyPageBase& page, int resource, const char* shot) {
    PROPSHEETPAGEW description = page.Describe(GetModuleHandleW(nullptr), resource);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_NOAPPLYNOW;
    header.hInstance = GetModuleHandleW(nullptr);
    header.pszCaption = L"Pages";
    header.nPages = 1;
    header.ppsp = &description;
    sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    ASSERT_NE(sheet, nullptr);
    // Pumping lets the sheet create and initialise the page before the checks.
    Pump();
    this->page = PropSheet_GetCurrentPageHwnd(sheet);
    // Confirms that the page object wraps the window the sheet is showing.
    ASSERT_EQ(this->page, page.Handle());
    SaveShot(sheet, shot);
  }

  // True when the sheet closed on OK, false when a page kept it open.
  bool PressOk() {
    PropSheet_PressButton(sheet, PSBTN_OK);
    Pump();
    // Once OK has been accepted, a modeless sheet reports no current page.
    return PropSheet_GetCurrentPageHwnd(sheet) == nullptr;
  }

  // Setting the selection programmatically sends no CBN_SELCHANGE, so the notification is sent by
  // hand to run the page's handler.
  void Choose(int id, int index) {
    SendDlgItemMessageW(page, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    Pump();
  }

  int Selection(int id) { return static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0)); }

  // As a click would, also on a box the page has disabled.
  void Toggle(int id) {
    // Flips the check state first, so the handler reads the new value when it receives BN_CLICKED.
    const bool checked = IsDlgButtonChecked(page, id) == BST_CHECKED;
    CheckDlgButton(page, id, checked ? BST_UNCHECKED : BST_CHECKED);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    Pump();
  }

  // Only sets the text; the page picks it up on its next ReadFields, such as at OK.
  void Type(int id, const wchar_t* text) { SetDlgItemTextW(page, id, text); }

  bool FocusIsOn(int id) { return GetFocus() == GetDlgItem(page, id); }

  // Declared before t because t is built with its address, and members are initialised in
  // declaration order.
  CSwitchedDialup dialup;
  CTestPageServices t{&dialup};
  CRecordingPrompts& prompts = t.prompts;
  CGlobalSettings& settings = t.settings;
  CPageServices& services = t.services;
  HWND sheet = nullptr;
  HWND page = nullptr;
};

using ConnectionPageSheet = CPageSheet;
using IconPagesSheet = CPageSheet;

}  // namespace

// A MAPI account with no dial-up support: choosing a dial-up option raises an error owned by the
// sheet, falls back to LAN only, and the listener hears false.
TEST_F(ConnectionPageSheet, ADialupOptionWithoutDialupFallsBackToLan) {
  std::unique_ptr<CMailAccount> account = MakeAccount(kMailSystemMapi);
  CAccountValidation validation{prompts};
  std::vector<bool> heard;
  std::unique_ptr<CPropertyPageBase> connection = MakeConnectionPage(
      *account, services, validation, [&heard](bool dialupChosen) { heard.push_back(dialupChosen); });
  Open(*connection, IDD_CONNECTION_PAGE, "connection");
  EXPECT_EQ(Selection(IDC_CONN_DIAL_OPTIONS), kDialLanOnly);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_CONN_USER)));
  EXPECT_TRUE(prompts.shown.empty());

  Choose(IDC_CONN_DIAL_OPTIONS, kDialAnyConnection);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text,
            "Unable to load Dial-up Networking Support or Tidedial.dll. Check that they are installed");
  EXPECT_EQ(prompts.shown[0].caption, "Tidewatch Input Error");
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
  EXPECT_EQ(prompts.shown[0].owner, reinterpret_cast<PromptOwner>(GetParent(page)));
  EXPECT_EQ(Selection(IDC_CONN_DIAL_OPTIONS), kDialLanOnly);
  // The entry control stays disabled after the fallback.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_CONN_ENTRY)));
  EXPECT_EQ(heard, std::vector<bool>{false});
}

// Eleven redial tries is outside 0..10, so OK is refused with focus on that field and the account
// untouched; after correcting it, OK writes the values.
TEST_F(ConnectionPageSheet, ElevenRedialsKeepThePageWithItsMessage) {
  dialup.available = true;
  std::unique_ptr<CMailAccount> account = MakeAccount(kMailSystemPop3);
  account->SetDialOption(kDialDefaultConnectionOnly);
  account->dialup.rasEntry = "Office";
  account->dialup.rasUser = "ann";
  account->dialup.rasPassword = "dialpw";
  CAccountValidation validation{prompts};
  std::unique_ptr<CPropertyPageBase> connection = MakeConnectionPage(*account, services, validation, nullptr);
  Open(*connection, IDD_CONNECTION_PAGE, "connection-dialup");
  // The stored entry "Office" is found in the listed entries and selected.
  EXPECT_EQ(Selection(IDC_CONN_ENTRY), 0);
  // A limit of 2 characters still lets "11" be typed, so the range check has to catch it.
  EXPECT_EQ(SendDlgItemMessageW(page, IDC_CONN_REDIAL_TRIES, EM_GETLIMITTEXT, 0, 0), 2);
  Type(IDC_CONN_REDIAL_TRIES, L"11");

  EXPECT_FALSE(PressOk());
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, "Retry times must be >= 0 and <= 10");
  EXPECT_TRUE(FocusIsOn(IDC_CONN_REDIAL_TRIES));
  // Still the account's earlier value, because a refused OK writes nothing.
  EXPECT_EQ(account->dialup.redialTries, 1);

  Type(IDC_CONN_REDIAL_TRIES, L"4");
  Toggle(IDC_CONN_PROMPT);  // off: the prompt is never shown
  EXPECT_TRUE(PressOk());
  EXPECT_EQ(account->dialup.redialTries, 4);
  // With the prompt off, the prompt seconds are stored as 0.
  EXPECT_EQ(account->dialup.stayConnectedPromptSecs, 0);
  EXPECT_EQ(account->dialup.rasEntry, "Office");
  EXPECT_EQ(prompts.shown.size(), 1u);
}

// A two-character password with a prompt box ticked is refused. Restoring the original password is
// then accepted without asking for confirmation.
TEST_F(IconPagesSheet, SecurityAsksForThreeCharactersButNotToConfirmAnUnchangedPassword) {
  CMailIcon icon;
  icon.password = "tide";
  std::unique_ptr<CPropertyPageBase> security = MakeIconSecurityPage(icon, services);
  Open(*security, IDD_ICON_SECURITY_PAGE, "icon-security");
  // The confirm box takes the same length limit as the icon's Password field.
  EXPECT_EQ(static_cast<std::size_t>(SendDlgItemMessageW(page, IDC_ICON_SEC_CONFIRM, EM_GETLIMITTEXT, 0, 0)),
            TextLimit(*FindField(CMailIcon::Fields(), "Password")));

  Type(IDC_ICON_SEC_PASSWORD, L"ab");
  Toggle(IDC_ICON_SEC_PROMPT_HEADERS);
  EXPECT_FALSE(PressOk());
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(
      prompts.shown[0].text,
      "Passwords must be at least 3 characters in length. If you do not want a password, you must clear the "
      "prompt checkboxes.");
  EXPECT_EQ(prompts.shown[0].caption, "Tidewatch");
  EXPECT_TRUE(FocusIsOn(IDC_ICON_SEC_PASSWORD));
  // The refused OK left the icon's prompt setting unchanged.
  EXPECT_FALSE(icon.promptEnvelopeHeaders);

  Type(IDC_ICON_SEC_PASSWORD, L"tide");
  EXPECT_TRUE(PressOk());
  EXPECT_EQ(prompts.shown.size(), 1u);
  EXPECT_TRUE(icon.promptEnvelopeHeaders);
  EXPECT_EQ(icon.password, "tide");
}

// Each of the six lists offers seven actions and starts at the icon's default; a changed choice
// reaches the icon only when OK is pressed.
TEST_F(IconPagesSheet, MouseActionsWriteTheChangedListIntoTheIcon) {
  CMailIcon icon;
  std::unique_ptr<CPropertyPageBase> mouse = MakeIconMouseActionsPage(icon, services);
  Open(*mouse, IDD_ICON_MOUSE_ACTIONS_PAGE, "icon-mouse-actions");
  const int lists[] = {IDC_ICON_MOUSE_DOUBLE_CLICK,      IDC_ICON_MOUSE_SHIFT_DOUBLE_CLICK,
                       IDC_ICON_MOUSE_CTRL_DOUBLE_CLICK, IDC_ICON_MOUSE_CLICK,
                       IDC_ICON_MOUSE_SHIFT_CLICK,       IDC_ICON_MOUSE_CTRL_CLICK};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(SendDlgItemMessageW(page, lists[i], CB_GETCOUNT, 0, 0), 7) << i;
    EXPECT_EQ(Selection(lists[i]), CMailIcon::kDefaultMouseActions[i]) << i;
  }

  Choose(IDC_ICON_MOUSE_SHIFT_CLICK, 6);  // "ViewLog"
  EXPECT_EQ(icon.mouseActions[4], 5);     // nothing written before OK
  EXPECT_TRUE(PressOk());
  // The defaults with only index 4 changed to 6; the other five slots keep their values.
  const std::int32_t expected[] = {0, 1, 3, 2, 6, 4};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(icon.mouseActions[i], expected[i]) << i;
}

}  // namespace tw
