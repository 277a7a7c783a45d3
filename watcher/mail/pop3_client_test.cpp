// The POP3 client's conversations: scripted server replies in, the exact client side out.
#include "pop3_client.h"

#include <gtest/gtest.h>

#include "activity_log.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "mail_exceptions.h"
#include "message_summary.h"
#include "scripted_stream.h"

namespace tw {

class Pop3Transcript : public ::testing::Test {
 protected:
  // Logs in over a scripted connection whose first replies answer the greeting, CAPA (with or
  // without PIPELINING), USER and PASS.
  void LoginWith(std::deque<std::string> replies, bool pipelining = false) {
    std::deque<std::string> all = {"+OK ready\r\n", pipelining ? kPipelining : "-ERR unknown command\r\n",
                                   "+OK\r\n", "+OK logged in\r\n"};
    all.insert(all.end(), replies.begin(), replies.end());
    client.Login(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(all, &sent)), "me",
                 "s3cret");
    sent.clear();
  }
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> t;
    for (auto it = log.Entries().rbegin(); it != log.Entries().rend(); ++it) t.push_back(it->text);
    return t;
  }

  static constexpr const char* kPipelining = "+OK\r\nTOP\r\nUIDL\r\nPIPELINING\r\n.\r\n";
  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log{settings, clock};
  std::string sent;  // before the client, whose logout still writes to it
  CPop3Client client{log};
};

TEST_F(Pop3Transcript, LoginLogsAMaskedPassword) {
  // With PIPELINING too the client waits for each reply of the login: answered in one flight,
  // the second answer would wait for the first's delayed acknowledgement.
  struct Case {
    const char* capa;
    std::vector<std::string> log;
  } cases[] = {
      {"-ERR unknown command\r\n",
       {"+OK POP3 ready", "CAPA", "-ERR unknown command", "USER jane", "+OK", "PASS ****", "+OK Logged in."}},
      {kPipelining,
       {"+OK POP3 ready", "CAPA", "+OK", "TOP", "UIDL", "PIPELINING", ".", "USER jane", "+OK", "PASS ****",
        "+OK Logged in."}},
  };
  for (const auto& c : cases) {
    CActivityLog caseLog(settings, clock);
    std::string out;
    CPop3Client pop(caseLog);
    pop.logConversation = true;
    pop.Login(
        std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(
            std::deque<std::string>{"+OK POP3 ready\r\n", c.capa, "+OK\r\n", "+OK Logged in.\r\n"}, &out)),
        "jane", "hunter2");
    EXPECT_EQ(out, "CAPA\r\nUSER jane\r\nPASS hunter2\r\n");
    std::vector<std::string> texts;
    for (auto it = caseLog.Entries().rbegin(); it != caseLog.Entries().rend(); ++it)
      texts.push_back(it->text);
    EXPECT_EQ(texts, c.log);
    for (const auto& e : caseLog.Entries()) EXPECT_EQ(e.text.find("hunter2"), std::string::npos);
  }
}

