// The account dialogs and sheet built from the watcher's resources, driven by their control
// numbers from a timer while they run modally on the test's thread.
#include "account_sheet_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "page_test_services_win32.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

using CTestServices = testing::CTestPageServices;

// Steps run one per timer tick once a window of the caption is visible; each step gets it.
std::wstring g_caption;
// The steps run in order, one per tick. g_next is the index of the step the next tick runs, and
// Drive resets it to 0.
std::vector<std::function<void(HWND)>> g_steps;
std::size_t g_next = 0;

// Timer callback. On each tick it looks the window up by its caption again, so a tick is skipped
// while the window is not yet shown. Once every step has run, the next tick that still finds the
// window visible kills the timer.
void CALLBACK RunNextStep(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND window = FindWindowW(nullptr, g_caption.c_str());
  if (!window || !IsWindowVisible(window)) return;
  if (g_next >= g_steps.size()) {
    KillTimer(nullptr, timer);
    return;
  }
  g_steps[g_next++](window);
}

// Starts a 50 ms timer that no window owns, then returns at once. It must be called before the
// modal dialog or sheet is opened. The steps only run when a message loop on this thread
// dispatches the timer, which the modal loop does.
void Drive(const wchar_t* caption, std::vector<std::function<void(HWND)>> steps) {
  g_caption = caption;
  g_steps = std::move(steps);
  g_next = 0;
  SetTimer(nullptr, 0, 50, RunNextStep);
}

// Returns null when the sheet has not created the page at that index. The first sheet test uses
// this to tell whether every page was made.
HWND Page(HWND sheet, int index) {
  return PropSheet_IndexToHwnd(sheet, index);
}

// Reads at most 255 characters of the control's text and converts them with Narrow, so they can be
// compared with narrow strings.
std::string Text(HWND dialog, int id) {
  wchar_t text[256] = L"";
  GetDlgItemTextW(dialog, id, text, 256);
  return Narrow(text);
}

// BM_CLICK makes the button behave as if clicked, so its dialog gets the same notification a mouse
// click would send.
void Click(HWND dialog, int id) {
  SendDlgItemMessageW(dialog, id, BM_CLICK, 0, 0);
}

// CB_SETCURSEL changes the selection without notifying the page. The CBN_SELCHANGE that a user's
// choice would send is therefore sent by hand, so the page's handler reacts; the port test depends
// on this.
void ChooseSecurity(HWND page, int index) {
  SendDlgItemMessageW(page, IDC_ACCOUNT_SECURITY, CB_SETCURSEL, index, 0);
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_ACCOUNT_SECURITY, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_ACCOUNT_SECURITY)));
}

// A mail program that can be read, so that General Setup asks nothing.
std::string ThisProgram() {
  // The running test executable's own path, which is a file that exists.
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return Narrow(path);
}

}  // namespace

// Drives the vendor list. It counts the entries, checks that OK starts disabled, selects POP3,
// checks that OK has become enabled, then presses OK.
TEST(ChooseNewAccountDialog, OkFollowsTheSelectionAndGivesTheVendorsKind) {
  CTestServices t;
  // Each value starts opposite to what is expected, so a step that never ran fails the test.
  bool okEnabledBefore = true, okEnabledAfter = false;
  std::size_t listed = 0;
  Drive(L"Create New Mail Account", {[&](HWND dialog) {
          HWND list = GetDlgItem(dialog, IDC_ACCOUNT_VENDOR_LIST);
          listed = static_cast<std::size_t>(SendMessageW(list, LB_GETCOUNT, 0, 0));
          okEnabledBefore = IsWindowEnabled(GetDlgItem(dialog, IDOK));
          // A start index of -1 searches the whole list from its first item.
          const LRESULT at = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(L"POP3"));
          SendMessageW(list, LB_SETCURSEL, at, 0);
          // LB_SETCURSEL does not notify the dialog either, so the selection change is sent by
          // hand; this is what lets the dialog enable OK.
          SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_ACCOUNT_VENDOR_LIST, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list));
          okEnabledAfter = IsWindowEnabled(GetDlgItem(dialog, IDOK));
          Click(dialog, IDOK);
        }});
  // Set before the dialog opens, because the id checked below is assigned while ChooseNewAccount
  // runs.
  SetNextAccountId(12);
  // Blocks while the dialog runs modally. The timer step above runs inside this call and presses
  // OK.
  std::unique_ptr<CMailAccount> account = ChooseNewAccount(nullptr, t.services);
  EXPECT_EQ(listed, static_cast<std::size_t>(kMailVendorCount));
  EXPECT_FALSE(okEnabledBefore);
  EXPECT_TRUE(okEnabledAfter);
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->Kind(), kMailSystemPop3);
  EXPECT_EQ(account->mailVendor, 9);
  EXPECT_EQ(account->id, "12");
  EXPECT_EQ(account->name, "");
}

