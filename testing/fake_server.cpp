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
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
using SocketHandle = int;
static void CloseSocket(SocketHandle s) {
  close(s);
}
using AddressLength = socklen_t;
#endif

namespace tw::testing {

namespace {

using Clock = std::chrono::steady_clock;

// However the client behaves, an interactive session ends by then, so a test cannot hang.
constexpr auto kSessionLimit = std::chrono::seconds(90);
// A command line longer than this ends the session: the server's memory stays bounded.
constexpr std::size_t kMaxLine = 64 * 1024;
// How long a dropping reply keeps reading away what the client sent.
constexpr auto kDropWindow = std::chrono::milliseconds(300);

// Whether the socket has something to read (or was closed) within ms.
bool Readable(SocketHandle s, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval wait{ms / 1000, (ms % 1000) * 1000};
  return select(static_cast<int>(s) + 1, &set, nullptr, nullptr, &wait) > 0;
}

// Up to size bytes of what has arrived, 0 at the end of the stream, -1 on an error.
int ReceiveSome(SocketHandle s, char* buffer, int size) {
  return static_cast<int>(recv(s, buffer, size, 0));
}

bool SendAll(SocketHandle s, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const int n = static_cast<int>(send(s, text.data() + sent, static_cast<int>(text.size() - sent), 0));
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool Matches(const std::string& line, const std::string& command) {
  if (command.empty() || line.size() < command.size()) return false;
  for (std::size_t i = 0; i < command.size(); ++i)
    if (Upper(line[i]) != Upper(command[i])) return false;
  return line.size() == command.size() || line[command.size()] == ' ';
}

}  // namespace

CFakeServer::CFakeServer(std::vector<std::string> chunks) : m_chunks(std::move(chunks)) {
  Listen();
  m_thread = std::thread([this] { ServeChunks(); });
}

CFakeServer::CFakeServer(CFakeSession session) : m_interactive(true), m_session(std::move(session)) {
  Listen();
  m_thread = std::thread([this] { ServeSession(); });
}

void CFakeServer::Listen() {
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
}

CFakeServer::~CFakeServer() {
  Received();
}

std::string CFakeServer::Received() {
  if (m_thread.joinable()) m_thread.join();
  return m_received;
}

std::vector<std::string> CFakeServer::Answered() {
  Received();
  return m_answered;
}

void CFakeServer::ServeChunks() {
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

void CFakeServer::ServeSession() {
  const auto deadline = Clock::now() + kSessionLimit;
  auto left = [&] {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms > 0 ? static_cast<int>(ms < 100 ? ms : 100) : 0;
  };
  auto listener = static_cast<SocketHandle>(m_listener);
  bool connected = false;
  while (!connected && left() > 0) connected = Readable(listener, left());
  if (!connected) {
    CloseSocket(listener);
    return;
  }
  SocketHandle client = accept(listener, nullptr, nullptr);
  CloseSocket(listener);

  std::string pending;  // received, not yet answered
  char buffer[4096];
  // False at the end of the stream, an error or the time limit.
  auto receive = [&]() -> bool {
    while (left() > 0) {
      if (!Readable(client, left())) continue;
      const int n = ReceiveSome(client, buffer, sizeof buffer);
      if (n <= 0) return false;
      m_received.append(buffer, static_cast<std::size_t>(n));
      pending.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
    return false;
  };

  bool open = SendAll(client, m_session.greeting);
  while (open) {
    const std::size_t end = pending.find('\n');
    if (end == std::string::npos) {
      open = pending.size() <= kMaxLine && receive();
      continue;
    }
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const CFakeReply* reply = nullptr;
    for (const CFakeReply& r : m_session.replies) {
      if (Matches(line, r.command)) {
        reply = &r;
        break;
      }
    }
    m_answered.push_back(line);
    if (reply && reply->dropReceived) {
      pending.clear();
      const auto until = Clock::now() + kDropWindow;
      while (Clock::now() < until && left() > 0) {
        if (!Readable(client, 20)) continue;
        const int n = ReceiveSome(client, buffer, sizeof buffer);
        if (n <= 0) break;
        m_received.append(buffer, static_cast<std::size_t>(n));
      }
    }
    open = SendAll(client, reply ? reply->reply : m_session.unknownReply) && !(reply && reply->hangUp);
  }
  CloseSocket(client);
}

}  // namespace tw::testing