TEST_F(Pop3Transcript, RefusedLogin) {
  // A refusal that says the mailbox is busy or that logins come too often keeps the server's
  // text: the user is to wait, not to check the password.
  struct Case {
    std::deque<std::string> replies;
    std::string sent;
    std::string message;
  } cases[] = {
      {{"+OK\r\n", "-ERR\r\n", "-ERR no such user\r\n"}, "CAPA\r\nUSER me\r\n", "POP3 Login Error"},
      {{"+OK\r\n", "-ERR\r\n", "+OK\r\n", "-ERR [AUTH] Authentication failed.\r\n"},
       "CAPA\r\nUSER me\r\nPASS bad\r\n",
       "POP3 Login Error"},
      // With PIPELINING: a refused user (PASS is then not sent), a refused password, and a
      // server that hangs up after refusing the user all fail as a login.
      {{"+OK\r\n", kPipelining, "-ERR no such user\r\n", "-ERR\r\n"},
       "CAPA\r\nUSER me\r\n",
       "POP3 Login Error"},
      {{"+OK\r\n", kPipelining, "+OK\r\n", "-ERR [AUTH] Authentication failed.\r\n"},
       "CAPA\r\nUSER me\r\nPASS bad\r\n",
       "POP3 Login Error"},
      {{"+OK\r\n", kPipelining, "-ERR no such user\r\n"}, "CAPA\r\nUSER me\r\n", "POP3 Login Error"},
      {{"+OK\r\n", "-ERR\r\n", "+OK\r\n", "-ERR [IN-USE] Mailbox is locked by another POP3 session\r\n"},
       "CAPA\r\nUSER me\r\nPASS bad\r\n",
       "POP3 Login Error: -ERR [IN-USE] Mailbox is locked by another POP3 session"},
      {{"+OK\r\n", kPipelining, "+OK\r\n", "-ERR [LOGIN-DELAY] Wait 15 minutes between logins\r\n"},
       "CAPA\r\nUSER me\r\nPASS bad\r\n",
       "POP3 Login Error: -ERR [LOGIN-DELAY] Wait 15 minutes between logins"},
  };
  for (auto& c : cases) {
    std::string out;
    CPop3Client pop(log);
    try {
      pop.Login(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(c.replies, &out)), "me",
                "bad");
      FAIL() << "logged in";
    } catch (const CMessageException& e) {
      EXPECT_EQ(e.Kind(), 1);
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(out, c.sent);
  }
}

TEST_F(Pop3Transcript, NothingIsSentAcrossTheLogin) {
  // A server whose login step hands the connection to another process drops what it read
  // beyond PASS: STAT, UIDL and LIST go only once PASS is answered.
  std::string out;
  auto stream = std::make_unique<CScriptedStream>(
      std::deque<std::string>{"+OK\r\n", kPipelining, "+OK\r\n", "+OK logged in\r\n", "+OK 1 10\r\n",
                              "+OK\r\n1 a\r\n.\r\n", "+OK\r\n1 10\r\n.\r\n"},
      &out);
  CScriptedStream& server = *stream;
  CPop3Client pop(log);
  pop.listAtLogin = true;
  pop.Login(std::make_unique<CSocketConnection>(std::move(stream)), "me", "pw");
  const std::string login = "CAPA\r\nUSER me\r\nPASS pw\r\n";
  EXPECT_EQ(out, login + "STAT\r\nUIDL\r\nLIST\r\n");
  // Receives 0 to 3 bring the greeting, CAPA's reply and the replies to USER and PASS.
  ASSERT_GE(server.sentAtReceive.size(), 5u);
  EXPECT_EQ(server.sentAtReceive[3], login.size());
  EXPECT_GT(server.sentAtReceive[4], login.size());
}

TEST_F(Pop3Transcript, Utf8GoesBeforeUserAndLoginDelayIsReported) {
  // Told UTF8, the server sends 8-bit headers as they are instead of a notice; a refusal
  // changes nothing.
  struct Case {
    const char* capa;
    const char* sent;
    int delay;
  } cases[] = {
      {"+OK\r\nUTF8\r\nLOGIN-DELAY 900\r\n.\r\n", "CAPA\r\nUTF8\r\nUSER me\r\nPASS pw\r\n", 900},
      {"+OK\r\nutf8 USER\r\nPIPELINING\r\n.\r\n", "CAPA\r\nUTF8\r\nUSER me\r\nPASS pw\r\n", 0},
      {"+OK\r\nLOGIN-DELAY 60 USER\r\n.\r\n", "CAPA\r\nUSER me\r\nPASS pw\r\n", 60},
  };
  for (const auto& c : cases) {
    std::string out;
    CPop3Client pop(log);
    std::deque<std::string> replies = {"+OK\r\n", c.capa, "+OK\r\n", "+OK\r\n"};
    const bool utf8 = std::string(c.sent).find("UTF8") != std::string::npos;
    if (utf8) replies.insert(replies.begin() + 2, "-ERR not now\r\n");
    pop.Login(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(replies, &out)), "me",
              "pw");
    EXPECT_EQ(out, c.sent);
    EXPECT_EQ(pop.loginDelaySeconds, c.delay);
    // Each session has to learn these again, so the next one may not skip "CAPA".
    EXPECT_FALSE(pop.serverPipelines);
  }
}

