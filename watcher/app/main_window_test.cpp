// The tray menu as the main window builds it from the menu resource.
#include "main_window.h"

#include <gtest/gtest.h>

#include "resource.h"
#include "tray_images_win32.h"
#include "utf.h"

namespace tw {

namespace {

// Reads the item's text by position into a zeroed 128-character buffer and converts it to UTF-8
// with Narrow. An item with no text, or a failed read, leaves the buffer empty and gives an empty
// string.
std::string ItemText(HMENU menu, UINT position) {
  wchar_t text[128] = {};
  GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
  return Narrow(text);
}

// Linear scan by command id. GetMenuItemID answers -1 for an item that opens a submenu, so such
// items are never found here; PositionOfText finds those.
int PositionOf(HMENU menu, UINT id) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    if (GetMenuItemID(menu, i) == id) return i;
  return -1;
}

// Whether the notification area holds the icon: a change of nothing is refused for an icon it
// does not have.
bool InTray(HWND owner, std::int32_t iconId) {
  // Only the owner and id are set and no flags, so NIM_MODIFY asks for no change at all. Its
  // success then shows only that the icon is held.
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V1_SIZE;
  data.hWnd = owner;
  data.uID = static_cast<UINT>(iconId);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// What a restarted task bar does to the icons it held: it forgets them.
void ForgetInTray(HWND owner, std::int32_t iconId) {
  // The result is ignored: deleting an icon the notification area has already dropped is harmless
  // to the tests.
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V1_SIZE;
  data.hWnd = owner;
  data.uID = static_cast<UINT>(iconId);
  Shell_NotifyIconW(NIM_DELETE, &data);
}

// Null until a test attaches a main window. While it is null, RoutedProc passes every message to
// DefWindowProcW, so the window can be created and destroyed without a handler.
CMainWindow* g_routed = nullptr;
// A window whose messages reach the main window's handler through the message dispatch.
LRESULT CALLBACK RoutedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Creation and destruction messages always skip the handler, so Handle only sees a window that
  // exists and is not being torn down.
  if (g_routed && msg != WM_NCCREATE && msg != WM_CREATE && msg != WM_DESTROY && msg != WM_NCDESTROY)
    return g_routed->Handle(hwnd, msg, wParam, lParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The position of an item that opens a submenu, found by its text.
int PositionOfText(HMENU menu, const std::string& text) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    if (ItemText(menu, i) == text) return i;
  return -1;
}

}  // namespace

// Three accounts with ids "1" to "3" and two icons: the first holds account 1 and the second all
// three. The id counter is reset before the icons are made, so they get the same ids in every
// test; the tests pick them as 1 and 2.
class TrayMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    process.module = GetModuleHandleW(nullptr);
    for (const char* id : {"1", "2", "3"}) {
      auto a = std::make_unique<CPop3Account>();
      a->id = id;
      a->name = std::string("Mailbox ") + id;
      process.accounts.Append(std::move(a));
    }
    CMailIcon::ResetIdCounter();
    auto one = std::make_unique<CMailIcon>();
    one->accountIds = {"1"};
    process.icons.Append(std::move(one));
    auto three = std::make_unique<CMailIcon>();
    three->accountIds = {"1", "2", "3"};
    process.icons.Append(std::move(three));
    // Built last, once the accounts and icons it works on exist.
    window = std::make_unique<CMainWindow>(process);
  }
  void TearDown() override {
    if (owner) DestroyMenu(owner);
  }
  // Only the handle written to owner is destroyed, here and in TearDown; the returned menu is not
  // destroyed separately. Destroying first lets a test build more than once without leaking.
  HMENU Build() {
    if (owner) DestroyMenu(owner);
    return window->BuildTrayMenu(window->Core().BuildTrayMenu(), &owner);
  }

  CWatcherProcess process;
  std::unique_ptr<CMainWindow> window;
  HMENU owner = nullptr;
};

