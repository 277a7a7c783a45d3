// The IMAP4 client's conversations: scripted server replies in, the exact client side out.
#include "imap4_client.h"

#include <gtest/gtest.h>

#include "activity_log.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "mail_exceptions.h"
#include "message_summary.h"
#include "scripted_stream.h"

namespace tw {

namespace {

// Wraps the scripted replies in a CScriptedStream inside a CSocketConnection. Each deque entry is
// delivered by one receive, so a reply split over two entries arrives in two reads. Everything the
// client writes is appended to sent; callers that do not check the client side pass nullptr.
std::unique_ptr<CSocketConnection> Scripted(std::deque<std::string> replies, std::string* sent) {
  return std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(std::move(replies), sent));
}

// These three receives are the greeting, LOGIN's answer under A0001 and SELECT's answer under
// A0002. The 3 EXISTS line means a client logged in from them reports 3 messages, and its next
// command carries tag A0003.
const std::deque<std::string> kLoggedIn = {
    "* OK ready\r\n", "A0001 OK Logged in\r\n",
    "* FLAGS (\\Seen \\Deleted)\r\n* 3 EXISTS\r\n* 0 RECENT\r\nA0002 OK [READ-WRITE] Select completed.\r\n"};

}  // namespace

// Gives each case a client that shares one log, and reads the log back oldest first.
class Imap4Transcript : public ::testing::Test {
 protected:
  // Logs in over a scripted connection whose first replies answer the greeting, LOGIN and
  // SELECT; the next command carries tag A0003.
  void LoginWith(std::deque<std::string> replies) {
    // The case's own replies come after the login replies, so the first of them answers whatever
    // command the case sends first, under tag A0003.
    std::deque<std::string> all = kLoggedIn;
    all.insert(all.end(), replies.begin(), replies.end());
    client.Login(Scripted(all, &sent), "me", "pw");
    // Cleared so that the expectations hold only the commands sent after SELECT.
    sent.clear();
  }
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> t;
    // Entries() holds the newest entry first, as CloseIsAwaitedOnlyAfterADeletion relies on.
    // Walking it backwards gives the order the lines were logged in.
    for (auto it = log.Entries().rbegin(); it != log.Entries().rend(); ++it) t.push_back(it->text);
    return t;
  }

  CGlobalSettings settings;
  CFakeClock clock;
  // The log is built from settings and clock, so both are declared above it and outlive it.
  CActivityLog log{settings, clock};
  std::string sent;  // before the client, whose logout still writes to it
  // Declared last, so it is destroyed first, while the log and sent it writes to still exist.
  CImap4Client client{log};
};

// LOGIN sends both credentials as quoted strings. The log shows the command with the password
// masked, and a second EXISTS in one reply replaces the first.
TEST_F(Imap4Transcript, LoginQuotesCredentialsMasksThePasswordAndSelects) {
  client.logConversation = true;
  client.Login(Scripted({"* OK IMAP ready\r\n",
                         "* CAPABILITY IMAP4rev1 IDLE\r\n* OK [ALERT] welcome\r\nA0001 OK Logged in\r\n",
                         "* 7 EXISTS\r\n* 9 EXISTS\r\nA0002 OK Select completed.\r\n"},
                        &sent),
               "jane", "pa ss\"wo\\rd");
  // Traced: the password pa ss"wo\rd goes out as "pa ss\"wo\\rd". A backslash is put before the
  // quote and before the backslash, and the space needs no escape inside quotes.
  EXPECT_EQ(sent, "A0001 LOGIN \"jane\" \"pa ss\\\"wo\\\\rd\"\r\nA0002 SELECT INBOX\r\n");
  EXPECT_EQ(client.GetMessageCount(), 9);  // EXISTS reports the mailbox as it is now: the last counts
  std::vector<std::string> texts = LogTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "* OK IMAP ready");
  // The logged LOGIN line keeps the user but ends in asterisks in place of the quoted password.
  EXPECT_EQ(texts[1], "A0001 LOGIN \"jane\" ******");
  // "wo" comes only from the password, so no log entry may contain it, not even in escaped form.
  for (const auto& e : log.Entries()) EXPECT_EQ(e.text.find("wo"), std::string::npos) << e.text;
}

// A password with bytes above 0x7F is sent as a literal. The client sends the byte count, waits
// for the server's "+" go-ahead, then sends the bytes on their own line.
TEST_F(Imap4Transcript, EightBitPasswordGoesAsALiteral) {
  client.logConversation = true;
  client.Login(Scripted({"* OK\r\n", "+ go ahead\r\n", "A0001 OK\r\n", "* 0 EXISTS\r\nA0002 OK\r\n"}, &sent),
               "jane", "gr\xc3\xbc\xc3\x9f");
  // The password is 6 bytes: g, r and two two-byte sequences, hence {6}. The "+ go ahead" receive
  // comes between the count line and the bytes.
  EXPECT_EQ(sent, "A0001 LOGIN \"jane\" {6}\r\ngr\xc3\xbc\xc3\x9f\r\nA0002 SELECT INBOX\r\n");
  EXPECT_EQ(client.GetMessageCount(), 0);
  for (const auto& e : log.Entries()) EXPECT_EQ(e.text.find("gr\xc3\xbc"), std::string::npos) << e.text;
}

// Four refusals, each expected as kImap4Login: a NO, a BAD to the literal's count, and a CR or LF
// inside a credential. The last two would end the command line early, so they are refused before
// anything is written.
TEST_F(Imap4Transcript, RefusedLogins) {
  struct Case {
    std::deque<std::string> replies;
    std::string user, password, sent;
  } cases[] = {
      {{"* OK\r\n", "A0001 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n"},
       "me",
       "bad",
       "A0001 LOGIN \"me\" \"bad\"\r\n"},
      {{"* OK\r\n", "A0001 BAD literal refused\r\n"}, "me", "\xff", "A0001 LOGIN \"me\" {1}\r\n"},
      {{"* OK\r\n"}, "me", "pw\r\nA0002 DELETE INBOX", ""},
      {{"* OK\r\n"}, "me\n", "pw", ""},
  };
  // Each case gets its own client and its own out, so one case's tags and output cannot leak into
  // the next.
  for (auto& c : cases) {
    std::string out;
    CImap4Client imap(log);
    try {
      imap.Login(Scripted(c.replies, &out), c.user, c.password);
      ADD_FAILURE() << "logged in as " << c.user;
    } catch (const CMessageException& e) {
      EXPECT_EQ(e.Kind(), CMessageException::kImap4Login);
      // Every refusal, whatever the server said, surfaces with the same message text.
      EXPECT_EQ(e.Message(), "IMap4 Login Error");
    }
    // Only the start of the output is compared. After the BAD to {1}, the expected text stops at
    // the count line, without the password byte.
    EXPECT_EQ(out.substr(0, c.sent.size()), c.sent);
    // An empty expectation is checked strictly: neither the user nor the password reached the
    // stream.
    if (c.sent.empty()) {
      EXPECT_EQ(out, "");  // nothing at all reached the server
    }
  }
}

// Tags run A0001 to A0999 and then start again at A0001. Tags 3 to 999 are spent on 997 flag
// queries, so the CLOSE that follows is sent as A0001.
TEST_F(Imap4Transcript, TheThousandthCommandUsesTheFirstTagAgain) {
  std::deque<std::string> replies;
  for (int tag = 3; tag <= 999; ++tag)
    replies.push_back("* 2 FETCH (UID 5 FLAGS (\\Seen))\r\n" + FormatText("A%04d", tag) +
                      " OK Fetch completed.\r\n");
  replies.push_back("A0001 OK Close completed.\r\n");
  LoginWith(replies);
  // Each reply carries \Seen for UID 5, so every one of these queries is false.
  for (int tag = 3; tag <= 999; ++tag) ASSERT_FALSE(client.IsUnread("5")) << tag;
  client.Logout();
  // The last three commands show the tag going from A0999 back to A0001.
  const std::string last = "A0998 UID FETCH 5 FLAGS\r\nA0999 UID FETCH 5 FLAGS\r\nA0001 CLOSE\r\n";
  EXPECT_EQ(sent.substr(sent.size() - last.size()), last);
  // Logout drops the connection.
  EXPECT_EQ(client.CurrentConnection(), nullptr);
}