TEST_F(Pop3Transcript, LineBreakInACredentialIsNeverSent) {
  std::string out;
  EXPECT_THROW(client.Login(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(
                                std::deque<std::string>{"+OK\r\n", "+OK\r\n", "+OK\r\n"}, &out)),
                            "me", "pw\r\nDELE 1"),
               CMessageException);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(log.ErrorFlag());
}

TEST_F(Pop3Transcript, WalkWithFoldedSubjectAndFallbacks) {
  LoginWith({
      "+OK 2 900\r\n",
      // message 1: UIDL, LIST, TOP
      "+OK 1 UID-one\r\n",
      "+OK 1 400\r\n",
      "+OK top follows\r\n"
      "From: \"Doe, Jane\" <jane@example.com>\r\n"
      "To: a@example.com, b@example.com; c@example.com\r\n"
      "Cc: <d@example.com>\r\n"
      "Subject: a folded\r\n"
      "\tsubject line\r\n"
      "Date: Mon, 1 Jan 2001 10:00:00 +0000\r\n"
      "Reply-To: r@example.com\r\n"
      "Content-Type:  text/plain\r\n"
      "MIME-Version: 1.0\r\n"
      "\r\n"
      ".\r\n",
      // message 2: no UIDL, LIST, no TOP, RETR with a body line that looks like a header
      "-ERR unknown\r\n",
      "+OK 2 500\r\n",
      "-ERR no TOP\r\n",
      "+OK message follows\r\nSubject: two\r\n\r\nTo: body@example.com\r\n.\r\n",
  });
  bool first = true;
  CMessageSummary one, two, three;
  ASSERT_TRUE(client.GetNextSummary(first, one));
  EXPECT_FALSE(first);
  ASSERT_TRUE(client.GetNextSummary(first, two));
  EXPECT_FALSE(client.GetNextSummary(first, three));
  EXPECT_EQ(sent, "STAT\r\nUIDL 1\r\nLIST 1\r\nTOP 1 0\r\nUIDL 2\r\nLIST 2\r\nTOP 2 0\r\nRETR 2\r\n");

  EXPECT_EQ(one.identity, "UID-one");
  EXPECT_EQ(one.size, 400);
  EXPECT_EQ(one.subject, "a folded\tsubject line");
  EXPECT_EQ(one.from.name, "Doe, Jane");
  EXPECT_EQ(one.from.address, "jane@example.com");
  ASSERT_EQ(one.recipients.size(), 4u);
  EXPECT_EQ(one.recipients[0].address, "a@example.com");
  EXPECT_EQ(one.recipients[2].address, "c@example.com");
  EXPECT_EQ(one.recipients[3].kind, 2);
  EXPECT_EQ(one.CountTo(), 3);
  EXPECT_EQ(one.replyTo.kind, 1);
  EXPECT_EQ(one.replyTo.address, "r@example.com");
  EXPECT_FALSE(one.dateReceived.empty());
  EXPECT_EQ(one.contentType.value_or(""), "text/plain");
  EXPECT_EQ(one.mimeVersion.value_or(""), "1.0");

  EXPECT_EQ(two.identity, "2");
  EXPECT_EQ(two.subject, "two");
  ASSERT_EQ(two.recipients.size(), 1u);  // the body line was read as a header
  EXPECT_EQ(two.recipients[0].address, "body@example.com");
  EXPECT_EQ(two.replyTo.kind, 4);
}

