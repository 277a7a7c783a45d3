/*
 * Tests the Dovecot fixture without the product's client code. Each fixture test reads the
 * server's description from the environment and talks to it over a bare socket session. The tests
 * cover delivery and clearing over POP3, a login with an awkward password, which clear-text ports
 * offer STARTTLS, and, in native builds only, each TLS port's certificate as checked by openssl.
 * The last test drives the scripted fake server's interactive mode with the same bare session, so
 * it needs no Dovecot.
 */
#include "dovecot_fixture.h"
#include "fake_server.h"

#include <gtest/gtest.h>

#include <cstdio>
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
// A session whose connect failed holds this value, and Connected() then reports false.
const Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) {
  closesocket(s);
}
// Keeps Winsock 2.2 started for its lifetime; the non-Windows version is empty, so tests declare
// it the same way on both platforms.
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
  // IPv4 only, and host must be a numeric address as inet_pton reads it; if the connect fails, the
  // socket is closed and the session stays unconnected.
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

  // Reads one byte at a time so nothing after the line end is taken from the socket, and drops CR.
  // It returns an empty string when the peer closes, which callers read as "closed".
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
  // Returns only the first line of the reply, so a multi-line reply must be followed by ReadList.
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

// rfind from position 0 can only match at the start: "+OK 2 310" starts with "+OK 2 ".
bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

class DovecotFixtureTest : public ::testing::Test {
 protected:
  // A failed ASSERT here ends the test before its body runs, so no test talks to a server that was
  // never described.
  void SetUp() override {
    auto found = CDovecot::FromEnvironment();
    ASSERT_TRUE(found) << "no server: the test needs the dovecot CTest fixture";
    dovecot = *found;
  }
  // Declared before dovecot, so Winsock is started before SetUp and is cleaned up only after the
  // body's sessions have been destroyed.
  CWinsock winsock;
  CDovecot dovecot;
};

// An ASSERT here returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop the test.
void LogIn(CPop3Session& session, const std::string& user, const std::string& password) {
  ASSERT_TRUE(session.Connected());
  ASSERT_TRUE(StartsWith(session.ReadLine(), "+OK"));
  ASSERT_TRUE(StartsWith(session.Command("USER " + user), "+OK"));
  ASSERT_TRUE(StartsWith(session.Command("PASS " + password), "+OK"));
}

// Clears first so the count starts at zero; one message has LF line ends and the other CRLF, and
// both must be counted.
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
    // Keeps what follows the first space: "1 000000014f2a" gives the unique id, so two distinct
    // ids mean two distinct messages.
    for (const auto& line : uidl) ids.insert(line.substr(line.find(' ') + 1));
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_TRUE(StartsWith(session.Command("QUIT"), "+OK"));
  }
  // The block above closed the first session, because ClearMailbox must run only while no session
  // of the user is open; an emptied mailbox then answers exactly "+OK 0 0".
  dovecot.ClearMailbox("tw1");
  CPop3Session session(dovecot.host, dovecot.pop3Port);
  ASSERT_NO_FATAL_FAILURE(LogIn(session, "tw1", kDovecotPassword));
  EXPECT_EQ(session.Command("STAT"), "+OK 0 0");
  session.Command("QUIT");
}

// The password holds a blank, a quote and a backslash, and PASS sends it raw after the command.
TEST_F(DovecotFixtureTest, PasswordWithBlankQuoteAndBackslashLogsIn) {
  CPop3Session session(dovecot.host, dovecot.pop3Port);
  ASSERT_NO_FATAL_FAILURE(LogIn(session, "blank", kBlankUserPassword));
  session.Command("QUIT");
}

