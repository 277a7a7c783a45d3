// The settings dialogs of the real program, driven by their control numbers: a first start
// that sets up an account over SSL/TLS and counts its mail, and the properties sheet editing
// an account, where Cancel leaves the stored settings exactly as they were and OK saves.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <map>
#include <vector>

#include "dovecot_fixture.h"
#include "resource.h"
#include "utf.h"
#include "watcher_driver.h"
#include "win_test_support.h"

namespace tw {

using namespace tw::testing;

namespace {

// Users tw27 and tw28 belong to these tests.
std::string Message(const std::string& subject) {
  return "From: Ann <ann@example.com>\r\nTo: someone@example.com\r\nSubject: " + subject +
         "\r\nDate: Thu, 17 Dec 2026 08:00:00 +0000\r\n\r\nHello.\r\n";
}

HWND WaitForDialog(DWORD processId, const std::wstring& caption) {
  return WaitForWindow([&] { return FindProcessDialog(processId, caption); }, kStartTimeout);
}

bool Gone(DWORD processId, const std::wstring& caption) {
  for (int i = 0; i < 200; ++i) {
    if (!FindProcessDialog(processId, caption)) return true;
    Sleep(50);
  }
  return false;
}

void Click(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void SetField(HWND dialog, int id, const std::string& text) {
  std::wstring wide = Widen(text);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()),
                      SMTO_NORMAL, kStartTimeout, &ignored);
}

// Chooses an entry of a drop-down list as the user would, so that its page hears of it.
void ChooseInCombo(HWND dialog, int id, int index) {
  DWORD_PTR ignored = 0;
  HWND combo = GetDlgItem(dialog, id);
  SendMessageTimeoutW(combo, CB_SETCURSEL, index, 0, SMTO_NORMAL, kStartTimeout, &ignored);
  SendMessageTimeoutW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo),
                      SMTO_NORMAL, kStartTimeout, &ignored);
}

// The page window of a property sheet, once the sheet shows it.
HWND ShowPage(HWND sheet, int index) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(sheet, PSM_SETCURSEL, index, 0, SMTO_NORMAL, kStartTimeout, &result);
  SendMessageTimeoutW(sheet, PSM_INDEXTOHWND, index, 0, SMTO_NORMAL, kStartTimeout, &result);
  return reinterpret_cast<HWND>(result);
}

// The captions of the program's visible windows, for a failure's message.
std::string OpenWindows(DWORD processId) {
  std::string text;
  for (HWND h : TopLevelWindows()) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != processId || !IsWindowVisible(h)) continue;
    text += "[" + Narrow(WindowText(h)) + "]";
    for (const auto& child : ChildTexts(h))
      if (!child.empty()) text += " " + Narrow(child);
    text += "\n";
  }
  return text;
}

void PressOk(HWND sheet) {
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
}

// Answers every "Continue anyway?" question of the account's validation with Yes until the
// sheet with caption closes; the number of questions answered, -1 when the sheet stayed.
int AcceptValidationQuestions(DWORD processId, const std::wstring& sheetCaption) {
  int answered = 0;
  for (int i = 0; i < 400; ++i) {
    if (HWND question = FindProcessDialog(processId, L"Tidewatch Input Problem")) {
      PostMessageW(question, WM_COMMAND, IDYES, 0);
      ++answered;
      Sleep(200);
      continue;
    }
    if (!FindProcessDialog(processId, sheetCaption)) return answered;
    Sleep(50);
  }
  return -1;
}

// Answers the validation's questions with Yes until the dialog with caption shows; that dialog.
HWND AnswerQuestionsUntil(DWORD processId, const std::wstring& caption) {
  for (int i = 0; i < 400; ++i) {
    if (HWND found = FindProcessDialog(processId, caption)) return found;
    if (HWND question = FindProcessDialog(processId, L"Tidewatch Input Problem")) {
      PostMessageW(question, WM_COMMAND, IDYES, 0);
      Sleep(200);
      continue;
    }
    Sleep(50);
  }
  return nullptr;
}