TEST_F(Pop3Transcript, WalkKeepsTheThreadingFieldsOfEachMessage) {
  LoginWith({
      "+OK 2 900\r\n",
      "+OK 1 UID-one\r\n",
      "+OK 1 400\r\n",
      "+OK top follows\r\n"
      "Message-Id: <one@example.com>\r\n"
      "References: <a@example.com>\r\n"
      " <b@example.com>\r\n"
      "Subject: one\r\n"
      "\r\n"
      ".\r\n",
      "+OK 2 UID-two\r\n",
      "+OK 2 500\r\n",
      "+OK top follows\r\nSubject: two\r\n\r\n.\r\n",
  });
  bool first = true;
  CMessageSummary summary;
  ASSERT_TRUE(client.GetNextSummary(first, summary));
  EXPECT_EQ(summary.messageId, "<one@example.com>");
  EXPECT_EQ(summary.references, "<a@example.com> <b@example.com>");
  ASSERT_TRUE(client.GetNextSummary(first, summary));
  EXPECT_EQ(summary.subject, "two");
  EXPECT_EQ(summary.messageId, "");
  EXPECT_EQ(summary.references, "");
}

TEST_F(Pop3Transcript, SubjectIsCutAt80Characters) {
  LoginWith({"+OK 1 10\r\n", "+OK 1 u\r\n", "+OK 1 10\r\n",
             "+OK\r\nSubject: " + std::string(70, 's') + "\r\n " + std::string(30, 't') + "\r\n.\r\n"});
  bool first = true;
  CMessageSummary s;
  ASSERT_TRUE(client.GetNextSummary(first, s));
  EXPECT_EQ(s.subject, std::string(70, 's') + " " + std::string(9, 't'));
}

TEST_F(Pop3Transcript, UnknownCharsetsOfAHeaderMakeOneTroubleshootingLine) {
  const struct {
    std::uint32_t level;
    std::vector<std::string> lines;
  } cases[] = {
      {CActivityLog::kLevelTroubleshooting,
       {"Message u: unknown charset x-martian, x-venusian in its header, read as Windows-1252"}},
      {CActivityLog::kLevelNormal, {}},
  };
  for (const auto& c : cases) {
    settings.logOnlyErrors = c.level;
    log.Clear();
    CPop3Client pop(log);
    pop.Login(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(
                  std::deque<std::string>{"+OK ready\r\n", "-ERR unknown command\r\n", "+OK\r\n", "+OK\r\n",
                                          "+OK 1 10\r\n", "+OK 1 u\r\n", "+OK 1 10\r\n",
                                          "+OK\r\nSubject: =?x-martian?Q?caf=E9?= =?x-venusian?Q?a?=\r\n"
                                          "From: =?X-Martian?Q?Z=E9d?= <z@example.com>\r\n.\r\n"},
                  &sent)),
              "me", "s3cret");
    bool first = true;
    CMessageSummary s;
    ASSERT_TRUE(pop.GetNextSummary(first, s));
    EXPECT_EQ(s.subject,
              "caf\xc3\xa9"
              "a");
    EXPECT_EQ(s.from.name,
              "Z\xc3\xa9"
              "d");
    std::vector<std::string> charsetLines;
    for (const std::string& line : LogTexts())
      if (line.find("charset") != std::string::npos) charsetLines.push_back(line);
    EXPECT_EQ(charsetLines, c.lines);
  }
}

TEST_F(Pop3Transcript, EmptyMailboxAndFailedList) {
  LoginWith({"+OK 0 0\r\n"});
  bool first = true;
  CMessageSummary s;
  EXPECT_FALSE(client.GetNextSummary(first, s));
  EXPECT_EQ(sent, "STAT\r\n");

  // A refused LIST is a failure of the check, never a shorter mailbox.
  std::string out;
  CPop3Client other(log);
  other.Login(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(
                  std::deque<std::string>{"+OK\r\n", "-ERR\r\n", "+OK\r\n", "+OK\r\n", "+OK 3 30\r\n",
                                          "+OK 1 x\r\n", "-ERR gone\r\n"},
                  &out)),
              "me", "pw");
  first = true;
  try {
    other.GetNextSummary(first, s);
    FAIL() << "a refused LIST passed";
  } catch (const CMessageException& e) {
    EXPECT_EQ(e.Kind(), CMessageException::kPop3General);
    EXPECT_EQ(e.Message(), "The POP3 server refused LIST 1: -ERR gone");
  }
}

