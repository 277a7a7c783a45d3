// Windows Sockets for the Windows build.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>

#include "mail_exceptions.h"
#include "message_wait_win32.h"
#include "network.h"

namespace tw {

namespace {

// A socket's readiness as an event the user-interface thread can wait on beside its
// messages. The event select makes the socket non-blocking for the rest of its life; every
// receive, send and connect tries first and waits only when the socket would block, so a
// readiness reported before the wait is never missed.
class CSocketEvent {
 public:
  CSocketEvent() : m_event(WSACreateEvent()) {}
  ~CSocketEvent() {
    if (m_event != WSA_INVALID_EVENT) WSACloseEvent(m_event);
  }
  CSocketEvent(const CSocketEvent&) = delete;
  CSocketEvent& operator=(const CSocketEvent&) = delete;
  // 0 or the error code.
  int Select(SOCKET s) {
    if (m_event == WSA_INVALID_EVENT) return WSAGetLastError();
    if (WSAEventSelect(s, m_event, FD_READ | FD_WRITE | FD_CLOSE | FD_CONNECT) == SOCKET_ERROR)
      return WSAGetLastError();
    return 0;
  }
  // Waits for the socket with the thread's messages handled; resets the event and fills
  // events when the socket is ready. Throws CCancelledException when the check is stopped.
  WaitOutcome Wait(SOCKET s, DWORD ms, WSANETWORKEVENTS& events) {
    const WaitOutcome outcome = WaitHandlingMessages(m_event, ms);
    if (outcome == WaitOutcome::kCancelled) throw CCancelledException();
    events = WSANETWORKEVENTS{};
    if (outcome == WaitOutcome::kReady && WSAEnumNetworkEvents(s, m_event, &events) == SOCKET_ERROR)
      return WaitOutcome::kFailed;
    return outcome;
  }

 private:
  WSAEVENT m_event;
};

class CWinsockStream : public CByteStream {
 public:
  CWinsockStream(SOCKET s, std::unique_ptr<CSocketEvent> event, std::uint32_t receiveMs)
      : m_socket(s), m_event(std::move(event)), m_receiveMs(receiveMs) {}
  ~CWinsockStream() override { closesocket(m_socket); }
  std::size_t Receive(char* buffer, std::size_t size) override {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
      ThrowIfNetworkCancelled();
      const int n = recv(m_socket, buffer, static_cast<int>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size), 0);
      if (n != SOCKET_ERROR) return static_cast<std::size_t>(n);
      int code = WSAGetLastError();
      if (code == WSAEWOULDBLOCK) {
        DWORD left = INFINITE;
        if (m_receiveMs) {
          const ULONGLONG spent = GetTickCount64() - start;
          left = spent >= m_receiveMs ? 0 : static_cast<DWORD>(m_receiveMs - spent);
        }
        WSANETWORKEVENTS events;
        const WaitOutcome outcome =
            left == 0 ? WaitOutcome::kTimedOut : m_event->Wait(m_socket, left, events);
        if (outcome == WaitOutcome::kReady) continue;
        // The same text a blocking receive gave when its time-out passed.
        code = outcome == WaitOutcome::kTimedOut ? WSAETIMEDOUT : static_cast<int>(GetLastError());
      }
      throw CSocketException(CSocketException::kRead, FormatText("Socket Read Error %d.", code));
    }
  }
  void SetReceiveTimeout(std::uint32_t ms) override { m_receiveMs = ms; }
  bool Readable() override {
    // select leaves the event selection as it is; a closed or failed socket counts as readable.
    fd_set read;
    FD_ZERO(&read);
    FD_SET(m_socket, &read);
    timeval now{0, 0};
    return select(0, &read, nullptr, nullptr, &now) > 0;
  }
  std::size_t Send(const char* data, std::size_t length) override {
    for (;;) {
      ThrowIfNetworkCancelled();
      const int n = send(m_socket, data, static_cast<int>(length > 0x7FFFFFFF ? 0x7FFFFFFF : length), 0);
      if (n > 0) return static_cast<std::size_t>(n);
      int code = n == 0 ? 0 : WSAGetLastError();
      if (code == WSAEWOULDBLOCK) {
        // A send waited without a limit before, as long as the peer's window stayed shut.
        WSANETWORKEVENTS events;
        if (m_event->Wait(m_socket, INFINITE, events) == WaitOutcome::kReady) continue;
        code = static_cast<int>(GetLastError());
      }
      throw CSocketException(CSocketException::kWrite, FormatText("Socket Write Error %d.", code));
    }
  }

 private:
  SOCKET m_socket;
  std::unique_ptr<CSocketEvent> m_event;
  std::uint32_t m_receiveMs;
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

// A blocking connect waits as long as the system likes (about 21 s, retries included) with the
// window frozen; this one follows the setting and handles the thread's messages meanwhile.
// Returns 0 or the error code; throws CCancelledException when the check is stopped.
int ConnectWithin(SOCKET s, CSocketEvent& event, const sockaddr* address, int length, std::uint32_t ms) {
  if (const int code = event.Select(s)) return code;
  if (connect(s, address, length) == SOCKET_ERROR) {
    const int code = WSAGetLastError();
    if (code != WSAEWOULDBLOCK) return code;
    const ULONGLONG start = GetTickCount64();
    for (;;) {
      const ULONGLONG spent = GetTickCount64() - start;
      if (spent >= ms) return WSAETIMEDOUT;
      WSANETWORKEVENTS events;
      const WaitOutcome outcome = event.Wait(s, static_cast<DWORD>(ms - spent), events);
      if (outcome == WaitOutcome::kTimedOut) return WSAETIMEDOUT;
      if (outcome == WaitOutcome::kFailed) return static_cast<int>(GetLastError());
      if (events.lNetworkEvents & FD_CONNECT) return events.iErrorCode[FD_CONNECT_BIT];
    }
  }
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
  ThrowIfNetworkCancelled();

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
    int code = 0;
    auto event = std::make_unique<CSocketEvent>();
    try {
      code = ConnectWithin(s, *event, a->ai_addr, static_cast<int>(a->ai_addrlen), connectMs);
    } catch (...) {
      closesocket(s);
      throw;
    }
    if (code == 0) return std::make_unique<CWinsockStream>(s, std::move(event), receiveMs);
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
