// Every edit of a stored text, in the sheets and dialogs as the user opens them, takes as many
// UTF-16 units as the record behind it keeps: its EM_GETLIMITTEXT is the field's TextLimit,
// read from the record's own table. The dialogs run modally, driven from a timer.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "account_sheet_win32.h"
#include "icon_sheet_win32.h"
#include "media_file_dialog_win32.h"
#include "notification.h"
#include "notification_rule_sheet_win32.h"
#include "page_test_services_win32.h"
#include "properties_sheet_win32.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// Steps run one per timer tick, each once a window of its caption is visible.
struct CStep {
  // Matched by FindWindowW against the exact window title, such as "Home Properties" for an
  // account named Home.
  std::wstring caption;
  // Given the found window; a step that closes its dialog ends the modal call that the steps run
  // under.
  std::function<void(HWND)> run;
};
std::vector<CStep> g_steps;
// Index of the step still waiting for its window; it advances only when a step runs.
std::size_t g_next = 0;

// Runs on each tick of the timer Drive sets, which fires only while a message loop runs: here, the
// loop of the modal window under test.
void CALLBACK RunNextStep(HWND, UINT, UINT_PTR timer, DWORD) {
  // With every step run, the timer is killed by the id the callback was given.
  if (g_next >= g_steps.size()) {
    KillTimer(nullptr, timer);
    return;
  }
  HWND window = FindWindowW(nullptr, g_steps[g_next].caption.c_str());
  // A window not yet made or still hidden leaves the step waiting for the next tick, 50 ms on.
  if (!window || !IsWindowVisible(window)) return;
  // The index moves on before the step runs, so a tick dispatched inside the step goes to the next
  // step; the copy survives a step that replaces g_steps.
  const std::function<void(HWND)> run = g_steps[g_next++].run;
  run(window);
}

// Must be called before the call that opens the dialog, since that call runs the modal loop and
// returns only once a step closes the window.
void Drive(std::vector<CStep> steps) {
  g_steps = std::move(steps);
  g_next = 0;
  SetTimer(nullptr, 0, 50, RunNextStep);
}

// Looks the field up by name in the record's own table and gives its TextLimit, the number each
// edit should report.
template <class Record>
std::size_t RecordLimit(CFieldTable<Record> table, const char* name) {
  const CSettingsField<Record>* field = FindField(table, name);
  // A misspelt name fails here with the name shown, and 0 is returned so the test goes on.
  EXPECT_NE(field, nullptr) << name;
  return field ? TextLimit(*field) : 0;
}

struct CEdit {
  int id;
  std::size_t limit;  // the record's
  const char* what;
};

// The sheet's page at index made current; its edits' limits are then read.
void ExpectPageLimits(HWND sheet, int index, const std::vector<CEdit>& edits) {
  // Pages are made when first shown, so the page is selected by index before its controls can be
  // found.
  PropSheet_SetCurSel(sheet, nullptr, index);
  HWND page = PropSheet_GetCurrentPageHwnd(sheet);
  // ASSERT leaves only this function, so a missing page skips its edits while the test goes on.
  ASSERT_NE(page, nullptr) << index;
  for (const CEdit& edit : edits) {
    ASSERT_NE(GetDlgItem(page, edit.id), nullptr) << edit.what;
    EXPECT_EQ(static_cast<std::size_t>(SendDlgItemMessageW(page, edit.id, EM_GETLIMITTEXT, 0, 0)), edit.limit)
        << edit.what;
  }
}

// A program that exists, to stand for a media file.
std::string ThisProgram() {
  wchar_t path[MAX_PATH] = L"";
  // With a null module the path is that of the running test executable, so the file exists on
  // disk.
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return Narrow(path);
}

}  // namespace