// Without known identities the walk goes message by message, with three fetches per sequence
// number: header, UID, size. The X-Trap header line has the form of the tagged OK, but it arrives
// inside the literal and must not end the reply.
TEST_F(Imap4Transcript, WalkReadsHeaderLiteralsUidsAndSizesWithDefaults) {
  const std::string header =
      "From: \"Doe, Jane\" <jane@example.com>\r\n"
      "To: a@example.com, b@example.com\r\n"
      "Cc: <c@example.com>\r\n"
      "Subject: a folded\r\n"
      " subject line\r\n"
      "Reply-To: r@example.com\r\n"
      "Date: Mon, 1 Jan 2001 10:00:00 +0000\r\n"
      "X-Trap: A0003 OK FETCH completed\r\n"
      "\r\n";
  // The 15-byte "Subject: trap\r\n" belongs to message 2 and arrives unasked before message 1's
  // header. Message 3 gets an empty {0} header and no UID at all.
  LoginWith({
      // another message's header, not asked for, is not merged into this one
      "* 2 FETCH (RFC822.HEADER {15}\r\nSubject: trap\r\n)\r\n* 1 FETCH (RFC822.HEADER {" +
          std::to_string(header.size()) + "}\r\n" + header + ")\r\n",
      "A0003 OK Fetch completed.\r\n",
      "* 2 FETCH (UID 4294967295)\r\n* 1 FETCH (UID 41)\r\nA0004 OK Fetch completed.\r\n",
      "* 1 FETCH (RFC822.SIZE 1234)\r\nA0005 OK Fetch completed.\r\n",
      // message 2: a header that gives none of the fields
      "* 2 FETCH (RFC822.HEADER {14}\r\nX-Other: 1\r\n\r\n)\r\nA0006 OK Fetch completed.\r\n",
      "* 2 FETCH (UID 4294967295)\r\nA0007 OK\r\n",
      "* 2 FETCH (RFC822.SIZE 20)\r\nA0008 OK\r\n",
      // message 3: no UID ends the walk
      "* 3 FETCH (RFC822.HEADER {0}\r\n)\r\nA0009 OK\r\n",
      "A0010 OK\r\n",
      "* 3 FETCH (RFC822.SIZE 5)\r\nA0011 OK\r\n",
  });
  bool first = true;
  CMessageSummary one, two, three;
  ASSERT_TRUE(client.GetNextSummary(first, one));
  // GetNextSummary clears first after the first message, so later calls continue the walk instead
  // of starting it again.
  EXPECT_FALSE(first);
  ASSERT_TRUE(client.GetNextSummary(first, two));
  // Message 3's UID fetch returns nothing, so the walk ends with false. Its size is still fetched
  // (A0011), so the missing UID is judged only after all three fetches.
  EXPECT_FALSE(client.GetNextSummary(first, three));
  EXPECT_EQ(sent,
            "A0003 FETCH 1 RFC822.HEADER\r\nA0004 FETCH 1 UID\r\nA0005 FETCH 1 RFC822.SIZE\r\n"
            "A0006 FETCH 2 RFC822.HEADER\r\nA0007 FETCH 2 UID\r\nA0008 FETCH 2 RFC822.SIZE\r\n"
            "A0009 FETCH 3 RFC822.HEADER\r\nA0010 FETCH 3 UID\r\nA0011 FETCH 3 RFC822.SIZE\r\n");

  // The 4294967295 in the same reply is under message 2, so only UID 41, under message 1, is
  // taken.
  EXPECT_EQ(one.identity, "41");  // not the other message's unsolicited UID
  EXPECT_EQ(one.size, 1234);
  // The continuation line " subject line" is joined to "a folded" with a single space.
  EXPECT_EQ(one.subject, "a folded subject line");  // a folded field is read whole
  EXPECT_EQ(one.from.name, "Doe, Jane");
  EXPECT_EQ(one.from.address, "jane@example.com");
  // Three recipients: the two To addresses in order, then the Cc address.
  ASSERT_EQ(one.recipients.size(), 3u);
  EXPECT_EQ(one.recipients[1].address, "b@example.com");
  EXPECT_EQ(one.recipients[2].kind, CMailAddress::kCc);
  // Reply-To is kept apart from the recipients and is tagged with kind kTo.
  EXPECT_EQ(one.replyTo.kind, CMailAddress::kTo);
  EXPECT_EQ(one.replyTo.address, "r@example.com");
  // A Date field was present, so the date is not the zero default that message 2 gets.
  EXPECT_NE(one.dateReceived, "0000/00/00 00:00:00");

  // 4294967295 is the largest unsigned 32-bit value, and the identity keeps it in full.
  EXPECT_EQ(two.identity, "4294967295");  // UIDs are unsigned 32-bit
  EXPECT_EQ(two.size, 20);
  // A header without the fields gets the walk's defaults: "Unknown" sender, "None" subject, a zero
  // date and an absent Reply-To.
  EXPECT_EQ(two.from.address, "Unknown");
  EXPECT_EQ(two.subject, "None");
  EXPECT_EQ(two.dateReceived, "0000/00/00 00:00:00");
  EXPECT_EQ(two.replyTo.kind, CMailAddress::kAbsent);
}

