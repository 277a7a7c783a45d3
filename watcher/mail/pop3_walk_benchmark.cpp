// Walks POP3 mailboxes of 1000 and 10000 messages on the test Dovecot and prints messages
// per second, receive calls and bytes received. Not a test: a measurement to compare builds
// and changes by. Needs TIDEWATCH_DOVECOT_DIR of a running fixture (see docs/benchmarks.md).
#include <chrono>
#include <cstdio>

#include "activity_log.h"
#include "clock.h"
#include "dovecot_fixture.h"
#include "global_settings.h"
#include "message_summary.h"
#include "network.h"
#include "pop3_client.h"

int main() {
  using namespace tw;
  auto server = testing::CDovecot::FromEnvironment();
  if (!server) {
    std::fprintf(stderr, "TIDEWATCH_DOVECOT_DIR does not name a running test Dovecot\n");
    return 2;
  }
  CGlobalSettings settings;
  CSystemClock clock;
  CActivityLog log(settings, clock);
  StartNetworking(log);
  for (int count : {1000, 10000}) {
    server->ClearMailbox("tw8");
    for (int i = 0; i < count; ++i) {
      char message[256];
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
      if (!pop.GetNextSummary(first, summary)) break;
      ++walked;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const CSocketConnection* c = pop.CurrentConnection();
    std::printf("%5d messages: %.2f s, %.0f messages/s, %llu receive calls, %llu bytes\n", walked, seconds,
                walked / seconds, static_cast<unsigned long long>(c->ReceiveCalls()),
                static_cast<unsigned long long>(c->BytesReceived()));
  }
  StopNetworking();
  return 0;
}