class AccountSheet : public ::testing::Test {
 protected:
  // The name gives the sheet its caption, "Home Properties", which is how the tests find it.
  // Vendor 9 is the one whose vendor field the lock test reads as "POP3".
  AccountSheet() {
    account.name = "Home";
    account.mailVendor = 9;
    account.mailPath = ThisProgram();
  }
  // EditProperties is expected to return true when OK closed the sheet and false on Cancel. It
  // edits the account in place.
  bool Edit() { return EditProperties(nullptr, account, t.services, nullptr); }

  CTestServices t;
  CPop3Account account;
};

TEST_F(AccountSheet, OkTakesEveryPageAndTheSecurityChoiceMovesTheDefaultPort) {
  bool allPagesMade = false;
  std::string portAfterChoice;
  Drive(L"Home Properties", {[&](HWND sheet) {
          // Both later pages already have windows before either was visited, so OK can read every
          // page.
          allPagesMade = Page(sheet, 1) && Page(sheet, 2);
          HWND page = Page(sheet, 1);
          SetDlgItemTextW(page, IDC_ACCOUNT_INCOMING_SERVER, L"pop.example.org");
          SetDlgItemTextW(page, IDC_ACCOUNT_OUTGOING_SERVER, L"smtp.example.org");
          SetDlgItemTextW(page, IDC_ACCOUNT_OUTGOING_PORT, L"587");
          SetDlgItemTextW(page, IDC_ACCOUNT_USER_NAME, L"ann");
          SetDlgItemTextW(page, IDC_ACCOUNT_PASSWORD, L"secret");
          // Choosing the third security entry rewrites the incoming port, which is read back on
          // the next line before OK is pressed.
          ChooseSecurity(page, 2);
          portAfterChoice = Text(page, IDC_ACCOUNT_INCOMING_PORT);
          PropSheet_PressButton(sheet, PSBTN_OK);
        }});
  EXPECT_TRUE(Edit());
  EXPECT_TRUE(allPagesMade);
  EXPECT_EQ(portAfterChoice, "995");
  EXPECT_EQ(account.mailServer, "pop.example.org");
  EXPECT_EQ(account.mailSendServer, "smtp.example.org");
  EXPECT_EQ(account.port, 995);
  EXPECT_EQ(account.smtpPort, 587);
  EXPECT_EQ(account.profile, "ann");
  EXPECT_EQ(account.password, "secret");
  EXPECT_EQ(account.Security(), ConnectionSecurity::Tls);
  // Valid values pass without any question being asked.
  EXPECT_TRUE(t.prompts.shown.empty());
}

TEST_F(AccountSheet, APortWithLettersKeepsTheSheetOpenOnItsPage) {
  bool stillOpen = false;
  HWND focusedPort = nullptr, focused = nullptr;
  // The first step presses OK with a letter O in the port. The second step, on a later tick, finds
  // the sheet still shown with the focus on that port, then cancels.
  Drive(L"Home Properties", {[&](HWND sheet) {
                               HWND page = Page(sheet, 1);
                               SetDlgItemTextW(page, IDC_ACCOUNT_INCOMING_PORT, L"11O");
                               focusedPort = GetDlgItem(page, IDC_ACCOUNT_INCOMING_PORT);
                               PropSheet_PressButton(sheet, PSBTN_OK);
                             },
                             [&](HWND sheet) {
                               stillOpen = IsWindowVisible(sheet) != FALSE;
                               focused = GetFocus();
                               PropSheet_PressButton(sheet, PSBTN_CANCEL);
                             }});
  // Cancel after the refusal returns false, and the port keeps its value, 110.
  EXPECT_FALSE(Edit());
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(focused, focusedPort);
  ASSERT_EQ(t.prompts.shown.size(), 1u);
  EXPECT_EQ(t.prompts.shown[0].text, "Invalid Integer Entered");
  EXPECT_EQ(account.port, 110);
}

