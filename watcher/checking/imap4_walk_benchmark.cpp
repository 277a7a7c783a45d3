// Walks IMAP4 mailboxes of 1000 and 10000 messages on the test Dovecot (user tw15) and
// prints messages per second, receive calls and bytes received; then runs two whole checks
// of one IMAP4 account on the same mailbox, with wall and CPU time. Not a test: a
// measurement to compare builds and changes by. Needs TIDEWATCH_DOVECOT_DIR of a running
// fixture (see docs/benchmarks.md).
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <chrono>
#include <cstdio>
#include <memory>

#include "activity_log.h"
#include "check_engine.h"
#include "clock.h"
#include "desktop.h"
#include "dovecot_fixture.h"
#include "global_settings.h"
#include "imap4_client.h"
#include "mail_account.h"
#include "mail_icon.h"
#include "message_list.h"
#include "message_summary.h"
#include "network.h"

namespace {

// Adds user and system time for the whole process, so the figure also counts any other thread busy
// during the measured span. FILETIME counts 100-nanosecond units, hence the division by 1e7:
// 25,000,000 units is 2.5 s.
double CpuSeconds() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  // Joins the two 32-bit halves of a FILETIME into one 64-bit count.
  auto value = [](const FILETIME& f) {
    return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  };
  return (value(kernel) + value(user)) / 1e7;
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Whole seconds and microseconds are summed separately, so 1 s plus 500000 µs gives 1.5.
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#endif
}

// A check asks the server for each message's read flag besides the walk's three fetches.
void MeasureChecks(const tw::testing::CDovecot& server, tw::CActivityLog& log, tw::CClock& clock,
                   const tw::CGlobalSettings& settings, int count) {
  using namespace tw;
  // Builds a separate one-account, one-icon watcher that reuses the caller's log, clock and
  // settings. Its checks run on the mailbox that main has just filled and walked.
  CNullDesktop desktop;
  CAccountContext context{log, clock, desktop, settings};
  CAccountList accounts;
  accounts.context = &context;
  auto account = std::make_unique<CImap4Account>();
  account->id = "1";
  account->name = "Benchmark";
  account->mailServer = server.host;
  account->port = server.imapPort;
  account->profile = "tw15";
  account->password = testing::kDovecotPassword;
  accounts.Append(std::move(account));
  // Accounts are activated before any check and deactivated once both checks are done, at the end
  // of this function.
  accounts.ActivateAll();
  CIconList icons;
  icons.Append(MakeDefaultIcon(accounts));
  CMessageList messages;
  tw::CRulelessCheckHost host(icons);
  CNoDialer dialer;
  CCheckEngine engine({accounts, log, clock, dialer, host, icons});
  bool firstCheck = true;
  // Both runs fill the same message list, so the repeated check starts from the records the first
  // one left. The printed count is the list's size after each run.
  for (const char* which : {"first", "repeated"}) {
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = engine.CheckAccounts(accounts, messages, firstCheck, 0, CheckMode::Normal);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%5d messages, %-8s check: %.2f s wall, %.2f s CPU, %zu records%s\n", count, which, wall,
                CpuSeconds() - cpu, messages.Count(), ok ? "" : " (FAILED)");
  }
  accounts.DeactivateAll();
}

}  // namespace

int main() {
  using namespace tw;
  auto server = testing::CDovecot::FromEnvironment();
  if (!server) {
    std::fprintf(stderr, "TIDEWATCH_DOVECOT_DIR does not name a running test Dovecot\n");
    return 2;
  }
  CGlobalSettings settings;
  // Socket waits get the same two minutes as the walk's login timeout below.
  settings.socketTimeout = 120;
  CSystemClock clock;
  CActivityLog log(settings, clock);
  // Networking is started once, before any client connects, and stopped only after both mailbox
  // sizes are measured.
  StartNetworking(log);
  for (int count : {1000, 10000}) {
    // Emptying the mailbox first keeps the 10,000-message run from also holding the earlier 1,000.
    server->ClearMailbox("tw15");
    for (int i = 0; i < count; ++i) {
      char message[256];
      // The minute cycles with i % 60, so message 61 is dated 10:01. Even at i = 9999 the text
      // stays well inside the 256-byte buffer.
      std::snprintf(message, sizeof message,
                    "From: sender%d@example.com\nTo: tw15@example.com\nSubject: message %d\n"
                    "Date: Tue, 15 Dec 2026 10:%02d:00 +0000\n\nbody %d\n",
                    i, i, i % 60, i);
      server->DeliverMessage("tw15", message);
    }
    CImap4Client imap(log);
    imap.Login(server->host, server->imapPort, "tw15", testing::kDovecotPassword, 120);
    auto start = std::chrono::steady_clock::now();
    bool first = true;
    int walked = 0;
    for (;;) {
      CMessageSummary summary;
      // Only the walk is timed, from the first summary until the client reports no more; the login
      // above is outside the span.
      if (!imap.GetNextSummary(first, summary)) break;
      ++walked;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The counters are read before Logout, while the walk's connection is still the current one.
    const CSocketConnection* c = imap.CurrentConnection();
    std::printf("%5d messages: %.2f s, %.0f messages/s, %llu receive calls, %llu bytes\n", walked, seconds,
                walked / seconds, static_cast<unsigned long long>(c->ReceiveCalls()),
                static_cast<unsigned long long>(c->BytesReceived()));
    imap.Logout();
    MeasureChecks(*server, log, clock, settings, count);
  }
  StopNetworking();
  return 0;
}
