// The POP3 client against a real Dovecot on loopback.
#include <algorithm>

#include <gtest/gtest.h>

#include "activity_log.h"
#include "dovecot_fixture.h"
#include "fake_clock.h"
#include "fake_server.h"
#include "global_settings.h"
#include "header_parsers.h"
#include "mail_exceptions.h"
#include "message_summary.h"
#include "network.h"
#include "pop3_client.h"

namespace tw {

using testing::CDovecot;

namespace {

// Gives the size a text will have once each LF becomes CRLF: every '\n' adds one byte, so "ab\n"
// of 3 bytes counts as 4.
std::size_t CrLfSize(const std::string& lf) {
  std::size_t n = lf.size();
  for (char c : lf)
    if (c == '\n') ++n;
  return n;
}

// Its From display name holds a comma inside quotes, and it has two To addresses and one Cc, which
// lets the test check the address parsing and the recipient order.
const std::string kFirst =
    "From: \"Doe, Jane\" <jane@example.com>\n"
    "To: a@example.com, \"B\" <b@example.com>\n"
    "Cc: c@example.com\n"
    "Subject: First message\n"
    "Date: Mon, 1 Jan 2001 10:00:00 +0000\n"
    "\n"
    "Hello.\n";
// Has a Subject folded onto a second line, no Date, and a body line that begins with a dot, which
// goes over the wire dot-stuffed.
const std::string kFolded =
    "From: bob@example.org\n"
    "To: me@example.com\n"
    "Subject: A subject that is\n"
    " folded over two lines\n"
    "\n"
    "Body two.\n"
    ".leading dot\n";

}  // namespace

// Each test program has users of its own, since CTest runs programs side by side on one
// server: here tw2 to tw5.
class Pop3Dovecot : public ::testing::Test {
 protected:
  // An ASSERT in SetUp stops the test before its body runs, so no test runs without a server to
  // talk to.
  void SetUp() override {
    auto found = CDovecot::FromEnvironment();
    ASSERT_TRUE(found.has_value()) << "the Dovecot fixture is not running";
    server = *found;
    // Networking is started before any connection and stopped again in TearDown, once per test.
    ASSERT_TRUE(StartNetworking(log));
  }
  void TearDown() override { StopNetworking(); }
  // Login throws on failure, so a test that expects a refused login catches the exception around
  // this call.
  std::unique_ptr<CPop3Client> Connect(const std::string& user, const std::string& password) {
    auto client = std::make_unique<CPop3Client>(log);
    client->Login(server.host, server.pop3Port, user, password, 30);
    return client;
  }

