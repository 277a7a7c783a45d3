// The Compose Message dialog, driven from a timer inside its own modal loop.
#include "compose_dialog_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "activity_log.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// Drains every message queued for this thread with no filter, so a posted IDCANCEL or a late timer
// tick left by one Run is dispatched before the next step or test instead of landing inside the
// next dialog.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Reached from the timer callback, which gets no fixture pointer; SetUp points it at the fixture's
// dialog and TearDown clears it, so a tick after a test finds nullptr and returns.
CWin32ComposeDialog* g_dialog = nullptr;
// The script for the current Run; RunScript moves it out, so it runs at most once however often
// the timer fires.
std::function<void(HWND)> g_script;
// What Run reports: false when the dialog never became visible and the script was never taken.
bool g_scriptRan = false;

// Runs the script once the dialog is up; a dialog the script left open is cancelled.
void CALLBACK RunScript(HWND, UINT, UINT_PTR timer, DWORD) {
  // Until the dialog exists and is visible the 10 ms timer just keeps ticking, so the script
  // always runs from inside the modal loop of dialog.Run with the controls filled in.
  HWND dialog = g_dialog ? g_dialog->Handle() : nullptr;
  if (!dialog || !IsWindowVisible(dialog)) return;
  // Killed before the script runs, because a script may pump messages itself (the key test does),
  // and a tick then must not start the script a second time.
  KillTimer(nullptr, timer);
  g_scriptRan = true;
  auto script = std::move(g_script);
  g_script = nullptr;
  if (script) script(dialog);
  // Closes a dialog the script left open so dialog.Run returns. When the script sent or cancelled,
  // Handle no longer matches or the window is hidden, and nothing is posted.
  if (g_dialog->Handle() == dialog && IsWindowVisible(dialog)) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

// The buffer holds length plus the terminator and is then cut to the count GetWindowTextW copied,
// so an empty control gives "" and the UTF-16 text comes back as UTF-8 through Narrow.
std::string ItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

void SetItemText(HWND dialog, int id, const std::string& text) {
  SetDlgItemTextW(dialog, id, Widen(text).c_str());
}

// Fakes Ctrl in this thread's keyboard state, so the dialog's key handling sees it held with no
// real key pressed. TearDown always releases it, so a failed case cannot leave Ctrl held for the
// next test.
void SetCtrlHeld(bool held) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = held ? 0x80 : 0;
  SetKeyboardState(keys);
}

RECT WindowRectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

CMailAddress Address(int kind, const std::string& address, const std::string& name = std::string()) {
  CMailAddress a(kind);
  a.address = address;
  a.name = name;
  return a;
}

// A snapshot taken inside the script, because the controls are gone once Run returns. selStart and
// selEnd start at 1, so an EM_GETSEL that never wrote them cannot pass the checks that expect 0.
struct CSeen {
  std::string to, cc, subject, body;
  int focus = 0;
  DWORD selStart = 1, selEnd = 1;
  bool closeShown = false;
};

CSeen Look(HWND dialog) {
  CSeen seen;
  seen.to = ItemText(dialog, IDC_COMPOSE_TO);
  seen.cc = ItemText(dialog, IDC_COMPOSE_CC);
  seen.subject = ItemText(dialog, IDC_COMPOSE_SUBJECT);
  seen.body = ItemText(dialog, IDC_COMPOSE_BODY);
  // The control ID of the focused window, or 0 when focus is on no dialog control.
  seen.focus = GetDlgCtrlID(GetFocus());
  SendDlgItemMessageW(dialog, IDC_COMPOSE_BODY, EM_GETSEL, reinterpret_cast<WPARAM>(&seen.selStart),
                      reinterpret_cast<LPARAM>(&seen.selEnd));
  HWND toolbar = GetDlgItem(dialog, IDC_COMPOSE_TOOLBAR);
  // Counts as shown only when the toolbar exists, its IDCANCEL button is not hidden, and it also
  // has a Send button; a toolbar missing Send reads as not shown.
  seen.closeShown = toolbar && !SendMessageW(toolbar, TB_ISBUTTONHIDDEN, IDCANCEL, 0) &&
                    SendMessageW(toolbar, TB_COMMANDTOINDEX, ID_COMPOSE_SEND, 0) >= 0;
  return seen;
}

}  // namespace

