#include "network.h"

#include "activity_log.h"
#include "mail_exceptions.h"

namespace tw {

namespace {
int g_networkUsers = 0;
}

std::uint32_t ReceiveTimeoutMs(std::int32_t seconds) {
  if (seconds <= 0) return 0;
  if (seconds >= 2147483) return 2147483647u;
  return static_cast<std::uint32_t>(seconds) * 1000u;
}

bool StartNetworking(CActivityLog& log) {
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
  if (g_networkUsers > 0 && --g_networkUsers == 0) PlatformNetworkCleanup();
  return true;
}

int NetworkingUsers() {
  return g_networkUsers;
}

}  // namespace tw
