// The properties sheet run modally and driven from a timer inside its own message loop.
#include "properties_sheet_win32.h"

#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data_protector_dpapi.h"
#include "page_test_services_win32.h"
#include "properties_sheet.h"
#include "resource.h"
#include "settings_store_memory.h"
#include "settings_store_registry.h"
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

// The sheet's end as the main window takes it: on OK the working copy goes into force.
bool RunAndEnd(CSheetFixture& f, std::function<void(HWND)> drive) {
  const bool accepted = RunDriven(f, std::move(drive));
  CAccountList accounts;
  CIconList icons;
  CNotificationList notifications;
  CSchedule schedule;
  CMemorySettingsStore store;
  class CSteps : public CProgramCommitSteps {
   public:
    using CProgramCommitSteps::CProgramCommitSteps;
    void RemoveIcons() override {}
    void UpdateIcons() override {}
    void AlignEnvelopeWindow() override {}
  } steps({accounts, icons, notifications, schedule, f.settings, store, "Tidewatch"});
  EndPropertiesSheet(accepted, f.copy, steps);
  return accepted;
}

// Every value below a key of the current user, by path and name, as raw bytes with their type.
using RegistrySnapshot = std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>>;

void Snapshot(const std::wstring& path, RegistrySnapshot& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256;
    std::vector<BYTE> data(65536);
    DWORD size = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
    data.resize(size);
    out[path + L"|" + name] = {type, data};
  }
  std::vector<std::wstring> subkeys;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256;
    if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.push_back(name);
  }
  RegCloseKey(key);
  for (const auto& subkey : subkeys) {
    out[path + L"\\" + subkey] = {REG_NONE, {}};
    Snapshot(path + L"\\" + subkey, out);
  }
}

HTREEITEM TreeItem(HWND tree, const std::wstring& text) {
  for (HTREEITEM root = TreeView_GetRoot(tree); root; root = TreeView_GetNextSibling(tree, root)) {
    wchar_t buffer[64] = L"";
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = root;
    item.pszText = buffer;
    item.cchTextMax = 64;
    TreeView_GetItem(tree, &item);
    if (text == buffer) return root;
  }
  return nullptr;
}

void Command(HWND page, int id) {
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

HWND ShowPage(HWND sheet, int index) {
  PropSheet_SetCurSel(sheet, nullptr, index);
  return PropSheet_GetCurrentPageHwnd(sheet);
}

// A modal dialog of that caption, once it shows, is handed to answer from a timer of its own.
const wchar_t* g_dialogCaption = nullptr;
std::function<void(HWND)> g_answer;
void CALLBACK AnswerDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindowW(nullptr, g_dialogCaption);
  if (!dialog || !IsWindowVisible(dialog)) return;
  KillTimer(nullptr, timer);
  const std::function<void(HWND)> answer = std::move(g_answer);
  answer(dialog);
}
void WhenShown(const wchar_t* caption, std::function<void(HWND)> answer) {
  g_dialogCaption = caption;
  g_answer = std::move(answer);
  SetTimer(nullptr, 0, 50, AnswerDialog);
}

// Steps run one per tick once the sheet shows, never one inside another: a step that opens a
// dialog runs that dialog's loop, in which the timer goes on ticking.
std::vector<std::function<void(HWND)>> g_steps;
std::size_t g_nextStep = 0;
bool g_inStep = false;
void CALLBACK RunSteps(HWND, UINT, UINT_PTR timer, DWORD) {
  if (g_nextStep >= g_steps.size()) {
    KillTimer(nullptr, timer);
    return;
  }
  HWND sheet = FindWindowW(nullptr, L"Tidewatch Properties");
  if (g_inStep || !sheet || !IsWindowVisible(sheet)) return;
  g_inStep = true;
  g_steps[g_nextStep++](sheet);
  g_inStep = false;
}

const std::string kSheetRoot = "Software\\Copperbeck\\Tidewatch 2.0 Sheet Tests";

// The program's lists and its stored settings, as the main window holds them around the sheet:
// icons Home (Zed, alpha) and Work (Mid), every account checked at start.
class PropertiesSheetCommit : public ::testing::Test {
 protected:
  void SetUp() override {
    store.DeleteKey(kSheetRoot);
    DeleteFileW(StartupLink().c_str());
    t.prompts.answer = PromptAnswer::Ok;
    accounts.context = &context;
    accounts.checkAllOnStart = true;
    for (auto [id, name] : {std::pair{"A1", "Zed"}, std::pair{"A2", "alpha"}, std::pair{"A3", "Mid"}}) {
      auto account = std::make_unique<CPop3Account>();
      account->id = id;
      account->name = name;
      accounts.Append(std::move(account));
    }
    auto home = std::make_unique<CMailIcon>();
    home->name = "Home";
    home->accountIds = {"A1", "A2"};
    home->defaultAccountId = "A1";
    icons.Append(std::move(home));
    auto work = std::make_unique<CMailIcon>();
    work->name = "Work";
    work->accountIds = {"A3"};
    work->defaultAccountId = "A3";
    icons.Append(std::move(work));
    notifications.SetDefault(std::make_unique<CDefaultNotification>());
    ASSERT_TRUE(accounts.Save(store, kSheetRoot + "\\Accounts"));
    ASSERT_TRUE(icons.Save(store, kSheetRoot + "\\Icons"));
    ASSERT_TRUE(t.settings.Save(store, kSheetRoot));
    ASSERT_TRUE(notifications.Save(store, kSheetRoot));
    ASSERT_TRUE(schedule.Save(store, kSheetRoot + "\\Schedule"));
  }
  void TearDown() override {
    store.DeleteKey(kSheetRoot);
    DeleteFileW(StartupLink().c_str());
  }