TEST_F(Pop3Transcript, TextByIdentityMatchesExactlyAndKeepsTheConnectionClean) {
  // UIDL identities are case-sensitive: "abc" and "ABC" are two messages. The listing read
  // for the first look-up serves the second, and a duplicate names the first message listed.
  LoginWith({
      "+OK\r\n1 abc\r\n2 ABC\r\n3 other\r\n4 abc\r\n.\r\n",
      "+OK 30 octets\r\nSubject: x\r\n\r\nbody line\r\n..dot\r\n.\r\n",
      "+OK deleted\r\n",
      "+OK deleted\r\n",
  });
  CMessageSummary s;
  s.identity = "abc";
  s.size = 30;
  ASSERT_TRUE(client.GetMessageText(s, false));
  EXPECT_TRUE(client.DeleteMessage("ABC"));
  EXPECT_TRUE(client.DeleteMessage("abc"));
  EXPECT_FALSE(client.DeleteMessage("abc"));  // deleted already
  EXPECT_FALSE(client.DeleteMessage("Other"));
  EXPECT_EQ(sent, "UIDL\r\nRETR 1\r\nDELE 2\r\nDELE 1\r\n");
  EXPECT_EQ(s.text.Text().value_or(""), "Subject: x\r\n\r\nbody line\r\n.dot\r\n");
  EXPECT_EQ(s.text.GetBody().value_or(""), "body line\r\n.dot\r\n");
}

TEST_F(Pop3Transcript, TextLongerThanListedIsCutAndTheRestReadAway) {
  LoginWith({"+OK\r\n1 u\r\n.\r\n", "+OK\r\n" + std::string(100, 'z') + "\r\n.\r\n", "+OK\r\n"});
  CMessageSummary s;
  s.identity = "u";
  s.size = 10;
  ASSERT_TRUE(client.GetMessageText(s, false));
  EXPECT_EQ(s.text.Text().value_or(""), std::string(15, 'z'));
  EXPECT_TRUE(client.DeleteMessage("u"));  // the next command meets its own reply
  EXPECT_EQ(sent, "UIDL\r\nRETR 1\r\nDELE 1\r\n");
}

TEST_F(Pop3Transcript, WithoutUidlTheIdentityIsTheNumber) {
  LoginWith({"-ERR unknown command\r\n", "+OK\r\n"});
  EXPECT_TRUE(client.DeleteMessage("7"));
  EXPECT_EQ(sent, "UIDL\r\nDELE 7\r\n");
}

TEST_F(Pop3Transcript, LogoutSendsQuitAndIgnoresAClosedPeer) {
  LoginWith({});
  client.Logout();
  EXPECT_EQ(sent, "QUIT\r\n");
  EXPECT_EQ(client.CurrentConnection(), nullptr);
}

TEST_F(Pop3Transcript, LogoutWaitsForQuitOnlyAfterADeletion) {
  // Without a deletion the reply is not waited for; after one, QUIT's reply is read, so the
  // server has removed the message before the connection closes.
  struct Case {
    bool deleting;
    std::deque<std::string> replies;
    const char* lastLogged;
  } cases[] = {
      {false, {"+OK\r\n", "-ERR\r\n", "+OK\r\n", "+OK\r\n", "+OK bye\r\n"}, "QUIT"},
      {true,
       {"+OK\r\n", "-ERR\r\n", "+OK\r\n", "+OK\r\n", "+OK\r\n1 u\r\n.\r\n", "+OK deleted\r\n", "+OK bye\r\n"},
       "+OK bye"},
  };
  for (auto& c : cases) {
    CActivityLog caseLog(settings, clock);
    std::string out;
    CPop3Client pop(caseLog);
    pop.logConversation = true;
    pop.Login(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(c.replies, &out)), "me",
              "pw");
    if (c.deleting) {
      ASSERT_TRUE(pop.DeleteMessage("u"));
    }
    pop.Logout();
    EXPECT_EQ(out.substr(out.size() - 6), "QUIT\r\n");
    EXPECT_EQ(caseLog.Entries().front().text, c.lastLogged);  // the newest entry comes first
  }
}

