#include "fake_server.h"

#include <chrono>

#ifdef _WIN32
#include <windows.h>
#include <winsock2.h>
using SocketHandle = SOCKET;
static void CloseSocket(SocketHandle s) {
  closesocket(s);
}
using AddressLength = int;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using SocketHandle = int;
static void CloseSocket(SocketHandle s) {
  close(s);
}
using AddressLength = socklen_t;
#endif

namespace tw::testing {

CFakeServer::CFakeServer(std::vector<std::string> chunks) : m_chunks(std::move(chunks)) {
  SocketHandle s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(0x7F000001);
  addr.sin_port = 0;
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(s, 1);
  AddressLength length = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &length);
  m_port = ntohs(addr.sin_port);
  m_listener = static_cast<long long>(s);
  m_thread = std::thread([this] { Serve(); });
}

CFakeServer::~CFakeServer() {
  Received();
}

std::string CFakeServer::Received() {
  if (m_thread.joinable()) m_thread.join();
  return m_received;
}

void CFakeServer::Serve() {
  auto listener = static_cast<SocketHandle>(m_listener);
  SocketHandle client = accept(listener, nullptr, nullptr);
  CloseSocket(listener);
  for (const std::string& chunk : m_chunks) {
    send(client, chunk.data(), static_cast<int>(chunk.size()), 0);
    // A pause, so the client's receive sees this chunk on its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  // The peer sees the end of the stream at once; what it sent is collected for a moment.
#ifdef _WIN32
  shutdown(client, SD_SEND);
  u_long nonBlocking = 1;
  ioctlsocket(client, FIONBIO, &nonBlocking);
#else
  shutdown(client, SHUT_WR);
#endif
  char buffer[4096];
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until) {
#ifdef _WIN32
    int n = recv(client, buffer, sizeof buffer, 0);
#else
    int n = static_cast<int>(recv(client, buffer, sizeof buffer, MSG_DONTWAIT));
#endif
    if (n == 0) break;
    if (n > 0) {
      m_received.append(buffer, static_cast<std::size_t>(n));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  CloseSocket(client);
}

}  // namespace tw::testing
