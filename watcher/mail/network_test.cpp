/*
 * Tests ConnectTcp and the streams it returns against real loopback sockets, alongside the pure
 * time-out and host rules. The Connect fixture brings the platform sockets layer up and down
 * around each test. CLoopback gives each test a bound socket on a port the system picks,
 * optionally listening. Tests connect to it, accept from it, or close it to get a port where
 * nobody listens. The cancel, readability, refusal and time-out tests each follow one path through
 * the client code.
 */
#include "network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "mail_exceptions.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using SocketHandle = SOCKET;
constexpr SocketHandle kNoSocket = INVALID_SOCKET;
static void CloseSocket(SocketHandle s) {
  closesocket(s);
}
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using SocketHandle = int;
constexpr SocketHandle kNoSocket = -1;
static void CloseSocket(SocketHandle s) {
  close(s);
}
#endif

namespace tw {

namespace {

// Networking up for the test's own sockets as well as the client's.
class Connect : public ::testing::Test {
 protected:
  // The platform calls are used directly, so StartNetworking's user count is left untouched.
  void SetUp() override { ASSERT_EQ(PlatformNetworkStartup(), 0); }
  void TearDown() override { PlatformNetworkCleanup(); }
};

// A loopback socket of one family bound to a port of the system's choice; listening when a
// backlog is given, so that the system completes handshakes without anyone accepting.
class CLoopback {
 public:
  // On any failure the socket is closed and Ok() turns false, and tests then assert or skip.
  CLoopback(int family, int backlog) {
    m_socket = socket(family, SOCK_STREAM, 0);
    if (m_socket == kNoSocket) return;
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET6) {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
      v6->sin6_family = AF_INET6;
      v6->sin6_addr = in6addr_loopback;
      length = sizeof *v6;
    } else {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
      v4->sin_family = AF_INET;
      v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof *v4;
    }
    // Binding port 0 lets the system choose, and getsockname reads back the port it chose. A
    // negative backlog skips listen.
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (backlog >= 0 && listen(m_socket, backlog) != 0)) {
      CloseSocket(m_socket);
      m_socket = kNoSocket;
      return;
    }
    // ntohs turns the network-order port into the plain number ConnectTcp takes.
    m_port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                      : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  }
  ~CLoopback() { Close(); }
  CLoopback(const CLoopback&) = delete;
  CLoopback& operator=(const CLoopback&) = delete;

  bool Ok() const { return m_socket != kNoSocket; }
  int Port() const { return m_port; }
  void Close() {
    if (m_socket != kNoSocket) CloseSocket(m_socket);
    m_socket = kNoSocket;
  }
  // The next client's connection, for the test to speak on and close.
  SocketHandle Accept() { return accept(m_socket, nullptr, nullptr); }
  // The first byte the next client sends, or -1.
  int FirstByteOfNextClient() {
    SocketHandle client = accept(m_socket, nullptr, nullptr);
    if (client == kNoSocket) return -1;
    char c = 0;
    const int n = static_cast<int>(recv(client, &c, 1, 0));
    CloseSocket(client);
    // The cast to unsigned char keeps a byte above 127 from turning negative and looking like the
    // -1 failure.
    return n == 1 ? static_cast<unsigned char>(c) : -1;
  }

 private:
  SocketHandle m_socket = kNoSocket;
  int m_port = 0;
};

void ExpectConnects(CLoopback& server, const std::string& host) {
  // The byte is sent through the client stream and read back on an accepted connection, which
  // shows it reached this listener.
  auto stream = ConnectTcp(host, server.Port(), 5);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->Send("x", 1), 1u);
  EXPECT_EQ(server.FirstByteOfNextClient(), 'x') << host;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  // rfind starting at position 0 can match only at the start.
  return text.rfind(prefix, 0) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The size check keeps the subtraction from wrapping below zero.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

TEST_F(Connect, Ipv4Loopback) {
  CLoopback server(AF_INET, 4);
  ASSERT_TRUE(server.Ok());
  ExpectConnects(server, "127.0.0.1");
}

TEST_F(Connect, Ipv6LoopbackBareAndBracketed) {
  CLoopback server(AF_INET6, 4);
  // Machines without an IPv6 loopback skip the test rather than fail it.
  if (!server.Ok()) GTEST_SKIP() << "no IPv6 loopback here";
  ExpectConnects(server, "::1");
  // The bracketed form has to pass through HostForLookup inside ConnectTcp.
  ExpectConnects(server, "[::1]");
}

// A stopped check's later waits end at once, without touching the server.
TEST_F(Connect, ACancelRequestEndsEveryWaitUntilCleared) {
  CLoopback server(AF_INET, 4);
  ASSERT_TRUE(server.Ok());
  auto stream = ConnectTcp("127.0.0.1", server.Port(), 5);
  ASSERT_TRUE(stream);
  // Set after connecting, so the stream that is already open must refuse to read and write.
  RequestNetworkCancel();
  char buffer[8];
  for (int step = 0; step < 3; ++step) {
    try {
      if (step == 0) stream->Receive(buffer, sizeof buffer);
      if (step == 1) stream->Send("x", 1);
      // ConnectTcp checks for a cancel right after its lookup, so this throws before any socket
      // exists.
      if (step == 2) ConnectTcp("127.0.0.1", server.Port(), 5);
      ADD_FAILURE() << "step " << step << " was not cancelled";
    } catch (const CCancelledException& e) {
      EXPECT_EQ(e.Message(), "Check cancelled.");
    }
  }
  // The flag is process-wide, so clearing it also keeps later tests from failing.
  ClearNetworkCancel();
  EXPECT_EQ(stream->Send("y", 1), 1u);
  // The byte arriving shows the cancelled steps left the stream open.
  EXPECT_EQ(server.FirstByteOfNextClient(), 'y');
}