  // Runs the sheet over a working copy made from the program's lists and ends it as the main
  // window does; whether it closed with OK.
  bool Run(std::vector<std::function<void(HWND)>> steps) {
    CPropertiesWorkingCopy copy;
    copy.MakeFrom(accounts, icons, notifications, schedule);
    g_steps = std::move(steps);
    g_nextStep = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, RunSteps);
    const bool accepted = RunPropertiesSheet(nullptr, copy, t.services);
    KillTimer(nullptr, timer);
    class CSteps : public CProgramCommitSteps {
     public:
      using CProgramCommitSteps::CProgramCommitSteps;
      void RemoveIcons() override {}
      void UpdateIcons() override {}
      void AlignEnvelopeWindow() override {}
    } commit({accounts, icons, notifications, schedule, t.settings, store, kSheetRoot});
    EndPropertiesSheet(accepted, copy, commit);
    return accepted;
  }

  std::uint32_t StoredNumber(const std::string& path, const std::string& name) {
    std::uint32_t value = 12345;
    if (auto key = store.OpenKey(path, false)) key->ReadNumber(name, value);
    return value;
  }
  std::string StoredText(const std::string& path, const std::string& name) {
    std::string value;
    if (auto key = store.OpenKey(path, false)) key->ReadString(name, value, 256);
    return value;
  }
  // The stored account of that name; empty when none has it.
  std::string StoredAccount(const std::string& name) {
    const std::string path = kSheetRoot + "\\Accounts";
    auto key = store.OpenKey(path, false);
    if (!key) return {};
    for (const std::string& subkey : key->SubKeyNames())
      if (StoredText(path + "\\" + subkey, "Name") == name) return path + "\\" + subkey;
    return {};
  }

  testing::CTestPageServices t{nullptr, "Work", [](const CMailIcon&) { return true; }};
  CAccountContext context{t.log, t.clock, t.desktop, t.settings};
  CDpapiDataProtector protector;
  CRegistrySettingsStore store{protector};
  CAccountList accounts;
  CIconList icons;
  CNotificationList notifications;
  CSchedule schedule;
};

// The changes of the test below: Work moved above Home on the Mailboxes page, the start-up
// shortcut, logging and the close buttons on the General page (with the stay-connected sound
// and no file when refused is set), and on the Schedule page "Check All Accounts" cleared and
// Mid ticked, which leaves the Schedule page in view.
std::vector<std::function<void(HWND)>> Changes(bool refused) {
  return {
      [](HWND sheet) {
        HWND page = ShowPage(sheet, 0);
        HWND tree = GetDlgItem(page, IDC_MAILBOXES_TREE);
        TreeView_SelectItem(tree, TreeItem(tree, L"Work"));
        Command(page, IDC_MAILBOXES_UP);
      },
      [refused](HWND sheet) {
        HWND page = ShowPage(sheet, 4);
        CheckDlgButton(page, IDC_PROPERTIES_RUN_ON_STARTUP, BST_CHECKED);
        SendDlgItemMessageW(page, IDC_PROPERTIES_LOGGING, CB_SETCURSEL, 2, 0);
        CheckDlgButton(page, IDC_PROPERTIES_SHOW_CLOSE, BST_UNCHECKED);
        if (refused) SendDlgItemMessageW(page, IDC_PROPERTIES_STAY_SOUND, BM_CLICK, 0, 0);
      },
      [](HWND sheet) {
        HWND page = ShowPage(sheet, 1);
        WhenShown(L"Check on Tidewatch Start", [](HWND dialog) {
          SendDlgItemMessageW(dialog, IDC_START_CHECK_ALL, BM_CLICK, 0, 0);
          HWND list = GetDlgItem(dialog, IDC_START_CHECK_ACCOUNTS);
          const LRESULT mid = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(L"Mid"));
          HWND box = reinterpret_cast<HWND>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(mid), 0));
          SendMessageW(box, BM_CLICK, 0, 0);
          SendDlgItemMessageW(dialog, IDOK, BM_CLICK, 0, 0);
        });
        Command(page, IDC_SCHEDULE_START_CHECK);
      },
  };
}

}  // namespace