  CDovecot server;
  CGlobalSettings settings;
  CFakeClock clock;
  // Declared after settings and clock, which it takes by reference, so both are built before the
  // log.
  CActivityLog log{settings, clock};
};

// Uses user tw5 only, so that programs running side by side do not share a mailbox.
TEST_F(Pop3Dovecot, WalkGivesIdentitiesSizesAndHeaders) {
  server.ClearMailbox("tw5");
  server.DeliverMessage("tw5", kFirst);
  server.DeliverMessage("tw5", kFolded);
  auto pop = Connect("tw5", testing::kDovecotPassword);
  EXPECT_EQ(pop->GetMessageCount(), 2);
  bool first = true;
  // The same first flag, true at the start, serves every call of one walk; none receives the call
  // after the last message.
  CMessageSummary one, two, none;
  ASSERT_TRUE(pop->GetNextSummary(first, one));
  ASSERT_TRUE(pop->GetNextSummary(first, two));
  EXPECT_FALSE(pop->GetNextSummary(first, none));

  EXPECT_FALSE(one.identity.empty());
  EXPECT_NE(one.identity, two.identity);
  // The listed size counts each line end as CRLF, whatever line ends the delivered text used.
  EXPECT_EQ(one.size, static_cast<long>(CrLfSize(kFirst)));
  EXPECT_EQ(two.size, static_cast<long>(CrLfSize(kFolded)));
  EXPECT_EQ(one.subject, "First message");
  EXPECT_EQ(one.from.name, "Doe, Jane");
  EXPECT_EQ(one.from.address, "jane@example.com");
  ASSERT_EQ(one.recipients.size(), 3u);
  EXPECT_EQ(one.recipients[1].name, "B");
  EXPECT_EQ(one.recipients[1].address, "b@example.com");
  EXPECT_EQ(one.recipients[2].kind, 2);
  // The expected date goes through the same conversion, with the blank that follows the header's
  // colon.
  EXPECT_EQ(one.dateReceived, ConvertDate(" Mon, 1 Jan 2001 10:00:00 +0000"));
  EXPECT_EQ(two.subject, "A subject that is folded over two lines");
  EXPECT_EQ(two.from.address, "bob@example.org");
  // With no Date header the received date stays empty.
  EXPECT_EQ(two.dateReceived, "");
}

TEST_F(Pop3Dovecot, WrongPasswordIsALoginError) {
  try {
    // A refused PASS comes back from Login as a CMessageException with a fixed text.
    Connect("tw2", "wrong");
    FAIL() << "logged in";
  } catch (const CMessageException& e) {
    EXPECT_EQ(e.Message(), "POP3 Login Error");
  }
}

TEST_F(Pop3Dovecot, PasswordWithBlankQuoteAndBackslash) {
  // The password of user blank holds a blank, a quote and a backslash, and the login must still
  // succeed.
  auto pop = Connect("blank", testing::kBlankUserPassword);
  EXPECT_EQ(pop->GetMessageCount(), 0);
}

TEST_F(Pop3Dovecot, TextFetchAndDelete) {
  server.ClearMailbox("tw3");
  server.DeliverMessage("tw3", kFirst);
  server.DeliverMessage("tw3", kFolded);
  std::string firstId;
  {
    auto pop = Connect("tw3", testing::kDovecotPassword);
    bool first = true;
    CMessageSummary one, two;
    ASSERT_TRUE(pop->GetNextSummary(first, one));
    ASSERT_TRUE(pop->GetNextSummary(first, two));
    firstId = one.identity;
    ASSERT_TRUE(pop->GetMessageText(two, false));
    EXPECT_EQ(two.text.GetBody().value_or(""), "Body two.\r\n.leading dot\r\n");  // dot-stuffing undone
    EXPECT_EQ(two.text.Text().value_or("").substr(0, 22), "From: bob@example.org\r");
    EXPECT_TRUE(pop->DeleteMessage(firstId));
    // An identity the session does not know gives false, not an exception.
    EXPECT_FALSE(pop->DeleteMessage("no-such-identity"));
    // POP3 carries out deletions only when the session ends with QUIT, so the deletion can be seen
    // from the second connection.
    pop->Logout();
  }
  auto again = Connect("tw3", testing::kDovecotPassword);
  EXPECT_EQ(again->GetMessageCount(), 1);
  bool first = true;
  CMessageSummary left;
  ASSERT_TRUE(again->GetNextSummary(first, left));
  EXPECT_NE(left.identity, firstId);
}

TEST_F(Pop3Dovecot, TroubleshootingLogMasksThePassword) {
  server.ClearMailbox("tw4");
  auto pop = std::make_unique<CPop3Client>(log);
  pop->logConversation = true;
  pop->Login(server.host, server.pop3Port, "tw4", testing::kDovecotPassword, 30);
  std::vector<std::string> lines;
  // Walking the entries in reverse puts the greeting first, which the index checks below rely on.
  for (auto it = log.Entries().rbegin(); it != log.Entries().rend(); ++it) lines.push_back(it->text);
  // Greeting, CAPA and its listing (Dovecot announces PIPELINING), then USER and PASS, each
  // with its reply.
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0].substr(0, 3), "+OK");
  EXPECT_EQ(lines[1], "CAPA");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PIPELINING"), lines.end());
  // The length of the CAPA listing depends on the server, so USER is found by counting back from
  // the end: USER, its reply, PASS, its reply.
  const std::size_t user = lines.size() - 4;
  EXPECT_EQ(lines[user], "USER tw4");
  EXPECT_EQ(lines[user + 1].substr(0, 3), "+OK");
  EXPECT_EQ(lines[user + 2], "PASS ****");
  EXPECT_EQ(lines[user + 3].substr(0, 3), "+OK");
  // No entry at all, reply lines included, may contain the password.
  for (const auto& l : lines) EXPECT_EQ(l.find(testing::kDovecotPassword), std::string::npos);
}

