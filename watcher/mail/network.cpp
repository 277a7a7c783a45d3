/*
 * Holds the process-wide network state that both platform halves share. It keeps a cancel flag the
 * streams check before waiting, and a user count that brings the sockets layer up on the first
 * start and down on the last stop. It also does the time-out arithmetic, host unbracketing and
 * failure text that ConnectTcp uses.
 */
#include "network.h"

#include "activity_log.h"
#include "mail_exceptions.h"

namespace tw {

namespace {
int g_networkUsers = 0;
bool g_cancelRequested = false;
}  // namespace

void RequestNetworkCancel() {
  g_cancelRequested = true;
}

void ClearNetworkCancel() {
  g_cancelRequested = false;
}

bool NetworkCancelRequested() {
  return g_cancelRequested;
}

void ThrowIfNetworkCancelled() {
  if (g_cancelRequested) throw CCancelledException();
}

std::uint32_t ReceiveTimeoutMs(std::int32_t seconds) {
  if (seconds <= 0) return 0;
  // 2147483 × 1000 = 2147483000 still fits in a signed 32-bit int, so larger counts are capped at
  // 2147483647 instead of multiplying.
  if (seconds >= 2147483) return 2147483647u;
  return static_cast<std::uint32_t>(seconds) * 1000u;
}

std::uint32_t ConnectTimeoutMs(std::int32_t seconds) {
  constexpr std::uint32_t kDefaultMs = 60000;
  // Only "none" differs from the receive rule: -5 gives 60000, while 120 gives 120000.
  return seconds <= 0 ? kDefaultMs : ReceiveTimeoutMs(seconds);
}

std::string HostForLookup(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

std::string ConnectFailedText(const std::string& host, int port, int code, ConnectFailure reason) {
  const char* why = "";
  switch (reason) {
    case ConnectFailure::kRefused: why = ": connection refused"; break;
    case ConnectFailure::kTimedOut: why = ": timed out"; break;
    case ConnectFailure::kNetworkUnreachable: why = ": network unreachable"; break;
    case ConnectFailure::kHostUnreachable: why = ": host unreachable"; break;
    case ConnectFailure::kOther: break;
  }
  return "Call to connect failed: Server " + host + FormatText(". Error %d (port %d%s)", code, port, why);
}

bool StartNetworking(CActivityLog& log) {
  // A failed startup leaves the count at zero, so the next caller tries again.
  if (g_networkUsers == 0) {
    int code = PlatformNetworkStartup();
    if (code != 0) {
      log.AddError(FormatText("WinSock Startup Error %d", code));
      return false;
    }
  }
  ++g_networkUsers;
  return true;
}

bool StopNetworking() {
  // Surplus stops at zero change nothing; cleanup runs only when the count falls from 1 to 0.
  if (g_networkUsers > 0 && --g_networkUsers == 0) PlatformNetworkCleanup();
  return true;
}

int NetworkingUsers() {
  return g_networkUsers;
}

}  // namespace tw
