// Refusals of the account and icon sheets' pages, met while OK visits every page: each brings its
// page forward and leaves the focus on the field it names, whichever page was in view.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "account_sheet_win32.h"
#include "icon_sheet_win32.h"
#include "page_test_services_win32.h"
#include "resource.h"

namespace tw {

namespace {

// Dial-up support that lists one entry.
class COneEntryDialup : public CDialupNetworking {
 public:
  bool Available() override { return true; }
  bool ListPhonebookEntries(std::vector<std::string>& entries) override {
    entries = {"Office"};
    return true;
  }
};

// Steps run one per timer tick once a window of the caption shows; each step gets it.
std::wstring g_caption;
std::vector<std::function<void(HWND)>> g_steps;
std::size_t g_next = 0;
UINT_PTR g_timer = 0;

void StopDriving() {
  if (g_timer) KillTimer(nullptr, g_timer);
  g_timer = 0;
}

void CALLBACK RunNextStep(HWND, UINT, UINT_PTR, DWORD) {
  if (g_next >= g_steps.size()) return StopDriving();
  HWND window = FindWindowW(nullptr, g_caption.c_str());
  if (!window || !IsWindowVisible(window)) return;
  g_steps[g_next++](window);
}

void Drive(const std::wstring& caption, std::vector<std::function<void(HWND)>> steps) {
  StopDriving();
  g_caption = caption;
  g_steps = std::move(steps);
  g_next = 0;
  g_timer = SetTimer(nullptr, 0, 50, RunNextStep);
}

int CurrentPage(HWND sheet) {
  return sheet ? static_cast<int>(PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet))) : -1;
}

void Type(HWND sheet, int page, int id, const wchar_t* text) {
  SetDlgItemTextW(PropSheet_IndexToHwnd(sheet, page), id, text);
}

bool EditAccount(CPageServices& services) {
  CPop3Account account;
  account.name = "Box";
  account.SetDialOption(kDialDefaultConnectionOnly);
  account.dialup.rasEntry = "Office";
  return EditProperties(nullptr, account, services, nullptr);
}

bool EditIcon(CPageServices& services) {
  CMailIcon icon;
  icon.name = "Home";
  return EditIconProperties(nullptr, icon, {}, services);
}

struct CRefusal {
  const char* message;
  const wchar_t* caption;
  bool (*run)(CPageServices&);
  // Makes the refusing page wrong and leaves another page in view.
  std::function<void(HWND)> prepare;
  int page;           // the refusing page
  int focus;          // its control that the refusal names
  bool forwardFirst;  // the page is in view when its message shows
};

}  // namespace

TEST(PageRefusals, BringTheirPageForwardWithTheFocusOnTheField) {
  const CRefusal refusals[] = {
      {"Invalid Integer Entered", L"Box Properties", EditAccount,
       [](HWND sheet) { Type(sheet, 1, IDC_ACCOUNT_INCOMING_PORT, L"99x"); }, 1, IDC_ACCOUNT_INCOMING_PORT,
       true},
      {"Retry times must be >= 0 and <= 10", L"Box Properties", EditAccount,
       [](HWND sheet) {
         Type(sheet, 1, IDC_ACCOUNT_INCOMING_PORT, L"110");
         Type(sheet, 2, IDC_CONN_REDIAL_TRIES, L"11");
       },
       2, IDC_CONN_REDIAL_TRIES, false},
      {"Passwords must be at least 3 characters in length. If you do not want a password, you must clear the "
       "prompt checkboxes.",
       L"Home Properties", EditIcon,
       [](HWND sheet) {
         PropSheet_SetCurSel(sheet, nullptr, 1);
         CheckDlgButton(PropSheet_IndexToHwnd(sheet, 1), IDC_ICON_SEC_PROMPT_HEADERS, BST_CHECKED);
         Type(sheet, 1, IDC_ICON_SEC_PASSWORD, L"ab");
       },
       1, IDC_ICON_SEC_PASSWORD, true},
      {"You must enter a name for the icon.", L"Home Properties", EditIcon,
       [](HWND sheet) {
         Type(sheet, 0, IDC_ICON_GENERAL_NAME, L"");
         PropSheet_SetCurSel(sheet, nullptr, 2);
       },
       0, IDC_ICON_GENERAL_NAME, true},
  };
  for (const CRefusal& r : refusals) {
    SCOPED_TRACE(r.message);
    COneEntryDialup dialup;
    testing::CTestPageServices t(&dialup);
    t.prompts.answer = PromptAnswer::Yes;  // the account's questions go on; refusals have OK alone
    int pageAtMessage = -1, pageAfter = -1;
    HWND focusAfter = nullptr, expectedFocus = nullptr;
    t.prompts.onShow = [&](const testing::CShownPrompt& shown) {
      if (shown.text == r.message) pageAtMessage = CurrentPage(FindWindowW(nullptr, r.caption));
    };
    Drive(r.caption, {[&](HWND sheet) {
                        r.prepare(sheet);
                        // OK from a page that is not the refusing one.
                        if (CurrentPage(sheet) == r.page)
                          PropSheet_SetCurSel(sheet, nullptr, r.page == 0 ? 1 : 0);
                        PropSheet_PressButton(sheet, PSBTN_OK);
                      },
                      [&](HWND sheet) {
                        // A tick later: a focus posted by the page has arrived.
                        pageAfter = CurrentPage(sheet);
                        focusAfter = GetFocus();
                        expectedFocus = GetDlgItem(PropSheet_IndexToHwnd(sheet, r.page), r.focus);
                        PropSheet_PressButton(sheet, PSBTN_CANCEL);
                      }});
    EXPECT_FALSE(r.run(t.services));
    StopDriving();
    ASSERT_FALSE(t.prompts.shown.empty());
    EXPECT_EQ(t.prompts.shown.back().text, r.message);
    if (r.forwardFirst) {
      EXPECT_EQ(pageAtMessage, r.page);
    }
    EXPECT_EQ(pageAfter, r.page);
    EXPECT_NE(expectedFocus, nullptr);
    EXPECT_EQ(focusAfter, expectedFocus);
  }
}

}  // namespace tw
