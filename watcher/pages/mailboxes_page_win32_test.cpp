// The Mailboxes page hosted in a property sheet over a working copy, driven by its control
// numbers on the test's thread.
#include "mailboxes_page_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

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

// Runs every message waiting on the test's thread, so that whatever the page posted to itself (a
// tree key, a double click's open) has run by the time this returns.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Builds a POP3 account under its base type; only the id and the name are set, which is all the
// page shows and matches on.
std::unique_ptr<CMailAccount> Account(const std::string& id, const std::string& name) {
  auto account = std::make_unique<CPop3Account>();
  account->id = id;
  account->name = name;
  return account;
}

// One tree row as read back from the control; account rows carry two leading spaces in their text.
struct CTreeItem {
  std::string text;
  int image;
  bool bold;
  bool expanded;
};

class MailboxesPage : public ::testing::Test {
 protected:
  // Home watches A1 and A2 with A1 as default, and Work watches A3. The copy lists "Zed" before
  // "alpha", while the first test expects alpha above Zed.
  void SetUp() override {
    prompts.answer = PromptAnswer::Ok;  // the page's questions have OK and Cancel
    // Non-zero so that the page can be seen setting it back to 0 when it becomes active.
    settings.lastPropPage = 3;
    copy.accounts.Append(Account("A1", "Zed"));
    copy.accounts.Append(Account("A2", "alpha"));
    copy.accounts.Append(Account("A3", "Mid"));
    auto home = std::make_unique<CMailIcon>();
    home->name = "Home";
    home->accountIds = {"A1", "A2"};
    home->defaultAccountId = "A1";
    copy.icons.Append(std::move(home));
    auto work = std::make_unique<CMailIcon>();
    work->name = "Work";
    work->accountIds = {"A3"};
    work->defaultAccountId = "A3";
    copy.icons.Append(std::move(work));
  }
  void TearDown() override {
    if (sheet) DestroyWindow(sheet);
  }

  // A modeless sheet holding only this page, with no Apply button. The pump lets the sheet create
  // the page and run its initialisation before the page and tree handles are read. A failed ASSERT
  // here leaves only this helper, not the test.
  void Open() {
    pageObject = MakeMailboxesPage(copy, services);
    PROPSHEETPAGEW page = pageObject->Describe(GetModuleHandleW(nullptr), IDD_MAILBOXES_PAGE);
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
    tree = GetDlgItem(page_, IDC_MAILBOXES_TREE);
  }

  // Walks two levels only, roots and then their children in tree order, which is all the page ever
  // builds.
  std::vector<CTreeItem> Items() const {
    std::vector<CTreeItem> items;
    for (HTREEITEM root = TreeView_GetRoot(tree); root; root = TreeView_GetNextSibling(tree, root)) {
      items.push_back(Describe(root, ""));
      for (HTREEITEM child = TreeView_GetChild(tree, root); child;
           child = TreeView_GetNextSibling(tree, child))
        items.push_back(Describe(child, "  "));
    }
    return items;
  }
  // Names longer than 63 characters come back cut short. The state mask asks for the expanded flag
  // as well as bold.
  CTreeItem Describe(HTREEITEM item, const std::string& indent) const {
    wchar_t text[64] = L"";
    TVITEMW tv{};
    tv.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_STATE;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 64;
    tv.stateMask = TVIS_BOLD | TVIS_EXPANDED;
    TreeView_GetItem(tree, &tv);
    return {indent + Narrow(text), tv.iImage, (tv.state & TVIS_BOLD) != 0, (tv.state & TVIS_EXPANDED) != 0};
  }
  // Compares unindented text at both levels and returns the first match, or null when no row has
  // that text.
  HTREEITEM Find(const std::string& text) const {
    for (HTREEITEM root = TreeView_GetRoot(tree); root; root = TreeView_GetNextSibling(tree, root)) {
      if (Describe(root, "").text == text) return root;
      for (HTREEITEM child = TreeView_GetChild(tree, root); child;
           child = TreeView_GetNextSibling(tree, child))
        if (Describe(child, "").text == text) return child;
    }
    return nullptr;
  }
  // BM_CLICK reaches the page as BN_CLICKED before this returns; the pump then runs anything the
  // handler posted.
  void Click(int id) {
    SendDlgItemMessageW(page_, id, BM_CLICK, 0, 0);
    Pump();
  }

