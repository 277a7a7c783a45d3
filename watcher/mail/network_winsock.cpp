// Windows Sockets for the Windows build.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>

#include "mail_exceptions.h"
#include "network.h"

namespace tw {

namespace {

void SetReceiveTimeoutOn(SOCKET s, std::uint32_t ms) {
  DWORD value = ms;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
}

class CWinsockStream : public CByteStream {
 public:
  explicit CWinsockStream(SOCKET s) : m_socket(s) {}
  ~CWinsockStream() override { closesocket(m_socket); }
  std::size_t Receive(char* buffer, std::size_t size) override {
    int n = recv(m_socket, buffer, static_cast<int>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size), 0);
    if (n == SOCKET_ERROR)
      throw CSocketException(CSocketException::kRead, FormatText("Socket Read Error %d.", WSAGetLastError()));
    return static_cast<std::size_t>(n);
  }
  void SetReceiveTimeout(std::uint32_t ms) override { SetReceiveTimeoutOn(m_socket, ms); }
  std::size_t Send(const char* data, std::size_t length) override {
    int n = send(m_socket, data, static_cast<int>(length > 0x7FFFFFFF ? 0x7FFFFFFF : length), 0);
    if (n == SOCKET_ERROR || n == 0)
      throw CSocketException(CSocketException::kWrite,
                             FormatText("Socket Write Error %d.", n == 0 ? 0 : WSAGetLastError()));
    return static_cast<std::size_t>(n);
  }

 private:
  SOCKET m_socket;
};

ConnectFailure Classify(int code) {
  switch (code) {
    case WSAECONNREFUSED: return ConnectFailure::kRefused;
    case WSAETIMEDOUT: return ConnectFailure::kTimedOut;
    case WSAENETUNREACH: return ConnectFailure::kNetworkUnreachable;
    case WSAEHOSTUNREACH: return ConnectFailure::kHostUnreachable;
    default: return ConnectFailure::kOther;
  }
}

// A blocking connect waits as long as the system likes (about 21 s, retries included); a
// non-blocking one lets the wait follow the setting. Returns 0 or the error code, the socket
// back in blocking mode.
int ConnectWithin(SOCKET s, const sockaddr* address, int length, std::uint32_t ms) {
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) == SOCKET_ERROR) return WSAGetLastError();
  if (connect(s, address, length) == SOCKET_ERROR) {
    const int code = WSAGetLastError();
    if (code != WSAEWOULDBLOCK) return code;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval wait{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
    const int ready = select(0, nullptr, &writable, &failed, &wait);
    if (ready == SOCKET_ERROR) return WSAGetLastError();
    if (ready == 0) return WSAETIMEDOUT;
    // Windows reports a failed connect through the exception set, never as writable.
    if (FD_ISSET(s, &failed)) {
      int error = 0;
      int size = sizeof error;
      if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == SOCKET_ERROR)
        return WSAGetLastError();
      return error != 0 ? error : WSAECONNREFUSED;
    }
  }
  u_long blocking = 0;
  if (ioctlsocket(s, FIONBIO, &blocking) == SOCKET_ERROR) return WSAGetLastError();
  return 0;
}

}  // namespace

std::unique_ptr<CByteStream> ConnectTcp(const std::string& host, int port, std::int32_t timeoutSeconds) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(HostForLookup(host).c_str(), nullptr, &hints, &found);
  if (lookup != 0 || !found) {
    if (found) freeaddrinfo(found);
    if (lookup == WSATRY_AGAIN)
      throw CSocketException(CSocketException::kConnect,
                             "Unable to connect to server " + host + ". The name lookup failed for now.");
    throw CSocketException(CSocketException::kConnect, "Unable to connect to server " + host + ".");
  }
  std::unique_ptr<addrinfo, void(WSAAPI*)(addrinfo*)> addresses(found, freeaddrinfo);

  const u_short networkPort = htons(static_cast<u_short>(port));
  const std::uint32_t receiveMs = ReceiveTimeoutMs(timeoutSeconds);
  const std::uint32_t connectMs = ConnectTimeoutMs(timeoutSeconds);
  int socketError = 0;
  int connectError = 0;
  for (addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family == AF_INET)
      reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_port = networkPort;
    else if (a->ai_family == AF_INET6)
      reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_port = networkPort;
    else
      continue;
    SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) {
      socketError = WSAGetLastError();
      continue;
    }
    if (receiveMs) SetReceiveTimeoutOn(s, receiveMs);
    const int code = ConnectWithin(s, a->ai_addr, static_cast<int>(a->ai_addrlen), connectMs);
    if (code == 0) return std::make_unique<CWinsockStream>(s);
    closesocket(s);
    // An IPv6 address tried from a machine without an IPv6 route says nothing about the
    // server: keep the reason another address gave.
    if (connectError == 0 || Classify(code) != ConnectFailure::kNetworkUnreachable) connectError = code;
  }
  if (connectError == 0) {
    if (socketError == WSAENETDOWN)
      throw CSocketException(CSocketException::kConnect,
                             "Socket Connect Error - The network subsystem or the associated service "
                             "provider has failed.");
    throw CSocketException(CSocketException::kConnect, FormatText("Socket Connect Error %d.", socketError));
  }
  throw CSocketException(CSocketException::kConnect,
                         ConnectFailedText(host, port, connectError, Classify(connectError)));
}

int PlatformNetworkStartup() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data);
}

void PlatformNetworkCleanup() {
  WSACleanup();
}

}  // namespace tw
