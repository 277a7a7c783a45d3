// Reading and deleting a waiting message from the Envelope Information window of the real program,
// against the real Dovecot: the built-in preview, the delete on the server, and the hand-off to a
// running message viewer (a window of this test stands in for it).
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "activity_log.h"
#include "clock.h"
#include "dovecot_fixture.h"
#include "global_settings.h"
#include "imap4_client.h"
#include "message_summary.h"
#include "pop3_client.h"
#include "resource.h"
#include "utf.h"
#include "watcher_driver.h"
#include "win_test_support.h"

namespace tw {

using namespace tw::testing;

namespace {

// Builds a message in CRLF header/body form whose body repeats the subject, so a test can find the
// right message's text in what the program shows or sends.
std::string Mail(const std::string& user, const std::string& subject, const std::string& date) {
  return "From: Ann Example <ann@example.org>\r\nTo: " + user + "@example.com\r\nSubject: " + subject +
         "\r\nDate: " + date + "\r\n\r\nThe body of " + subject + ".\r\n\xe9t\xe9 \r\n";
}

std::wstring ItemText(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  const LRESULT length = SendMessageW(item, WM_GETTEXTLENGTH, 0, 0);
  // WM_GETTEXT writes a terminating NUL, so the buffer gets one extra character, which the resize
  // below drops again.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(item, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// The row of the subject, once the list shows it; -1 when it does not.
int WaitForRow(HWND list, const std::wstring& subject, bool present) {
  // Polls the subject column of the list in the program's process until the subject's presence
  // matches present or 10 seconds pass. With duplicate subjects the last row wins; when waiting
  // for absence the result is -1 once the row is gone.
  int row = -1;
  WaitForWindow(
      [&]() -> HWND {
        const std::vector<std::wstring> subjects = RemoteColumn(list, 1);
        row = -1;
        for (std::size_t i = 0; i < subjects.size(); ++i)
          if (subjects[i] == subject) row = static_cast<int>(i);
        // WaitForWindow stops on a non-null handle, so the list handle only serves as a "condition
        // met" marker here.
        return (row >= 0) == present ? list : nullptr;
      },
      10000);
  return row;
}

// Counts the messages over IMAP, a different protocol from the POP3 the program uses, so the
// result does not depend on the program's own client.
long ImapCount(const CDovecot& server, const std::string& user) {
  CGlobalSettings settings;
  CSystemClock clock;
  CActivityLog log{settings, clock};
  CImap4Client imap(log);
  imap.Login(server.host, server.imapPort, user, kDovecotPassword, 30);
  const long count = imap.GetMessageCount();
  imap.Logout();
  return count;
}

// Starts a copy of the instance, checks it and returns its Envelope Information window.
HWND CheckAndFindEnvelope(const CRunningWatcher& watcher, const std::wstring& instance, HWND log, int count) {
  // The log line carries the new-mail count, so a check that saw too few or too many messages
  // fails here rather than later at the row lookup.
  EXPECT_TRUE(RequestCheckNow(instance));
  EXPECT_TRUE(WaitForNewestLogLine(
      log, L"Check completed. Total New mail count now " + std::to_wstring(count) + L".", kStartTimeout))
      << LogText(log);
  HWND window = WaitForWindow([&] { return FindEnvelopeWindow(watcher.Program().processId); }, kStartTimeout);
  // The window refuses commands for half a second after a check.
  Sleep(600);
  return window;
}

}  // namespace

TEST(PreviewEndToEnd, TheBuiltInPreviewShowsTheMessageAndDeleteTakesItOffTheServer) {
  const char user[] = "tw33";
  const wchar_t instance[] = L"E2ePreview";
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  server->ClearMailbox(user);
  server->DeliverMessage(user, Mail(user, "Keep this", "Wed, 16 Dec 2026 09:00:00 +0000"));
  server->DeliverMessage(user, Mail(user, "Junk offer", "Wed, 16 Dec 2026 10:00:00 +0000"));

  const std::wstring root = InstanceRoot(instance);
  ASSERT_TRUE(WriteInstanceWithAccount(
      root, {2, 0, L"Dovecot", server->host, server->pop3Port, user, StoredPassword(kDovecotPassword)}));
  // 0 selects the built-in preview dialog instead of the external viewer.
  ASSERT_TRUE(SetNumber(root, L"UseTideread", 0));

  CRunningWatcher watcher(std::wstring(L"mailbox=") + instance, std::wstring(L"Tidewatch - ") + instance,
                          false);
  ASSERT_NE(watcher.Window(), nullptr);
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);
  HWND window = CheckAndFindEnvelope(watcher, instance, log, 2);
  ASSERT_NE(window, nullptr) << LogText(log);
  HWND list = GetDlgItem(window, IDC_ENVELOPE_LIST);
  const int junk = WaitForRow(list, L"Junk offer", true);
  ASSERT_GE(junk, 0);

