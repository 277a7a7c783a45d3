// The real program checks POP3 servers that behave in ways Dovecot never does, played by a
// scripted server on loopback.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "fake_server.h"
#include "resource.h"
#include "utf.h"
#include "watcher_driver.h"

namespace tw {

using namespace tw::testing;

namespace {

const char kPassword[] = "pw-Scripted7";

struct CWinsock {
  CWinsock() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~CWinsock() { WSACleanup(); }
};

std::string Header(int n) {
  return "From: Sender " + std::to_string(n) + " <s" + std::to_string(n) +
         "@example.com>\r\nSubject: Message " + std::to_string(n) +
         "\r\nDate: Wed, 16 Dec 2026 08:00:00 +0000\r\n";
}

// A mailbox of five messages: the listings and each message's header for TOP.
std::vector<CFakeReply> Mailbox(const std::string& firstHeader) {
  std::vector<CFakeReply> replies;
  std::string uidl = "+OK\r\n", list = "+OK\r\n";
  std::vector<std::string> headers;
  std::size_t total = 0;
  for (int n = 1; n <= 5; ++n) {
    headers.push_back(n == 1 ? firstHeader : Header(n));
    const std::size_t size = headers.back().size() + 20;
    total += size;
    uidl += std::to_string(n) + " scripted-" + std::to_string(n) + "\r\n";
    list += std::to_string(n) + " " + std::to_string(size) + "\r\n";
  }
  replies.push_back({"STAT", "+OK 5 " + std::to_string(total) + "\r\n"});
  replies.push_back({"UIDL", uidl + ".\r\n"});
  replies.push_back({"LIST", list + ".\r\n"});
  for (int n = 1; n <= 5; ++n)
    replies.push_back({"TOP " + std::to_string(n), "+OK\r\n" + headers[n - 1] + "\r\n.\r\n"});
  return replies;
}

std::vector<CFakeReply> Login(bool pipelining) {
  return {
      {"CAPA", pipelining ? "+OK\r\nTOP\r\nUSER\r\nPIPELINING\r\nUIDL\r\n.\r\n" : "-ERR no capabilities\r\n"},
      {"USER", "+OK\r\n"},
      {"PASS", "+OK logged in\r\n"},
      {"QUIT", "+OK bye\r\n", false, true}};
}

// The instance at root with one POP3 account on the scripted server.
void WriteInstance(const std::wstring& root, int port) {
  ASSERT_TRUE(WriteInstanceWithAccount(
      root, {2, 0, L"Scripted", "127.0.0.1", port, "scripted", StoredPassword(kPassword)}));
}

bool HasLineContaining(HWND log, const std::wstring& text) {
  std::vector<std::wstring> lines = LogLines(log);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::wstring& l) { return WithoutStamp(l).find(text) != std::wstring::npos; });
}

}  // namespace

// A 513-byte header line whose last byte is "." once ended the TOP reply early: the message
// lost its subject and the rest of the flight was read as the wrong replies.
TEST(ScriptedServerEndToEnd, PipeliningServerWithALongHeaderLineEndingInADot) {
  CWinsock winsock;
  std::string note = "X-Note: ";
  note += std::string(513 - note.size() - 1, 'n') + ".";
  ASSERT_EQ(note.size(), 513u);
  CFakeSession session{"+OK scripted POP3 ready\r\n", Login(true)};
  for (CFakeReply& r : Mailbox(note + "\r\n" + Header(1))) session.replies.push_back(std::move(r));
  CFakeServer server(session);

  const std::wstring root = InstanceRoot(L"E2eLongLine");
  ASSERT_NO_FATAL_FAILURE(WriteInstance(root, server.Port()));
  // Every message shows its subject in a window of its own.
  const std::wstring rule = root + L"\\Notifications\\0";
  ASSERT_TRUE(SetNumber(root + L"\\Notifications", L"Count", 1) && SetNumber(rule, L"Beep", 0) &&
              SetNumber(rule, L"Message", 1) && SetText(rule, L"MessageBoxText", L"%S"));

  CRunningWatcher watcher(L"mailbox=E2eLongLine", L"Tidewatch - E2eLongLine", false);
  ASSERT_NE(watcher.Window(), nullptr);
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(RequestCheckNow(L"E2eLongLine"));
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check completed. Total New mail count now 5.", kStartTimeout))
      << LogText(log);
  std::vector<std::wstring> lines = LogLines(log);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(WithoutStamp(lines[1]), L"New mail count now 5.");

  const DWORD pid = watcher.Program().processId;
  ASSERT_NE(WaitForWindow(
                [&] {
                  auto shown = FindProcessDialogs(pid, L"Tide Watch Notification");
                  return shown.size() >= 5 ? shown.front() : nullptr;
                },
                kStartTimeout),
            nullptr);
  std::multiset<std::wstring> subjects;
  for (HWND w : FindProcessDialogs(pid, L"Tide Watch Notification"))
    subjects.insert(WindowText(GetDlgItem(w, IDC_NOTIFY_SUBJECT)));
  EXPECT_EQ(subjects, (std::multiset<std::wstring>{L"Message 1", L"Message 2", L"Message 3", L"Message 4",
                                                   L"Message 5"}));
  EXPECT_FALSE(HasLineContaining(log, Widen(kPassword)));
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteTree(root);
}

