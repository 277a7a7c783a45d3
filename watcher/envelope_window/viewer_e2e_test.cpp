// The message viewer at work with the real program: Preview in the Envelope Information window
// starts Tideread.exe on the message, whose header pane shows it decoded; the viewer's Next asks
// the watcher for the next message, and its Delete deletes that message on the real Dovecot.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activity_log.h"
#include "clock.h"
#include "dovecot_fixture.h"
#include "global_settings.h"
#include "imap4_client.h"
#include "resource.h"
#include "utf.h"
#include "watcher_driver.h"
#include "win_test_support.h"

namespace tw {

using namespace tw::testing;

namespace {

// The viewer's header pane and commands.
constexpr int kViewerFrom = 2261;
constexpr int kViewerSubject = 2272;
constexpr int kViewerNext = 32777;
constexpr int kViewerDelete = 32775;

std::wstring ItemText(HWND window, int id) {
  HWND item = GetDlgItem(window, id);
  if (!item) {
    // The pane is a child of a child of the frame.
    struct CFind {
      int id;
      HWND found;
    } find{id, nullptr};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
          auto* f = reinterpret_cast<CFind*>(data);
          if (GetDlgCtrlID(child) != f->id) return TRUE;
          f->found = child;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&find));
    item = find.found;
  }
  if (!item) return L"<no control>";
  const LRESULT length = SendMessageW(item, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(item, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// A top-level window whose title holds the viewer's name.
HWND FindViewer() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        wchar_t title[256] = L"";
        GetWindowTextW(hwnd, title, 256);
        if (!IsWindowVisible(hwnd) || !wcsstr(title, L"Tidewatch Message Viewer")) return TRUE;
        *reinterpret_cast<HWND*>(data) = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Ends a viewer the test left running: a viewer that outlives the test would hold the test's
// output open, and the next test would find it.
struct CViewerCleanup {
  ~CViewerCleanup() {
    HWND viewer = FindViewer();
    if (!viewer) return;
    DWORD id = 0;
    GetWindowThreadProcessId(viewer, &id);
    PostMessageW(viewer, WM_CLOSE, 0, 0);
    if (HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id)) {
      if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
      CloseHandle(process);
    }
  }
};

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

std::string Mail(const std::string& from, const std::string& subject, const std::string& date) {
  return "From: " + from + "\r\nTo: tw47@localhost\r\nSubject: " + subject + "\r\nDate: " + date +
         "\r\n\r\nThe body.\r\n";
}

}  // namespace

TEST(ViewerEndToEnd, PreviewOpensTheViewerWhoseNextAndDeleteWorkThroughTheWatcher) {
  const char user[] = "tw47";
  const wchar_t instance[] = L"E2eViewer";
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  server->ClearMailbox(user);
  server->DeliverMessage(user, Mail("=?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <j@example.de>",
                                    "=?UTF-8?Q?Gr=C3=BC=C3=9Fe?=", "Wed, 16 Dec 2026 09:00:00 +0000"));
  server->DeliverMessage(user, Mail("Ann <ann@example.org>", "Plain one", "Wed, 16 Dec 2026 10:00:00 +0000"));

  const std::wstring root = InstanceRoot(instance);
  ASSERT_TRUE(WriteInstanceWithAccount(
      root, {2, 0, L"Dovecot", server->host, server->pop3Port, user, StoredPassword(kDovecotPassword)}));
  ASSERT_TRUE(SetNumber(root, L"UseTideread", 1));
  ASSERT_EQ(FindViewer(), nullptr) << "a viewer of another test still runs";
  CViewerCleanup cleanup;

  CRunningWatcher watcher(std::wstring(L"mailbox=") + instance, std::wstring(L"Tidewatch - ") + instance,
                          false);
  ASSERT_NE(watcher.Window(), nullptr);
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);
  ASSERT_TRUE(RequestCheckNow(instance));
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 2.", kStartTimeout))
      << LogText(log);
  const DWORD process = watcher.Program().processId;
  HWND window = WaitForWindow([&] { return FindEnvelopeWindow(process); }, kStartTimeout);
  ASSERT_NE(window, nullptr);
  Sleep(600);  // the window refuses commands for half a second after a check
  HWND list = GetDlgItem(window, IDC_ENVELOPE_LIST);
  const std::vector<std::wstring> subjects = RemoteColumn(list, 1);
  ASSERT_EQ(subjects.size(), 2u);
  ASSERT_TRUE(RemoteSelectItem(list, 0));
  PostMessageW(window, WM_COMMAND, ID_ENVELOPE_PREVIEW, 0);

  HWND viewer = WaitForWindow(FindViewer, 30000);
  ASSERT_NE(viewer, nullptr) << LogText(log);
  DWORD viewerProcess = 0;
  GetWindowThreadProcessId(viewer, &viewerProcess);
  ASSERT_NE(viewerProcess, process);
  // The header pane shows the first row's message, decoded.
  ASSERT_NE(WaitForWindow([&] { return ItemText(viewer, kViewerSubject) == subjects[0] ? viewer : nullptr; },
                          10000),
            nullptr)
      << Narrow(ItemText(viewer, kViewerSubject));
  const std::wstring second = subjects[1];
  if (subjects[0] == L"Gr\u00fc\u00dfe") {
    EXPECT_EQ(ItemText(viewer, kViewerFrom), L"J\u00fcrgen M\u00fcller <j@example.de>");
  } else {
    EXPECT_EQ(ItemText(viewer, kViewerFrom), L"Ann <ann@example.org>");
    EXPECT_EQ(second, L"Gr\u00fc\u00dfe");
  }

  // Next: the watcher selects the next row and hands its message to this same viewer.
  PostMessageW(viewer, WM_COMMAND, kViewerNext, 0);
  EXPECT_NE(
      WaitForWindow([&] { return ItemText(viewer, kViewerSubject) == second ? viewer : nullptr; }, 20000),
      nullptr)
      << Narrow(ItemText(viewer, kViewerSubject));
  EXPECT_EQ(FindViewer(), viewer) << "the same viewer shows the next message";

  // Delete: the watcher asks, deletes the shown message on the server, and the viewer ends.
  PostMessageW(viewer, WM_COMMAND, kViewerDelete, 0);
  HWND question = WaitForWindow([&] { return FindProcessDialog(process, L"Tidewatch"); }, 20000);
  ASSERT_NE(question, nullptr) << LogText(log);
  PostMessageW(question, WM_COMMAND, IDOK, 0);
  EXPECT_NE(WaitForWindow([&] { return IsWindow(viewer) ? nullptr : HWND(1); }, 20000), nullptr);
  long count = -1;
  WaitForWindow(
      [&]() -> HWND {
        count = ImapCount(*server, user);
        return count == 1 ? window : nullptr;
      },
      20000);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteTree(root);
}

}  // namespace tw