// The clear-text ports: the main ones offer STLS/STARTTLS, the others never do.
TEST_F(DovecotFixtureTest, OnlyTheMainPlainPortsOfferStarttls) {
  struct Case {
    std::string host;
    int port;
    std::string capabilityCommand;
    std::string tlsCapability;
    bool offered;
  };
  const std::vector<Case> cases = {
      {dovecot.host, dovecot.pop3Port, "CAPA", "STLS", true},
      {dovecot.host, dovecot.imapPort, "a CAPABILITY", "STARTTLS", true},
      {dovecot.noStarttlsHost, dovecot.pop3NoStarttlsPort, "CAPA", "STLS", false},
      {dovecot.noStarttlsHost, dovecot.imapNoStarttlsPort, "a CAPABILITY", "STARTTLS", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + ":" + std::to_string(c.port));
    CPop3Session session(c.host, c.port);
    ASSERT_TRUE(session.Connected());
    const std::string greeting = session.ReadLine();
    ASSERT_TRUE(StartsWith(greeting, "+OK") || StartsWith(greeting, "* OK")) << greeting;
    // IMAP names its capabilities in one untagged line before "a OK"; POP3 lists them up to ".".
    std::string capabilities;
    session.Send(c.capabilityCommand + "\r\n");
    // Stops on an empty line (closed), on POP3's "." or on IMAP's tagged "a " reply, so a single
    // loop serves both protocols.
    for (std::string line = session.ReadLine(); !line.empty() && line != "." && !StartsWith(line, "a ");
         line = session.ReadLine()) {
      // Padding each line with blanks lets the search below match whole words only: "* CAPABILITY
      // IMAP4rev1 STARTTLS" becomes " * CAPABILITY IMAP4rev1 STARTTLS ", which holds " STARTTLS ".
      capabilities += " " + line + " ";
    }
    EXPECT_EQ(capabilities.find(" " + c.tlsCapability + " ") != std::string::npos, c.offered) << capabilities;
    // A server that offers no TLS still takes a clear-text login.
    if (!c.offered && c.capabilityCommand == "CAPA") {
      EXPECT_TRUE(StartsWith(session.Command("USER tw2"), "+OK"));
      EXPECT_TRUE(StartsWith(session.Command("PASS " + std::string(kDovecotPassword)), "+OK"));
    }
  }
}

#ifndef _WIN32
// The product has no TLS client of its own in the native build: openssl plays the client.
struct COpensslRun {
  int status = -1;
  std::string output;  // stdout and stderr
};

// Status stays -1 when popen fails; otherwise it is pclose's status. Output includes stderr only
// when the command redirects it.
COpensslRun RunShell(const std::string& command) {
  COpensslRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  run.status = pclose(pipe);
  return run;
}

// Binding to ::1 on port 0 shows whether the address exists without connecting to anything.
bool HasIpv6Loopback() {
  const Socket s = ::socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
  if (s == kNoSocket) return false;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  const bool bound = bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  CloseSocket(s);
  return bound;
}