// Every value below a key, by path and name, as raw bytes with their type.
using RegistrySnapshot = std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>>;

void Snapshot(const std::wstring& path, RegistrySnapshot& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    wchar_t name[16384];
    DWORD nameLength = 16384;
    BYTE data[65536];
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    out[path + L"|" + name] = {type, std::vector<BYTE>(data, data + size)};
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

DWORD_PTR Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kStartTimeout, &result);
  return result;
}

// Opens the properties, and there the sheet of the first icon's first account; the account
// sheet's Mailbox Setup page.
HWND OpenFirstAccountSheet(const CRunningWatcher& watcher, const std::wstring& accountCaption,
                           HWND& properties) {
  const DWORD pid = watcher.Program().processId;
  watcher.Post(ID_PROPERTIES);
  properties = WaitForDialog(pid, L"Tidewatch Properties");
  if (!properties) return nullptr;
  HWND mailboxes = ShowPage(properties, 0);
  HWND tree = GetDlgItem(mailboxes, IDC_MAILBOXES_TREE);
  auto icon = static_cast<LPARAM>(Send(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  auto account = static_cast<LPARAM>(Send(tree, TVM_GETNEXTITEM, TVGN_CHILD, icon));
  if (!account) return nullptr;
  Send(tree, TVM_SELECTITEM, TVGN_CARET, account);
  Click(mailboxes, IDC_MAILBOXES_PROPERTIES);
  HWND sheet = WaitForDialog(pid, accountCaption);
  return sheet ? ShowPage(sheet, 1) : nullptr;
}

}  // namespace

// A new user: the program starts without settings, offers "Create New Mail Account", the user
// picks POP3 and fills the account's sheet (a port holding letters is refused first), with SSL/TLS;
// the account is saved with its icon and the next check counts its mail.
TEST(SettingsEndToEnd, FirstStartSetsUpAnAccountOverTlsThatCountsItsMail) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  ASSERT_TRUE(TrustTestAuthority(server->caCertificate));
  const char user[] = "tw27";
  server->ClearMailbox(user);
  server->DeliverMessage(user, Message("One"));
  server->DeliverMessage(user, Message("Two"));
  server->DeliverMessage(user, Message("Three"));

  const std::wstring root = InstanceRoot(L"E2eSetup");
  DeleteTree(root);
  CStartedProgram program = StartProgram(L"Tidewatch.exe", L"mailbox=E2eSetup");
  const DWORD pid = program.processId;

  HWND create = WaitForDialog(pid, L"Create New Mail Account");
  ASSERT_NE(create, nullptr);
  HWND list = GetDlgItem(create, IDC_ACCOUNT_VENDOR_LIST);
  DWORD_PTR index = 0;
  SendMessageTimeoutW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"POP3"),
                      SMTO_NORMAL, kStartTimeout, &index);
  ASSERT_NE(static_cast<LRESULT>(index), LB_ERR);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(list, LB_SETCURSEL, index, 0, SMTO_NORMAL, kStartTimeout, &ignored);
  SendMessageTimeoutW(create, WM_COMMAND, MAKEWPARAM(IDC_ACCOUNT_VENDOR_LIST, LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(list), SMTO_NORMAL, kStartTimeout, &ignored);
  Click(create, IDOK);

  const std::wstring sheetCaption = L"POP3 Mail Account Properties";
  HWND sheet = WaitForDialog(pid, sheetCaption);
  ASSERT_NE(sheet, nullptr);
  HWND mailbox = ShowPage(sheet, 1);
  ASSERT_NE(mailbox, nullptr);
  SetField(mailbox, IDC_ACCOUNT_INCOMING_SERVER, server->tlsHost);
  SetField(mailbox, IDC_ACCOUNT_INCOMING_PORT, "99x");
  SetField(mailbox, IDC_ACCOUNT_USER_NAME, user);
  SetField(mailbox, IDC_ACCOUNT_PASSWORD, kDovecotPassword);
  SetField(mailbox, IDC_ACCOUNT_EMAIL_ADDRESS, "tw27@example.com");
  PressOk(sheet);
  // The pages check in their order: General Setup asks about the missing mail program first.
  HWND refusal = AnswerQuestionsUntil(pid, L"Tidewatch Input Error");
  ASSERT_NE(refusal, nullptr) << OpenWindows(pid);
  EXPECT_NE(WindowText(refusal).size(), 0u);
  bool saysInvalid = false;
  for (const auto& text : ChildTexts(refusal)) saysInvalid |= text == L"Invalid Integer Entered";
  EXPECT_TRUE(saysInvalid);
  PostMessageW(refusal, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(Gone(pid, L"Tidewatch Input Error"));
  EXPECT_NE(FindProcessDialog(pid, sheetCaption), nullptr) << "the refused port closed the sheet";

  // SSL/TLS moves a default port only; this one is the user's to type.
  ChooseInCombo(mailbox, IDC_ACCOUNT_SECURITY, 2);
  SetField(mailbox, IDC_ACCOUNT_INCOMING_PORT, std::to_string(server->tls.pop3Port));
  PressOk(sheet);
  EXPECT_GE(AcceptValidationQuestions(pid, sheetCaption), 0);

  // The first start then opens the properties, where the new account stands under the icon.
  HWND properties = WaitForDialog(pid, L"Tidewatch Properties");
  ASSERT_NE(properties, nullptr);
  PostMessageW(properties, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  ASSERT_TRUE(Gone(pid, L"Tidewatch Properties"));

  const std::wstring account = root + L"\\Accounts\\Account0";
  EXPECT_EQ(ReadNumber(root + L"\\Accounts", L"Count"), 1);
  EXPECT_EQ(ReadNumber(account, L"MailSystemType"), 2);
  EXPECT_EQ(ReadText(account, L"Name"), L"POP3 Mail Account");
  EXPECT_EQ(ReadText(account, L"MailServer"), Widen(server->tlsHost));
  EXPECT_EQ(ReadNumber(account, L"Port"), server->tls.pop3Port);
  EXPECT_EQ(ReadNumber(account, L"Security"), 2);
  EXPECT_EQ(ReadText(root + L"\\Icons\\0", L"DefaultAccountID"), ReadText(account, L"ID"));

  HWND window = WaitForWindow([] { return FindMainWindow(L"Tidewatch - E2eSetup"); }, kStartTimeout);
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_COMMAND, ID_VIEW_LOG, 0);
  HWND log = FindLogWindow(pid);
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(RequestCheckNow(L"E2eSetup"));
  EXPECT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 3.", kStartTimeout))
      << LogText(log);
  PostMessageW(window, WM_CLOSE, 0, 0);
  DWORD code = 12345;
  program.WaitForExit(kExitTimeout, &code);
  EXPECT_EQ(code, 0u);
  DeleteTree(root);
}

// The properties sheet edits an account's server through the Mailboxes page: Cancel leaves every
// stored value as it was, byte for byte; OK saves the change, and the next check uses it.
TEST(SettingsEndToEnd, PropertiesCancelChangesNothingAndOkSavesTheAccount) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  const char user[] = "tw28";
  server->ClearMailbox(user);
  server->DeliverMessage(user, Message("Edited"));

  const std::wstring root = InstanceRoot(L"E2eEdit");
  const std::wstring account = root + L"\\Accounts\\Account0";
  ASSERT_TRUE(WriteInstanceWithAccount(
      root, {2, 0, L"Edit me", "mail.invalid", server->pop3Port, user, StoredPassword(kDovecotPassword)}));
  CRunningWatcher watcher(L"mailbox=E2eEdit", L"Tidewatch - E2eEdit", false);
  ASSERT_NE(watcher.Window(), nullptr);
  const DWORD pid = watcher.Program().processId;
  const std::wstring sheetCaption = L"Edit me Properties";

  RegistrySnapshot before;
  Snapshot(root, before);
  ASSERT_FALSE(before.empty());
  HWND properties = nullptr;
  HWND mailbox = OpenFirstAccountSheet(watcher, sheetCaption, properties);
  ASSERT_NE(mailbox, nullptr);
  SetField(mailbox, IDC_ACCOUNT_INCOMING_SERVER, server->host);
  PressOk(GetParent(mailbox));
  EXPECT_GE(AcceptValidationQuestions(pid, sheetCaption), 0);
  PostMessageW(properties, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  // The changed Mailboxes page asks before it lets the changes go.
  HWND discard = WaitForWindow(
      [&] {
        return FindMessageBox(L"Discard changes?.", [&](HWND h) {
          DWORD p = 0;
          GetWindowThreadProcessId(h, &p);
          return p == pid;
        });
      },
      kStartTimeout);
  ASSERT_NE(discard, nullptr);
  PostMessageW(discard, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(Gone(pid, L"Tidewatch Properties"));
  RegistrySnapshot afterCancel;
  Snapshot(root, afterCancel);
  EXPECT_TRUE(afterCancel == before) << "Cancel changed the stored settings";
  EXPECT_EQ(ReadText(account, L"MailServer"), L"mail.invalid");

  mailbox = OpenFirstAccountSheet(watcher, sheetCaption, properties);
  ASSERT_NE(mailbox, nullptr);
  SetField(mailbox, IDC_ACCOUNT_INCOMING_SERVER, server->host);
  PressOk(GetParent(mailbox));
  EXPECT_GE(AcceptValidationQuestions(pid, sheetCaption), 0) << OpenWindows(pid);
  EXPECT_EQ(FindProcessDialog(pid, sheetCaption), nullptr) << OpenWindows(pid);
  PostMessageW(properties, PSM_PRESSBUTTON, PSBTN_OK, 0);
  ASSERT_TRUE(Gone(pid, L"Tidewatch Properties")) << OpenWindows(pid);
  // The sheet is gone before the program has saved what it confirmed.
  for (int i = 0; i < 100 && ReadText(account, L"MailServer") != Widen(server->host); ++i) Sleep(100);
  EXPECT_EQ(ReadText(account, L"MailServer"), Widen(server->host));
  EXPECT_EQ(ReadText(account, L"Name"), L"Edit me");

  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(RequestCheckNow(L"E2eEdit"));
  EXPECT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 1.", kStartTimeout))
      << LogText(log);
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteTree(root);
}

// "Run Tidewatch on Windows Startup" on the General page puts a shortcut named after the program
// and the instance into the Startup folder, and clearing the box takes it away again.
TEST(SettingsEndToEnd, TheStartupBoxCreatesAndRemovesTheShortcut) {
  const std::wstring root = InstanceRoot(L"E2eStartup");
  ASSERT_TRUE(WriteInstanceWithAccount(root, {2, 0, L"Startup", "127.0.0.1", 110, "nobody", L""}));
  wchar_t folder[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_STARTUP, nullptr, SHGFP_TYPE_CURRENT, folder), S_OK);
  const std::wstring link = std::wstring(folder) + L"\\Tidewatch-E2eStartup.lnk";
  DeleteFileW(link.c_str());
  CRunningWatcher watcher(L"mailbox=E2eStartup", L"Tidewatch - E2eStartup", false);
  ASSERT_NE(watcher.Window(), nullptr);
  const DWORD pid = watcher.Program().processId;

  for (bool tick : {true, false}) {
    SCOPED_TRACE(tick ? "ticked" : "cleared");
    watcher.Post(ID_PROPERTIES);
    HWND properties = WaitForDialog(pid, L"Tidewatch Properties");
    ASSERT_NE(properties, nullptr);
    HWND general = ShowPage(properties, 4);
    ASSERT_NE(general, nullptr);
    HWND box = GetDlgItem(general, IDC_PROPERTIES_RUN_ON_STARTUP);
    EXPECT_EQ(Send(box, BM_GETCHECK, 0, 0), tick ? BST_UNCHECKED : BST_CHECKED);
    Send(box, BM_CLICK, 0, 0);
    PressOk(properties);
    ASSERT_TRUE(Gone(pid, L"Tidewatch Properties")) << OpenWindows(pid);
    for (int i = 0; i < 100 && (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) != tick; ++i)
      Sleep(100);
    EXPECT_EQ(GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES, tick);
  }
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteFileW(link.c_str());
  DeleteTree(root);
}

namespace {

// Adds a rule through the Custom Notifications page and its "Notification Properties" sheet: a
// subject holding subject hides the message. Returns the properties sheet, still open.
HWND AddHidingRule(const CRunningWatcher& watcher, const std::string& subject) {
  const DWORD pid = watcher.Program().processId;
  watcher.Post(ID_PROPERTIES);
  HWND properties = WaitForDialog(pid, L"Tidewatch Properties");
  if (!properties) return nullptr;
  HWND custom = ShowPage(properties, 3);
  Click(custom, IDC_CUSTOM_ADD);
  HWND rule = WaitForDialog(pid, L"Notification Properties");
  if (!rule) return nullptr;
  HWND condition = ShowPage(rule, 0);
  SetField(condition, IDC_CONDITION_NAME, "Hide " + subject);
  Send(GetDlgItem(condition, IDC_CONDITION_SUBJECT_ON), BM_CLICK, 0, 0);
  SetField(condition, IDC_CONDITION_SUBJECT_TEXT, subject);
  HWND action = ShowPage(rule, 2);
  Send(GetDlgItem(action, IDC_ACTION_HIDE), BM_CLICK, 0, 0);
  PostMessageW(rule, PSM_PRESSBUTTON, PSBTN_OK, 0);
  return Gone(pid, L"Notification Properties") ? properties : nullptr;
}

}  // namespace

// A rule made in the sheet: Cancel leaves the stored settings as they were; after OK, the next
// check hides the message whose subject matches, and the Envelope Information window lists the
// other one alone.
TEST(SettingsEndToEnd, ARuleAddedInItsSheetHidesAMatchingMessageAtTheNextCheck) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  const char user[] = "tw35";
  server->ClearMailbox(user);
  server->DeliverMessage(user, Message("Weekly newsletter"));
  server->DeliverMessage(user, Message("Lunch"));
  const std::wstring root = InstanceRoot(L"E2eRule");
  ASSERT_TRUE(WriteInstanceWithAccount(
      root, {2, 0, L"Rules", server->host, server->pop3Port, user, StoredPassword(kDovecotPassword)}));
  CRunningWatcher watcher(L"mailbox=E2eRule", L"Tidewatch - E2eRule", false);
  ASSERT_NE(watcher.Window(), nullptr);
  const DWORD pid = watcher.Program().processId;

  RegistrySnapshot before;
  Snapshot(root, before);
  HWND properties = AddHidingRule(watcher, "newsletter");
  ASSERT_NE(properties, nullptr) << OpenWindows(pid);
  PostMessageW(properties, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  // A page that asks before it lets its changes go is told yes.
  if (HWND discard = WaitForWindow(
          [&] {
            return FindMessageBox(L"Discard changes?.", [&](HWND h) {
              DWORD p = 0;
              GetWindowThreadProcessId(h, &p);
              return p == pid;
            });
          },
          2000))
    PostMessageW(discard, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(Gone(pid, L"Tidewatch Properties")) << OpenWindows(pid);
  RegistrySnapshot afterCancel;
  Snapshot(root, afterCancel);
  EXPECT_TRUE(afterCancel == before) << "Cancel changed the stored settings";

  properties = AddHidingRule(watcher, "newsletter");
  ASSERT_NE(properties, nullptr) << OpenWindows(pid);
  PostMessageW(properties, PSM_PRESSBUTTON, PSBTN_OK, 0);
  ASSERT_TRUE(Gone(pid, L"Tidewatch Properties")) << OpenWindows(pid);
  const std::wstring notifications = root + L"\\Notifications";
  for (int i = 0; i < 100 && ReadNumber(notifications, L"Count") != 1; ++i) Sleep(100);
  ASSERT_EQ(ReadNumber(notifications, L"Count"), 1);

  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(RequestCheckNow(L"E2eRule"));
  EXPECT_NE(WaitForWindow(
                [&]() -> HWND {
                  const std::vector<std::wstring> lines = LogLines(log);
                  return !lines.empty() && WithoutStamp(lines.front()).rfind(L"Check completed.", 0) == 0
                             ? log
                             : nullptr;
                },
                kStartTimeout),
            nullptr)
      << LogText(log);
  watcher.Post(ID_ENVELOPE);
  HWND envelope = WaitForWindow([&] { return FindEnvelopeWindow(pid); }, kStartTimeout);
  ASSERT_NE(envelope, nullptr) << OpenWindows(pid);
  HWND list = GetDlgItem(envelope, IDC_ENVELOPE_LIST);
  std::vector<std::wstring> subjects;
  WaitForWindow(
      [&]() -> HWND {
        subjects = RemoteColumn(list, 1);
        return subjects.size() == 1 ? list : nullptr;
      },
      10000);
  EXPECT_EQ(subjects, std::vector<std::wstring>{L"Lunch"});
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteTree(root);
}

// A check-once entry for the coming minute, made in the "Schedule Entry" dialog of the Schedule
// page: at that minute the program checks the test Dovecot by itself.
TEST(SettingsEndToEnd, ACheckOnceEntryMadeInItsDialogChecksAtItsMinute) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  const char user[] = "tw36";
  server->ClearMailbox(user);
  server->DeliverMessage(user, Message("Scheduled"));
  const std::wstring root = InstanceRoot(L"E2eSchedule");
  ASSERT_TRUE(WriteInstanceWithAccount(
      root, {2, 0, L"Timed", server->host, server->pop3Port, user, StoredPassword(kDovecotPassword)}));
  CRunningWatcher watcher(L"mailbox=E2eSchedule", L"Tidewatch - E2eSchedule", false);
  ASSERT_NE(watcher.Window(), nullptr);
  const DWORD pid = watcher.Program().processId;
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);

  // The next minute, or the one after when this one is half over: the dialogs take some seconds.
  SYSTEMTIME now;
  GetLocalTime(&now);
  const int due = (now.wHour * 60 + now.wMinute + (now.wSecond >= 30 ? 2 : 1)) % 1440;
  const int hour = due / 60, minute = due % 60;
  watcher.Post(ID_PROPERTIES);
  HWND properties = WaitForDialog(pid, L"Tidewatch Properties");
  ASSERT_NE(properties, nullptr);
  HWND page = ShowPage(properties, 1);
  // "C&heck Entry..." of the page's "&Add" menu.
  PostMessageW(page, WM_COMMAND, ID_SCHEDULE_ADD_CHECK, 0);
  HWND entry = WaitForDialog(pid, L"Schedule Entry");
  ASSERT_NE(entry, nullptr) << OpenWindows(pid);
  Send(GetDlgItem(entry, IDC_SCHEDULE_AT), BM_CLICK, 0, 0);
  char time[8];
  snprintf(time, sizeof time, "%d:%02d", hour % 12 == 0 ? 12 : hour % 12, minute);
  SetField(entry, IDC_SCHEDULE_ONCE_TIME, time);
  Send(GetDlgItem(entry, hour < 12 ? IDC_SCHEDULE_ONCE_AM : IDC_SCHEDULE_ONCE_PM), BM_CLICK, 0, 0);
  PostMessageW(entry, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(Gone(pid, L"Schedule Entry")) << OpenWindows(pid);
  PostMessageW(properties, PSM_PRESSBUTTON, PSBTN_OK, 0);
  ASSERT_TRUE(Gone(pid, L"Tidewatch Properties")) << OpenWindows(pid);

  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 1.", 150000))
      << LogText(log);
  const std::vector<std::wstring> lines = LogLines(log);
  ASSERT_GE(lines.size(), 3u);
  wchar_t stamp[8];
  swprintf(stamp, 8, L"%02d:%02d]", hour, minute);
  EXPECT_NE(lines[2].find(stamp), std::wstring::npos) << LogText(log);
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteTree(root);
}

}  // namespace tw