// Changes on three pages and a refusal on one of them, answered: Cancel leaves the registry and
// the Startup folder as they were, and the live settings too. The same changes with OK are all
// saved, the start-up check marks (made after the Mailboxes page was left changed) among them.
TEST_F(PropertiesSheetCommit, CancelAfterARefusalLeavesEverythingAsItWasAndOkSavesEveryChange) {
  RegistrySnapshot before;
  Snapshot(Widen(kSheetRoot), before);
  ASSERT_FALSE(before.empty());
  int pageAtRefusal = -1, pageAfterRefusal = -1;
  HWND focusAfterRefusal = nullptr, mediaFile = nullptr;
  LRESULT entriesBefore = -1, entriesAfter = -1;
  t.prompts.onShow = [&](const testing::CShownPrompt&) {
    HWND sheet = FindWindowW(nullptr, L"Tidewatch Properties");
    pageAtRefusal = static_cast<int>(PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet)));
    t.prompts.onShow = nullptr;
  };
  std::vector<std::function<void(HWND)>> steps = Changes(true);
  steps.push_back([](HWND sheet) { PropSheet_PressButton(sheet, PSBTN_OK); });
  // A tick later: the sheet has taken the button.
  steps.push_back([&](HWND sheet) {
    HWND shown = PropSheet_GetCurrentPageHwnd(sheet);
    pageAfterRefusal = static_cast<int>(PropSheet_HwndToIndex(sheet, shown));
    focusAfterRefusal = GetFocus();
    mediaFile = GetDlgItem(PropSheet_IndexToHwnd(sheet, 4), IDC_PROPERTIES_STAY_FILE);
  });
  // The Schedule page, which handed its entries back on that OK, still adds one.
  steps.push_back([&](HWND sheet) {
    HWND page = ShowPage(sheet, 1);
    HWND list = GetDlgItem(page, IDC_SCHEDULE_LIST);
    entriesBefore = SendMessageW(list, LB_GETCOUNT, 0, 0);
    WhenShown(L"Schedule Entry", [](HWND dialog) { SendMessageW(dialog, WM_CLOSE, 0, 0); });
    SendMessageW(page, WM_COMMAND, ID_SCHEDULE_ADD_CHECK, 0);
    entriesAfter = SendMessageW(list, LB_GETCOUNT, 0, 0);
    PropSheet_PressButton(sheet, PSBTN_CANCEL);
  });
  EXPECT_FALSE(Run(std::move(steps)));
  ASSERT_FALSE(t.prompts.shown.empty());
  EXPECT_EQ(t.prompts.shown[0].text, "You must specify a media file.");
  EXPECT_EQ(pageAtRefusal, 4);
  EXPECT_EQ(pageAfterRefusal, 4);
  EXPECT_NE(mediaFile, nullptr);
  EXPECT_EQ(focusAfterRefusal, mediaFile);
  EXPECT_EQ(entriesAfter, entriesBefore + 1);

  RegistrySnapshot afterCancel;
  Snapshot(Widen(kSheetRoot), afterCancel);
  EXPECT_TRUE(afterCancel == before) << "Cancel changed the stored settings";
  EXPECT_FALSE(Exists(StartupLink()));
  EXPECT_EQ(t.settings.logOnlyErrors, 0u);
  EXPECT_EQ(t.settings.showCloseButtons, 1u);
  EXPECT_TRUE(accounts.checkAllOnStart);

  std::vector<std::function<void(HWND)>> again = Changes(false);
  again.push_back([](HWND sheet) { PropSheet_PressButton(sheet, PSBTN_OK); });
  EXPECT_TRUE(Run(std::move(again)));
  EXPECT_EQ(StoredText(kSheetRoot + "\\Icons\\0", "Name"), "Work");
  EXPECT_EQ(StoredNumber(kSheetRoot + "\\Accounts", "CheckAllOnStart"), 0u);
  ASSERT_NE(StoredAccount("Mid"), "");
  EXPECT_EQ(StoredNumber(StoredAccount("Mid"), "CheckOnStart"), 1u);
  EXPECT_EQ(StoredNumber(StoredAccount("Zed"), "CheckOnStart"), 0u);
  EXPECT_EQ(StoredNumber(kSheetRoot, "LogOnlyErrors"), 2u);
  EXPECT_EQ(StoredNumber(kSheetRoot, "ShowCloseButtons"), 0u);
  EXPECT_TRUE(Exists(StartupLink()));
}

TEST(PropertiesSheetWindow, StartupBoxCreatesTheNamedInstancesShortcutAndClearingItRemovesIt) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::wstring link = StartupLink();
  DeleteFileW(link.c_str());
  CSheetFixture f;

  EXPECT_TRUE(RunAndEnd(f, [](HWND sheet) { SetStartupBoxAndOk(sheet, true); }));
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
  EXPECT_FALSE(RunAndEnd(f, [](HWND sheet) { PropSheet_PressButton(sheet, PSBTN_CANCEL); }));
  EXPECT_TRUE(Exists(link));
  EXPECT_TRUE(RunAndEnd(f, [](HWND sheet) { SetStartupBoxAndOk(sheet, false); }));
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
