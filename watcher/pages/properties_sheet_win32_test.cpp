// The properties sheet run modally and driven from a timer inside its own message loop.
#include "properties_sheet_win32.h"

#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "page_test_services_win32.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

struct CSheetFixture {
  CSheetFixture() { t.prompts.answer = PromptAnswer::Ok; }
  testing::CTestPageServices t{nullptr, "Work", [](const CMailIcon&) { return true; }};
  CGlobalSettings& settings = t.settings;
  CPageServices& services = t.services;
  CPropertiesWorkingCopy copy;
};

std::function<void(HWND)> g_drive;

void CALLBACK DriveSheet(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND sheet = FindWindowW(nullptr, L"Tidewatch Properties");
  if (!sheet || !IsWindowVisible(sheet)) return;
  KillTimer(nullptr, timer);
  g_drive(sheet);
}

// Runs the sheet with drive acting on it once it shows; the sheet's result.
bool RunDriven(CSheetFixture& f, std::function<void(HWND)> drive) {
  g_drive = std::move(drive);
  SetTimer(nullptr, 0, 50, DriveSheet);
  return RunPropertiesSheet(nullptr, f.copy, f.services);
}

std::wstring StartupLink() {
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, folder);
  return std::wstring(folder) + L"\\watcher_win_tests-Work.lnk";
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void SetStartupBoxAndOk(HWND sheet, bool checked) {
  PropSheet_SetCurSel(sheet, nullptr, 4);
  HWND page = PropSheet_GetCurrentPageHwnd(sheet);
  CheckDlgButton(page, IDC_PROPERTIES_RUN_ON_STARTUP, checked ? BST_CHECKED : BST_UNCHECKED);
  PropSheet_PressButton(sheet, PSBTN_OK);
}

}  // namespace

TEST(PropertiesSheetWindow, StartupBoxCreatesTheNamedInstancesShortcutAndClearingItRemovesIt) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::wstring link = StartupLink();
  DeleteFileW(link.c_str());
  CSheetFixture f;

  EXPECT_TRUE(RunDriven(f, [](HWND sheet) { SetStartupBoxAndOk(sheet, true); }));
  ASSERT_TRUE(Exists(link));
  EXPECT_EQ(f.settings.lastPropPage, 4u);
  IShellLinkW* shell = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         reinterpret_cast<void**>(&shell))));
  IPersistFile* file = nullptr;
  ASSERT_TRUE(SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
  ASSERT_TRUE(SUCCEEDED(file->Load(link.c_str(), STGM_READ)));
  wchar_t text[MAX_PATH] = {};
  shell->GetDescription(text, MAX_PATH);
  EXPECT_EQ(Narrow(text), "Tidewatch-Work");
  shell->GetArguments(text, MAX_PATH);
  EXPECT_EQ(Narrow(text), "mailbox=Work");
  file->Release();
  shell->Release();

  // A second opening finds the shortcut; Cancel leaves it.
  EXPECT_FALSE(RunDriven(f, [](HWND sheet) { PropSheet_PressButton(sheet, PSBTN_CANCEL); }));
  EXPECT_TRUE(Exists(link));
  EXPECT_TRUE(RunDriven(f, [](HWND sheet) { SetStartupBoxAndOk(sheet, false); }));
  EXPECT_FALSE(Exists(link));
  CoUninitialize();
}

TEST(PropertiesSheetWindow, SoundWithoutFileKeepsTheSheetOpenAndCancelRestoresTheMoviePlayer) {
  CSheetFixture f;
  f.settings.lastPropPage = 4;
  f.settings.useTidereel = 1;
  f.copy.notifications.stayConnected.MediaFile = 1;
  bool stillOpen = false;
  std::uint32_t switched = 1;
  EXPECT_FALSE(RunDriven(f, [&](HWND sheet) {
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    SendDlgItemMessageW(page, IDC_PROPERTIES_USE_MOVIE_PLAYER, BM_CLICK, 0, 0);
    switched = f.settings.useTidereel;
    PropSheet_PressButton(sheet, PSBTN_OK);
    stillOpen = IsWindow(sheet) && PropSheet_GetCurrentPageHwnd(sheet) == page;
    PropSheet_PressButton(sheet, PSBTN_CANCEL);
  }));
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(switched, 0u);
  EXPECT_EQ(f.settings.useTidereel, 1u);
}

TEST(PropertiesSheetWindow, PlayerOptionsFollowTheMoviePlayerBoxAndCancelRestoresWhatTheyChanged) {
  CSheetFixture f;
  f.settings.lastPropPage = 4;
  f.settings.useTidereel = 0;
  f.settings.moviePlayer = {0, 0, 0, 1, 1.0};
  bool enabledAtOpening = true, enabledWhenTicked = false;
  std::uint32_t sizeChosen = 0;
  EXPECT_FALSE(RunDriven(f, [&](HWND sheet) {
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    HWND button = GetDlgItem(page, IDC_PROPERTIES_PLAYER_OPTIONS);
    enabledAtOpening = IsWindowEnabled(button) != FALSE;
    SendDlgItemMessageW(page, IDC_PROPERTIES_USE_MOVIE_PLAYER, BM_CLICK, 0, 0);
    enabledWhenTicked = IsWindowEnabled(button) != FALSE;
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR timer, DWORD) {
      HWND dialog = FindWindowW(nullptr, L"Continuous Movie Player Options");
      if (!dialog || !IsWindowVisible(dialog)) return;
      KillTimer(nullptr, timer);
      SendDlgItemMessageW(dialog, IDC_MOVIE_PLAYER_SIZE, CB_SETCURSEL, 3, 0);
      SendDlgItemMessageW(dialog, IDOK, BM_CLICK, 0, 0);
    });
    SendMessageW(button, BM_CLICK, 0, 0);
    sizeChosen = f.settings.moviePlayer.size;
    PropSheet_PressButton(sheet, PSBTN_CANCEL);
  }));
  EXPECT_FALSE(enabledAtOpening);
  EXPECT_TRUE(enabledWhenTicked);
  EXPECT_EQ(sizeChosen, 3u);
  EXPECT_EQ(f.settings.moviePlayer.size, 0u);
  EXPECT_EQ(f.settings.useTidereel, 0u);
}

}  // namespace tw
