// The certificate question built from the watcher's resources, driven on the test's thread.
#include "certificate_prompt_win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// The tests find the dialog by this caption, both to check its title and to spot the open question
// from a timer.
constexpr const wchar_t* kCaption = L"Tidewatch - Certificate";

// Every field is long, so the test shows whether the controls hold the text without cutting it.
// The fingerprint has 32 pairs and so needs the line break.
CCertificateProblem LongProblem() {
  CCertificateProblem problem;
  problem.server = "imap.mail-hosting.example.com";
  problem.problem =
      "The certificate is for mx1.example.net, mx2.example.net, webmail.example.net, "
      "smtp.example.net and 12 more, not for imap.mail-hosting.example.com.";
  problem.subject =
      "CN=mx1.example.net, OU=Hosting Operations, O=Example Networks Incorporated, "
      "L=San Francisco, S=California, C=US";
  problem.issuer =
      "CN=Example Networks Internal Issuing Authority 2026, O=Example Networks Incorporated, C=US";
  problem.validFrom = "2026-01-31 12:00 UTC";
  problem.validTo = "2027-03-02 11:59 UTC";
  problem.fingerprint =
      "0A:13:1C:25:2E:37:40:49:52:5B:64:6D:76:7F:88:91:9A:A3:AC:B5:BE:C7:D0:D9:E2:EB:F4:FD:06:0F:18:21";
  return problem;
}

// The text is read through a buffer of 512 wide characters, so a longer text would come back cut.
std::string ItemText(HWND dialog, int id) {
  wchar_t text[512] = {};
  GetDlgItemTextW(dialog, id, text, 512);
  return Narrow(text);
}

// Dispatches whatever is queued and returns at once. The modeless dialog needs this for its
// creation and click messages to be handled on this thread.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// With TIDEWATCH_SCREENSHOT_HOLD_MS set, the dialog stays up that long, answering its messages,
// so that a person can take a screenshot from outside (./dev's way: import on the display).
void HoldForScreenshot() {
  const char* hold = std::getenv("TIDEWATCH_SCREENSHOT_HOLD_MS");
  if (!hold || !*hold) return;
  // The signed difference stays right even if the tick count wraps during the hold. A value that
  // atoi cannot read gives 0, and then there is no wait.
  const DWORD until = GetTickCount() + static_cast<DWORD>(std::atoi(hold));
  while (static_cast<LONG>(until - GetTickCount()) > 0) {
    Pump();
    Sleep(20);
  }
}

}  // namespace

TEST(CertificatePromptDialog, ShowsTheCertificateWithCancelAsDefault) {
  CCertificatePromptDialog dialog(LongProblem(), GetModuleHandleW(nullptr));
  // With a null owner the dialog is modeless and top-level, and the test pumps its messages
  // itself.
  ASSERT_TRUE(dialog.Open(nullptr));
  Pump();
  HWND hwnd = dialog.Handle();
  ASSERT_NE(hwnd, nullptr);
  wchar_t caption[64] = {};
  GetWindowTextW(hwnd, caption, 64);
  EXPECT_EQ(std::wstring(caption), kCaption);

  const CCertificateProblem problem = LongProblem();
  EXPECT_EQ(ItemText(hwnd, IDC_CERTIFICATE_SERVER), problem.server);
  EXPECT_EQ(ItemText(hwnd, IDC_CERTIFICATE_PROBLEM), problem.problem);
  EXPECT_EQ(ItemText(hwnd, IDC_CERTIFICATE_SUBJECT), problem.subject);
  EXPECT_EQ(ItemText(hwnd, IDC_CERTIFICATE_ISSUER), problem.issuer);
  EXPECT_EQ(ItemText(hwnd, IDC_CERTIFICATE_VALID_FROM), problem.validFrom);
  EXPECT_EQ(ItemText(hwnd, IDC_CERTIFICATE_VALID_TO), problem.validTo);
  EXPECT_EQ(
      ItemText(hwnd, IDC_CERTIFICATE_FINGERPRINT),
      "0A:13:1C:25:2E:37:40:49:52:5B:64:6D:76:7F:88:91:\r\n9A:A3:AC:B5:BE:C7:D0:D9:E2:EB:F4:FD:06:0F:18:21");
  // The values can be selected and copied, never changed.
  for (int id : {IDC_CERTIFICATE_SERVER, IDC_CERTIFICATE_SUBJECT, IDC_CERTIFICATE_FINGERPRINT})
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(hwnd, id), GWL_STYLE) & ES_READONLY) << id;
  // DM_GETDEFID gives the default button in its low word; Cancel there means that Enter declines.
  EXPECT_EQ(LOWORD(SendMessageW(hwnd, DM_GETDEFID, 0, 0)), IDCANCEL);
  EXPECT_EQ(GetFocus(), GetDlgItem(hwnd, IDCANCEL));
  EXPECT_EQ(ItemText(hwnd, IDOK), "&Trust");
  HoldForScreenshot();

  // BM_CLICK makes the dialog send the Cancel command, so the answer comes through OnCommand and
  // Finish.
  SendDlgItemMessageW(hwnd, IDCANCEL, BM_CLICK, 0, 0);
  Pump();
  EXPECT_TRUE(dialog.Ended());
  EXPECT_FALSE(dialog.Accepted());
}