TEST_F(Pop3Dovecot, RefusedConnectionHasItsText) {
  try {
    CPop3Client pop(log);
    // Nothing is expected to listen on port 1 of loopback, so the connect is refused.
    pop.Login("127.0.0.1", 1, "tw1", "x", 5);
    FAIL() << "connected";
  } catch (const CSocketException& e) {
    EXPECT_EQ(e.Kind(), CSocketException::kConnect);
    // Only the prefix is checked, with rfind from position 0, because the error number that
    // follows depends on the platform.
    EXPECT_EQ(e.Message().rfind("Call to connect failed: Server 127.0.0.1. Error ", 0), 0u) << e.Message();
  }
}

}  // namespace tw

namespace tw {

// Byte-exact cases over a real TCP connection, from a scripted server.
TEST(FakeServer, LineReaderOverTcp) {
  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log(settings, clock);
  ASSERT_TRUE(StartNetworking(log));
  {
    // Each string is one send: the greeting and the block terminator are split across sends, the
    // 513-byte line arrives whole, and the last reply has no line end before the close.
    testing::CFakeServer server(
        {"+OK hel", "lo\r\n", std::string(513, 'x') + "\r\n", "body\r\n.\r", "\nNEXT\r\n", "+OK cut"});
    auto c = CSocketConnection::Connect("127.0.0.1", server.Port(), 30);
    EXPECT_EQ(c->ReadLine(), "+OK hello");
    EXPECT_EQ(c->ReadLine(), std::string(513, 'x'));  // whole, never a piece of a line
    std::string text;
    // The returned text ends before the terminator, even though the terminator's CRLF was split
    // between two receives.
    EXPECT_TRUE(c->ReadUntilTerminator(text, 1000));
    EXPECT_EQ(text, "body\r\n");
    EXPECT_EQ(c->ReadLine(), "NEXT");
    try {
      // "+OK cut" never gets its CRLF before the peer closes, so the read throws.
      c->ReadLine();
      FAIL() << "read past the close";
    } catch (const CSocketException& e) {
      EXPECT_EQ(e.Message(), "Socket Read Error - Connection has been shut down.");
    }
  }
  StopNetworking();
}

TEST(FakeServer, Pop3WithoutUidlAndTop) {
  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log(settings, clock);
  ASSERT_TRUE(StartNetworking(log));
  {
    // Replies in command order: CAPA, UIDL and TOP are refused, so the client asks one command at
    // a time and falls back to RETR for the headers.
    testing::CFakeServer server({"+OK greeting\r\n", "-ERR no CAPA\r\n", "+OK\r\n", "+OK\r\n", "+OK 1 40\r\n",
                                 "-ERR no UIDL\r\n", "+OK 1 40\r\n", "-ERR no TOP\r\n",
                                 "+OK\r\nSubject: by RETR\r\nFrom: a@b.c\r\n\r\nbody\r\n.\r\n"});
    {
      CPop3Client pop(log);
      pop.Login("127.0.0.1", server.Port(), "me", "pw", 30);
      bool first = true;
      CMessageSummary s;
      ASSERT_TRUE(pop.GetNextSummary(first, s));
      // With UIDL refused, the message number serves as the identity.
      EXPECT_EQ(s.identity, "1");
      EXPECT_EQ(s.subject, "by RETR");
      EXPECT_EQ(s.size, 40);
    }
    // Compared as a prefix, so whatever the client sends after RETR does not matter.
    const std::string expected =
        "CAPA\r\nUSER me\r\nPASS pw\r\nSTAT\r\nUIDL 1\r\nLIST 1\r\nTOP 1 0\r\nRETR 1\r\n";
    EXPECT_EQ(server.Received().substr(0, expected.size()), expected);
  }
  StopNetworking();
}

}  // namespace tw