// Asked without waiting: bytes that have come, and the close, make a stream readable.
TEST_F(Connect, ReadableWhenBytesOrTheCloseHaveCome) {
  CLoopback server(AF_INET, 4);
  ASSERT_TRUE(server.Ok());
  auto stream = ConnectTcp("127.0.0.1", server.Port(), 5);
  ASSERT_TRUE(stream);
  const SocketHandle peer = server.Accept();
  ASSERT_NE(peer, kNoSocket);
  // Connected, but the peer has sent nothing yet.
  EXPECT_FALSE(stream->Readable());
  // Both bytes go in one segment: once the first is received, the second is there.
  ASSERT_EQ(send(peer, "ab", 2, 0), 2);
  char c = 0;
  ASSERT_EQ(stream->Receive(&c, 1), 1u);
  EXPECT_TRUE(stream->Readable());
  ASSERT_EQ(stream->Receive(&c, 1), 1u);
  EXPECT_EQ(c, 'b');
  // Both bytes have been taken, so nothing is pending.
  EXPECT_FALSE(stream->Readable());
  CloseSocket(peer);
  EXPECT_EQ(stream->Receive(&c, 1), 0u);
  // After the close, Readable stays true because a receive would return 0 at once.
  EXPECT_TRUE(stream->Readable());
}

TEST_F(Connect, RefusedNamesHostPortAndReason) {
  // Backlog -1 binds without listening, only to get a free port number. It is closed before the
  // connect, so nothing answers there.
  CLoopback unused(AF_INET, -1);
  ASSERT_TRUE(unused.Ok());
  const int port = unused.Port();
  unused.Close();
  try {
    ConnectTcp("127.0.0.1", port, 5);
    FAIL() << "connected";
  } catch (const CSocketException& e) {
    EXPECT_EQ(e.Kind(), CSocketException::kConnect);
    EXPECT_TRUE(StartsWith(e.Message(), "Call to connect failed: Server 127.0.0.1. Error ")) << e.Message();
    EXPECT_TRUE(EndsWith(e.Message(), "(port " + std::to_string(port) + ": connection refused)"))
        << e.Message();
  }
}

// A listener whose backlog is full leaves further handshakes unanswered, so a connect waits
// until its own time-out rather than the system's.
TEST_F(Connect, EndsAtTheTimeOut) {
  // Backlog 0: once the system's queue is full, further handshakes go unanswered.
  CLoopback server(AF_INET, 0);
  ASSERT_TRUE(server.Ok());
  std::vector<std::unique_ptr<CByteStream>> queued;
  // Eight tries at most. Connects that succeed stay open in queued so that they keep the backlog
  // full.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const auto start = std::chrono::steady_clock::now();
    try {
      queued.push_back(ConnectTcp("127.0.0.1", server.Port(), 1));
    } catch (const CSocketException& e) {
      const auto waited = std::chrono::steady_clock::now() - start;
      EXPECT_TRUE(EndsWith(e.Message(), "(port " + std::to_string(server.Port()) + ": timed out)"))
          << e.Message();
      // One second gives a 1000 ms connect limit. 900 ms allows for clock granularity, and 10 s is
      // well under the system's own connect wait.
      EXPECT_GE(waited, std::chrono::milliseconds(900));
      EXPECT_LT(waited, std::chrono::seconds(10));
      return;
    }
  }
  // Reached only when all eight connects succeeded.
  GTEST_SKIP() << "this system completes handshakes beyond the listener's backlog";
}

TEST(ConnectRules, TimeOutAndLookupHost) {
  const struct {
    std::int32_t seconds;
    std::uint32_t ms;
  } timeouts[] = {{0, 60000u}, {-5, 60000u}, {1, 1000u}, {120, 120000u}, {3000000, 2147483647u}};
  for (const auto& t : timeouts) EXPECT_EQ(ConnectTimeoutMs(t.seconds), t.ms) << t.seconds;

  const struct {
    const char* typed;
    const char* looked;
  } hosts[] = {{"[::1]", "::1"},
               {"::1", "::1"},
               {"127.0.0.1", "127.0.0.1"},
               {"mail.example.com", "mail.example.com"},
               {"[", "["},
               {"[]", ""},
               {"[::1", "[::1"}};
  // Only text both starting with '[' and ending with ']' is stripped: "[" alone is too short, and
  // "[::1" has no closing bracket.
  for (const auto& h : hosts) EXPECT_EQ(HostForLookup(h.typed), h.looked) << h.typed;
}

}  // namespace tw