namespace {
// These are shared with the timer callback, which takes no arguments of its own. They hold the
// owner to check and what the callback saw.
HWND g_owner = nullptr;
bool g_ownerDisabledWhileOpen = false;
// How the open question is answered: a key sent to the focused control, or a click on Trust.
UINT g_answerKey = 0;
// Runs inside the modal loop of TrustCertificate and waits until the question is visible. It then
// kills itself so that it answers only once, records whether the owner was disabled, and answers.
void CALLBACK AnswerOpenQuestion(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND question = FindWindowW(nullptr, kCaption);
  if (!question || !IsWindowVisible(question)) return;
  KillTimer(nullptr, timer);
  g_ownerDisabledWhileOpen = !IsWindowEnabled(g_owner);
  if (g_answerKey) {
    // Posted rather than sent, so the keys pass through the dialog's own message handling, where
    // Escape becomes Cancel and Enter presses the default button.
    PostMessageW(GetFocus(), WM_KEYDOWN, g_answerKey, 0);
    PostMessageW(GetFocus(), WM_KEYUP, g_answerKey, 0);
  } else {
    SendDlgItemMessageW(question, IDOK, BM_CLICK, 0, 0);
  }
}
}  // namespace

TEST(CertificatePromptDialog, OnlyTrustAcceptsTheCertificate) {
  struct Case {
    const char* name;
    UINT key;
    bool trusted;
  };
  // Enter is expected to decline because Cancel is the default button.
  const Case cases[] = {{"Trust", 0, true}, {"Esc", VK_ESCAPE, false}, {"Enter", VK_RETURN, false}};
  g_owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(g_owner, nullptr);
  CWindowsCertificatePrompt prompt(GetModuleHandleW(nullptr));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_answerKey = c.key;
    g_ownerDisabledWhileOpen = false;
    // A thread timer with no window; it fires from inside the modal loop that TrustCertificate
    // runs.
    SetTimer(nullptr, 0, 50, AnswerOpenQuestion);
    EXPECT_EQ(prompt.TrustCertificate(reinterpret_cast<PromptOwner>(g_owner), LongProblem()), c.trusted);
    EXPECT_TRUE(g_ownerDisabledWhileOpen);
    // After the modal run the owner is enabled again, and no window with the caption remains.
    EXPECT_TRUE(IsWindowEnabled(g_owner));
    EXPECT_EQ(FindWindowW(nullptr, kCaption), nullptr);
  }
  DestroyWindow(g_owner);
}

}  // namespace tw
