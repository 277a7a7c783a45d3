#include "dovecot_fixture.h"
#include "fake_server.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tw::testing {

namespace {

#ifdef _WIN32
using Socket = SOCKET;
const Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) {
  closesocket(s);
}
struct CWinsock {
  CWinsock() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~CWinsock() { WSACleanup(); }
};
#else
using Socket = int;
const Socket kNoSocket = -1;
void CloseSocket(Socket s) {
  close(s);
}
struct CWinsock {};
#endif

// A bare POP3 conversation, independent of the client code that the fixture exists to test.
class CPop3Session {
 public:
  CPop3Session(const std::string& host, int port) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    if (socket_ != kNoSocket &&
        connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      CloseSocket(socket_);
      socket_ = kNoSocket;
    }
  }
  ~CPop3Session() {
    if (socket_ != kNoSocket) CloseSocket(socket_);
  }
  bool Connected() const { return socket_ != kNoSocket; }

  std::string ReadLine() {
    std::string line;
    char c;
    while (recv(socket_, &c, 1, 0) == 1) {
      if (c == '\n') break;
      if (c != '\r') line += c;
    }
    return line;
  }
  void Send(const std::string& bytes) { send(socket_, bytes.data(), static_cast<int>(bytes.size()), 0); }
  std::string Command(const std::string& text) {
    Send(text + "\r\n");
    return ReadLine();
  }
  // The lines of a multi-line reply up to its terminating ".".
  std::vector<std::string> ReadList() {
    std::vector<std::string> lines;
    for (std::string line = ReadLine(); line != "."; line = ReadLine()) {
      if (line.empty()) break;  // the server closed the connection
      lines.push_back(line);
    }
    return lines;
  }

 private:
  Socket socket_ = kNoSocket;
};

bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

class DovecotFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto found = CDovecot::FromEnvironment();
    ASSERT_TRUE(found) << "no server: the test needs the dovecot CTest fixture";
    dovecot = *found;
  }
  CWinsock winsock;
  CDovecot dovecot;
};

void LogIn(CPop3Session& session, const std::string& user, const std::string& password) {
  ASSERT_TRUE(session.Connected());
  ASSERT_TRUE(StartsWith(session.ReadLine(), "+OK"));
  ASSERT_TRUE(StartsWith(session.Command("USER " + user), "+OK"));
  ASSERT_TRUE(StartsWith(session.Command("PASS " + password), "+OK"));
}

TEST_F(DovecotFixtureTest, DeliveredMessagesAppearOverPop3AndClearingEmptiesTheMailbox) {
  dovecot.ClearMailbox("tw1");
  const std::string first = dovecot.DeliverMessage("tw1", "From: a@example.org\nSubject: one\n\nFirst.\n");
  const std::string second =
      dovecot.DeliverMessage("tw1", "From: b@example.org\r\nSubject: two\r\n\r\nSecond.\r\n");
  EXPECT_NE(first, second);
  {
    CPop3Session session(dovecot.host, dovecot.pop3Port);
    ASSERT_NO_FATAL_FAILURE(LogIn(session, "tw1", kDovecotPassword));
    EXPECT_TRUE(StartsWith(session.Command("STAT"), "+OK 2 "));
    ASSERT_TRUE(StartsWith(session.Command("UIDL"), "+OK"));
    const std::vector<std::string> uidl = session.ReadList();
    ASSERT_EQ(uidl.size(), 2u);
    std::set<std::string> ids;
    for (const auto& line : uidl) ids.insert(line.substr(line.find(' ') + 1));
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_TRUE(StartsWith(session.Command("QUIT"), "+OK"));
  }
  dovecot.ClearMailbox("tw1");
  CPop3Session session(dovecot.host, dovecot.pop3Port);
  ASSERT_NO_FATAL_FAILURE(LogIn(session, "tw1", kDovecotPassword));
  EXPECT_EQ(session.Command("STAT"), "+OK 0 0");
  session.Command("QUIT");
}

TEST_F(DovecotFixtureTest, PasswordWithBlankQuoteAndBackslashLogsIn) {
  CPop3Session session(dovecot.host, dovecot.pop3Port);
  ASSERT_NO_FATAL_FAILURE(LogIn(session, "blank", kBlankUserPassword));
  session.Command("QUIT");
}

}  // namespace

// The scripted server's interactive mode, with the same bare conversation.
TEST(FakeServerSession, AnswersLinesByCommandAndDropsWhatALoginHandsOver) {
  [[maybe_unused]] CWinsock winsock;
  CFakeServer server(CFakeSession{"+OK ready\r\n",
                                  {{"USER", "+OK\r\n"},
                                   {"PASS", "+OK in\r\n", true},
                                   {"STAT", "+OK 1 5\r\n"},
                                   {"TOP 1", "+OK\r\nSubject: x\r\n.\r\n"},
                                   {"QUIT", "+OK bye\r\n", false, true}}});
  CPop3Session session("127.0.0.1", server.Port());
  ASSERT_TRUE(session.Connected());
  EXPECT_EQ(session.ReadLine(), "+OK ready");
  // One flight: the STAT after PASS never reaches the process that takes over.
  session.Send("user me\r\nPASS pw\r\nSTAT\r\n");
  EXPECT_EQ(session.ReadLine(), "+OK");
  EXPECT_EQ(session.ReadLine(), "+OK in");
  EXPECT_EQ(session.Command("STAT"), "+OK 1 5");
  EXPECT_EQ(session.Command("TOP 10 0"), "-ERR unknown command");
  EXPECT_EQ(session.Command("TOP 1 0"), "+OK");
  EXPECT_EQ(session.ReadList(), (std::vector<std::string>{"Subject: x"}));
  EXPECT_EQ(session.Command("QUIT"), "+OK bye");
  EXPECT_EQ(session.ReadLine(), "");  // closed
  EXPECT_EQ(server.Answered(),
            (std::vector<std::string>{"user me", "PASS pw", "STAT", "TOP 10 0", "TOP 1 0", "QUIT"}));
  EXPECT_EQ(server.Received(), "user me\r\nPASS pw\r\nSTAT\r\nSTAT\r\nTOP 10 0\r\nTOP 1 0\r\nQUIT\r\n");
}

}  // namespace tw::testing