// Each TLS port greets over TLS, serves the certificate whose fingerprint the fixture
// publishes, and passes or fails a strict check against the test CA for its own reason.
TEST_F(DovecotFixtureTest, TlsPortsServeTheirCertificatesAndOnlyTheGoodOnePassesTheCheck) {
  struct Case {
    std::string address;   // host:port as openssl takes it
    std::string starttls;  // "", "pop3" or "imap"
    std::string input;     // ends the session, so openssl returns
    std::string firstLine;
    std::string fingerprint;
    std::string verifyError;  // empty: the check passes
  };
  const std::string localhost = dovecot.tlsHost + ":";
  std::vector<Case> cases = {
      {localhost + std::to_string(dovecot.tls.pop3Port), "", "QUIT", "+OK", dovecot.tls.fingerprint, ""},
      {"127.0.0.1:" + std::to_string(dovecot.tls.imapPort), "", "a LOGOUT", "* OK", dovecot.tls.fingerprint,
       ""},
      // After STLS/STARTTLS the first line over TLS answers the command sent.
      {localhost + std::to_string(dovecot.pop3Port), "pop3", "QUIT", "+OK", dovecot.tls.fingerprint, ""},
      {localhost + std::to_string(dovecot.imapPort), "imap", "a LOGOUT", "* BYE", dovecot.tls.fingerprint,
       ""},
      {localhost + std::to_string(dovecot.expired.pop3Port), "", "QUIT", "+OK", dovecot.expired.fingerprint,
       "certificate has expired"},
      {localhost + std::to_string(dovecot.wrongName.imapPort), "", "a LOGOUT", "* OK",
       dovecot.wrongName.fingerprint, "hostname mismatch"},
      {localhost + std::to_string(dovecot.selfSigned.pop3Port), "", "QUIT", "+OK",
       dovecot.selfSigned.fingerprint, "self-signed certificate"},
      {localhost + std::to_string(dovecot.selfSigned.imapPort), "", "a LOGOUT", "* OK",
       dovecot.selfSigned.fingerprint, "self-signed certificate"},
  };
  if (HasIpv6Loopback()) {
    cases.push_back({"[::1]:" + std::to_string(dovecot.tls.imapPort), "", "a LOGOUT", "* OK",
                     dovecot.tls.fingerprint, ""});
  }
  ASSERT_FALSE(dovecot.caCertificate.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address + " " + c.starttls);
    // timeout caps each openssl run at 20 seconds, and -verify_hostname localhost makes the name
    // check part of verification.
    const std::string client = "timeout 20 openssl s_client -connect " + c.address +
                               (c.starttls.empty() ? "" : " -starttls " + c.starttls) +
                               " -verify_hostname localhost -CAfile " + dovecot.caCertificate;
    const COpensslRun strict =
        RunShell("printf '" + c.input + "\\r\\n' | " + client + " -verify_return_error -quiet 2>&1");
    if (c.verifyError.empty()) {
      EXPECT_EQ(strict.status, 0) << strict.output;
      // Prefixing "\n" lets the search find firstLine at the start of any line, the first
      // included.
      EXPECT_NE(("\n" + strict.output).find("\n" + c.firstLine), std::string::npos) << strict.output;
    } else {
      EXPECT_NE(strict.status, 0) << strict.output;
      EXPECT_NE(strict.output.find("verify error:num="), std::string::npos) << strict.output;
      EXPECT_NE(strict.output.find(c.verifyError), std::string::npos) << strict.output;
      // Unchecked, the same server greets: the certificate is its only fault.
      const COpensslRun lax = RunShell("printf '" + c.input + "\\r\\n' | " + client + " -quiet 2>&1");
      EXPECT_EQ(lax.status, 0) << lax.output;
      EXPECT_NE(("\n" + lax.output).find("\n" + c.firstLine), std::string::npos) << lax.output;
    }
    const COpensslRun served =
        RunShell(client + " </dev/null 2>/dev/null | openssl x509 -noout -fingerprint -sha256");
    EXPECT_EQ(served.output, "sha256 Fingerprint=" + c.fingerprint + "\n");
    // 32 bytes give 64 hex digits plus 31 colons, which makes 95.
    EXPECT_EQ(c.fingerprint.size(), 95u);  // 32 bytes as XX:
  }
}
#endif

}  // namespace

// The scripted server's interactive mode, with the same bare conversation.
TEST(FakeServerSession, AnswersLinesByCommandAndDropsWhatALoginHandsOver) {
  // On non-Windows builds CWinsock is empty and this variable is otherwise unused.
  [[maybe_unused]] CWinsock winsock;
  // As the expectations below show, the flag on PASS leaves bytes sent after it in the same flight
  // unanswered, and the flag on QUIT closes the connection after its reply.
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
  // "user me" gets USER's reply, so command matching ignores case.
  EXPECT_EQ(session.ReadLine(), "+OK");
  EXPECT_EQ(session.ReadLine(), "+OK in");
  EXPECT_EQ(session.Command("STAT"), "+OK 1 5");
  // "TOP 10 0" does not match the "TOP 1" entry, so a scripted command does not match as a bare
  // text prefix.
  EXPECT_EQ(session.Command("TOP 10 0"), "-ERR unknown command");
  EXPECT_EQ(session.Command("TOP 1 0"), "+OK");
  EXPECT_EQ(session.ReadList(), (std::vector<std::string>{"Subject: x"}));
  EXPECT_EQ(session.Command("QUIT"), "+OK bye");
  EXPECT_EQ(session.ReadLine(), "");  // closed
  // Answered lists only the commands that got a reply, while Received keeps every byte, including
  // the dropped STAT, which is why STAT appears twice there.
  EXPECT_EQ(server.Answered(),
            (std::vector<std::string>{"user me", "PASS pw", "STAT", "TOP 10 0", "TOP 1 0", "QUIT"}));
  EXPECT_EQ(server.Received(), "user me\r\nPASS pw\r\nSTAT\r\nSTAT\r\nTOP 10 0\r\nTOP 1 0\r\nQUIT\r\n");
}

}  // namespace tw::testing
