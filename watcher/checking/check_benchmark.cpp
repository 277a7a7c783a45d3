// Whole checks of one POP3 or IMAP4 account, as the watcher runs them, through a port that may be the
// delaying proxy of testing/benchmarks: the first check of a full mailbox, a repeated check of
// the unchanged mailbox, and a check after one new message. Prints wall time and what the
// proxy counted (the client's flights, which are its round trips, and the bytes it received).
// Not a test; testing/benchmarks/check-benchmark runs it (see docs/benchmarks.md).
//
// Usage: check_benchmark POP3|IMAP4 PORT USER COUNT STATS_FILE [TLS]
//        (TIDEWATCH_DOVECOT_DIR names the fixture; with TLS the port takes TLS on connect, the
//        account names the server "localhost" and, under Windows, the fixture's test CA is
//        trusted in the program's own prefix, so the certificate is checked as in real use)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "activity_log.h"
#include "check_engine.h"
#include "clock.h"
#include "desktop.h"
#include "dovecot_fixture.h"
#include "global_settings.h"
#include "mail_account.h"
#include "mail_icon.h"
#include "message_list.h"
#if defined(_WIN32)
#include "win_test_support.h"
#endif

namespace {

using namespace tw;

std::vector<std::string> StatsLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The proxy writes a connection's line when it ends, a moment after the check closed it.
std::string NextStatsLine(const std::string& path, std::size_t before) {
  for (int i = 0; i < 200; ++i) {
    std::vector<std::string> lines = StatsLines(path);
    if (lines.size() > before) return lines.back();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "(no proxy line)";
}

std::string Message(int n) {
  char text[256];
  std::snprintf(text, sizeof text,
                "From: Sender %d <s%d@example.com>\r\nTo: bench@example.com\r\nSubject: message %d\r\n"
                "Date: Tue, 15 Dec 2026 10:%02d:00 +0000\r\n\r\nbody %d\r\n",
                n, n, n, n % 60, n);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string protocol = argc == 6 || argc == 7 ? argv[1] : "";
  const bool tls = argc == 7 && std::string(argv[6]) == "TLS";
  if ((protocol != "POP3" && protocol != "IMAP4") || (argc == 7 && !tls)) {
    std::fprintf(stderr, "usage: check_benchmark POP3|IMAP4 PORT USER COUNT STATS_FILE [TLS]\n");
    return 2;
  }
  ++argv;
  auto server = testing::CDovecot::FromEnvironment();
  if (!server) {
    std::fprintf(stderr, "TIDEWATCH_DOVECOT_DIR does not name a running test Dovecot\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const std::string user = argv[2];
  const int count = std::atoi(argv[3]);
  const std::string stats = argv[4];
#if defined(_WIN32)
  if (tls && !testing::TrustTestAuthority(server->caCertificate)) {
    std::fprintf(stderr, "the test CA could not be trusted\n");
    return 2;
  }
#endif

  server->ClearMailbox(user);
  for (int i = 0; i < count; ++i) server->DeliverMessage(user, Message(i));

  CGlobalSettings settings;
  CSystemClock clock;
  CActivityLog log(settings, clock);
  CNullDesktop desktop;
  CAccountContext context{log, clock, desktop, settings};
  CAccountList accounts;
  accounts.context = &context;
  std::unique_ptr<CServerAccount> account;
  if (protocol == "IMAP4") {
    account = std::make_unique<CImap4Account>();
  } else {
    account = std::make_unique<CPop3Account>();
  }
  account->id = "1";
  account->name = "Benchmark";
  account->mailServer = tls ? server->tlsHost : server->host;
  account->port = port;
  if (tls) account->SetSecurity(ConnectionSecurity::Tls);
  // What the lines name the run by: "POP3S" and "IMAP4S" over TLS.
  const std::string label = tls ? protocol + "S" : protocol;
  account->profile = user;
  account->password = testing::kDovecotPassword;
  accounts.Append(std::move(account));
  accounts.ActivateAll();
  CIconList icons;
  icons.Append(MakeDefaultIcon(accounts));
  CMessageList messages;
  CRulelessCheckHost host(icons);
  CNoDialer dialer;
  CCheckEngine engine({accounts, log, clock, dialer, host, icons});
  bool firstCheck = true;

  // The repeated check runs nine times and reports its median: one run is at the mercy of
  // the machine's other work.
  // TIDEWATCH_BENCH_REPEATS raises the count, for profiling the repeated check.
  const char* repeatsText = std::getenv("TIDEWATCH_BENCH_REPEATS");
  const int kRepeats = repeatsText && std::atoi(repeatsText) > 0 ? std::atoi(repeatsText) : 9;
  for (const char* scenario : {"first check", "repeated check", "one new message"}) {
    const bool repeated = std::string(scenario) == "repeated check";
    if (std::string(scenario) == "one new message") server->DeliverMessage(user, Message(count));
    std::vector<double> walls;
    std::string proxyLine;
    bool ok = true;
    for (int run = 0; run < (repeated ? kRepeats : 1); ++run) {
      const std::size_t before = StatsLines(stats).size();
      const auto start = std::chrono::steady_clock::now();
      ok &= engine.CheckAccounts(accounts, messages, firstCheck, 0, CheckMode::Normal);
      walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      proxyLine = NextStatsLine(stats, before);
    }
    std::sort(walls.begin(), walls.end());
    std::printf("%-5s %6d messages, %-16s %8.3f s  %s  records=%zu%s\n", label.c_str(), count, scenario,
                walls[walls.size() / 2], proxyLine.c_str(), messages.Count(), ok ? "" : " (FAILED)");
    std::fflush(stdout);
  }
  accounts.DeactivateAll();
  return 0;
}