TEST(TextLimits, AccountSheetsTakeWhatTheAccountRecordsKeep) {
  testing::CTestPageServices t;
  CPop3Account server;
  server.name = "Home";
  bool seen = false;
  Drive({{L"Home Properties", [&](HWND sheet) {
            // Most fields come from the mail account's table, but the outgoing server, e-mail
            // address and friendly name come from the server account's, and the connection fields
            // from the dial-up settings.
            const auto account = [](const char* name) { return RecordLimit(CMailAccount::Fields(), name); };
            const auto mailbox = [](const char* name) { return RecordLimit(CServerAccount::Fields(), name); };
            const auto dialup = [](const char* name) { return RecordLimit(CDialupSettings::Fields(), name); };
            ExpectPageLimits(sheet, 0,
                             {{IDC_ACCOUNT_NAME, account("Name"), "Name"},
                              {IDC_ACCOUNT_MAIL_PROGRAM, account("MailPath"), "MailPath"},
                              {IDC_ACCOUNT_PARAMETERS, account("MailProgramParams"), "MailProgramParams"},
                              {IDC_ACCOUNT_DIRECTORY, account("MailProgramDir"), "MailProgramDir"}});
            ExpectPageLimits(sheet, 1,
                             {{IDC_ACCOUNT_INCOMING_SERVER, account("MailServer"), "MailServer"},
                              {IDC_ACCOUNT_OUTGOING_SERVER, mailbox("MailSendServer"), "MailSendServer"},
                              {IDC_ACCOUNT_USER_NAME, account("Profile"), "Profile"},
                              {IDC_ACCOUNT_PASSWORD, account("MailPassword"), "MailPassword"},
                              {IDC_ACCOUNT_EMAIL_ADDRESS, mailbox("EMailAddress"), "EMailAddress"},
                              {IDC_ACCOUNT_FRIENDLY_NAME, mailbox("FriendlyUserName"), "FriendlyUserName"}});
            ExpectPageLimits(sheet, 2,
                             {{IDC_CONN_USER, dialup("RasUser"), "RasUser"},
                              {IDC_CONN_PASSWORD, dialup("RasPassword"), "RasPassword"}});
            seen = true;
            // Cancel closes the sheet, so EditProperties returns false; seen shows the step really
            // ran, since expectations inside a step that never runs cannot fail.
            PropSheet_PressButton(sheet, PSBTN_CANCEL);
          }}});
  EXPECT_FALSE(EditProperties(nullptr, server, t.services, nullptr));
  EXPECT_TRUE(seen);

  CMapiAccount mapi;
  mapi.name = "Exchange";
  seen = false;
  Drive({{L"Exchange Properties", [&](HWND sheet) {
            ExpectPageLimits(sheet, 1,
                             {{IDC_ACCOUNT_MAPI_PASSWORD, RecordLimit(CMailAccount::Fields(), "MailPassword"),
                               "MailPassword"}});
            seen = true;
            PropSheet_PressButton(sheet, PSBTN_CANCEL);
          }}});
  EXPECT_FALSE(EditProperties(nullptr, mapi, t.services, nullptr));
  EXPECT_TRUE(seen);
}

TEST(TextLimits, IconSheetTakesWhatTheIconRecordKeeps) {
  testing::CTestPageServices t;
  CMailIcon icon;
  icon.name = "Inbox";
  bool seen = false;
  Drive({{L"Inbox Properties", [&](HWND sheet) {
            const auto limit = [](const char* name) { return RecordLimit(CMailIcon::Fields(), name); };
            ExpectPageLimits(sheet, 0, {{IDC_ICON_GENERAL_NAME, limit("Name"), "Name"}});
            // The confirm edit is held to the same Password limit as the password edit itself.
            ExpectPageLimits(sheet, 1,
                             {{IDC_ICON_SEC_PASSWORD, limit("Password"), "Password"},
                              {IDC_ICON_SEC_CONFIRM, limit("Password"), "Password confirmed"}});
            seen = true;
            PropSheet_PressButton(sheet, PSBTN_CANCEL);
          }}});
  EXPECT_FALSE(EditIconProperties(nullptr, icon, {}, t.services));
  EXPECT_TRUE(seen);
}

TEST(TextLimits, NotificationRuleSheetTakesWhatTheRuleRecordKeeps) {
  testing::CTestPageServices t;
  CAccountList accounts;
  CNotification rule;
  bool seen = false;
  Drive(
      {{L"Notification Properties", [&](HWND sheet) {
          const auto limit = [](const char* name) { return RecordLimit(CNotification::Fields(), name); };
          ExpectPageLimits(sheet, 0,
                           {{IDC_CONDITION_NAME, limit("DisplayName"), "DisplayName"},
                            {IDC_CONDITION_AUTHOR_TEXT, limit("AuthorText"), "AuthorText"},
                            {IDC_CONDITION_SUBJECT_TEXT, limit("SubjectText"), "SubjectText"},
                            {IDC_CONDITION_TEXT_TEXT, limit("TextText"), "TextText"},
                            {IDC_CONDITION_TO_TEXT, limit("ToText"), "ToText"},
                            {IDC_CONDITION_CC_TEXT, limit("CCText"), "CCText"}});
          ExpectPageLimits(sheet, 1, {{IDC_NOTIFY_MESSAGE_TEXT, limit("MessageBoxText"), "MessageBoxText"}});
          ExpectPageLimits(sheet, 2,
                           {{IDC_ACTION_TO, limit("ActionTo"), "ActionTo"},
                            {IDC_ACTION_TEXT, limit("ActionText"), "ActionText"}});
          seen = true;
          PropSheet_PressButton(sheet, PSBTN_CANCEL);
        }}});
  EXPECT_FALSE(EditNotificationRule(nullptr, rule, accounts, t.services));
  EXPECT_TRUE(seen);
}

