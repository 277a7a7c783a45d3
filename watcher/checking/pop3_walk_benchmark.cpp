// Walks POP3 mailboxes of 1000 and 10000 messages on the test Dovecot and prints messages
// per second, receive calls and bytes received; then runs whole checks of one account on the
// same mailbox, first and repeated, with wall time, CPU time and the process's peak memory.
// Not a test: a measurement to compare builds and changes by. Needs TIDEWATCH_DOVECOT_DIR of a
// running fixture (see docs/benchmarks.md).
#ifdef _WIN32
#include <windows.h>

#include <psapi.h>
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
#include "mail_account.h"
#include "mail_icon.h"
#include "message_list.h"
#include "message_summary.h"
#include "network.h"
#include "pop3_client.h"

namespace {

// Adds the process's user and system CPU time in seconds. FILETIME values count 100-nanosecond
// units, so 30,000,000 units divided by 1e7 is 3.0 s.
double CpuSeconds() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto value = [](const FILETIME& f) {
    return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  };
  return (value(kernel) + value(user)) / 1e7;
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // The seconds and microseconds of both user and system time are added separately, for example 2
  // s plus 250000 µs gives 2.25.
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#endif
}

// Reports the highest memory the process has held so far, never a current figure, so the value can
// only grow across the runs. Windows gives the peak working set in bytes; Linux gives ru_maxrss in
// kilobytes, hence the different divisors.
double PeakMegabytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize / (1024.0 * 1024.0);
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
#endif
}

// Checks the mailbox twice (the first check finds every message new, the second finds every
// one again) and prints what each cost.
void MeasureChecks(const tw::testing::CDovecot& server, tw::CActivityLog& log, tw::CClock& clock,
                   const tw::CGlobalSettings& settings, int count) {
  using namespace tw;
  // Sets up a separate watcher with one POP3 account and one default icon for the same mailbox
  // user, sharing the caller's log, clock and settings.
  CNullDesktop desktop;
  CAccountContext context{log, clock, desktop, settings};
  CAccountList accounts;
  accounts.context = &context;
  auto account = std::make_unique<CPop3Account>();
  account->id = "1";
  account->name = "Benchmark";
  account->mailServer = server.host;
  account->port = server.pop3Port;
  account->profile = "tw8";
  account->password = testing::kDovecotPassword;
  accounts.Append(std::move(account));
  // The account is active for both checks and deactivated after them.
  accounts.ActivateAll();
  CIconList icons;
  icons.Append(MakeDefaultIcon(accounts));
  CMessageList messages;
  // The host is built from the icons and the engine takes the accounts, log, clock, dialer, host
  // and icons together; both are set up before any check runs.
  tw::CRulelessCheckHost host(icons);
  CNoDialer dialer;
  CCheckEngine engine({accounts, log, clock, dialer, host, icons});
  bool firstCheck = true;
  // The same message list carries over between the two runs, so the second check begins with the
  // records the first produced.
  for (const char* which : {"first", "repeated"}) {
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = engine.CheckAccounts(accounts, messages, firstCheck, 0, CheckMode::Normal);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Peak memory is sampled after each check, so the second line shows the higher of the two runs
    // so far.
    std::printf("%5d messages, %-8s check: %.2f s wall, %.2f s CPU, peak memory %.1f MB, %zu records%s\n",
                count, which, wall, CpuSeconds() - cpu, PeakMegabytes(), messages.Count(),
                ok ? "" : " (FAILED)");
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
  // Here settings keep their constructed values; only the login below passes an explicit
  // 120-second timeout.
  CGlobalSettings settings;
  CSystemClock clock;
  CActivityLog log(settings, clock);
  // Networking has to be up before the first client logs in, and StopNetworking runs once after
  // both sizes.
  StartNetworking(log);
  for (int count : {1000, 10000}) {
    // Clears the mailbox so each size starts from exactly count messages.
    server->ClearMailbox("tw8");
    for (int i = 0; i < count; ++i) {
      char message[256];
      // Each message's minute is i % 60, so message 125 is dated 10:05. The longest text, at i =
      // 9999, fits the 256-byte buffer.
      std::snprintf(message, sizeof message,
                    "From: sender%d@example.com\nTo: tw8@example.com\nSubject: message %d\n"
                    "Date: Tue, 15 Dec 2026 10:%02d:00 +0000\n\nbody %d\n",
                    i, i, i % 60, i);
      server->DeliverMessage("tw8", message);
    }
    CPop3Client pop(log);
    pop.Login(server->host, server->pop3Port, "tw8", testing::kDovecotPassword, 120);
    auto start = std::chrono::steady_clock::now();
    bool first = true;
    int walked = 0;
    for (;;) {
      CMessageSummary summary;
      // The loop ends when the client reports no further summary. Only this loop is inside the
      // timed span.
      if (!pop.GetNextSummary(first, summary)) break;
      ++walked;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The receive count and bytes come from the connection the walk used, read before Logout.
    const CSocketConnection* c = pop.CurrentConnection();
    std::printf("%5d messages: %.2f s, %.0f messages/s, %llu receive calls, %llu bytes\n", walked, seconds,
                walked / seconds, static_cast<unsigned long long>(c->ReceiveCalls()),
                static_cast<unsigned long long>(c->BytesReceived()));
    // The walk's session ends before the checks, which log in to the same mailbox with their own
    // account.
    pop.Logout();
    MeasureChecks(*server, log, clock, settings, count);
  }
  StopNetworking();
  return 0;
}
