// POSIX sockets for the native build.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "mail_exceptions.h"
#include "network.h"

namespace tw {

namespace {

class CPosixStream : public CByteStream {
 public:
  explicit CPosixStream(int fd) : m_fd(fd) {}
  ~CPosixStream() override { close(m_fd); }
  std::size_t Receive(char* buffer, std::size_t size) override {
    for (;;) {
      ssize_t n = recv(m_fd, buffer, size, 0);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno == EINTR) continue;
      throw CSocketException(CSocketException::kRead, FormatText("Socket Read Error %d.", errno));
    }
  }
  void SetReceiveTimeout(std::uint32_t ms) override {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  std::size_t Send(const char* data, std::size_t length) override {
    for (;;) {
      ssize_t n = send(m_fd, data, length, MSG_NOSIGNAL);
      if (n > 0) return static_cast<std::size_t>(n);
      if (n < 0 && errno == EINTR) continue;
      throw CSocketException(CSocketException::kWrite,
                             FormatText("Socket Write Error %d.", n < 0 ? errno : 0));
    }
  }

 private:
  int m_fd;
};

}  // namespace

std::unique_ptr<CByteStream> ConnectTcp(const std::string& host, int port, std::int32_t timeoutSeconds) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0)
    throw CSocketException(CSocketException::kConnect, FormatText("Socket Connect Error %d.", errno));
  if (std::uint32_t ms = ReceiveTimeoutMs(timeoutSeconds)) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found) {
    addr.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
  } else if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    close(fd);
    throw CSocketException(CSocketException::kConnect, "Unable to connect to server " + host + ".");
  }
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int code = errno;
    close(fd);
    throw CSocketException(CSocketException::kConnect,
                           FormatText("Call to connect failed: Server %s. Error %d", host.c_str(), code));
  }
  return std::make_unique<CPosixStream>(fd);
}

int PlatformNetworkStartup() {
  return 0;
}
void PlatformNetworkCleanup() {}

}  // namespace tw