TEST(TextLimits, GeneralPagesSoundFileShowsWhatTheStayConnectedRecordKeeps) {
  testing::CTestPageServices t{nullptr, "Work", [](const CMailIcon&) { return true; }};
  // The stored last page is 4, the page the step then selects.
  t.settings.lastPropPage = 4;
  CPropertiesWorkingCopy copy;
  bool seen = false;
  Drive({{L"Tidewatch Properties", [&](HWND sheet) {
            ExpectPageLimits(
                sheet, 4,
                {{IDC_PROPERTIES_STAY_FILE, RecordLimit(CNotification::Fields(), "MediaFilePath"),
                  "stay-connected MediaFilePath"}});
            seen = true;
            PropSheet_PressButton(sheet, PSBTN_CANCEL);
          }}});
  EXPECT_FALSE(RunPropertiesSheet(nullptr, copy, t.services));
  EXPECT_TRUE(seen);
}

// The media file's texts are taken whole or not at all when the rule loads: the dialog's edits
// take what the record keeps, and a longer text put there another way is refused, not lost.
TEST(TextLimits, MediaFileDialogTakesWhatTheRecordKeepsAndRefusesMore) {
  testing::CTestPageServices t;
  // The prompt service answers Ok and records each prompt, so the refusal shows no window and can
  // be checked after the dialog closes.
  t.prompts.answer = PromptAnswer::Ok;
  CNotification rule;
  const std::size_t limit = RecordLimit(CNotification::Fields(), "MediaFileParams");
  std::wstring longer;
  // limit + 1 units, one past what the record keeps: with a limit of 5 the loop runs for i = 0 to
  // 5 and makes 6.
  for (std::size_t i = 0; i <= limit; ++i) longer += L'\x00FC';
  HWND refusedFocus = nullptr, params = nullptr;
  Drive({{L"Select Media File", [&](HWND dialog) {
            const auto record = [](const char* name) { return RecordLimit(CNotification::Fields(), name); };
            const CEdit edits[] = {{IDC_MEDIA_FILE_PATH, record("MediaFilePath"), "MediaFilePath"},
                                   {IDC_MEDIA_FILE_PARAMS, record("MediaFileParams"), "MediaFileParams"},
                                   {IDC_MEDIA_FILE_DIR, record("MediaFileDir"), "MediaFileDir"}};
            for (const CEdit& edit : edits)
              EXPECT_EQ(static_cast<std::size_t>(SendDlgItemMessageW(dialog, edit.id, EM_GETLIMITTEXT, 0, 0)),
                        edit.limit)
                  << edit.what;
            // WM_SETTEXT ignores the edits' typing limit, so both texts go in whole; the path
            // names an existing file, leaving the parameters as the only text to refuse.
            SetDlgItemTextW(dialog, IDC_MEDIA_FILE_PATH, Widen(ThisProgram()).c_str());
            SetDlgItemTextW(dialog, IDC_MEDIA_FILE_PARAMS, longer.c_str());
            params = GetDlgItem(dialog, IDC_MEDIA_FILE_PARAMS);
            // OK finds the parameters too long, shows the refusal and puts the focus on the
            // parameters edit.
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            refusedFocus = GetFocus();
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
          }}});
  CMediaFileDialog dialog(rule, true, t.services);
  EXPECT_FALSE(dialog.Run(nullptr));
  // Exactly one prompt: the path passed and only the parameters were refused.
  ASSERT_EQ(t.prompts.shown.size(), 1u);
  EXPECT_EQ(t.prompts.shown[0].text,
            "This text is too long: it may hold at most " + std::to_string(limit) + " characters.");
  EXPECT_EQ(t.prompts.shown[0].caption, "Tidewatch Input Error");
  EXPECT_EQ(refusedFocus, params);
  // Neither text reached the rule, not even the path that was accepted.
  EXPECT_FALSE(rule.MediaFilePath.has_value());
  EXPECT_FALSE(rule.MediaFileParams.has_value());
}

}  // namespace tw