// A question without an owner leaves the sheet enabled behind it, and a second OK would run the
// validation again underneath; every one belongs to the sheet.
TEST_F(AccountSheet, EveryQuestionOfTheValidationIsOwnedByTheSheet) {
  // Answering No to the validation's question refuses OK, so the sheet stays open for the third
  // step to cancel.
  t.prompts.answer = PromptAnswer::No;
  HWND shownSheet = nullptr;
  Drive(L"Home Properties", {[&](HWND sheet) {
                               shownSheet = sheet;
                               SetDlgItemTextW(Page(sheet, 1), IDC_ACCOUNT_INCOMING_PORT, L"x");
                               PropSheet_PressButton(sheet, PSBTN_OK);
                             },
                             [&](HWND sheet) {
                               // With a valid port, OK gets past the number check to the account's
                               // own validation. That validation's question about the incoming
                               // server is the second prompt.
                               SetDlgItemTextW(Page(sheet, 1), IDC_ACCOUNT_INCOMING_PORT, L"110");
                               PropSheet_PressButton(sheet, PSBTN_OK);
                             },
                             [&](HWND sheet) { PropSheet_PressButton(sheet, PSBTN_CANCEL); }});
  EXPECT_FALSE(Edit());
  ASSERT_EQ(t.prompts.shown.size(), 2u);
  EXPECT_EQ(t.prompts.shown[0].text, "Invalid Integer Entered");
  EXPECT_EQ(t.prompts.shown[1].text.rfind("There's a problem with the Incoming Mail Server", 0), 0u)
      << t.prompts.shown[1].text;
  // Both prompts must name, as their owner, the sheet window captured in the first step.
  for (const auto& shown : t.prompts.shown)
    EXPECT_EQ(shown.owner, reinterpret_cast<PromptOwner>(shownSheet)) << shown.text;
}

// A program that lists no MAPI profiles, or only others, must neither ask about nor change the
// stored one when OK is pressed.
TEST(MapiAccountSheet, OkKeepsAStoredProfileTheMachineDoesNotList) {
  // Runs once with no profiles, and once with profiles none of which is exactly the stored name.
  for (const std::vector<std::string>& listed :
       {std::vector<std::string>{}, std::vector<std::string>{"Office Archive", "Home"}}) {
    // Fresh services and a fresh account each round, so prompts from the first round are not
    // counted in the second.
    CTestServices t;
    t.mapiProfiles.names = listed;
    CMapiAccount account;
    account.name = "Office";
    account.mailVendor = 0;
    account.mailPath = ThisProgram();
    account.profile = "Office";
    std::string shownProfile;
    Drive(L"Office Properties", {[&](HWND sheet) {
            HWND page = Page(sheet, 1);
            wchar_t text[128] = L"";
            GetDlgItemTextW(page, IDC_ACCOUNT_PROFILE, text, 128);
            shownProfile = Narrow(text);
            PropSheet_PressButton(sheet, PSBTN_OK);
          }});
    EXPECT_TRUE(EditProperties(nullptr, account, t.services, nullptr));
    EXPECT_EQ(shownProfile, "Office");
    EXPECT_EQ(account.profile, "Office");
    // The streamed text is only evaluated when the expectation fails, that is, when a prompt was
    // recorded.
    EXPECT_TRUE(t.prompts.Texts().empty()) << t.prompts.Texts()[0];
  }
}

TEST_F(AccountSheet, CancelChangesNothing) {
  bool shown = false;
  Drive(L"Home Properties", {[&](HWND sheet) {
          shown = true;
          // Edits fields on two pages before Cancel; neither edit may reach the account.
          SetDlgItemTextW(Page(sheet, 0), IDC_ACCOUNT_NAME, L"Work");
          SetDlgItemTextW(Page(sheet, 1), IDC_ACCOUNT_INCOMING_SERVER, L"pop.example.org");
          PropSheet_PressButton(sheet, PSBTN_CANCEL);
        }});
  EXPECT_FALSE(Edit());
  EXPECT_TRUE(shown);
  EXPECT_EQ(account.name, "Home");
  EXPECT_EQ(account.mailServer, "");
}

TEST_F(AccountSheet, TheLockLeavesOnlyThePortsAndSecurityEditable) {
  // With the lock set, the first six fields of page 1 must be disabled, and the last three (both
  // ports and the security list) enabled.
  t.settings.lockMailboxSetup = 1;
  struct Seen {
    int id;
    bool enabled;
  };
  std::vector<Seen> seen;
  std::string vendor;
  Drive(L"Home Properties", {[&](HWND sheet) {
          vendor = Text(Page(sheet, 0), IDC_ACCOUNT_VENDOR);
          HWND page = Page(sheet, 1);
          for (int id : {IDC_ACCOUNT_INCOMING_SERVER, IDC_ACCOUNT_OUTGOING_SERVER, IDC_ACCOUNT_USER_NAME,
                         IDC_ACCOUNT_PASSWORD, IDC_ACCOUNT_EMAIL_ADDRESS, IDC_ACCOUNT_FRIENDLY_NAME,
                         IDC_ACCOUNT_INCOMING_PORT, IDC_ACCOUNT_OUTGOING_PORT, IDC_ACCOUNT_SECURITY})
            seen.push_back({id, IsWindowEnabled(GetDlgItem(page, id)) != FALSE});
          PropSheet_PressButton(sheet, PSBTN_CANCEL);
        }});
  EXPECT_FALSE(Edit());
  EXPECT_EQ(vendor, "POP3");
  ASSERT_EQ(seen.size(), 9u);
  // The id order above puts the editable fields at positions 6 to 8.
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].enabled, i >= 6) << seen[i].id;
}

}  // namespace tw