TEST_F(Pop3Transcript, KnownMessagesAreListedNotAsked) {
  // With PIPELINING: STAT, UIDL and LIST in one flight, header blocks of the unknown messages
  // only (two or more in one flight of TOP commands), nothing for the known one.
  LoginWith(
      {
          "+OK 3 60\r\n",
          "+OK\r\n1 known\r\n2 new-a\r\n3 new-b\r\n.\r\n",
          "+OK\r\n1 10\r\n2 20\r\n3 30\r\n.\r\n",
          "+OK\r\nSubject: a\r\n\r\n.\r\n",
          "+OK\r\nSubject: b\r\nFrom: b@example.com\r\n\r\n.\r\n",
      },
      true);
  const CIdentitySet known = {"known"};
  client.SetKnownIdentities(&known);
  bool first = true;
  CMessageSummary one, two, three, none;
  ASSERT_TRUE(client.GetNextSummary(first, one));
  ASSERT_TRUE(client.GetNextSummary(first, two));
  ASSERT_TRUE(client.GetNextSummary(first, three));
  EXPECT_FALSE(client.GetNextSummary(first, none));
  EXPECT_EQ(sent, "STAT\r\nUIDL\r\nLIST\r\nTOP 2 0\r\nTOP 3 0\r\n");
  EXPECT_EQ(one.identity, "known");
  EXPECT_EQ(one.size, 10);
  EXPECT_EQ(one.subject, "");
  EXPECT_EQ(two.identity, "new-a");
  EXPECT_EQ(two.subject, "a");
  EXPECT_EQ(three.identity, "new-b");
  EXPECT_EQ(three.size, 30);
  EXPECT_EQ(three.from.address, "b@example.com");
}

TEST_F(Pop3Transcript, TheWalksListingServesTextAndDeletion) {
  // The walk listed the mailbox: text and deletion look the number up there instead of reading
  // the UIDL listing again. Message 4 has the identity of message 2: it is not walked, and the
  // identity names message 2 for the text fetch too.
  LoginWith(
      {
          "+OK 4 100\r\n",
          "+OK\r\n1 known\r\n2 new-a\r\n3 new-b\r\n4 new-a\r\n.\r\n",
          "+OK\r\n1 10\r\n2 20\r\n3 30\r\n4 40\r\n.\r\n",
          "+OK\r\nSubject: a\r\n\r\n.\r\n",
          "+OK\r\nSubject: b\r\n\r\n.\r\n",
          "+OK\r\nSubject: a\r\n\r\nbody a\r\n.\r\n",
          "+OK\r\n",
      },
      true);
  const CIdentitySet known = {"known"};
  client.SetKnownIdentities(&known);
  bool first = true;
  std::vector<std::string> identities;
  CMessageSummary s, a;
  while (client.GetNextSummary(first, s)) {
    identities.push_back(s.identity);
    if (s.identity == "new-a") a.CopyFrom(s);
  }
  EXPECT_EQ(identities, (std::vector<std::string>{"known", "new-a", "new-b"}));
  ASSERT_TRUE(client.GetMessageText(a, false));
  EXPECT_EQ(a.text.GetBody().value_or(""), "body a\r\n");
  EXPECT_TRUE(client.DeleteMessage("new-b"));
  EXPECT_FALSE(client.DeleteMessage("New-B"));
  EXPECT_FALSE(client.DeleteMessage("never-listed"));
  EXPECT_EQ(sent, "STAT\r\nUIDL\r\nLIST\r\nTOP 2 0\r\nTOP 3 0\r\nRETR 2\r\nDELE 3\r\n");
}