// A refused STAT is an error of the check, whether STAT went with the login's flight or alone.
TEST(ScriptedServerEndToEnd, RefusedStatIsAnErrorAndTheCheckDoesNotComplete) {
  CWinsock winsock;
  for (bool pipelining : {true, false}) {
    SCOPED_TRACE(pipelining ? "pipelining" : "one command at a time");
    CFakeSession session{"+OK scripted POP3 ready\r\n", Login(pipelining)};
    session.replies.push_back({"STAT", "-ERR mailbox is locked by another session\r\n"});
    for (CFakeReply& r : Mailbox(Header(1)))
      if (r.command != "STAT") session.replies.push_back(std::move(r));
    CFakeServer server(session);

    const std::wstring root = InstanceRoot(L"E2eNoStat");
    ASSERT_NO_FATAL_FAILURE(WriteInstance(root, server.Port()));
    CRunningWatcher watcher(L"mailbox=E2eNoStat", L"Tidewatch - E2eNoStat", false);
    ASSERT_NE(watcher.Window(), nullptr);
    HWND log = watcher.OpenLogWindow();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(RequestCheckNow(L"E2eNoStat"));
    // The check has ended one way or the other once the server's session is over.
    server.Received();
    EXPECT_TRUE(WaitForWindow(
        [&] {
          return HasLineContaining(log, L"STAT") || HasLineContaining(log, L"Check completed.") ? log
                                                                                                : nullptr;
        },
        kStartTimeout));
    Sleep(1000);  // whatever the check logs after its error
    EXPECT_TRUE(HasLineContaining(log, L"STAT")) << LogText(log);
    EXPECT_FALSE(HasLineContaining(log, L"Check completed.")) << LogText(log);
    EXPECT_FALSE(HasLineContaining(log, Widen(kPassword)));
    EXPECT_EQ(watcher.Close(), 0u);
    DeleteTree(root);
  }
}

// A server that stops answering mid-listing holds the check for the whole socket time-out.
// Meanwhile the window answers, the process idles, and "Stop Checking" ends the check at once.
TEST(ScriptedServerEndToEnd, TheWindowAnswersWhileAServerStallsAndStopCheckingEndsTheCheck) {
  CWinsock winsock;
  CFakeSession session{"+OK scripted POP3 ready\r\n", Login(false)};
  session.replies.push_back({"STAT", "+OK 5 500\r\n"});
  session.replies.push_back({"UIDL", ""});  // never answered
  CFakeServer server(session);

  const std::wstring root = InstanceRoot(L"E2eStall");
  ASSERT_NO_FATAL_FAILURE(WriteInstance(root, server.Port()));
  constexpr DWORD kSocketTimeoutSeconds = 40;
  ASSERT_TRUE(SetNumber(root, L"SocketTimeout", kSocketTimeoutSeconds));
  CRunningWatcher watcher(L"mailbox=E2eStall", L"Tidewatch - E2eStall", false);
  ASSERT_NE(watcher.Window(), nullptr);
  HWND log = watcher.OpenLogWindow();
  ASSERT_NE(log, nullptr);

  watcher.Post(ID_CHECK_NOW, COMMAND_FROM_OUTSIDE);
  // A window that does not answer shows no new line either; what follows tells why.
  EXPECT_TRUE(WaitForNewestLogLine(log, L"Checking for mail on Scripted", kStartTimeout)) << LogText(log);
  Sleep(500);  // the check now waits for the listing

  for (int i = 0; i < 5; ++i) {
    const ULONGLONG start = GetTickCount64();
    DWORD_PTR result = 0;
    EXPECT_NE(SendMessageTimeoutW(watcher.Window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 200, &result), 0) << i;
    EXPECT_LT(GetTickCount64() - start, 200u) << i;
    Sleep(100);
  }

  // Waiting takes no CPU to speak of: a busy loop would take most of the second.
  auto cpuMs = [&] {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(watcher.Program().process.Get(), &created, &exited, &kernel, &user)) return 0ull;
    auto ms = [](const FILETIME& t) {
      return ((ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 10000;
    };
    return ms(kernel) + ms(user);
  };
  const ULONGLONG cpuBefore = cpuMs();
  Sleep(1000);
  EXPECT_LT(cpuMs() - cpuBefore, 300u);

  const ULONGLONG stopped = GetTickCount64();
  watcher.Post(ID_STOP_CHECKING);
  ASSERT_TRUE(WaitForNewestLogLine(log, L"Check cancelled.", kStartTimeout)) << LogText(log);
  EXPECT_LT(GetTickCount64() - stopped, kSocketTimeoutSeconds * 1000 / 4);
  Sleep(500);  // whatever the check logs after the stop
  std::vector<std::wstring> lines = LogLines(log);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::wstring& l) { return WithoutStamp(l) == L"Check cancelled."; }),
            1)
      << LogText(log);
  EXPECT_FALSE(HasLineContaining(log, L"Check completed.")) << LogText(log);
  EXPECT_EQ(server.Answered().back(), "UIDL");  // the session ended with the client's close

  // A later check runs: the scripted server is gone, so it ends with the connect's error.
  watcher.Post(ID_CHECK_NOW, COMMAND_FROM_OUTSIDE);
  EXPECT_TRUE(WaitForWindow([&] { return HasLineContaining(log, L"Call to connect failed") ? log : nullptr; },
                            kStartTimeout))
      << LogText(log);
  EXPECT_EQ(watcher.Close(), 0u);
  DeleteTree(root);
}

}  // namespace tw