class ComposeDialog : public ::testing::Test {
 protected:
  // Registers the bar classes for the toolbar, then registers a copy of the system dialog class
  // (#32770) named "mydialog" under this executable. A dialog template naming that class can then
  // be created here, as in the program. Registration is skipped when the system class cannot be
  // read.
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(nullptr, L"#32770", &wc)) {
      wc.cbSize = sizeof wc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"mydialog";
      RegisterClassExW(&wc);
    }
  }

  void SetUp() override { g_dialog = &dialog; }
  // Releases the faked Ctrl and pumps last, so neither the key state nor a stray posted message
  // outlives the test.
  void TearDown() override {
    g_dialog = nullptr;
    SetCtrlHeld(false);
    Pump();
  }

  // Runs the dialog on message with the script inside it; false when it never showed.
  bool Run(CComposeMessage& message, std::function<void(HWND)> script, bool* sent = nullptr) {
    g_script = std::move(script);
    g_scriptRan = false;
    // A thread timer with no window: its callback is dispatched by whatever loop runs on this
    // thread, here the modal loop inside dialog.Run. sent receives that call's result, while the
    // return value only tells whether the script ran.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, RunScript);
    const bool result = dialog.Run(message);
    KillTimer(nullptr, timer);
    g_script = nullptr;
    if (sent) *sent = result;
    // Dispatches anything posted while the dialog was closing, such as RunScript's IDCANCEL,
    // before the caller goes on.
    Pump();
    return g_scriptRan;
  }

  // Declared before log and dialog, which hold references to it; members are built in this order.
  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log{settings, clock};
  CWin32ComposeDialog dialog{GetModuleHandleW(nullptr), settings, log};
};

// Worked cases: with replyAll, To lists the sender and To addresses in list order ("ann; bo"), Cc
// lists cy then di, and the Bcc address is shown nowhere. To and subject are filled, so focus goes
// to the body. An empty subject moves focus to the subject, and a missing To moves it to To.
TEST_F(ComposeDialog, ShowsTheMessageAndFocusesTheFirstFieldToFill) {
  const std::vector<CMailAddress> replyAll = {Address(CMailAddress::kCc, "cy@example.org", "Cy"),
                                              Address(CMailAddress::kSender, "ann@example.org", "Ann"),
                                              Address(CMailAddress::kTo, "bo@example.org", "Bo"),
                                              Address(CMailAddress::kBcc, "hid@example.org"),
                                              Address(CMailAddress::kCc, "di@example.org")};
  const struct {
    std::vector<CMailAddress> recipients;
    const char* subject;
    int focus;
    const char *to, *cc;
  } cases[] = {
      {replyAll, "Re: Tides", IDC_COMPOSE_BODY, "ann@example.org; bo@example.org",
       "cy@example.org; di@example.org"},
      {{Address(CMailAddress::kTo, "bo@example.org")}, "", IDC_COMPOSE_SUBJECT, "bo@example.org", ""},
      {{Address(CMailAddress::kCc, "cy@example.org")}, "Re: Tides", IDC_COMPOSE_TO, "", "cy@example.org"},
  };
  for (const auto& c : cases) {
    CComposeMessage message;
    message.recipients = c.recipients;
    message.SetSubject(c.subject);
    message.SetText("Above.\r\n\r\n----Original Message----\r\nFrom: ann@example.org\r\n");
    CSeen seen;
    // Starts true, so the check below proves dialog.Run returned false when RunScript's IDCANCEL
    // closed it.
    bool sent = true;
    ASSERT_TRUE(Run(
        message, [&](HWND d) { seen = Look(d); }, &sent))
        << c.to;
    EXPECT_FALSE(sent);
    EXPECT_EQ(seen.to, c.to);
    EXPECT_EQ(seen.cc, c.cc);
    EXPECT_EQ(seen.subject, c.subject);
    EXPECT_EQ(seen.body, "Above.\r\n\r\n----Original Message----\r\nFrom: ann@example.org\r\n");
    EXPECT_EQ(seen.focus, c.focus) << c.to;
    EXPECT_EQ(seen.selStart, 0u);
    EXPECT_EQ(seen.selEnd, 0u);
    EXPECT_TRUE(seen.closeShown);
    EXPECT_FALSE(message.sent);
  }
  // With the setting off, the toolbar's Close button is hidden and the same snapshot reads false.
  settings.showCloseButtons = 0;
  CComposeMessage message;
  CSeen seen;
  ASSERT_TRUE(Run(message, [&](HWND d) { seen = Look(d); }));
  EXPECT_FALSE(seen.closeShown);
}

