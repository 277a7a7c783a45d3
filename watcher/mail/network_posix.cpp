// POSIX sockets for the native build.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>

#include "mail_exceptions.h"
#include "network.h"

namespace tw {

namespace {

// SO_RCVTIMEO takes a timeval, so 2500 ms becomes 2 s and 500000 µs. A value of 0 ms leaves both
// fields zero, which means no limit.
void SetReceiveTimeoutOn(int fd, std::uint32_t ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

class CPosixStream : public CByteStream {
 public:
  explicit CPosixStream(int fd) : m_fd(fd) {}
  ~CPosixStream() override { close(m_fd); }
  // The native stream waits without handling messages, so only a request made before a
  // wait can end it.
  std::size_t Receive(char* buffer, std::size_t size) override {
    ThrowIfNetworkCancelled();
    for (;;) {
      ssize_t n = recv(m_fd, buffer, size, 0);
      // A return of 0 is the peer's close. A passed SO_RCVTIMEO limit comes back as -1 with EAGAIN
      // or EWOULDBLOCK and is thrown as a read error with that errno.
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno == EINTR) continue;
      throw CSocketException(CSocketException::kRead, FormatText("Socket Read Error %d.", errno));
    }
  }
  void SetReceiveTimeout(std::uint32_t ms) override { SetReceiveTimeoutOn(m_fd, ms); }
  bool Readable() override {
    pollfd ready{m_fd, POLLIN, 0};
    // A zero timeout makes poll return at once. Any reported event counts, so an orderly close or
    // hang-up makes the stream readable too.
    return poll(&ready, 1, 0) > 0;
  }
  std::size_t Send(const char* data, std::size_t length) override {
    ThrowIfNetworkCancelled();
    for (;;) {
      // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE failure instead of a SIGPIPE that
      // would end the process.
      ssize_t n = send(m_fd, data, length, MSG_NOSIGNAL);
      if (n > 0) return static_cast<std::size_t>(n);
      if (n < 0 && errno == EINTR) continue;
      // A return of 0 sets no errno, so it is reported with code 0.
      throw CSocketException(CSocketException::kWrite,
                             FormatText("Socket Write Error %d.", n < 0 ? errno : 0));
    }
  }

 private:
  int m_fd;
};

ConnectFailure Classify(int code) {
  switch (code) {
    case ECONNREFUSED: return ConnectFailure::kRefused;
    case ETIMEDOUT: return ConnectFailure::kTimedOut;
    case ENETUNREACH: return ConnectFailure::kNetworkUnreachable;
    case EHOSTUNREACH: return ConnectFailure::kHostUnreachable;
    default: return ConnectFailure::kOther;
  }
}

// A blocking connect waits as long as the system likes (minutes); a non-blocking one lets
// the wait follow the setting. Returns 0 or the error code, the socket back in blocking mode.
int ConnectWithin(int fd, const sockaddr* address, socklen_t length, std::uint32_t ms) {
  // The flags are read first so that the same value can put the socket back into blocking mode
  // after a successful connect.
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return errno;
  if (connect(fd, address, length) != 0) {
    // An interrupted non-blocking connect carries on by itself, as one in progress does.
    if (errno != EINPROGRESS && errno != EINTR) return errno;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      // Recomputed on each pass, so a poll interrupted by EINTR waits only for what is left of ms.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return ETIMEDOUT;
      pollfd wait{fd, POLLOUT, 0};
      const int ready = poll(&wait, 1, static_cast<int>(left));
      // Writability, or an error event, means the handshake has finished one way or the other;
      // SO_ERROR below tells which.
      if (ready > 0) break;
      if (ready < 0 && errno != EINTR) return errno;
    }
    int error = 0;
    socklen_t size = sizeof error;
    // SO_ERROR holds the connect's result: 0 on success, otherwise a code such as ECONNREFUSED,
    // which Classify maps.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    if (error != 0) return error;
  }
  // Reached only on success. Every error return above leaves the socket for the caller to close.
  if (fcntl(fd, F_SETFL, flags) != 0) return errno;
  return 0;
}

}  // namespace

std::unique_ptr<CByteStream> ConnectTcp(const std::string& host, int port, std::int32_t timeoutSeconds) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // No service is passed; the port is written into each result in the loop below.
  const int lookup = getaddrinfo(HostForLookup(host).c_str(), nullptr, &hints, &found);
  if (lookup != 0 || !found) {
    if (found) freeaddrinfo(found);
    // EAI_AGAIN is the resolver's temporary failure, and it gets its own wording.
    if (lookup == EAI_AGAIN)
      throw CSocketException(CSocketException::kConnect,
                             "Unable to connect to server " + host + ". The name lookup failed for now.");
    throw CSocketException(CSocketException::kConnect, "Unable to connect to server " + host + ".");
  }
  // From here the list is freed on every exit, the throws below included.
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, freeaddrinfo);
  // A cancel requested by the time the lookup returns stops the attempt before any socket is made.
  ThrowIfNetworkCancelled();

  const auto networkPort = htons(static_cast<std::uint16_t>(port));
  const std::uint32_t receiveMs = ReceiveTimeoutMs(timeoutSeconds);
  const std::uint32_t connectMs = ConnectTimeoutMs(timeoutSeconds);
  int socketError = 0;
  int connectError = 0;
  // Addresses are tried in resolver order. Families other than IPv4 and IPv6 are skipped because
  // there is no port field here to set.
  for (addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family == AF_INET)
      reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_port = networkPort;
    else if (a->ai_family == AF_INET6)
      reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_port = networkPort;
    else
      continue;
    int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0) {
      socketError = errno;
      continue;
    }
    // Set before connecting so the returned stream already has it; 0 (no limit) leaves the
    // socket's default.
    if (receiveMs) SetReceiveTimeoutOn(fd, receiveMs);
    const int code = ConnectWithin(fd, a->ai_addr, a->ai_addrlen, connectMs);
    if (code == 0) return std::make_unique<CPosixStream>(fd);
    close(fd);
    // An IPv6 address tried from a machine without an IPv6 route says nothing about the
    // server: keep the reason another address gave.
    if (connectError == 0 || Classify(code) != ConnectFailure::kNetworkUnreachable) connectError = code;
  }
  // connectError is still 0 only when no connect was attempted. Either every socket() call failed,
  // leaving the last errno in socketError, or no address had a usable family, leaving socketError
  // at 0.
  if (connectError == 0)
    throw CSocketException(CSocketException::kConnect, FormatText("Socket Connect Error %d.", socketError));
  throw CSocketException(CSocketException::kConnect,
                         ConnectFailedText(host, port, connectError, Classify(connectError)));
}

// POSIX needs no startup, so the counter in the shared code only counts.
int PlatformNetworkStartup() {
  return 0;
}
void PlatformNetworkCleanup() {}

}  // namespace tw