TEST_F(Pop3Transcript, BeforeACheckTheListingsGoWithTheLogin) {
  // A check's session asks STAT, UIDL and LIST in the login's flight; the walk then sends
  // nothing but the header block of the unknown message.
  std::string out;
  CPop3Client pop(log);
  pop.listAtLogin = true;
  pop.Login(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(
                std::deque<std::string>{"+OK\r\n", kPipelining, "+OK\r\n", "+OK\r\n", "+OK 2 30\r\n",
                                        "+OK\r\n1 known\r\n2 new\r\n.\r\n", "+OK\r\n1 10\r\n2 20\r\n.\r\n",
                                        "+OK\r\nSubject: new\r\n\r\n.\r\n"},
                &out)),
            "me", "pw");
  EXPECT_EQ(out, "CAPA\r\nUSER me\r\nPASS pw\r\nSTAT\r\nUIDL\r\nLIST\r\n");
  const CIdentitySet known = {"known"};
  pop.SetKnownIdentities(&known);
  bool first = true;
  CMessageSummary one, two, none;
  ASSERT_TRUE(pop.GetNextSummary(first, one));
  ASSERT_TRUE(pop.GetNextSummary(first, two));
  EXPECT_FALSE(pop.GetNextSummary(first, none));
  EXPECT_EQ(out, "CAPA\r\nUSER me\r\nPASS pw\r\nSTAT\r\nUIDL\r\nLIST\r\nTOP 2 0\r\n");
  EXPECT_EQ(one.identity, "known");
  EXPECT_EQ(two.identity, "new");
  EXPECT_EQ(two.size, 20);
  EXPECT_EQ(two.subject, "new");
  EXPECT_TRUE(pop.serverPipelines);

  // Told so by an earlier session, a client asks no "CAPA".
  std::string again;
  CPop3Client next(log);
  next.listAtLogin = true;
  next.serverPipelines = true;
  next.Login(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(
                 std::deque<std::string>{"+OK\r\n", "+OK\r\n", "+OK\r\n", "+OK 0 0\r\n", "+OK\r\n.\r\n",
                                         "+OK\r\n.\r\n"},
                 &again)),
             "me", "pw");
  EXPECT_EQ(again, "USER me\r\nPASS pw\r\nSTAT\r\nUIDL\r\nLIST\r\n");

  // A refused login stays a login error, whether the server answers the listings or hangs up.
  for (const auto& replies :
       {std::deque<std::string>{"+OK\r\n", kPipelining, "+OK\r\n", "-ERR [AUTH] no\r\n", "-ERR\r\n",
                                "-ERR\r\n", "-ERR\r\n"},
        std::deque<std::string>{"+OK\r\n", kPipelining, "+OK\r\n", "-ERR [AUTH] no\r\n"}}) {
    CPop3Client refused(log);
    refused.listAtLogin = true;
    try {
      refused.Login(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(replies, nullptr)),
                    "me", "bad");
      ADD_FAILURE() << "logged in";
    } catch (const CMessageException& e) {
      EXPECT_EQ(e.Message(), "POP3 Login Error");
    }
  }
}