  std::vector<std::string> passwordsAsked;
  // The password callback records which icon was asked about and always lets the edit go on.
  CTestPageServices t{nullptr, "", [this](const CMailIcon& icon) {
                        passwordsAsked.push_back(icon.name);
                        return true;
                      }};
  // These references bind into t, which is declared above them and so is built first.
  CRecordingPrompts& prompts = t.prompts;
  CGlobalSettings& settings = t.settings;
  CPageServices& services = t.services;
  CPropertiesWorkingCopy copy;
  std::unique_ptr<CPropertyPageBase> pageObject;
  HWND sheet = nullptr;
  HWND page_ = nullptr;
  HWND tree = nullptr;
};

// Globals, because a timer with no window gives its callback nothing to carry the test's state in.
HWND g_iconSheetPage = nullptr;
bool g_iconSheetKeptOpen = false;
// Fires inside the icon sheet's own modal loop and keeps waiting until that sheet is visible. It
// presses OK with an empty name, notes whether the sheet is still open afterwards (OK refused),
// and then cancels so that the modal loop ends.
void CALLBACK EmptyTheNameAndPressOk(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND sheet = FindWindowW(nullptr, L"Home Properties");
  if (!sheet || !IsWindowVisible(sheet)) return;
  KillTimer(nullptr, timer);
  g_iconSheetPage = PropSheet_GetCurrentPageHwnd(sheet);
  SetDlgItemTextW(g_iconSheetPage, IDC_ICON_GENERAL_NAME, L"");
  PropSheet_PressButton(sheet, PSBTN_OK);
  g_iconSheetKeptOpen = IsWindow(sheet) && PropSheet_GetCurrentPageHwnd(sheet) != nullptr;
  PropSheet_PressButton(sheet, PSBTN_CANCEL);
}

std::wstring g_opened;
// Waits for the account sheet titled after the account, renames it on the first page and presses
// OK.
void CALLBACK RenameMidAndPressOk(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND sheet = FindWindowW(nullptr, L"Mid Properties");
  if (!sheet || !IsWindowVisible(sheet)) return;
  KillTimer(nullptr, timer);
  g_opened = L"Mid Properties";
  SetDlgItemTextW(PropSheet_IndexToHwnd(sheet, 0), IDC_ACCOUNT_NAME, L"Mid Renamed");
  PropSheet_PressButton(sheet, PSBTN_OK);
}

}  // namespace

TEST_F(MailboxesPage, ShowsIconsWithTheirAccountsAndTheDefaultInBold) {
  Open();
  const std::vector<CTreeItem> items = Items();
  struct Expected {
    const char* text;
    int image;
    bool bold, expanded;
  } expected[] = {
      {"Home", 1, false, true}, {"  alpha", 0, false, false}, {"  Zed", 0, true, false},
      {"Work", 2, false, true}, {"  Mid", 0, true, false},
  };
  ASSERT_EQ(items.size(), 5u);
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(items[i].text, expected[i].text);
    EXPECT_EQ(items[i].image, expected[i].image);
    EXPECT_EQ(items[i].bold, expected[i].bold);
    EXPECT_EQ(items[i].expanded, expected[i].expanded);
  }
  // One shared account image at index 0, plus one image per icon.
  EXPECT_EQ(ImageList_GetImageCount(TreeView_GetImageList(tree, TVSIL_NORMAL)), 3);
  EXPECT_EQ(settings.lastPropPage, 0u);
  // The first icon is selected: it has accounts and nothing above it.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, IDC_MAILBOXES_UP)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_, IDC_MAILBOXES_DOWN)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, IDC_MAILBOXES_REMOVE)));
}

// With Work gone and Home emptied, a single icon with no accounts is left.
TEST_F(MailboxesPage, TheOnlyIconCannotBeDeleted) {
  copy.icons.RemoveAt(1);
  copy.icons.At(0)->accountIds.clear();
  Open();
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, IDC_MAILBOXES_REMOVE)));
  // The key reaches the page as TVN_KEYDOWN, which only posts the action, so nothing has been
  // asked yet.
  SendMessageW(tree, WM_KEYDOWN, VK_DELETE, 0);
  // A key acts once the tree has finished with it, as a double click does.
  EXPECT_TRUE(prompts.Texts().empty());
  Pump();
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"Can't delete last icon."}));
  EXPECT_EQ(Items().size(), 1u);
}