// Icon 1 holds a single account, so Check Now and Compose are plain commands with no submenu, and
// PositionOf can find them by id.
TEST_F(TrayMenu, OneAccountGivesPlainItems) {
  window->Core().lastClickedIcon = 1;
  HMENU menu = Build();
  ASSERT_NE(menu, nullptr);
  int check = PositionOf(menu, ID_CHECK_NOW);
  int compose = PositionOf(menu, ID_COMPOSE);
  ASSERT_GE(check, 0);
  ASSERT_GE(compose, 0);
  EXPECT_EQ(ItemText(menu, check), "&Check Now");
  EXPECT_EQ(GetSubMenu(menu, check), nullptr);
  EXPECT_EQ(GetSubMenu(menu, compose), nullptr);
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), UINT{ID_RUN_MAIL});
  // Nothing is new: Notify Again is greyed, the rest is not.
  EXPECT_TRUE(GetMenuState(menu, ID_NOTIFY_AGAIN, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(menu, ID_EXIT, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(menu, ID_SUSPEND, MF_BYCOMMAND) & MF_CHECKED);
}

// Icon 2 holds three accounts. The submenu has 5 items: All Accounts, a separator, then accounts 1
// to 3 at positions 2 to 4. While suspended, the account items are greyed.
TEST_F(TrayMenu, ThreeAccountsGiveSubmenus) {
  window->Core().lastClickedIcon = 2;
  window->Core().suspended = true;
  HMENU menu = Build();
  ASSERT_NE(menu, nullptr);
  int check = PositionOfText(menu, "&Check Now");
  ASSERT_GE(check, 0);
  HMENU sub = GetSubMenu(menu, check);
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(GetMenuItemCount(sub), 5);
  EXPECT_EQ(ItemText(sub, 0), "&All Accounts");
  EXPECT_EQ(GetMenuItemID(sub, 0), UINT{ID_CHECK_NOW});
  EXPECT_TRUE(GetMenuState(sub, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(ItemText(sub, 2), "Mailbox 1");
  EXPECT_EQ(GetMenuItemID(sub, 4), 50002u);
  EXPECT_TRUE(GetMenuState(sub, 4, MF_BYPOSITION) & MF_GRAYED);  // suspended

  int compose = PositionOfText(menu, "Compose &Message...");
  ASSERT_GE(compose, 0);
  HMENU composeSub = GetSubMenu(menu, compose);
  ASSERT_NE(composeSub, nullptr);
  EXPECT_EQ(ItemText(composeSub, 0), "&Default");
  EXPECT_EQ(GetMenuItemID(composeSub, 3), 50101u);

  EXPECT_TRUE(GetMenuState(menu, ID_SUSPEND, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(menu, ID_ABOUT, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(menu, ID_ENVELOPE, MF_BYCOMMAND) & MF_GRAYED);
}

// Accounts and icons come from the settings store rather than the fixture. The icon lists only the
// second and first stored accounts, so the submenu has 4 items, and Club does not appear. The
// multi-byte UTF-8 name must survive the store and the menu's conversion.
TEST_F(TrayMenu, AccountsReadFromTheRegistryNameTheSubmenuItems) {
  process.identity.registryRoot = "Software\\Copperbeck\\Tidewatch 2.0 Tests\\TrayMenu";
  const std::string& root = process.identity.registryRoot;
  // Deleting first removes anything left by an earlier run whose assertions stopped before the
  // final delete.
  process.store.DeleteKey(root);
  {
    auto schema = process.store.OpenKey(root, true);
    ASSERT_NE(schema, nullptr);
    schema->WriteNumber("Schema", 250);
    CAccountList stored;
    for (const char* name : {"Post", "B\xc3\xbcro", "Club"}) {
      auto a = std::make_unique<CPop3Account>();
      a->id = TakeNewAccountId();
      a->name = name;
      a->mailSystemType = kMailSystemPop3;
      stored.Append(std::move(a));
    }
    ASSERT_TRUE(stored.Save(process.store, root + "\\Accounts"));
    CIconList icons;
    auto icon = std::make_unique<CMailIcon>();
    icon->accountIds = {stored.At(1)->id, stored.At(0)->id};
    icons.Append(std::move(icon));
    ASSERT_TRUE(icons.Save(process.store, root + "\\Icons"));
  }
  // Clearing first means the counts of 3 and 1 can only come from Load. The images are loaded
  // again for the icons that replaced the fixture's.
  process.accounts.Clear();
  process.icons.Clear();
  process.storedSettings.Load();
  window->LoadIconImages();
  ASSERT_EQ(process.accounts.Count(), 3u);
  ASSERT_EQ(process.icons.Count(), 1u);
  // The loaded icon's id comes from the store, so it is looked up rather than assumed.
  window->Core().lastClickedIcon = process.icons.At(0)->id;
  HMENU menu = Build();
  ASSERT_NE(menu, nullptr);
  HMENU sub = GetSubMenu(menu, PositionOfText(menu, "&Check Now"));
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(GetMenuItemCount(sub), 4);
  EXPECT_EQ(ItemText(sub, 2), "B\xc3\xbcro");
  EXPECT_EQ(ItemText(sub, 3), "Post");
  EXPECT_FALSE(GetMenuState(sub, 3, MF_BYPOSITION) & MF_GRAYED);
  process.store.DeleteKey(root);
}

// The tray places of the main window, on a real window of this thread.
using MainWindowTray = TrayMenu;

// A STATIC window never routes its messages to Handle, so here only the direct calls below change
// the icons.
TEST_F(MainWindowTray, TrayPlacesFollowSuspensionErrorsAndChecks) {
  HWND hwnd = CreateWindowExW(0, L"STATIC", L"tray owner", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  window->Handle(hwnd, WM_NULL, 0, 0);  // the window learns its handle from its messages
  process.identity.displayName = "Work";
  CMailIcon& one = *process.icons.At(0);    // account 1
  CMailIcon& three = *process.icons.At(1);  // accounts 1, 2 and 3
  // Now account 1 touches only icon one, and accounts 2 and 3 touch only icon three.
  three.accountIds = {"2", "3"};
  // With names hidden, the expected tooltip is just the display name, a colon and the state.
  one.showName = three.showName = false;
  for (CMailIcon* icon : {&one, &three}) ASSERT_TRUE(LoadIconImages(*icon, process.module));

  window->Core().suspended = true;
  process.log.AddError("Unable to connect");
  window->UpdateAllIcons();
  for (CMailIcon* icon : {&one, &three}) {
    EXPECT_EQ(icon->tooltip, "Work: Suspended.");
    EXPECT_EQ(icon->currentImage, static_cast<int>(TrayImage::Suspended));
    EXPECT_TRUE(icon->errorOverlay);
    // An assertion, because the later steps expect both icons to be present in the notification
    // area.
    ASSERT_FALSE(icon->notInTray) << "the notification area took the icon";
  }

  // Only icon three holds account 2, so only it changes to image -1.
  window->ShowCheckingForAccount("2");
  EXPECT_EQ(three.currentImage, -1);
  EXPECT_EQ(one.currentImage, static_cast<int>(TrayImage::Suspended));

  window->Core().suspended = false;
  process.log.ClearErrorFlag();
  three.newCount = 2;
  // Only icon three holds account 3. Icon one keeps the error overlay set under the old error flag
  // until its own update.
  window->UpdateIconsForAccount("3");
  EXPECT_EQ(three.currentImage, static_cast<int>(TrayImage::NewMail));
  EXPECT_EQ(three.tooltip, "Work: You have 2 new messages.");
  EXPECT_FALSE(three.errorOverlay);
  EXPECT_TRUE(one.errorOverlay) << "icons of other accounts wait for their update";

  window->RemoveAllIcons();
  EXPECT_TRUE(one.notInTray);
  EXPECT_TRUE(three.notInTray);
  DestroyWindow(hwnd);
}

// A registered class routed through RoutedProc is needed here, because the TaskbarCreated message
// must reach Handle through real dispatch.
TEST_F(MainWindowTray, IconsComeBackAfterTheTaskBarStartsAgain) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = RoutedProc;
  wc.hInstance = process.module;
  wc.lpszClassName = L"TidewatchTrayTest";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"tray owner", 0, 0, 0, 0, 0, nullptr, nullptr,
                              process.module, nullptr);
  ASSERT_NE(hwnd, nullptr);
  // Attached only after creation. It is cleared before DestroyWindow, so no teardown message
  // reaches the handler.
  g_routed = window.get();
  window->Handle(hwnd, WM_NULL, 0, 0);
  CMailIcon& one = *process.icons.At(0);
  CMailIcon& three = *process.icons.At(1);
  for (CMailIcon* icon : {&one, &three}) ASSERT_TRUE(LoadIconImages(*icon, process.module));
  window->UpdateAllIcons();
  ASSERT_TRUE(InTray(hwnd, one.id));
  ASSERT_TRUE(InTray(hwnd, three.id));

  // Explorer ends and starts again: the new task bar holds nothing and says so to every window.
  ForgetInTray(hwnd, one.id);
  ForgetInTray(hwnd, three.id);
  // Confirms the icon was really dropped before announcing the new task bar.
  ASSERT_FALSE(InTray(hwnd, one.id));
  // SendMessageW returns only after the handler has run, so the checks that follow see its
  // re-adds.
  SendMessageW(hwnd, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(InTray(hwnd, one.id));
  EXPECT_TRUE(InTray(hwnd, three.id));
  EXPECT_FALSE(one.notInTray);

  // Lost without the message: the refused change of the next update marks it out, and the
  // update after that adds it.
  ForgetInTray(hwnd, three.id);
  window->UpdateAllIcons();
  EXPECT_TRUE(three.notInTray);
  window->UpdateAllIcons();
  EXPECT_FALSE(three.notInTray);
  EXPECT_TRUE(InTray(hwnd, three.id));

  // Removed while the owner window still exists. The class is unregistered at the end so its name
  // can be registered again in this process.
  window->RemoveAllIcons();
  g_routed = nullptr;
  DestroyWindow(hwnd);
  UnregisterClassW(wc.lpszClassName, process.module);
}

}  // namespace tw