// Each case answers A0003 with the message's flags and A0004 with its text. A0005 answers the
// STORE when one is sent; otherwise it answers the CLOSE.
TEST_F(Imap4Transcript, MessageTextCases) {
  // The text is fetched with BODY.PEEK, so the read flag changes only when asked, and then once
  // the text has arrived.
  const std::string find = "* 2 FETCH (UID 9 FLAGS ())\r\nA0003 OK Fetch completed.\r\n";
  const std::string findSeen = "* 2 FETCH (UID 9 FLAGS (\\Seen))\r\nA0003 OK Fetch completed.\r\n";
  // Marking read uses FLAGS.SILENT, and it goes out only after the text has arrived.
  const std::string markRead = "A0005 UID STORE 9 +FLAGS.SILENT (\\Seen)\r\n";
  struct Case {
    const char* what;
    std::string flagsReply, textReply;
    std::int64_t size;
    bool markRead, result;
    std::string text, afterFetch;
  } cases[] = {
      {"literal whose lines look like the reply's end", find,
       "* 2 FETCH (UID 9 FLAGS () BODY[TEXT] {16}\r\nline\r\n)\r\nA0004\r\n)\r\nA0004 OK Fetch "
       "completed.\r\n",
       100, false, true, "line\r\n)\r\nA0004\r\n", ""},
      {"asked to mark read", find,
       "* 2 FETCH (UID 9 BODY[TEXT] {6}\r\nline\r\n)\r\nA0004 OK Completed (0.000 sec)\r\n", 100, true, true,
       "line\r\n", markRead},
      {"already read", findSeen, "* 2 FETCH (UID 9 BODY[TEXT] {6}\r\nline\r\n)\r\nA0004 OK\r\n", 100, true,
       true, "line\r\n", ""},
      {"longer than the size", find,
       "* 2 FETCH (UID 9 BODY[TEXT] {60}\r\n" + std::string(38, 'a') + "\r\n" + std::string(18, 'b') +
           "\r\n)\r\nA0004 OK Fetch completed.\r\n",
       50, false, true, std::string(21, 'a') + "\r\n----message truncated----\r\n", ""},
      {"a quoted string", find, "* 2 FETCH (UID 9 BODY[TEXT] \"one \\\"two\\\"\")\r\nA0004 OK\r\n", 100, true,
       true, "one \"two\"", markRead},
      {"another message's text is not this one's", find,
       "* 3 FETCH (UID 10 BODY[TEXT] {5}\r\ntrap\n)\r\nA0004 OK\r\n", 100, true, false, "", ""},
      {"refused: nothing is marked", find,
       "* 2 FETCH (UID 9 BODY[TEXT] {6}\r\nline\r\n)\r\nA0004 NO gone\r\n", 100, true, false, "line\r\n", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    sent.clear();
    CImap4Client imap(log);
    // The replies are the login replies, then the case's two replies, then one A0005 OK for the
    // STORE or the CLOSE, whichever comes first.
    imap.Login(Scripted({kLoggedIn[0], kLoggedIn[1], kLoggedIn[2], c.flagsReply, c.textReply, "A0005 OK\r\n"},
                        &sent),
               "me", "pw");
    CMessageSummary s;
    s.identity = "9";
    s.size = c.size;
    EXPECT_EQ(imap.GetMessageText(s, c.markRead), c.result);
    EXPECT_EQ(s.text.Text().value_or("<none>"), c.text);
    EXPECT_EQ(s.text.GetBody().value_or(""), c.text);
    // Truncation keeps the text, marker included, within the summary's size.
    EXPECT_LE(s.text.Length(), static_cast<std::size_t>(c.size));
    imap.Logout();
    const std::string fetches = "A0003 UID FETCH 9 FLAGS\r\nA0004 UID FETCH 9 BODY.PEEK[TEXT]\r\n";
    // The tag after the fetches moves by one when a STORE was sent, so each command meets its own
    // reply.
    EXPECT_EQ(sent.substr(sent.find("A0003")),
              fetches + c.afterFetch + (c.afterFetch.empty() ? "A0005" : "A0006") + " CLOSE\r\n")
        << "the STORE and the CLOSE meet their own replies";
  }
}

// Flag queries and deletion by UID against single replies. The "9 EXISTS" line also raises the
// count from 3 to 9 without answering for UID 9.
TEST_F(Imap4Transcript, FindingAMessageByUid) {
  LoginWith({
      // not found: only an unsolicited line that merely contains the digits
      "* 9 EXISTS\r\nA0003 OK Fetch completed.\r\n",
      // found unread, then deleted
      "* 1 FETCH (UID 9 FLAGS (\\Recent))\r\nA0004 OK Completed (0.000 sec)\r\n",
      "* 1 FETCH (UID 9 FLAGS (\\Deleted \\Recent))\r\nA0005 OK Store completed.\r\n",
      // a refusal is not an answer
      "* 1 FETCH (UID 9 FLAGS ())\r\nA0006 NO try later\r\n",
      "A0007 OK Close completed.\r\n",
  });
  // Only an EXISTS line came, with no FETCH naming UID 9, so the message is not found and the
  // result is false.
  EXPECT_FALSE(client.IsUnread("9"));
  // The flags hold \Recent but not \Seen, so the message counts as unread.
  EXPECT_TRUE(client.IsUnread("9"));
  // "9 FLAGS" is not a plain UID, so nothing goes out: the sent text shows A0005 used by the next
  // deletion.
  EXPECT_FALSE(client.DeleteMessage("9 FLAGS"));  // not a UID: nothing is sent
  // The STORE's answer names UID 9 with \Deleted, which confirms the deletion.
  EXPECT_TRUE(client.DeleteMessage("9"));
  // Even with a FETCH for UID 9 in the reply, a tagged NO throws, and the message names the
  // command and the server's status.
  try {
    client.IsUnread("9");
    ADD_FAILURE() << "a refused UID FETCH answered";
  } catch (const CMessageException& e) {
    EXPECT_EQ(e.Message(), "The IMAP4 server refused UID FETCH 9 FLAGS: NO try later");
  }
  client.Logout();
  EXPECT_EQ(sent,
            "A0003 UID FETCH 9 FLAGS\r\nA0004 UID FETCH 9 FLAGS\r\n"
            "A0005 UID STORE 9 +FLAGS (\\Deleted)\r\nA0006 UID FETCH 9 FLAGS\r\nA0007 CLOSE\r\n");
}

// With known identities set, the walk lists the whole mailbox once and asks header fields only for
// messages that are unknown and unread.
TEST_F(Imap4Transcript, ListedWalkAsksHeadersOfUnknownUnreadMessagesOnly) {
  // Six messages: UIDs 10 and 21 known, 13 and 21 read, 11, 12 and 20 unknown and unread. The
  // server leaves out UID 12, puts UID 20 after its literal, and adds responses the walk did not
  // ask for: a UID not in the set, and one without UID. The listing adds a number beyond the
  // count and a line without UID.
  const std::string fields = "BODY[HEADER.FIELDS (FROM TO CC BCC REPLY-TO SUBJECT DATE)]";
  const std::string h2 = "Subject: two\r\nFrom: b@example.com\r\n\r\n";
  const std::string h5 = "Subject: five\r\n\r\n";
  auto literal = [](const std::string& text) { return "{" + std::to_string(text.size()) + "}\r\n" + text; };
  // The listing reply holds the six messages, a seventh number beyond the 6 EXISTS, and a line for
  // number 6 without a UID. Neither of the last two enters the walk.
  std::deque<std::string> replies = {
      "* OK\r\n", "A0001 OK\r\n", "* 6 EXISTS\r\nA0002 OK Select completed.\r\n",
      "* 1 FETCH (UID 10 RFC822.SIZE 100 FLAGS ())\r\n* 2 FETCH (UID 11 RFC822.SIZE 200 FLAGS (\\Recent))\r\n"
      "* 3 FETCH (UID 12 RFC822.SIZE 300 FLAGS ())\r\n* 4 FETCH (UID 13 RFC822.SIZE 400 FLAGS (\\Seen))\r\n"
      "* 5 FETCH (UID 20 RFC822.SIZE 500 FLAGS ())\r\n* 6 FETCH (UID 21 RFC822.SIZE 600 FLAGS (\\Seen))\r\n"
      "* 7 FETCH (UID 22 RFC822.SIZE 700 FLAGS ())\r\n* 6 FETCH (RFC822.SIZE 1 FLAGS ())\r\n"
      "A0003 OK Completed\r\n",
      "* 2 FETCH (UID 11 " + fields + " " + literal(h2) + ")\r\n" + "* 5 FETCH (" + fields + " " +
          literal(h5) + " UID 20)\r\n* 4 FETCH (UID 13 " + fields + " " + literal("Subject: trap\r\n") +
          ")\r\n" + "* 3 FETCH (" + fields + " " + literal("Subject: trap\r\n") +
          ")\r\nA0004 OK Fetch completed.\r\n",
      // UID 12 on its own
      "* 3 FETCH (UID 12 " + fields + " " + literal("Subject: three\r\n") + ")\r\nA0005 OK\r\n",
      // the read flag of a UID the listing does not hold, then after the walk
      "A0006 OK Fetch completed.\r\n", "* 1 FETCH (UID 10 FLAGS (\\Seen))\r\nA0007 OK Fetch completed.\r\n"};
  client.Login(Scripted(replies, &sent), "me", "pw");
  sent.clear();
  const CIdentitySet known = {"10", "21"};
  // A set of known identities switches GetNextSummary to the listed walk.
  client.SetKnownIdentities(&known);
  bool first = true;
  std::vector<std::unique_ptr<CMessageSummary>> walked;
  // The loop reuses s, so each summary is copied into its own object.
  for (CMessageSummary s; client.GetNextSummary(first, s);) {
    walked.push_back(std::make_unique<CMessageSummary>());
    walked.back()->CopyFrom(s);
  }
  ASSERT_EQ(walked.size(), 6u);
  std::vector<bool> unread;
  // None of these six queries sends a command, as the sent text shows: their flags come from the
  // listing. UID 10 is known but unread, so it is true.
  for (const auto& s : walked) unread.push_back(client.IsUnread(s->identity));
  EXPECT_EQ(unread, (std::vector<bool>{true, true, true, false, true, false}));
  // UID 99 is not in the listing, so the server is asked; its empty answer gives false.
  EXPECT_FALSE(client.IsUnread("99"));
  client.SetKnownIdentities(nullptr);
  // Without the listing the server is asked, and its \Seen answer gives false where the listing
  // said unread.
  EXPECT_FALSE(client.IsUnread("10"));  // asked again: flags change between walks
  client.Logout();
  EXPECT_EQ(sent,
            "A0003 UID FETCH 1:* (UID RFC822.SIZE FLAGS)\r\n"
            "A0004 UID FETCH 11:12,20 (BODY.PEEK[HEADER.FIELDS (FROM TO CC BCC REPLY-TO SUBJECT DATE "
            "MESSAGE-ID REFERENCES)])\r\n"
            "A0005 UID FETCH 12 (BODY.PEEK[HEADER.FIELDS (FROM TO CC BCC REPLY-TO SUBJECT DATE MESSAGE-ID "
            "REFERENCES)])\r\n"
            "A0006 UID FETCH 99 FLAGS\r\nA0007 UID FETCH 10 FLAGS\r\nA0008 CLOSE\r\n");

  std::vector<std::string> identities, subjects;
  std::vector<std::int64_t> sizes;
  for (const auto& s : walked) {
    identities.push_back(s->identity);
    subjects.push_back(s->subject);
    sizes.push_back(s->size);
  }
  EXPECT_EQ(identities, (std::vector<std::string>{"10", "11", "12", "13", "20", "21"}));
  EXPECT_EQ(sizes, (std::vector<std::int64_t>{100, 200, 300, 400, 500, 600}));
  // Known and read messages keep empty fields; the others get the walk's defaults.
  EXPECT_EQ(subjects, (std::vector<std::string>{"", "two", "three", "", "five", ""}));
  EXPECT_EQ(walked[1]->from.address, "b@example.com");
  // UID 20's header gave only a Subject, so its sender and date take the defaults.
  EXPECT_EQ(walked[4]->from.address, "Unknown");
  EXPECT_EQ(walked[4]->dateReceived, "0000/00/00 00:00:00");
}

// The server's echo lists fewer fields than were asked, yet Message-ID and the folded References
// are both kept.
TEST_F(Imap4Transcript, ListedWalkAsksAndKeepsTheThreadingFields) {
  const std::string header =
      "Message-ID: <one@example.com>\r\nReferences: <a@example.com>\r\n <b@example.com>\r\nSubject: "
      "one\r\n\r\n";
  client.Login(Scripted({"* OK\r\n", "A0001 OK\r\n", "* 1 EXISTS\r\nA0002 OK\r\n",
                         "* 1 FETCH (UID 5 RFC822.SIZE 10 FLAGS ())\r\nA0003 OK\r\n",
                         "* 1 FETCH (UID 5 BODY[HEADER.FIELDS (MESSAGE-ID REFERENCES SUBJECT)] {" +
                             std::to_string(header.size()) + "}\r\n" + header + ")\r\nA0004 OK\r\n"},
                        &sent),
               "me", "pw");
  sent.clear();
  // An empty known set still selects the listed walk; every message is then unknown.
  const CIdentitySet known;
  client.SetKnownIdentities(&known);
  bool first = true;
  CMessageSummary summary;
  ASSERT_TRUE(client.GetNextSummary(first, summary));
  EXPECT_NE(sent.find("A0004 UID FETCH 5 (BODY.PEEK[HEADER.FIELDS (FROM TO CC BCC REPLY-TO SUBJECT DATE "
                      "MESSAGE-ID REFERENCES)])\r\n"),
            std::string::npos)
      << sent;
  EXPECT_EQ(summary.subject, "one");
  EXPECT_EQ(summary.messageId, "<one@example.com>");
  // The folded References lines are joined with one space.
  EXPECT_EQ(summary.references, "<a@example.com> <b@example.com>");
  client.SetKnownIdentities(nullptr);
}

// LOGIN's answer must arrive before anything else is sent. Then SELECT and the listing go out
// together in one flight.
TEST_F(Imap4Transcript, NothingGoesOutBeforeLoginIsAnswered) {
  // A server may hand the connection to another process after LOGIN, losing what was sent
  // meanwhile: SELECT and the listing follow LOGIN's answer, together.
  for (const char* password : {"pw", "p\xe4ss"}) {
    SCOPED_TRACE(password);
    // Only the 8-bit password lacks 'w' as its second byte, so only it takes the literal path.
    const bool literal = password[1] != 'w';
    std::deque<std::string> replies = {"* OK\r\n", "* CAPABILITY IMAP4rev1\r\nA0001 OK Logged in\r\n",
                                       "* 2 EXISTS\r\nA0002 OK\r\n",
                                       "* 1 FETCH (UID 5 RFC822.SIZE 10 FLAGS ())\r\n* 2 FETCH (UID 6 "
                                       "RFC822.SIZE 20 FLAGS (\\Seen))\r\nA0003 OK\r\n"};
    // The literal path needs the go-ahead right after the greeting.
    if (literal) replies.insert(replies.begin() + 1, "+ go ahead\r\n");
    std::string out;
    // The raw pointer stays usable after the stream moves into the connection, so sentAtReceive
    // can be read afterwards.
    auto stream = std::make_unique<CScriptedStream>(replies, &out);
    CScriptedStream* script = stream.get();
    CImap4Client imap(log);
    imap.listAtLogin = true;
    imap.Login(std::make_unique<CSocketConnection>(std::move(stream)), "me", password);
    const std::string login =
        literal ? "A0001 LOGIN \"me\" {4}\r\np\xe4ss\r\n" : "A0001 LOGIN \"me\" \"pw\"\r\n";
    EXPECT_EQ(out, login + "A0002 SELECT INBOX\r\nA0003 UID FETCH 1:* (UID RFC822.SIZE FLAGS)\r\n");
    // The receive that brought LOGIN's answer was made with LOGIN alone sent; the next one
    // with SELECT and the listing sent in one flight.
    const std::size_t answer = literal ? 2 : 1;
    // sentAtReceive records how many bytes had been written at each receive.
    ASSERT_GT(script->sentAtReceive.size(), answer + 1);
    // At the receive that brought LOGIN's answer, only the LOGIN bytes had been written.
    EXPECT_EQ(script->sentAtReceive[answer], login.size());
    // At the next receive, SELECT and the listing had both been written.
    EXPECT_EQ(script->sentAtReceive[answer + 1], out.size());
    EXPECT_EQ(imap.GetMessageCount(), 2);
    const CIdentitySet known = {"5"};
    imap.SetKnownIdentities(&known);
    bool first = true;
    std::vector<std::string> identities;
    // UID 5 is known and UID 6 is \Seen, so the walk needs no header fetch. The script has no
    // reply left that could answer one.
    for (CMessageSummary s; imap.GetNextSummary(first, s);) identities.push_back(s.identity);
    EXPECT_EQ(identities, (std::vector<std::string>{"5", "6"}));
  }
}

// The greeting decides whether the session goes on: BYE, a line that is not IMAP, or "* OKAY" end
// it before anything is sent.
TEST_F(Imap4Transcript, Greetings) {
  struct Case {
    std::string greeting;
    std::string error;  // empty: the session goes on
    std::string sent;
  } cases[] = {
      {"* BYE Too many connections\r\n",
       "The IMAP4 server did not accept the session: * BYE Too many connections", ""},
      {"HTTP/1.1 400 Bad Request\r\n",
       "The IMAP4 server did not accept the session: HTTP/1.1 400 Bad Request", ""},
      {"* OKAY\r\n", "The IMAP4 server did not accept the session: * OKAY", ""},
      {"* PREAUTH logged in as me\r\n", "", "A0001 SELECT INBOX\r\n"},
      {"* OK [CAPABILITY IMAP4rev1] ready\r\n", "", "A0001 LOGIN \"me\" \"pw\"\r\nA0002 SELECT INBOX\r\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.greeting);
    std::string out;
    CImap4Client imap(log);
    try {
      // Every case gets the same three replies; the ones a case does not need are left unread.
      imap.Login(Scripted({c.greeting, "A0001 OK\r\n", "A0002 OK\r\n"}, &out), "me", "pw");
      EXPECT_EQ(c.error, "");
    } catch (const CMessageException& e) {
      EXPECT_EQ(e.Kind(), CMessageException::kImap4Login);
      EXPECT_EQ(e.Message(), c.error);
    }
    EXPECT_EQ(out, c.sent);
  }
}

// An empty mailbox gives an empty walk, with or without a listing, and even when the server
// answers the listing with BAD.
TEST_F(Imap4Transcript, EmptyMailboxesListNothingWithoutError) {
  // "UID FETCH 1:*" matches nothing in an empty mailbox; a server that refuses it all the same
  // has nothing to list either. An empty mailbox found at the walk is not asked at all.
  for (const char* listingReply : {"A0003 OK Fetch completed.\r\n", "A0003 BAD Invalid messageset\r\n"}) {
    std::string out;
    CImap4Client imap(log);
    // Listing at login sends the UID FETCH 1:* right after SELECT.
    imap.listAtLogin = true;
    imap.Login(Scripted({"* OK\r\n", "A0001 OK\r\n", "* 0 EXISTS\r\nA0002 OK\r\n", listingReply}, &out), "me",
               "pw");
    const CIdentitySet known;
    imap.SetKnownIdentities(&known);
    bool first = true;
    CMessageSummary s;
    EXPECT_FALSE(imap.GetNextSummary(first, s));
  }
  std::string out;
  CImap4Client imap(log);
  imap.Login(Scripted({"* OK\r\n", "A0001 OK\r\n", "* 0 EXISTS\r\nA0002 OK\r\n"}, &out), "me", "pw");
  const CIdentitySet known;
  imap.SetKnownIdentities(&known);
  bool first = true;
  CMessageSummary s;
  EXPECT_FALSE(imap.GetNextSummary(first, s));
  // Without a listing at login and with 0 EXISTS, the walk sends nothing at all.
  EXPECT_EQ(out, "A0001 LOGIN \"me\" \"pw\"\r\nA0002 SELECT INBOX\r\n");
}

// Unlike the 0 EXISTS cases above, a refusal here throws kImap4General naming the command, even
// from a login whose SELECT fails.
TEST_F(Imap4Transcript, RefusalsAreErrorsNotEmptyMailboxes) {
  const std::string selected = "* 2 EXISTS\r\nA0002 OK\r\n";
  const std::string listed =
      "* 1 FETCH (UID 5 RFC822.SIZE 10 FLAGS ())\r\n* 2 FETCH (UID 6 RFC822.SIZE 20 FLAGS ())\r\n";
  struct Case {
    bool listAtLogin, known;
    std::deque<std::string> replies;
    std::string error;
  } cases[] = {
      {false,
       false,
       {"A0002 NO Mailbox doesn't exist: INBOX\r\n"},
       "The IMAP4 server refused SELECT INBOX: NO Mailbox doesn't exist: INBOX"},
      {true,
       true,
       {selected, "A0003 NO [SERVERBUG] Internal error\r\n"},
       "The IMAP4 server refused UID FETCH 1:* (UID RFC822.SIZE FLAGS): NO [SERVERBUG] Internal error"},
      {false,
       true,
       {selected, "A0003 BAD not now\r\n"},
       "The IMAP4 server refused UID FETCH 1:* (UID RFC822.SIZE FLAGS): BAD not now"},
      {true,
       true,
       {selected, listed + "A0003 OK\r\n", "A0004 NO [UNAVAILABLE] try later\r\n"},
       "The IMAP4 server refused UID FETCH 5:6 (BODY.PEEK[HEADER.FIELDS (FROM TO CC BCC REPLY-TO SUBJECT "
       "DATE MESSAGE-ID REFERENCES)]): NO [UNAVAILABLE] try later"},
      {false,
       false,
       {selected, "A0003 NO no such message\r\n"},
       "The IMAP4 server refused FETCH 1 RFC822.HEADER: NO no such message"},
      {false,
       false,
       {selected, "A0003 OK\r\n", "A0004 BAD\r\n"},
       "The IMAP4 server refused FETCH 1 UID: BAD"},
      {false,
       false,
       {selected, "A0003 OK\r\n", "* 1 FETCH (UID 5)\r\nA0004 OK\r\n", "A0005 NO\r\n"},
       "The IMAP4 server refused FETCH 1 RFC822.SIZE: NO"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::deque<std::string> all = {"* OK\r\n", "A0001 OK\r\n"};
    all.insert(all.end(), c.replies.begin(), c.replies.end());
    CImap4Client imap(log);
    imap.listAtLogin = c.listAtLogin;
    const CIdentitySet known;
    try {
      imap.Login(Scripted(all, nullptr), "me", "pw");
      // The case's known flag picks the listed walk or the message-by-message walk.
      if (c.known) imap.SetKnownIdentities(&known);
      bool first = true;
      for (CMessageSummary s; imap.GetNextSummary(first, s);) {
      }
      ADD_FAILURE() << "no error";
    } catch (const CMessageException& e) {
      EXPECT_EQ(e.Kind(), CMessageException::kImap4General);
      EXPECT_EQ(e.Message(), c.error);
    }
  }
}

// One session is walked three times. The count and the listing follow EXISTS and EXPUNGE lines
// wherever they come, even inside another command's answer.
TEST_F(Imap4Transcript, AKeptSessionSeesMailThatCameSinceSelect) {
  // Walk 1 lists at login. Walk 2 asks NOOP with the listing; the server lists before it finds
  // the third message (its listing lines come even before NOOP's answer), so the listing is
  // asked again. Walk 3, message by message, learns of an expunge in NOOP's answer and of
  // another one of the message being fetched, which drops it and moves the messages after it
  // down by one.
  const std::string fields = "BODY[HEADER.FIELDS (FROM TO CC BCC REPLY-TO SUBJECT DATE)]";
  const std::string two =
      "* 1 FETCH (UID 5 RFC822.SIZE 10 FLAGS ())\r\n* 2 FETCH (UID 6 RFC822.SIZE 20 FLAGS ())\r\n";
  std::string out;
  CImap4Client imap(log);
  imap.listAtLogin = true;
  imap.Login(
      Scripted({"* OK\r\n", "A0001 OK\r\n", "* 2 EXISTS\r\nA0002 OK\r\n", two + "A0003 OK\r\n",
                two + "* 3 EXISTS\r\n* 1 RECENT\r\nA0004 OK NOOP completed.\r\nA0005 OK Fetch completed.\r\n",
                two + "* 3 FETCH (UID 7 RFC822.SIZE 30 FLAGS ())\r\nA0006 OK\r\n",
                "* 3 FETCH (UID 7 " + fields + " {15}\r\nSubject: new\r\n)\r\nA0007 OK\r\n",
                "* 1 EXPUNGE\r\nA0008 OK\r\n",
                // message 1 (UID 6), and in the last answer UID 6 goes
                "* 1 FETCH (RFC822.HEADER {2}\r\n\r\n)\r\nA0009 OK\r\n", "* 1 FETCH (UID 6)\r\nA0010 OK\r\n",
                "* 1 FETCH (RFC822.SIZE 20)\r\n* 1 EXPUNGE\r\n* 1 EXISTS\r\nA0011 OK\r\n",
                // the next message is number 1 again: UID 7
                "* 1 FETCH (RFC822.HEADER {2}\r\n\r\n)\r\nA0012 OK\r\n", "* 1 FETCH (UID 7)\r\nA0013 OK\r\n",
                "* 1 FETCH (RFC822.SIZE 30)\r\nA0014 OK\r\n"},
               &out),
      "me", "pw");
  const CIdentitySet known = {"5", "6"};
  // The known set is cleared after each walk, so a walk given nullptr goes message by message.
  auto walk = [&](const CIdentitySet* knownSet) {
    imap.SetKnownIdentities(knownSet);
    bool first = true;
    std::vector<std::string> identities;
    for (CMessageSummary s; imap.GetNextSummary(first, s);)
      identities.push_back(s.identity + ":" + s.subject);
    imap.SetKnownIdentities(nullptr);
    return identities;
  };
  EXPECT_EQ(walk(&known), (std::vector<std::string>{"5:", "6:"}));
  out.clear();
  // UIDs 5 and 6 are known, so only UID 7's header is fetched, and only it gets a subject.
  EXPECT_EQ(walk(&known), (std::vector<std::string>{"5:", "6:", "7:new"}));
  EXPECT_EQ(
      out,
      "A0004 NOOP\r\nA0005 UID FETCH 1:* (UID RFC822.SIZE FLAGS)\r\nA0006 UID FETCH 1:* (UID RFC822.SIZE "
      "FLAGS)\r\nA0007 UID FETCH 7 (BODY.PEEK[HEADER.FIELDS (FROM TO CC BCC REPLY-TO SUBJECT DATE MESSAGE-ID "
      "REFERENCES)])\r\n");
  out.clear();
  // UID 7's header is empty, so its subject is the default "None".
  EXPECT_EQ(walk(nullptr), (std::vector<std::string>{"7:None"}));  // UID 6 went while it was fetched
  EXPECT_EQ(imap.GetMessageCount(), 1);
  EXPECT_EQ(out,
            "A0008 NOOP\r\nA0009 FETCH 1 RFC822.HEADER\r\nA0010 FETCH 1 UID\r\nA0011 FETCH 1 RFC822.SIZE\r\n"
            "A0012 FETCH 1 RFC822.HEADER\r\nA0013 FETCH 1 UID\r\nA0014 FETCH 1 RFC822.SIZE\r\n");
}

// The CLOSE's answer is read only after a deletion, since only then does CLOSE remove anything.
TEST_F(Imap4Transcript, CloseIsAwaitedOnlyAfterADeletion) {
  // Only a deletion gives CLOSE work the hang-up would not do: then its answer is read.
  struct Case {
    bool deleting;
    std::deque<std::string> replies;
    const char* lastLogged;
  } cases[] = {
      {false, {"A0003 OK Close completed.\r\n"}, "A0003 CLOSE"},
      {true,
       {"* 2 FETCH (UID 5 FLAGS (\\Deleted))\r\nA0003 OK Store completed.\r\n",
        "A0004 OK Close completed.\r\n"},
       "A0004 OK Close completed."},
  };
  for (auto& c : cases) {
    CActivityLog caseLog(settings, clock);
    std::string out;
    CImap4Client imap(caseLog);
    std::deque<std::string> all = kLoggedIn;
    all.insert(all.end(), c.replies.begin(), c.replies.end());
    imap.Login(Scripted(all, &out), "me", "pw");
    // Set after login, so only the CLOSE exchange and the deletion are logged.
    imap.logConversation = true;
    if (c.deleting) {
      ASSERT_TRUE(imap.DeleteMessage("5"));
    }
    imap.Logout();
    // Without a deletion, the newest entry is the CLOSE command itself, because its answer is
    // never read.
    EXPECT_EQ(caseLog.Entries().front().text, c.lastLogged);  // the newest entry comes first
  }
}

// A literal length that cannot be a real message is refused at once. Strays and malformed lines
// either end the session or are passed over.
TEST_F(Imap4Transcript, RepliesOutOfShape) {
  // An absurd literal is refused at once rather than waited for.
  LoginWith({"* 1 FETCH (RFC822.HEADER {99999999999999999999}\r\n"});
  bool first = true;
  CMessageSummary s;
  try {
    client.GetNextSummary(first, s);
    ADD_FAILURE() << "no error";
  } catch (const CMessageException& e) {
    EXPECT_EQ(e.Kind(), CMessageException::kImap4General);
    EXPECT_EQ(e.Message(),
              "The IMAP4 server announced a literal of 99999999999999999999} bytes; no message the watcher "
              "reads is larger than 1073741824.");
  }
  // Short and odd untagged lines end in a result or a closed connection, never a read past
  // their end.
  std::string out;
  CImap4Client odd(log);
  // The greeting "* OK" is completed by the next receive. Bare "*" lines, a number without a
  // keyword, "x EXISTS" and a lone "+" before LOGIN's answer are passed over.
  odd.Login(Scripted({"* OK", "\r\n*  \r\n* \r\n* 4\r\n* x EXISTS\r\n+\r\nA0001 OK\r\n",
                      "* 2 EXISTS\r\nA0002 OK\r\n",
                      "* 1 FETCH (UID\r\n* 1 FETCH (UID )\r\n* {\r\n* }\r\n* {}\r\nA0003 OK\r\n"},
                     &out),
            "me", "pw");
  // "* x EXISTS" does not change the count; only SELECT's 2 EXISTS does.
  EXPECT_EQ(odd.GetMessageCount(), 2);
  // The truncated FETCH lines and lines with braces give no UID 1, so the result is false.
  EXPECT_FALSE(odd.IsUnread("1"));
  first = true;
  // The script is spent, so the next read fails with CSocketException.
  EXPECT_THROW(odd.GetNextSummary(first, s), CSocketException);  // the server has closed

  // A line that is neither untagged, a go-ahead nor the command's own status ends the session:
  // reading on would take it, or what follows it, for the answer to a command.
  for (const char* stray : {"\r\n", "*\r\n", "A0002 OK\r\n", "A000\r\n", " continued\r\n", "a0003 OK\r\n"}) {
    SCOPED_TRACE(stray);
    CImap4Client imap(log);
    imap.Login(
        Scripted({"* OK\r\n", "A0001 OK\r\n", "* 1 EXISTS\r\nA0002 OK\r\n", stray, "A0003 OK\r\n"}, nullptr),
        "me", "pw");
    try {
      imap.IsUnread("1");
      ADD_FAILURE() << "read on";
    } catch (const CMessageException& e) {
      EXPECT_EQ(e.Message().rfind("The IMAP4 server sent a line that answers no command: ", 0), 0u)
          << e.Message();
    }
  }
}

// MarkingTlsStarter writes "[TLS]" into out where TLS starts. No case that ends in an error sends
// the password.
TEST_F(Imap4Transcript, PrivateSessionsAndLoginDisabled) {
  // Capabilities told before STARTTLS (in the greeting or beside its answer) are forgotten, so
  // a LOGINDISABLED of the clear-text session does not hold the login once TLS is in place.
  const std::string caps = "* OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] ready\r\n";
  struct Case {
    const char* name;
    ConnectionSecurity security;
    std::deque<std::string> replies;
    std::string sent;
    std::string error;  // empty: logged in
  } cases[] = {
      {"STARTTLS, then LOGIN",
       ConnectionSecurity::StartTls,
       {caps, "* CAPABILITY IMAP4rev1 LOGINDISABLED\r\nA0001 OK Begin TLS negotiation now.\r\n",
        "A0002 OK in\r\n", "A0003 OK selected\r\n"},
       "A0001 STARTTLS\r\n[TLS]A0002 LOGIN \"me\" \"s3cret\"\r\nA0003 SELECT INBOX\r\n",
       ""},
      {"TLS on connect starts before the greeting",
       ConnectionSecurity::Tls,
       {"* OK ready\r\n", "A0001 OK in\r\n", "A0002 OK selected\r\n"},
       "[TLS]A0001 LOGIN \"me\" \"s3cret\"\r\nA0002 SELECT INBOX\r\n",
       ""},
      {"STARTTLS refused",
       ConnectionSecurity::StartTls,
       {"* OK ready\r\n", "A0001 NO [UNAVAILABLE] not now\r\n", "A0002 OK\r\n"},
       "A0001 STARTTLS\r\n",
       "The IMAP4 server refused STARTTLS, which this account's security requires; the password was not "
       "sent. "
       "The server said: NO [UNAVAILABLE] not now"},
      {"STARTTLS unknown",
       ConnectionSecurity::StartTls,
       {"* OK ready\r\n", "A0001 BAD unknown command\r\n", "A0002 OK\r\n"},
       "A0001 STARTTLS\r\n",
       "The IMAP4 server refused STARTTLS, which this account's security requires; the password was not "
       "sent. "
       "The server said: BAD unknown command"},
      {"PREAUTH before STARTTLS",
       ConnectionSecurity::StartTls,
       {"* PREAUTH logged in as me\r\n", "A0001 OK\r\n", "A0002 OK\r\n"},
       "",
       "The IMAP4 server greeted the session as already logged in (PREAUTH) before STARTTLS, so the session "
       "cannot be made private as this account's security requires; it was ended."},
      {"LOGINDISABLED in clear text",
       ConnectionSecurity::None,
       {caps, "A0001 OK\r\n", "A0002 OK\r\n"},
       "",
       "The IMAP4 server does not take a password over this connection (LOGINDISABLED); choose STARTTLS or "
       "TLS "
       "as the account's security. The password was not sent."},
      {"LOGINDISABLED told over TLS",
       ConnectionSecurity::Tls,
       {"* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN LOGINDISABLED]\r\n", "A0001 OK\r\n", "A0002 OK\r\n"},
       "[TLS]",
       "The IMAP4 server does not take a password over this connection (LOGINDISABLED); choose STARTTLS or "
       "TLS "
       "as the account's security. The password was not sent."},
      {"clear text after STARTTLS's answer",
       ConnectionSecurity::StartTls,
       {"* OK ready\r\n", "A0001 OK Begin TLS\r\nA0002 OK in\r\n", "A0003 OK\r\n"},
       "A0001 STARTTLS\r\n",
       "The mail server sent clear text after agreeing to start TLS; the session ends."},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    CImap4Client imap(log);
    imap.security = c.security;
    // The starter writes into the same out the stream records, so "[TLS]" lands among the
    // commands.
    imap.tlsStarter = MarkingTlsStarter(&out);
    try {
      imap.Login(Scripted(c.replies, &out), "me", "s3cret");
      EXPECT_EQ(c.error, "");
    } catch (const CMessageException& e) {
      EXPECT_EQ(e.Kind(), CMessageException::kImap4Login);
      EXPECT_EQ(e.Message(), c.error);
    } catch (const CSocketException& e) {
      EXPECT_EQ(e.Message(), c.error);
    }
    EXPECT_EQ(out, c.sent);
    if (!c.error.empty()) {
      // Only failed logins are checked, and out must not hold the password anywhere.
      EXPECT_EQ(out.find("s3cret"), std::string::npos);
    }
  }
}

// Every action names UID 2, never a message number, and an EXPUNGE lowers the numbers of the
// messages after the one removed.
TEST_F(Imap4Transcript, ActionsAddressTheMessageByUidWhateverIsExpunged) {
  // The mailbox holds UIDs 1 to 3; the actions are on UID 2. Another session may expunge
  // messages at any time, and the answers tell of it in any order: no action may use a message
  // number learnt before, and a message that is gone is never answered for by another.
  enum class Action { kDelete, kPreview, kPreviewMarkingRead, kIsUnread };
  struct Case {
    const char* what;
    Action action;
    std::deque<std::string> replies;
    bool result;
    std::string sent, text;
  } cases[] = {
      {"delete: a lower message goes after the flags changed",
       Action::kDelete,
       {"* 2 FETCH (UID 2 FLAGS (\\Deleted))\r\n* 1 EXPUNGE\r\nA0003 OK Store completed.\r\n"},
       true,
       "A0003 UID STORE 2 +FLAGS (\\Deleted)\r\n",
       ""},
      {"delete: the message is gone",
       Action::kDelete,
       {"* 2 EXPUNGE\r\nA0003 OK Store completed.\r\n"},
       false,
       "A0003 UID STORE 2 +FLAGS (\\Deleted)\r\n",
       ""},
      {"delete: only another message's flags come",
       Action::kDelete,
       {"* 2 FETCH (UID 3 FLAGS (\\Deleted))\r\nA0003 OK Store completed.\r\n"},
       false,
       "A0003 UID STORE 2 +FLAGS (\\Deleted)\r\n",
       ""},
      {"preview: a lower message goes after the message was found",
       Action::kPreviewMarkingRead,
       {"* 2 FETCH (UID 2 FLAGS ())\r\n* 1 EXPUNGE\r\nA0003 OK\r\n",
        "* 1 FETCH (UID 2 BODY[TEXT] {5}\r\nmine\n)\r\nA0004 OK\r\n", "A0005 OK\r\n"},
       true,
       "A0003 UID FETCH 2 FLAGS\r\nA0004 UID FETCH 2 BODY.PEEK[TEXT]\r\nA0005 UID STORE 2 +FLAGS.SILENT "
       "(\\Seen)\r\n",
       "mine\n"},
      {"preview: the UID follows the text",
       Action::kPreview,
       {"* 2 FETCH (UID 2 FLAGS ())\r\nA0003 OK\r\n",
        "* 2 FETCH (BODY[TEXT] {5}\r\nmine\n UID 2)\r\nA0004 OK\r\n"},
       true,
       "A0003 UID FETCH 2 FLAGS\r\nA0004 UID FETCH 2 BODY.PEEK[TEXT]\r\n",
       "mine\n"},
      {"preview: the message goes right after it was found",
       Action::kPreviewMarkingRead,
       {"* 2 FETCH (UID 2 FLAGS ())\r\n* 2 EXPUNGE\r\nA0003 OK\r\n"},
       false,
       "A0003 UID FETCH 2 FLAGS\r\n",
       ""},
      {"preview: the message goes before its text is asked",
       Action::kPreviewMarkingRead,
       {"* 2 FETCH (UID 2 FLAGS ())\r\nA0003 OK\r\n", "* 2 EXPUNGE\r\nA0004 OK\r\n"},
       false,
       "A0003 UID FETCH 2 FLAGS\r\nA0004 UID FETCH 2 BODY.PEEK[TEXT]\r\n",
       ""},
      {"preview: another message's text, its UID after the literal",
       Action::kPreviewMarkingRead,
       {"* 2 FETCH (UID 2 FLAGS ())\r\nA0003 OK\r\n",
        "* 1 EXPUNGE\r\n* 2 FETCH (BODY[TEXT] {5}\r\ntrap\n UID 3)\r\nA0004 OK\r\n"},
       false,
       "A0003 UID FETCH 2 FLAGS\r\nA0004 UID FETCH 2 BODY.PEEK[TEXT]\r\n",
       ""},
      {"read flag: the message goes in the same answer",
       Action::kIsUnread,
       {"* 2 FETCH (UID 2 FLAGS ())\r\n* 2 EXPUNGE\r\nA0003 OK\r\n"},
       false,
       "A0003 UID FETCH 2 FLAGS\r\n",
       ""},
      {"read flag: a lower message goes",
       Action::kIsUnread,
       {"* 2 FETCH (UID 2 FLAGS ())\r\n* 1 EXPUNGE\r\nA0003 OK\r\n"},
       true,
       "A0003 UID FETCH 2 FLAGS\r\n",
       ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    CImap4Client imap(log);
    std::deque<std::string> all = kLoggedIn;
    all.insert(all.end(), c.replies.begin(), c.replies.end());
    imap.Login(Scripted(all, &out), "me", "pw");
    out.clear();
    CMessageSummary s;
    s.identity = "2";
    s.size = 100;
    bool result = false;
    try {
      switch (c.action) {
        case Action::kDelete: result = imap.DeleteMessage("2"); break;
        case Action::kPreview: result = imap.GetMessageText(s, false); break;
        case Action::kPreviewMarkingRead: result = imap.GetMessageText(s, true); break;
        case Action::kIsUnread: result = imap.IsUnread("2"); break;
      }
    } catch (const CSocketException& e) {
      // A socket error means the client sent a command the script does not answer.
      ADD_FAILURE() << "asked more than the script answers: " << out << e.Message();
      continue;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(out, c.sent);
    // Only the previews fill the text.
    if (c.action == Action::kPreview || c.action == Action::kPreviewMarkingRead) {
      EXPECT_EQ(s.text.Text().value_or(""), c.text);
    }
  }
}

// A listing of 4 EXISTS with one EXPUNGE leaves 3. Each header stays with its UID, whatever the
// numbers do meanwhile.
TEST_F(Imap4Transcript, TheWalkDropsWhatIsExpungedAndKeepsEveryHeaderWithItsMessage) {
  // Four unread messages, UIDs 10 to 13; an EXPUNGE comes in the middle of the listing or of
  // the header fetch, and the numbers after it move down.
  const std::string fields = "BODY[HEADER.FIELDS (FROM TO CC BCC REPLY-TO SUBJECT DATE)]";
  const std::string ask =
      " (BODY.PEEK[HEADER.FIELDS (FROM TO CC BCC REPLY-TO SUBJECT DATE MESSAGE-ID "
      "REFERENCES)])\r\n";
  auto listed = [](int number, int uid) {
    return "* " + std::to_string(number) + " FETCH (UID " + std::to_string(uid) +
           " RFC822.SIZE 10 FLAGS ())\r\n";
  };
  auto header = [&](int number, int uid) {
    const std::string text = "Subject: s" + std::to_string(uid) + "\r\n\r\n";
    return "* " + std::to_string(number) + " FETCH (UID " + std::to_string(uid) + " " + fields + " {" +
           std::to_string(text.size()) + "}\r\n" + text + ")\r\n";
  };
  struct Case {
    const char* what;
    std::string listing, headers;
    std::string sentAfterListing;
    std::vector<std::string> walked;
  } cases[] = {
      {"in the listing, a message already listed",
       listed(1, 10) + listed(2, 11) + "* 2 EXPUNGE\r\n" + listed(2, 12) + listed(3, 13),
       header(1, 10) + header(2, 12) + header(3, 13),
       "A0004 UID FETCH 10:13" + ask,
       {"10:s10", "12:s12", "13:s13"}},
      {"in the listing, before the message's line",
       "* 1 EXPUNGE\r\n" + listed(1, 11) + listed(2, 12) + listed(3, 13),
       header(1, 11) + header(2, 12) + header(3, 13),
       "A0004 UID FETCH 11:13" + ask,
       {"11:s11", "12:s12", "13:s13"}},
      {"in the listing, the first message, after the others were listed",
       listed(1, 10) + listed(2, 11) + listed(3, 12) + listed(4, 13) + "* 1 EXPUNGE\r\n",
       header(1, 11) + header(2, 12) + header(3, 13),
       "A0004 UID FETCH 11:13" + ask,
       {"11:s11", "12:s12", "13:s13"}},
      {"in the header fetch, after the message's header came",
       listed(1, 10) + listed(2, 11) + listed(3, 12) + listed(4, 13),
       header(1, 10) + header(2, 11) + "* 2 EXPUNGE\r\n" + header(2, 12) + header(3, 13),
       "A0004 UID FETCH 10:13" + ask,
       {"10:s10", "12:s12", "13:s13"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    CImap4Client imap(log);
    imap.listAtLogin = true;
    imap.Login(Scripted({"* OK\r\n", "A0001 OK\r\n", "* 4 EXISTS\r\nA0002 OK\r\n", c.listing + "A0003 OK\r\n",
                         c.headers + "A0004 OK\r\n"},
                        &out),
               "me", "pw");
    out.clear();
    const CIdentitySet known;
    imap.SetKnownIdentities(&known);
    bool first = true;
    std::vector<std::string> walked;
    try {
      for (CMessageSummary s; imap.GetNextSummary(first, s);) walked.push_back(s.identity + ":" + s.subject);
    } catch (const CSocketException& e) {
      ADD_FAILURE() << "asked more than the script answers: " << out << e.Message();
    }
    EXPECT_EQ(walked, c.walked);
    EXPECT_EQ(out, c.sentAfterListing);
    // Each case has one EXPUNGE against 4 EXISTS.
    EXPECT_EQ(imap.GetMessageCount(), 3);
  }

  // Message by message, an EXPUNGE of the message being fetched drops it: its UID is not asked
  // under a number that now names the next message.
  std::string out;
  CImap4Client imap(log);
  imap.Login(
      Scripted({"* OK\r\n", "A0001 OK\r\n", "* 2 EXISTS\r\nA0002 OK\r\n",
                "* 1 FETCH (RFC822.HEADER {16}\r\nSubject: one\r\n\r\n)\r\n* 1 EXPUNGE\r\nA0003 OK\r\n",
                "* 1 FETCH (RFC822.HEADER {16}\r\nSubject: two\r\n\r\n)\r\nA0004 OK\r\n",
                "* 1 FETCH (UID 11)\r\nA0005 OK\r\n", "* 1 FETCH (RFC822.SIZE 20)\r\nA0006 OK\r\n"},
               &out),
      "me", "pw");
  out.clear();
  bool first = true;
  std::vector<std::string> walked;
  for (CMessageSummary s; imap.GetNextSummary(first, s);) walked.push_back(s.identity + ":" + s.subject);
  EXPECT_EQ(walked, (std::vector<std::string>{"11:two"}));
  EXPECT_EQ(out,
            "A0003 FETCH 1 RFC822.HEADER\r\nA0004 FETCH 1 RFC822.HEADER\r\nA0005 FETCH 1 UID\r\n"
            "A0006 FETCH 1 RFC822.SIZE\r\n");
}

// The count may fall only through EXPUNGE. 2 EXISTS after 3, with no EXPUNGE, throws and keeps the
// count at 3.
TEST_F(Imap4Transcript, AnExistsCountThatFallsWithoutExpungeEndsTheSession) {
  LoginWith({"* 1 FETCH (UID 5 FLAGS ())\r\n* 2 EXISTS\r\nA0003 OK\r\n"});
  try {
    client.IsUnread("5");
    ADD_FAILURE() << "the count fell to 2";
  } catch (const CMessageException& e) {
    EXPECT_EQ(e.Kind(), CMessageException::kImap4General);
    EXPECT_EQ(e.Message(),
              "The IMAP4 server reported 2 messages after 3 without removing any; the session was ended.");
  }
  EXPECT_EQ(client.GetMessageCount(), 3);
}

// [ALERT] is logged as an error from the greeting, from tagged and untagged lines, and from NO and
// OK alike. Lowercase [alert] counts, but [ALERTNESS] does not.
TEST_F(Imap4Transcript, AlertsAreLoggedAsErrors) {
  const std::string quota = "Mailbox is at 98% of its quota";
  client.Login(
      Scripted({"* OK [ALERT] Maintenance at 22:00\r\n", "A0001 OK [ALERT] Password expires soon\r\n",
                "* OK [ALERT] " + quota + "\r\n* 3 EXISTS\r\nA0002 OK\r\n",
                "* 2 FETCH (UID 2 FLAGS ())\r\n* NO [alert] Disk failing\r\nA0003 OK\r\n",
                "* OK [ALERTNESS] not one\r\nA0004 NO [ALERT] Too many sessions\r\n"},
               &sent),
      "me", "pw");
  // UID 2's empty flags make it unread. The lowercase alert in the same reply is logged.
  EXPECT_TRUE(client.IsUnread("2"));
  // The tagged NO carries an alert and also refuses the flag query.
  EXPECT_THROW(client.IsUnread("2"), CMessageException);
  // Alerts are logged as errors, and logging them sets the log's error flag.
  EXPECT_TRUE(log.ErrorFlag());
  std::vector<std::string> texts = LogTexts();
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                "The IMAP4 server's alert: Maintenance at 22:00",
                "The IMAP4 server's alert: Password expires soon", "The IMAP4 server's alert: " + quota,
                "The IMAP4 server's alert: Disk failing", "The IMAP4 server's alert: Too many sessions"}));
}

}  // namespace tw