  // Preview: the text comes from the server into the dialog.
  ASSERT_TRUE(RemoteSelectItem(list, junk));
  // Posted rather than sent: the command opens a modal dialog, and a send would block this thread
  // until it closed.
  PostMessageW(window, WM_COMMAND, ID_ENVELOPE_PREVIEW, 0);
  const DWORD process = watcher.Program().processId;
  HWND preview = WaitForWindow(
      [&] { return FindProcessWindow(process, L"mydialog", L"Tidewatch Message Preview"); }, 20000);
  ASSERT_NE(preview, nullptr) << LogText(log);
  EXPECT_EQ(ItemText(preview, 2272), L"Junk offer");
  EXPECT_EQ(ItemText(preview, 2261), L"Ann Example [ann@example.org]");
  const std::wstring body = ItemText(preview, 2260);
  EXPECT_NE(body.find(L"The body of Junk offer."), std::wstring::npos) << Narrow(body);
  PostMessageW(preview, WM_COMMAND, IDCANCEL, 0);
  // Waits for the preview to be destroyed; HWND(1) is only a non-null value that ends the wait.
  ASSERT_NE(WaitForWindow([&] { return IsWindow(preview) ? nullptr : HWND(1); }, 10000), nullptr);

  // Delete asks first; then the row goes and the server no longer has the message.
  ASSERT_TRUE(RemoteSelectItem(list, junk));
  PostMessageW(window, WM_COMMAND, ID_ENVELOPE_DELETE, 0);
  HWND question = WaitForWindow([&] { return FindProcessDialog(process, L"Tidewatch"); }, 10000);
  ASSERT_NE(question, nullptr);
  // Confirms the delete question from the envelope window, which is what asks here because the
  // deleted message is selected there.
  PostMessageW(question, WM_COMMAND, IDOK, 0);
  EXPECT_LT(WaitForRow(list, L"Junk offer", false), 0);
  EXPECT_EQ(RemoteColumn(list, 1), std::vector<std::wstring>{L"Keep this"});
  long count = -1;
  // The server delete can finish after the row leaves the list, so the IMAP count is polled until
  // it drops to 1.
  WaitForWindow(
      [&]() -> HWND {
        count = ImapCount(*server, user);
        return count == 1 ? window : nullptr;
      },
      10000);
  EXPECT_EQ(count, 1);
  // A dialog captioned like the program still open at this point would be an error prompt from the
  // delete.
  EXPECT_EQ(FindProcessDialog(process, L"Tidewatch"), nullptr) << "no failure was shown";
  EXPECT_EQ(watcher.Close(), 0u);
}

namespace {

// What the stand-in viewer was sent.
struct CViewerMail {
  // The number of WM_COPYDATA messages received; PumpUntilViewerGot waits on it.
  int count = 0;
  WPARAM sender = 0;
  // Starts non-zero so that the later expectation of 0 is met only by a field taken from a
  // received message.
  ULONG_PTR data = 99;
  DWORD size = 0;
  std::string path;
};
CViewerMail g_viewerMail;

LRESULT CALLBACK ViewerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    ++g_viewerMail.count;
    g_viewerMail.sender = wParam;
    g_viewerMail.data = copy->dwData;
    g_viewerMail.size = copy->cbData;
    const char* text = static_cast<const char*>(copy->lpData);
    // The program sends a fixed-size buffer padded with NULs, so the path ends at the first NUL
    // within cbData, never beyond it.
    g_viewerMail.path.assign(text, strnlen(text, copy->cbData));
    return TRUE;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Handles this thread's messages until the viewer has been sent count requests.
bool PumpUntilViewerGot(int count, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (g_viewerMail.count < count && GetTickCount() - start < timeoutMs) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // Sleeps up to 50 ms or until input or a sent message arrives, instead of spinning.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  return g_viewerMail.count >= count;
}

std::string ReadFileBytes(const std::string& path) {
  // The path is in the ANSI code page, as the narrow file functions take it.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole text of every message, as a POP3 client fetches it.
std::vector<std::string> ServerTexts(const CDovecot& server, const std::string& user) {
  // The expected bytes come from a POP3 fetch, the same way the program fetches, so the file the
  // viewer gets can be compared byte for byte.
  CGlobalSettings settings;
  CSystemClock clock;
  CActivityLog log{settings, clock};
  CPop3Client pop(log);
  pop.Login(server.host, server.pop3Port, user, kDovecotPassword, 30);
  std::vector<std::string> texts;
  bool first = true;
  for (CMessageSummary summary; pop.GetNextSummary(first, summary);) {
    // A message whose text fetch fails is left out, which the size check in the test then catches.
    if (pop.GetMessageText(summary, false)) texts.push_back(summary.text.Text().value_or(""));
  }
  pop.Logout();
  return texts;
}

}  // namespace

TEST(PreviewEndToEnd, WithTheViewerTheMessageGoesToTheRunningViewerByteForByte) {
  const char user[] = "tw34";
  const wchar_t instance[] = L"E2eViewer";
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  server->ClearMailbox(user);
  server->DeliverMessage(user, Mail(user, "Longer first message", "Wed, 16 Dec 2026 09:00:00 +0000") +
                                   std::string(3000, 'x') + "\r\n");
  server->DeliverMessage(user, Mail(user, "Short", "Wed, 16 Dec 2026 10:00:00 +0000"));
  const std::vector<std::string> texts = ServerTexts(*server, user);
  ASSERT_EQ(texts.size(), 2u);

  WNDCLASSW viewerClass{};
  viewerClass.lpfnWndProc = ViewerProc;
  viewerClass.hInstance = GetModuleHandleW(nullptr);
  viewerClass.lpszClassName = L"TwViewerStandIn";
  RegisterClassW(&viewerClass);
  // The title contains the viewer title that the program searches for among top-level windows, so
  // this window is taken for a running viewer.
  HWND viewer =
      CreateWindowW(L"TwViewerStandIn", L"message.html - Tidewatch Message Viewer", WS_OVERLAPPEDWINDOW, 0, 0,
                    200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(viewer, nullptr);
  // Reset after the window exists and before anything can be sent, so counts from earlier runs in
  // the process do not leak in.
  g_viewerMail = {};

  const std::wstring root = InstanceRoot(instance);
  ASSERT_TRUE(WriteInstanceWithAccount(
      root, {2, 0, L"Dovecot", server->host, server->pop3Port, user, StoredPassword(kDovecotPassword)}));
  ASSERT_TRUE(SetNumber(root, L"UseTideread", 1));
  CRunningWatcher watcher(std::wstring(L"mailbox=") + instance, std::wstring(L"Tidewatch - ") + instance,
                          false);
  ASSERT_NE(watcher.Window(), nullptr);
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);
  HWND window = CheckAndFindEnvelope(watcher, instance, log, 2);
  ASSERT_NE(window, nullptr) << LogText(log);
  HWND list = GetDlgItem(window, IDC_ENVELOPE_LIST);

  // The longer message, then the shorter one: the same file, rewritten, sent again each time.
  const struct {
    const wchar_t* subject;
    // A reference into texts, which outlives the loop.
    const std::string& text;
  } previews[] = {{L"Longer first message", texts[0]}, {L"Short", texts[1]}};
  int sent = 0;
  for (const auto& p : previews) {
    const int row = WaitForRow(list, p.subject, true);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(RemoteSelectItem(list, row));
    PostMessageW(window, WM_COMMAND, ID_ENVELOPE_PREVIEW, 0);
    // The count rises by one per preview, so each pass waits for its own message rather than an
    // earlier one.
    ASSERT_TRUE(PumpUntilViewerGot(++sent, 20000)) << LogText(log);
    // The program names its main window, not the envelope window, as the sender.
    EXPECT_EQ(g_viewerMail.sender, reinterpret_cast<WPARAM>(watcher.Window()));
    EXPECT_EQ(g_viewerMail.data, 0u);
    // The buffer size is fixed whatever the length of the path.
    EXPECT_EQ(g_viewerMail.size, 260u);
    ASSERT_GE(g_viewerMail.path.size(), 11u);
    EXPECT_EQ(g_viewerMail.path.substr(g_viewerMail.path.size() - 11), "twtmp0.mime");
    EXPECT_EQ(ReadFileBytes(g_viewerMail.path), p.text);
  }
  // With a viewer running, the built-in preview must never have opened.
  EXPECT_EQ(FindProcessWindow(watcher.Program().processId, L"mydialog", L"Tidewatch Message Preview"),
            nullptr);
  EXPECT_EQ(watcher.Close(), 0u);
  DestroyWindow(viewer);
}

}  // namespace tw