// The tree drops the account at once, but the working copy keeps A2 until OK commits the page's
// pending changes.
TEST_F(MailboxesPage, ARemovedAccountLeavesTheWorkingCopyOnOk) {
  Open();
  TreeView_SelectItem(tree, Find("alpha"));
  Click(IDC_MAILBOXES_REMOVE);
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"Delete account?"}));
  EXPECT_EQ(Find("alpha"), nullptr);
  EXPECT_NE(copy.accounts.FindById("A2"), nullptr);

  // OK applies the page, which commits the tree into the copy.
  PropSheet_PressButton(sheet, PSBTN_OK);
  Pump();
  EXPECT_EQ(copy.accounts.Count(), 2u);
  EXPECT_EQ(copy.accounts.FindById("A2"), nullptr);
  EXPECT_EQ(copy.icons.At(0)->accountIds, (std::vector<std::string>{"A1"}));
}

TEST_F(MailboxesPage, IconSheetRefusesAnEmptyName) {
  // A password makes Properties ask for it before the icon sheet opens.
  copy.icons.At(0)->password = "Tide1";
  Open();
  TreeView_SelectItem(tree, Find("Home"));
  // Set before the click, because the click blocks in the icon sheet's modal loop and the timer
  // has to act from inside it.
  SetTimer(nullptr, 0, 50, EmptyTheNameAndPressOk);
  Click(IDC_MAILBOXES_PROPERTIES);
  EXPECT_EQ(passwordsAsked, (std::vector<std::string>{"Home"}));
  EXPECT_NE(g_iconSheetPage, nullptr);
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"You must enter a name for the icon."}));
  EXPECT_TRUE(g_iconSheetKeptOpen);
  EXPECT_EQ(Describe(Find("Home"), "").text, "Home");
}

// A double click's properties run once the tree has finished with the click, since their OK draws
// the tree again; the item is found again by what it holds, wherever it went meanwhile.
TEST_F(MailboxesPage, ADoubleClickOpensItsItemAfterTheTreeHasHandledTheClick) {
  prompts.answer = PromptAnswer::Yes;  // the account's questions go on
  Open();
  HTREEITEM mid = Find("Mid");
  ASSERT_NE(mid, nullptr);
  TreeView_SelectItem(tree, mid);
  // The page hit-tests the message position, so the cursor is put over the centre of Mid's text
  // before the click is posted.
  RECT item{};
  ASSERT_TRUE(TreeView_GetItemRect(tree, mid, &item, TRUE));
  POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  POINT screen = at;
  ClientToScreen(tree, &screen);
  SetCursorPos(screen.x, screen.y);
  PostMessageW(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  g_opened.clear();
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, RenameMidAndPressOk);
  MSG click;
  // The double click alone is taken and dispatched, so the open it posts stays queued behind the
  // next steps.
  ASSERT_TRUE(PeekMessageW(&click, tree, WM_LBUTTONDBLCLK, WM_LBUTTONDBLCLK, PM_REMOVE));
  DispatchMessageW(&click);
  EXPECT_EQ(g_opened, L"");  // nothing ran inside the tree's notification

  // Work goes above Home before the posted action runs.
  TreeView_SelectItem(tree, Find("Work"));
  // Moves Work above Home while the open is still waiting; the page then has to find Mid by what
  // it holds, not by where it was.
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(IDC_MAILBOXES_UP, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(page_, IDC_MAILBOXES_UP)));
  // Runs the posted open; its account sheet is renamed and accepted by the timer.
  Pump();
  // Stops the timer in case the account sheet never appeared.
  KillTimer(nullptr, timer);
  EXPECT_EQ(g_opened, L"Mid Properties");
  const std::vector<CTreeItem> items = Items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].text, "Work");
  EXPECT_EQ(items[1].text, "  Mid Renamed");
  EXPECT_EQ(items[2].text, "Home");
}

}  // namespace tw
