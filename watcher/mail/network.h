// The network seam: a connected byte stream to a mail server, and the process-wide
// networking start and stop. Winsock on Windows, POSIX sockets natively, in-memory
// streams in tests; TLS can wrap a stream without the protocol clients noticing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tw {

class CActivityLog;

class CByteStream {
 public:
  // What Receive returns when it took something from the peer that holds nothing for the
  // caller (a TLS record without data): the caller looks at its clock and asks again.
  static constexpr std::size_t kNothingForTheCaller = static_cast<std::size_t>(-1);

  virtual ~CByteStream() = default;
  // Up to size bytes; 0 when the peer has closed; kNothingForTheCaller from a layer that
  // received a message without data. Failures (a time-out included) throw CSocketException of
  // kind read with the system's error code in the text.
  virtual std::size_t Receive(char* buffer, std::size_t size) = 0;
  // Some of the bytes, at least one; failures throw CSocketException of kind write.
  virtual std::size_t Send(const char* data, std::size_t length) = 0;
  // How long a Receive may wait, in milliseconds (0: for ever); streams without a clock of
  // their own ignore it.
  virtual void SetReceiveTimeout(std::uint32_t ms) { (void)ms; }
  // Whether a Receive now would return without waiting (bytes have come, or the peer has
  // closed); asked without waiting. A stream that cannot tell says false.
  virtual bool Readable() { return false; }
};

// The receive time-out in milliseconds for a "SocketTimeout" in seconds: 0 (none) for 0 or
// less, at most 2147483647.
std::uint32_t ReceiveTimeoutMs(std::int32_t seconds);

// Opens a TCP connection, or throws CSocketException of kind connect with the text the
// activity log shows. The host is a name, an IPv4 address or an IPv6 address (bare or in
// brackets); every address the name resolves to is tried in the order the resolver gives,
// each for at most ConnectTimeoutMs(timeoutSeconds).
std::unique_ptr<CByteStream> ConnectTcp(const std::string& host, int port, std::int32_t timeoutSeconds);

// How long one connect attempt may wait, in milliseconds. It follows the receive time-out,
// but a setting of "none" still bounds the connect: a server that never answers the
// handshake must not hold a check for ever.
std::uint32_t ConnectTimeoutMs(std::int32_t seconds);

// The host as the resolver takes it: "[::1]" becomes "::1".
std::string HostForLookup(const std::string& host);

// Why connecting failed, as the platform halves classify their error codes.
enum class ConnectFailure { kRefused, kTimedOut, kNetworkUnreachable, kHostUnreachable, kOther };

// The activity log's line for a failed connect: the historical prefix with the system's code,
// then the port and the reason.
std::string ConnectFailedText(const std::string& host, int port, int code, ConnectFailure reason);

// Stopping the network waits of a check. A request makes the wait in progress and every
// later one throw CCancelledException until it is cleared; a check clears it when it starts
// and when it ends. The user-interface thread's own waits see a request made while they
// handle the thread's messages.
void RequestNetworkCancel();
void ClearNetworkCancel();
bool NetworkCancelRequested();
// Throws CCancelledException when a request stands.
void ThrowIfNetworkCancelled();

// The sockets layer is brought up for its first user and down after its last.
bool StartNetworking(CActivityLog& log);
bool StopNetworking();
int NetworkingUsers();

// Platform halves of the counter: 0 or the system's error code.
int PlatformNetworkStartup();
void PlatformNetworkCleanup();

}  // namespace tw