TEST_F(Pop3Transcript, PrivateSessions) {
  // What the server told before STLS is forgotten (PIPELINING, UTF8 and LOGIN-DELAY here): only
  // the CAPA answered over TLS counts. Nothing of the login goes before TLS, and a server that
  // cannot give TLS never sees the password.
  const std::string before = "+OK\r\nSTLS\r\nPIPELINING\r\nUTF8\r\nLOGIN-DELAY 900\r\n.\r\n";
  const std::string listings[] = {"+OK 0 0\r\n", "+OK\r\n.\r\n", "+OK\r\n.\r\n"};
  struct Case {
    const char* name;
    ConnectionSecurity security;
    bool remembered;  // an earlier session learnt that the server pipelines
    bool starterFails;
    std::deque<std::string> replies;
    std::string sent;
    std::string error;  // empty: logged in
    bool pipelines;     // serverPipelines after the login
  } cases[] = {
      {"STLS, then none of the clear-text capabilities",
       ConnectionSecurity::StartTls,
       false,
       false,
       {"+OK ready\r\n", before, "+OK begin TLS\r\n", "+OK\r\nUIDL\r\n.\r\n", "+OK\r\n", "+OK in\r\n"},
       "CAPA\r\nSTLS\r\n[TLS]CAPA\r\nUSER me\r\nPASS s3cret\r\n",
       "",
       false},
      {"PIPELINING over TLS asks the listings in the login's flight",
       ConnectionSecurity::StartTls,
       false,
       false,
       {"+OK ready\r\n", before, "+OK begin TLS\r\n", kPipelining, "+OK\r\n", "+OK in\r\n", listings[0],
        listings[1], listings[2]},
       "CAPA\r\nSTLS\r\n[TLS]CAPA\r\nUSER me\r\nPASS s3cret\r\nSTAT\r\nUIDL\r\nLIST\r\n",
       "",
       true},
      {"remembered PIPELINING asks no CAPA on either side of STLS",
       ConnectionSecurity::StartTls,
       true,
       false,
       {"+OK ready\r\n", "+OK begin TLS\r\n", "+OK\r\n", "+OK in\r\n", listings[0], listings[1], listings[2]},
       "STLS\r\n[TLS]USER me\r\nPASS s3cret\r\nSTAT\r\nUIDL\r\nLIST\r\n",
       "",
       true},
      {"TLS on connect starts before the greeting",
       ConnectionSecurity::Tls,
       false,
       false,
       {"+OK ready\r\n", kPipelining, "+OK\r\n", "+OK in\r\n", listings[0], listings[1], listings[2]},
       "[TLS]CAPA\r\nUSER me\r\nPASS s3cret\r\nSTAT\r\nUIDL\r\nLIST\r\n",
       "",
       true},
      {"STLS not among the capabilities",
       ConnectionSecurity::StartTls,
       false,
       false,
       {"+OK ready\r\n", kPipelining, "+OK\r\n", "+OK\r\n"},
       "CAPA\r\n",
       "The POP3 server does not offer STLS, which this account's security requires; the password was not "
       "sent.",
       false},
      {"STLS refused after a refused CAPA",
       ConnectionSecurity::StartTls,
       false,
       false,
       {"+OK ready\r\n", "-ERR unknown command\r\n", "-ERR not on this port\r\n", "+OK\r\n", "+OK\r\n"},
       "CAPA\r\nSTLS\r\n",
       "The POP3 server refused STLS, which this account's security requires; the password was not sent. The "
       "server said: -ERR not on this port",
       false},
      {"clear text after STLS's answer",
       ConnectionSecurity::StartTls,
       false,
       false,
       {"+OK ready\r\n", before, "+OK begin TLS\r\n+OK\r\n", "+OK\r\n", "+OK\r\n"},
       "CAPA\r\nSTLS\r\n",
       "The mail server sent clear text after agreeing to start TLS; the session ends.",
       false},
      {"TLS on connect that fails",
       ConnectionSecurity::Tls,
       false,
       true,
       {"+OK ready\r\n", "+OK\r\n", "+OK\r\n", "+OK\r\n"},
       "",
       "The handshake failed.",
       false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    CPop3Client pop(log);
    pop.security = c.security;
    pop.serverPipelines = c.remembered;
    pop.listAtLogin = true;
    pop.tlsStarter = MarkingTlsStarter(&out);
    if (c.starterFails)
      pop.tlsStarter = [](std::unique_ptr<CByteStream>, const CTlsOptions&) -> std::unique_ptr<CByteStream> {
        throw CSocketException(CSocketException::kConnect, "The handshake failed.");
      };
    try {
      pop.Login(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(c.replies, &out)), "me",
                "s3cret");
      EXPECT_EQ(c.error, "");
      EXPECT_EQ(pop.serverPipelines, c.pipelines);
      EXPECT_EQ(pop.loginDelaySeconds, 0);
    } catch (const CMessageException& e) {
      EXPECT_EQ(e.Kind(), CMessageException::kPop3Login);
      EXPECT_EQ(e.Message(), c.error);
    } catch (const CSocketException& e) {
      EXPECT_EQ(e.Message(), c.error);
    }
    EXPECT_EQ(out, c.sent);
    if (!c.error.empty()) {
      EXPECT_EQ(out.find("s3cret"), std::string::npos);
    }
  }
}

}  // namespace tw