TEST_F(ComposeDialog, SendRebuildsRecipientsFromToThenCc) {
  CComposeMessage message;
  message.recipients = {Address(CMailAddress::kCc, "cy@example.org", "Cy"),
                        Address(CMailAddress::kTo, "bo@example.org", "Bo"),
                        Address(CMailAddress::kBcc, "hid@example.org")};
  message.SetSubject("Re: Tides");
  message.SetText("Quote");
  bool sent = false;
  ASSERT_TRUE(Run(
      message,
      [](HWND d) {
        // Parsed by AppendRecipientField: the empty entry between the commas and the trailing ";"
        // give nothing, and "ann @example.org" loses its blank, giving bo then ann.
        SetItemText(d, IDC_COMPOSE_TO, "bo@example.org,, ann @example.org;");
        SetItemText(d, IDC_COMPOSE_SUBJECT, "Re: Tide tables");
        SetItemText(d, IDC_COMPOSE_BODY, "New text\r\nQuote");
        // Sent, not posted, so Send finishes before the script returns; RunScript then finds the
        // dialog closed and posts nothing.
        SendMessageW(d, WM_COMMAND, ID_COMPOSE_SEND, 0);
      },
      &sent));
  EXPECT_TRUE(sent);
  EXPECT_TRUE(message.sent);
  EXPECT_EQ(message.subject, "Re: Tide tables");
  EXPECT_EQ(message.text, "New text\r\nQuote");
  // Cc is read back from the untouched Cc field as kCc after the To entries, the Bcc recipient is
  // gone, and no display name survives.
  const std::vector<CMailAddress> expected = {Address(CMailAddress::kTo, "bo@example.org"),
                                              Address(CMailAddress::kTo, "ann@example.org"),
                                              Address(CMailAddress::kCc, "cy@example.org")};
  EXPECT_EQ(message.recipients, expected);

  // Shown again after a failed send, the dialog holds what the user left.
  CSeen seen;
  // Run again on the same message: the recipients are joined with "; " and the subject is the
  // edited one.
  ASSERT_TRUE(Run(message, [&](HWND d) { seen = Look(d); }));
  EXPECT_EQ(seen.to, "bo@example.org; ann@example.org");
  EXPECT_EQ(seen.cc, "cy@example.org");
  EXPECT_EQ(seen.subject, "Re: Tide tables");
}

TEST_F(ComposeDialog, KeysEscapeCancelsAndCtrlEnterSends) {
  const struct {
    const char* name;
    int field;
    WPARAM key;
    bool ctrl;
    bool sent;
  } cases[] = {
      {"Escape", IDC_COMPOSE_BODY, VK_ESCAPE, false, false},
      {"Ctrl+Enter in the body", IDC_COMPOSE_BODY, VK_RETURN, true, true},
      {"Ctrl+Enter in the subject", IDC_COMPOSE_SUBJECT, VK_RETURN, true, true},
      {"Ctrl+Enter in To", IDC_COMPOSE_TO, VK_RETURN, true, true},
  };
  for (const auto& c : cases) {
    CComposeMessage message;
    message.recipients = {Address(CMailAddress::kTo, "bo@example.org")};
    message.SetSubject("Tides");
    // Starts opposite to the expected result, so the check proves Run wrote it.
    bool sent = !c.sent;
    bool stillOpen = false;
    ASSERT_TRUE(Run(
        message,
        [&](HWND d) {
          HWND field = GetDlgItem(d, c.field);
          SetFocus(field);
          SetCtrlHeld(c.ctrl);
          // Posted rather than sent, so the key reaches the field through a message loop that
          // calls IsDialogMessageW, as a typed key would. An lParam of 1 is a repeat count of one.
          PostMessageW(field, WM_KEYDOWN, c.key, 1);
          // The key goes through the dialog's own loop; the dialog ends within it.
          for (int i = 0; i < 50 && IsWindowVisible(d); ++i) {
            MSG msg;
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
              if (!IsDialogMessageW(d, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
              }
            } else {
              Sleep(5);
            }
          }
          // Released before RunScript's check, so a dialog still open is cancelled without Ctrl
          // held.
          SetCtrlHeld(false);
          stillOpen = g_dialog->Handle() != nullptr && IsWindowVisible(d);
        },
        &sent))
        << c.name;
    EXPECT_FALSE(stillOpen) << c.name;
    EXPECT_EQ(sent, c.sent) << c.name;
    EXPECT_EQ(message.sent, c.sent) << c.name;
    // The test expects a cancelled dialog to leave the message with no recipients, and a sent one
    // with the single To read back from its field.
    EXPECT_EQ(message.recipients.size(), c.sent ? 1u : 0u) << c.name;
  }
}

