// The password prompt built from the watcher's resources, driven on the test's thread.
#include "password_prompt_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail_icon.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

struct CShownMessage {
  PromptOwner owner;
  std::string text, caption;
  PromptIcon icon;
};

class CRecordingPrompts : public CPrompts {
 public:
  PromptAnswer Message(PromptOwner owner, const std::string& text, const std::string& caption, PromptButtons,
                       PromptIcon icon) override {
    shown.push_back({owner, text, caption, icon});
    return PromptAnswer::Ok;
  }
  std::vector<CShownMessage> shown;
};

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void TypeAndClickOk(HWND dialog, const wchar_t* typed) {
  SetDlgItemTextW(dialog, IDC_PASSWORD_TEXT, typed);
  SendDlgItemMessageW(dialog, IDOK, BM_CLICK, 0, 0);
  Pump();
}

}  // namespace

// Two wrong entries each show a message and leave the dialog open. The third wrong entry ends it
// as cancelled after the "3 times" message, so the right password is never typed.
TEST(PasswordPromptDialog, ThreeWrongPasswordsEndWithCancel) {
  CRecordingPrompts prompts;
  CPasswordPromptDialog dialog("Tide1", prompts, GetModuleHandleW(nullptr));
  ASSERT_TRUE(dialog.Open(nullptr));
  Pump();
  HWND hwnd = dialog.Handle();
  ASSERT_NE(hwnd, nullptr);
  wchar_t caption[64] = {};
  GetWindowTextW(hwnd, caption, 64);
  EXPECT_EQ(Narrow(caption), "Tidewatch Password Requried");
  // As much as the icon's password field keeps, so whatever the Security page took can be typed.
  EXPECT_EQ(static_cast<std::size_t>(SendDlgItemMessageW(hwnd, IDC_PASSWORD_TEXT, EM_GETLIMITTEXT, 0, 0)),
            TextLimit(*FindField(CMailIcon::Fields(), "Password")));

  TypeAndClickOk(hwnd, L"tide1");
  TypeAndClickOk(hwnd, L"Tide");
  // After two wrong entries the dialog is still open and the count of wrong entries stands at two.
  EXPECT_FALSE(dialog.Ended());
  // An empty field is checked like any other entry and counts as the third wrong one.
  TypeAndClickOk(hwnd, L"");

  ASSERT_EQ(prompts.shown.size(), 3u);
  const char* expected[] = {"Password Incorrect", "Password Incorrect", "Password Incorrect 3 times. Sorry"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(prompts.shown[i].text, expected[i]);
    EXPECT_EQ(prompts.shown[i].caption, "Tidewatch");
    EXPECT_EQ(prompts.shown[i].icon, PromptIcon::Information);
    // Each message is owned by the dialog window itself, so it sits above the prompt rather than
    // above the dialog's own owner.
    EXPECT_EQ(prompts.shown[i].owner, reinterpret_cast<PromptOwner>(hwnd));
  }
  EXPECT_TRUE(dialog.Ended());
  EXPECT_FALSE(dialog.Accepted());
  // Once finished, the dialog no longer shows, although its handle was taken before it ended.
  EXPECT_FALSE(IsWindowVisible(hwnd));
}

// One wrong entry and then the right one: the dialog ends as accepted, having shown only the
// single "Password Incorrect" message.
TEST(PasswordPromptDialog, RightPasswordEndsWithOk) {
  CRecordingPrompts prompts;
  CPasswordPromptDialog dialog("Tide1", prompts, GetModuleHandleW(nullptr));
  ASSERT_TRUE(dialog.Open(nullptr));
  Pump();
  TypeAndClickOk(dialog.Handle(), L"wrong");
  TypeAndClickOk(dialog.Handle(), L"Tide1");
  EXPECT_TRUE(dialog.Ended());
  EXPECT_TRUE(dialog.Accepted());
  EXPECT_EQ(prompts.shown.size(), 1u);
}

namespace {
// Globals, because a timer callback gets no pointer of the test's own through which it could reach
// this state.
HWND g_owner = nullptr;
bool g_ownerDisabledWhileOpen = false;
// Runs inside the modal loop of AskIconPassword. While the prompt is not yet found or not yet
// visible it returns and waits for the next tick. Once it finds the prompt it kills its timer, so
// it answers only once. It notes whether the owner was disabled at that moment, then types the
// right password and clicks OK.
void CALLBACK AnswerOpenPrompt(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND prompt = FindWindowW(nullptr, L"Tidewatch Password Requried");
  if (!prompt || !IsWindowVisible(prompt)) return;
  KillTimer(nullptr, timer);
  g_ownerDisabledWhileOpen = !IsWindowEnabled(g_owner);
  SetDlgItemTextW(prompt, IDC_PASSWORD_TEXT, L"Tide1");
  SendDlgItemMessageW(prompt, IDOK, BM_CLICK, 0, 0);
}
}  // namespace

TEST(PasswordPromptDialog, AskRunsUntilAnsweredWithTheOwnerDisabled) {
  CRecordingPrompts prompts;
  g_owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(g_owner, nullptr);
  // A timer with no window is dispatched by whichever message loop runs on this thread, here the
  // modal loop inside AskIconPassword, every 50 ms.
  SetTimer(nullptr, 0, 50, AnswerOpenPrompt);
  EXPECT_TRUE(AskIconPassword("Tide1", prompts, GetModuleHandleW(nullptr), g_owner));
  EXPECT_TRUE(g_ownerDisabledWhileOpen);
  // Running modally disables the owner, and the owner is enabled again when the prompt ends.
  EXPECT_TRUE(IsWindowEnabled(g_owner));
  // No window with the prompt's caption is left once AskIconPassword returns.
  EXPECT_EQ(FindWindowW(nullptr, L"Tidewatch Password Requried"), nullptr);
  DestroyWindow(g_owner);
}

}  // namespace tw
