// Windows Sockets for the Windows build.
#include <windows.h>
#include <winsock2.h>

#include "mail_exceptions.h"
#include "network.h"

namespace tw {

namespace {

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
  void SetReceiveTimeout(std::uint32_t ms) override {
    DWORD value = ms;
    setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
  }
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

}  // namespace

std::unique_ptr<CByteStream> ConnectTcp(const std::string& host, int port, std::int32_t timeoutSeconds) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) {
    int code = WSAGetLastError();
    if (code == WSAENETDOWN)
      throw CSocketException(CSocketException::kConnect,
                             "Socket Connect Error - The network subsystem or the associated service "
                             "provider has failed.");
    throw CSocketException(CSocketException::kConnect, FormatText("Socket Connect Error %d.", code));
  }
  if (std::uint32_t ms = ReceiveTimeoutMs(timeoutSeconds)) {
    DWORD value = ms;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  if (hostent* entry = gethostbyname(host.c_str()); entry && entry->h_addr_list && entry->h_addr_list[0]) {
    memcpy(&addr.sin_addr, entry->h_addr_list[0], sizeof addr.sin_addr);
  } else {
    unsigned long dotted = inet_addr(host.c_str());
    if (dotted == INADDR_NONE) {
      closesocket(s);
      throw CSocketException(CSocketException::kConnect, "Unable to connect to server " + host + ".");
    }
    addr.sin_addr.s_addr = dotted;
  }
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == SOCKET_ERROR) {
    int code = WSAGetLastError();
    closesocket(s);
    throw CSocketException(CSocketException::kConnect,
                           FormatText("Call to connect failed: Server %s. Error %d", host.c_str(), code));
  }
  return std::make_unique<CWinsockStream>(s);
}

int PlatformNetworkStartup() {
  WSADATA data;
  return WSAStartup(MAKEWORD(1, 1), &data);
}

void PlatformNetworkCleanup() {
  WSACleanup();
}

}  // namespace tw
