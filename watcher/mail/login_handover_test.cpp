// Servers whose login process answers the login and hands the connection to another process,
// which never sees what the client sent meanwhile: a check must still read the mailbox.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "check_rig.h"
#include "fake_server.h"
#include "imap4_client.h"
#include "mail_exceptions.h"
#include "message_summary.h"
#include "network.h"
#include "pop3_client.h"

namespace tw {

namespace {

// A whole check's walk with nothing known: every unread message with its identity and subject.
std::vector<std::string> Walk(CMailboxClient& client, int port) {
  // With listAtLogin set, the walk goes through the listing exchanges scripted below: UIDL and
  // LIST for POP3, UID FETCH 1:* for IMAP4.
  client.listAtLogin = true;
  // A client that sent its commands across the login would wait for their answers for ever.
  client.SetDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(10));
  client.Login("127.0.0.1", port, "me", "pw", 30);
  // Empty, so nothing counts as known from before; only messages the client judges unread are
  // kept, as identity and subject.
  CIdentitySet known;
  client.SetKnownIdentities(&known);
  std::vector<std::string> subjects;
  CMessageSummary summary;
  bool first = true;
  while (client.GetNextSummary(first, summary))
    if (client.IsUnread(summary.identity)) subjects.push_back(summary.identity + " " + summary.subject);
  client.SetKnownIdentities(nullptr);
  client.Logout();
  return subjects;
}

// An error becomes the single entry of the result, so a failed session shows its text in the
// EXPECT_EQ output.
std::vector<std::string> WalkSubjects(CMailboxClient& client, int port) {
  try {
    return Walk(client, port);
  } catch (const CSocketException& e) {
    return {"socket error: " + e.Message()};
  } catch (const CMessageException& e) {
    return {"protocol error: " + e.Message()};
  }
}

}  // namespace

TEST(LoginHandOver, NothingTheCheckNeedsIsSentBeforeTheLoginIsAnswered) {
  testing::CWatcherRig<> rig;
  CActivityLog& log = rig.log;
  ASSERT_TRUE(StartNetworking(log));
  {
    // POP3 has no read flags, so both messages are expected back with the subjects from their TOP
    // replies.
    testing::CFakeServer server(testing::CFakeSession{"+OK ready\r\n",
                                                      {{"CAPA", "+OK\r\nTOP\r\nUIDL\r\nPIPELINING\r\n.\r\n"},
                                                       {"USER", "+OK\r\n"},
                                                       {"PASS", "+OK logged in.\r\n", true},
                                                       {"STAT", "+OK 2 300\r\n"},
                                                       {"UIDL", "+OK\r\n1 u-one\r\n2 u-two\r\n.\r\n"},
                                                       {"LIST", "+OK\r\n1 100\r\n2 200\r\n.\r\n"},
                                                       {"TOP 1", "+OK\r\nSubject: first\r\n\r\n.\r\n"},
                                                       {"TOP 2", "+OK\r\nSubject: second\r\n\r\n.\r\n"},
                                                       {"QUIT", "+OK bye\r\n", false, true}}});
    CPop3Client pop(log);
    EXPECT_EQ(WalkSubjects(pop, server.Port()), (std::vector<std::string>{"u-one first", "u-two second"}));
    server.Received();
    const std::vector<std::string> answered = server.Answered();
    // Commands are counted from CAPA at 0: STAT has to be the command after PASS, not one sent
    // along with it.
    ASSERT_GE(answered.size(), 3u);
    EXPECT_EQ(answered[2], "PASS pw");
    EXPECT_EQ(answered[3], "STAT");
  }
  {
    testing::CFakeServer server(testing::CFakeSession{
        "* OK ready\r\n",
        {{"A0001 LOGIN", "* CAPABILITY IMAP4rev1\r\nA0001 OK Logged in.\r\n", true},
         {"A0002 SELECT INBOX", "* 2 EXISTS\r\nA0002 OK [READ-WRITE] Completed (0.000 sec)\r\n"},
         {"A0003 UID FETCH 1:*",
          "* 1 FETCH (UID 11 RFC822.SIZE 100 FLAGS ())\r\n* 2 FETCH (UID 12 RFC822.SIZE 200 FLAGS "
          "(\\Seen))\r\n"
          "A0003 OK Completed (0.000 sec)\r\n"},
         {"A0004 UID FETCH 11",
          "* 1 FETCH (UID 11 BODY[HEADER.FIELDS (FROM TO CC BCC REPLY-TO SUBJECT DATE)] {18}\r\n"
          "Subject: first\r\n\r\n)\r\nA0004 OK Completed (0.000 sec)\r\n"},
         {"A0005 CLOSE", "A0005 OK Completed\r\n", false, true}},
        "BAD unknown command\r\n"});
    CImap4Client imap(log);
    // Message 12 carries \Seen, so only message 11 comes back, with the subject from its 18-byte
    // header literal.
    EXPECT_EQ(WalkSubjects(imap, server.Port()), (std::vector<std::string>{"11 first"}));
    server.Received();
    const std::vector<std::string> answered = server.Answered();
    ASSERT_GE(answered.size(), 2u);
    // SELECT must be the first command after the login, at index 1.
    EXPECT_EQ(answered[1], "A0002 SELECT INBOX");
  }
  StopNetworking();
}

}  // namespace tw