// The dialog object keeps the rectangle between runs, so the second Run opens where MoveWindow
// left the first.
TEST_F(ComposeDialog, OpensCentredFirstThenWhereItWasLeftWithTheBodyFillingIt) {
  RECT first{};
  RECT screen{};
  GetWindowRect(GetDesktopWindow(), &screen);
  CComposeMessage message;
  ASSERT_TRUE(Run(message, [&](HWND d) {
    first = WindowRectOf(d);
    MoveWindow(d, 30, 40, 520, 420, TRUE);
  }));
  // Doubled centres are compared to avoid halving; a tolerance of 2 allows for odd pixel widths.
  // Only the horizontal centre is checked.
  EXPECT_LE(std::abs((first.left + first.right) - (screen.left + screen.right)), 2);
  RECT second{};
  RECT client{}, body{};
  ASSERT_TRUE(Run(message, [&](HWND d) {
    second = WindowRectOf(d);
    GetClientRect(d, &client);
    body = WindowRectOf(GetDlgItem(d, IDC_COMPOSE_BODY));
    // Maps both corners of the body's screen rectangle, read as two POINTs, into the dialog's
    // client coordinates.
    MapWindowPoints(HWND_DESKTOP, d, reinterpret_cast<POINT*>(&body), 2);
  }));
  EXPECT_EQ(second.left, 30);
  EXPECT_EQ(second.top, 40);
  EXPECT_EQ(second.right - second.left, 520);
  EXPECT_EQ(second.bottom - second.top, 420);
  // The body keeps its left margin on the right and at the bottom.
  EXPECT_GT(body.left, 0);
  // For example, a left margin of 8 needs 8 pixels between the body and the client's right edge
  // and 8 at its bottom.
  EXPECT_EQ(client.right - body.right, body.left);
  EXPECT_EQ(client.bottom - body.bottom, body.left);
}

TEST_F(ComposeDialog, ShowsTheTextAsUtf8EvenWithAStrayByte) {
  // The quote's header names and subject are UTF-8 like the rest: one byte that is not (which a
  // quote no longer carries) stands for itself and does not turn the whole text into
  // Windows-1252, which would garble the header.
  const std::string header =
      "Danke.\r\n\r\n----Original Message----\r\nFrom: j\xc3\xbcrgen@example.org\r\nSubject: Caf\xc3\xa9 "
      "\xe2\x82\xac\r\n\r\n";
  CComposeMessage message;
  // The header is valid UTF-8 throughout; only the byte near the end is not valid in its place.
  message.SetText(header + "Der B\xe4r.\r\n");
  CSeen seen;
  ASSERT_TRUE(Run(message, [&](HWND d) { seen = Look(d); }));
  // Only that one byte differs in the result, turned into the three bytes shown; the header comes
  // back byte for byte.
  EXPECT_EQ(seen.body, header + "Der B\xef\xbf\xbdr.\r\n");
}

TEST_F(ComposeDialog, OneAtATimeAndASecondBringsTheFirstForward) {
  // Nothing is open yet, so there is nothing to bring forward.
  EXPECT_FALSE(dialog.BringForward());
  bool secondRan = true, broughtForward = false, topmost = false;
  dialog.onTop = [] { return true; };
  CComposeMessage message;
  message.SetSubject("First");
  ASSERT_TRUE(Run(message, [&](HWND d) {
    topmost = (GetWindowLongW(d, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    broughtForward = dialog.BringForward();
    CComposeMessage second;
    second.SetSubject("Second");
    // A second Run while the first is open returns false at once and opens no window of its own.
    secondRan = dialog.Run(second);
    // The first is still the one shown, with its own text.
    EXPECT_EQ(dialog.Handle(), d);
    EXPECT_EQ(ItemText(d, IDC_COMPOSE_SUBJECT), "First");
  }));
  EXPECT_TRUE(broughtForward);
  EXPECT_FALSE(secondRan);
  EXPECT_TRUE(topmost);
  // Once the first dialog has closed, there is again nothing to bring forward.
  EXPECT_FALSE(dialog.BringForward());

  // onTop is asked on each opening, so the same object now opens without WS_EX_TOPMOST.
  dialog.onTop = [] { return false; };
  ASSERT_TRUE(Run(message, [&](HWND d) { topmost = (GetWindowLongW(d, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }));
  EXPECT_FALSE(topmost);
}

// The program leaving while a message is written gives it up, so the loop below it unwinds before
// the accounts go.
TEST_F(ComposeDialog, CancelGivesUpTheOpenMessage) {
  // Nothing is open, so there is nothing to give up.
  EXPECT_FALSE(dialog.Cancel());
  bool cancelled = false, sent = true;
  CComposeMessage message;
  message.SetSubject("Unfinished");
  ASSERT_TRUE(Run(
      message, [&](HWND) { cancelled = dialog.Cancel(); }, &sent));
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(sent);
  EXPECT_EQ(dialog.Handle(), nullptr);
  EXPECT_FALSE(dialog.Cancel());
}

}  // namespace tw
