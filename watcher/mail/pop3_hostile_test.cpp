// The POP3 client against servers that stall, drip, flood, refuse or contradict themselves:
// every session ends, in a result or in an exception with a clear text, within its deadline,
// and no message is returned twice.
#include <chrono>
#include <deque>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "activity_log.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "header_parsers.h"
#include "mail_exceptions.h"
#include "message_summary.h"
#include "pop3_client.h"
#include "scripted_stream.h"

namespace tw {

namespace {

using namespace std::chrono_literals;

// A CAPA listing that names UIDL, TOP and PIPELINING, which lets the client send its commands
// without waiting for each reply.
const std::string kGreeting = "+OK ready\r\n";
const std::string kCapaPipelining = "+OK\r\nUIDL\r\nTOP\r\nPIPELINING\r\n.\r\n";
const std::string kCapaRefused = "-ERR unknown command\r\n";
// Two replies, one for USER and one for PASS.
const std::string kLoggedIn = "+OK\r\n+OK logged in\r\n";

// Puts the greeting, the CAPA reply and the two login replies in front of a script, so each case
// gives only what follows the login.
std::deque<std::string> Session(bool pipelining, std::deque<std::string> rest) {
  std::deque<std::string> all = {kGreeting, pipelining ? kCapaPipelining : kCapaRefused, kLoggedIn};
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

// A TOP reply whose header block holds a Subject line only, then the blank line and the
// terminator.
std::string Header(const std::string& subject) {
  return "+OK\r\nSubject: " + subject + "\r\n\r\n.\r\n";
}

// A pipelined session whose listings are made by lines(n) for n = 1, 2, ... until it returns
// false; then the rest, then the peer closes.
std::unique_ptr<CByteStream> GeneratedListing(std::string stat, std::function<bool(long, std::string&)> lines,
                                              std::string rest = "", std::chrono::milliseconds pause = 0ms) {
  // -1: the opening is still to be sent; 0 and up: the number of lines made so far; -2: finished,
  // and the next call returns false, which closes the stream.
  auto state = std::make_shared<long>(-1);
  return std::make_unique<CGeneratedStream>(
      [=](std::string& out) {
        long& n = *state;
        if (n == -1) {
          // The opening runs up to the STAT reply and the "+OK" that opens the first listing, so
          // lines(n) writes that listing's body.
          out = kGreeting + kCapaPipelining + kLoggedIn + stat + "+OK\r\n";
          n = 0;
          return true;
        }
        if (n < 0) return false;
        // Many lines per call: a receive takes up to 64 KB.
        while (out.size() < 65536) {
          // A generator that returns false ends the listing; rest is appended in the same receive.
          if (!lines(++n, out)) {
            out += rest;
            n = -2;
            return true;
          }
        }
        return true;
      },
      nullptr, pause);
}

// Holds one entry per summary in walk order, so a walk cut short by an error still shows the
// messages it returned first.
struct CWalkResult {
  std::vector<std::string> identities;
  std::vector<std::string> subjects;
  std::vector<std::size_t> recipients;
  std::string error;  // empty when the walk ended cleanly
};

// Login, then a walk (listed when known, as an incremental check walks), fetching each
// message's text when asked to.
CWalkResult Walk(CActivityLog& log, std::unique_ptr<CByteStream> stream, std::chrono::milliseconds deadline,
                 bool known, bool fetchText) {
  CWalkResult result;
  CPop3Client pop(log);
  // The deadline is absolute, taken from now, so it bounds the whole session and not just each
  // single read.
  pop.SetDeadline(std::chrono::steady_clock::now() + deadline);
  const CIdentitySet none;
  try {
    pop.Login(std::make_unique<CSocketConnection>(std::move(stream)), "me", "pw");
    // An empty known set makes the walk run as an incremental check would, with no message treated
    // as already seen.
    if (known) pop.SetKnownIdentities(&none);
    bool first = true;
    CMessageSummary summary;
    while (pop.GetNextSummary(first, summary)) {
      result.identities.push_back(summary.identity);
      result.subjects.push_back(summary.subject);
      result.recipients.push_back(summary.recipients.size());
      if (fetchText) pop.GetMessageText(summary, false);
    }
  } catch (const CSocketException& e) {
    result.error = e.Message();
  } catch (const CMessageException& e) {
    // Every message error a hostile server causes must be of the general POP3 kind; the text is
    // then matched by the caller.
    EXPECT_EQ(e.Kind(), CMessageException::kPop3General) << e.Message();
    result.error = e.Message();
  }
  return result;
}

}  // namespace

class Pop3Hostile : public ::testing::Test {
 protected:
  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log{settings, clock};
};

// A fragment of the text of the exception thrown when the deadline passes.
constexpr const char* kDeadlineText = "did not finish within the time a check may take";

TEST_F(Pop3Hostile, EverySessionEndsWithItsText) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CByteStream>()> server;
    std::chrono::milliseconds deadline;
    bool known;
    // Matched as a substring of the exception text.
    std::string error;  // a fragment of the exception's text; empty: a clean end
    std::vector<std::string> identities;
  };
  // Returns a factory rather than a stream, so that each run of a case gets a new stream from the
  // start of its script.
  auto scripted = [](bool pipelining, std::deque<std::string> rest, bool closeAtEnd = false) {
    return [=]() -> std::unique_ptr<CByteStream> {
      return std::make_unique<CScriptedStream>(Session(pipelining, rest), nullptr, closeAtEnd);
    };
  };
  // A UIDL listing of two messages followed by a LIST listing of their sizes, 10 and 20.
  const std::string listings = "+OK\r\n1 a\r\n2 b\r\n.\r\n+OK\r\n1 10\r\n2 20\r\n.\r\n";
  const Case cases[] = {
      {"silence after the greeting",
       [] { return std::make_unique<CScriptedStream>(std::deque<std::string>{kGreeting}, nullptr, false); },
       1s,
       true,
       kDeadlineText,
       {}},
      {"stall in mid-line", scripted(true, {"+OK 2 30\r\n+OK\r\n1 a\r\n2 b"}), 1s, true, kDeadlineText, {}},
      {"stall in mid-listing", scripted(true, {"+OK 2 30\r\n+OK\r\n1 a\r\n"}), 1s, true, kDeadlineText, {}},
      {"stall after the first message",
       scripted(false,
                {"+OK 2 30\r\n", "+OK 1 a\r\n", "+OK 1 10\r\n", Header("one"), "+OK 2 b\r\n", "+OK 2 2"}),
       1s,
       false,
       kDeadlineText,
       {"a"}},
      {"one byte every two seconds",
       [] {
         // Sends one byte per receive with a 2-second pause, so the 11-byte greeting would take 22
         // seconds against a deadline of 3.
         auto position = std::make_shared<std::size_t>(0);
         return std::make_unique<CGeneratedStream>(
             [position](std::string& out) {
               out = std::string(1, kGreeting[(*position)++ % kGreeting.size()]);
               return true;
             },
             nullptr, 2000ms);
       },
       3s,
       true,
       kDeadlineText,
       {}},
      {"a 100 MB line",
       [] {
         return GeneratedListing("+OK 1 1\r\n", [](long n, std::string& out) {
           if (n > 1600) return false;
           out += n == 1 ? "1 " : "";
           out.append(65536, 'x');
           return true;
         });
       },
       5s,
       true,
       "The mail server sent a line longer than 1048576 bytes.",
       {}},
      {"a listing that never ends",
       [] {
         return GeneratedListing("+OK 1 1\r\n", [](long n, std::string& out) {
           // Never returns false, so the listing grows until the client stops it at 500,000
           // entries.
           out += std::to_string(n) + " uid-" + std::to_string(n) + "\r\n";
           return true;
         });
       },
       5s,
       true,
       "The POP3 server listed more than 500000 messages.",
       {}},
      {"two million entries",
       [] {
         return GeneratedListing(
             "+OK 2000000 2000000\r\n",
             [](long n, std::string& out) {
               // The STAT count matches the listing here, and ".\r\n" ends it, yet 2,000,000
               // entries still pass the bound of 500,000.
               if (n > 2000000) return false;
               out += std::to_string(n) + " 1\r\n";
               return true;
             },
             ".\r\n");
       },
       5s,
       true,
       "The POP3 server listed more than 500000 messages.",
       {}},
      {"STAT counts more than listed",
       scripted(true, {"+OK 5 50\r\n" + listings, Header("one"), Header("two")}),
       3s,
       true,
       "",
       {"a", "b"}},
      {"STAT counts fewer than listed",
       scripted(true, {"+OK 1 10\r\n" + listings, Header("one"), Header("two")}),
       3s,
       true,
       "",
       {"a", "b"}},
      // Only a message both listings name is walked: the other has no size or no identity.
      {"listings that name different messages",
       scripted(true, {"+OK 3 30\r\n+OK\r\n1 a\r\n2 b\r\n3 c\r\n.\r\n+OK\r\n1 10\r\n3 30\r\n4 40\r\n.\r\n",
                       Header("one"), Header("three")}),
       3s,
       true,
       "",
       {"a", "c"}},
      {"STAT refused",
       scripted(true, {"-ERR mailbox busy\r\n" + listings}),
       3s,
       true,
       "The POP3 server refused STAT: -ERR mailbox busy",
       {}},
      {"STAT refused, asked alone",
       scripted(false, {"-ERR mailbox busy\r\n"}),
       3s,
       false,
       "The POP3 server refused STAT: -ERR mailbox busy",
       {}},
      {"LIST listing refused",
       scripted(true, {"+OK 2 30\r\n+OK\r\n1 a\r\n2 b\r\n.\r\n-ERR not now\r\n"}),
       3s,
       true,
       "The POP3 server refused LIST: -ERR not now",
       {}},
      {"LIST listing refused, asked one by one",
       scripted(false, {"+OK 2 30\r\n", "+OK\r\n1 a\r\n2 b\r\n.\r\n", "-ERR not now\r\n"}),
       3s,
       true,
       "The POP3 server refused LIST: -ERR not now",
       {}},
      {"TOP and RETR refused",
       scripted(false, {"+OK 2 30\r\n", "+OK 1 a\r\n", "+OK 1 10\r\n", Header("one"), "+OK 2 b\r\n",
                        "+OK 2 20\r\n", "-ERR no TOP\r\n", "-ERR no such message\r\n"}),
       3s,
       false,
       "The POP3 server refused TOP 2 0 and RETR 2: -ERR no such message",
       {"a"}},
      {"a reset in mid-reply",
       scripted(false, {"+OK 2 30\r\n", "+OK 1 a\r\n", "+OK 1 10\r\n", Header("one"), "+OK 2 b\r\n",
                        "+OK 2 20\r\n", "+OK\r\nSubject: tw", CScriptedStream::kReset}),
       3s,
       false,
       "Socket Read Error 10054.",
       {"a"}},
      {"a reply that is no status",
       scripted(true, {"* 2 EXISTS\r\n" + listings}),
       3s,
       true,
       "The POP3 server's reply to STAT is neither +OK nor -ERR: * 2 EXISTS",
       {}},
      // Bare CR ends no line: the server's replies never end, and the deadline ends the session.
      {"bare CR line ends",
       [] {
         // Uses only CR as a line end, so the client never finds a complete line and only the
         // deadline can end the session.
         return std::make_unique<CScriptedStream>(std::deque<std::string>{"+OK ready\r+OK\rPIPELINING\r.\r"},
                                                  nullptr, false);
       },
       1s,
       true,
       kDeadlineText,
       {}},
      {"bare LF line ends",
       [] {
         // Uses only LF as a line end, and this is accepted: the walk completes with both
         // messages.
         return std::make_unique<CScriptedStream>(
             std::deque<std::string>{
                 "+OK ready\n+OK\nPIPELINING\n.\n+OK\n+OK\n+OK 2 30\n+OK\n1 a\n2 b\n.\n+OK\n1 "
                 "10\n2 20\n.\n+OK\nSubject: one\n\n.\n+OK\nSubject: two\n\n.\n"},
             nullptr, true);
       },
       3s,
       true,
       "",
       {"a", "b"}},
      {"duplicate and empty identities",
       scripted(
           true,
           {"+OK 4 40\r\n+OK\r\n1 a\r\n2 a\r\n3 b\r\n4\r\n.\r\n+OK\r\n1 10\r\n2 20\r\n3 30\r\n4 40\r\n.\r\n",
            Header("one"), Header("three"), Header("four")}),
       3s,
       true,
       "",
       {"a", "b", "4"}},
  };
  // SCOPED_TRACE adds the case name to any failure, and the identities are checked on error cases
  // as well, to cover the part of the walk done before the error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CWalkResult result = Walk(log, c.server(), c.deadline, c.known, false);
    if (c.error.empty()) {
      EXPECT_EQ(result.error, "");
    } else {
      EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    }
    EXPECT_EQ(result.identities, c.identities);
  }
}

TEST_F(Pop3Hostile, LineOf513BytesEndingInADotInAPipelinedWalk) {
  // The first 512 bytes of such a line once passed for a line of their own, and the "." left
  // over for the end of the block: every later reply then answered the wrong command.
  const std::string dotted = "X-Long: " + std::string(504, 'y') + ".";
  ASSERT_EQ(dotted.size(), 513u);
  // The STAT reply, a UIDL listing of five and a LIST listing of five, all sent at once as a
  // pipelined client expects.
  std::string listings = "+OK 5 50\r\n+OK\r\n";
  for (int n = 1; n <= 5; ++n) listings += std::to_string(n) + " id" + std::to_string(n) + "\r\n";
  listings += ".\r\n+OK\r\n";
  for (int n = 1; n <= 5; ++n) listings += std::to_string(n) + " 10\r\n";
  listings += ".\r\n";
  std::deque<std::string> rest = {listings};
  // Each TOP reply has the 513-byte line both before and after its Subject line, so a misread in
  // either place would shift every reply after it.
  for (int n = 1; n <= 5; ++n)
    rest.push_back("+OK\r\n" + dotted + "\r\nSubject: subject " + std::to_string(n) + "\r\n" + dotted +
                   "\r\n\r\n.\r\n");
  const CWalkResult result =
      Walk(log, std::make_unique<CScriptedStream>(Session(true, rest), nullptr, true), 3s, true, false);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.identities, (std::vector<std::string>{"id1", "id2", "id3", "id4", "id5"}));
  EXPECT_EQ(result.subjects,
            (std::vector<std::string>{"subject 1", "subject 2", "subject 3", "subject 4", "subject 5"}));
}

TEST_F(Pop3Hostile, HeaderBlocksBeyondTheBudgetAreAskedWhenReached) {
  // Three header blocks of 30 MB each: two fit the budget of the pipelined prefetch, the third
  // is asked again when the walk reaches it.
  constexpr long kLines = 3000;  // of 10,000 bytes
  // "X-Pad: " is 7 bytes, plus 9,991 and CRLF, 10,000 bytes a line: 3,000 lines make 30,000,000
  // bytes a block.
  const std::string pad = "X-Pad: " + std::string(9991, 'p') + "\r\n";
  struct CState {
    int step = 0;
    long line = 0;
    int block = 0;
  };
  auto state = std::make_shared<CState>();
  auto server = [state, pad](std::string& out) {
    CState& s = *state;
    if (s.step == 0) {
      // Sends the opening and both listings at once, each message listed at 30,000,000 bytes.
      out = kGreeting + kCapaPipelining + kLoggedIn +
            "+OK 3 90000000\r\n+OK\r\n1 a\r\n2 b\r\n3 c\r\n.\r\n+OK\r\n1 30000000\r\n2 30000000\r\n3 "
            "30000000\r\n.\r\n";
      s.step = 1;
      return true;
    }
    if (s.step == 1) {  // the three pipelined blocks, then the third once more
      if (s.block == 4) return false;
      if (s.line == 0)
        out += "+OK\r\nSubject: block " + std::to_string(s.block < 3 ? s.block + 1 : 3) + "\r\n";
      // At most six pad lines, 60,000 bytes, per receive.
      for (int i = 0; i < 6 && s.line < kLines; ++i, ++s.line) out += pad;
      if (s.line == kLines) {
        out += "\r\n.\r\n";
        s.line = 0;
        ++s.block;
        // After the fourth block the next call returns false, and any further command meets a
        // closed stream.
        if (s.block == 4) s.step = 2;
      }
      return true;
    }
    return false;
  };
  // Collects every byte the client sends, so the command order can be checked below.
  std::string commands;
  CPop3Client pop(log);
  pop.SetDeadline(std::chrono::steady_clock::now() + 60s);
  pop.Login(std::make_unique<CSocketConnection>(std::make_unique<CGeneratedStream>(server, &commands)), "me",
            "pw");
  const CIdentitySet none;
  pop.SetKnownIdentities(&none);
  bool first = true;
  std::vector<std::string> subjects;
  CMessageSummary summary;
  while (pop.GetNextSummary(first, summary)) subjects.push_back(summary.subject);
  EXPECT_EQ(subjects, (std::vector<std::string>{"block 1", "block 2", "block 3"}));
  EXPECT_EQ(
      commands,
      "CAPA\r\nUSER me\r\nPASS pw\r\nSTAT\r\nUIDL\r\nLIST\r\nTOP 1 0\r\nTOP 2 0\r\nTOP 3 0\r\nTOP 3 0\r\n");
}

TEST_F(Pop3Hostile, RecipientsAreBoundedPerMessage) {
  std::string many;
  // 3,000 addresses in one To list, each followed by a comma and a blank.
  for (int i = 0; i < 3000; ++i) many += "r" + std::to_string(i) + "@example.com, ";
  std::vector<CMailAddress> list;
  ParseAddressList(many, list, CMailAddress::kTo);
  ParseAddressList("late@example.com", list, CMailAddress::kCc);
  // The last one kept is r999, so the bound is reached within the To list and the later Cc address
  // is dropped.
  ASSERT_EQ(list.size(), kMaxRecipients);
  EXPECT_EQ(list.back().address, "r999@example.com");

  // Through a walk: To and Cc together stay within the bound.
  const CWalkResult result =
      Walk(log,
           std::make_unique<CScriptedStream>(
               Session(false, {"+OK 1 10\r\n", "+OK 1 a\r\n", "+OK 1 10\r\n",
                               "+OK\r\nTo: " + many + "\r\nCc: " + many + "\r\n.\r\n"}),
               nullptr, true),
           3s, false, false);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.recipients, std::vector<std::size_t>{kMaxRecipients});
}

TEST_F(Pop3Hostile, MessageTextIsBoundedWhateverSizeTheServerClaims) {
  // A listed size of a terabyte, and a message longer than any text the program keeps: the text
  // is cut at the bound and the rest read away, so the next command meets its own reply.
  std::deque<std::string> replies = {"+OK\r\n1 big\r\n.\r\n", "+OK message follows\r\n"};
  const std::string line = std::string(78, 'x') + "\r\n";
  std::string piece;
  // 80-byte lines, 10,240 of them: 819,200 bytes a receive.
  for (int i = 0; i < 1024 * 10; ++i) piece += line;  // 800 KB a receive
  // Pieces are sent until more than 4 MiB beyond the text bound has been sent, so there is a tail
  // that must be read away.
  for (std::size_t sent = 0; sent < CMessageSummary::kMaxTextBytes + (std::size_t{4} << 20);
       sent += piece.size())
    replies.push_back(piece);
  // The terminator ends the text; "+OK deleted" is the reply to the DELE sent below.
  replies.insert(replies.end(), {".\r\n", "+OK deleted\r\n"});
  CPop3Client client(log);
  client.SetDeadline(std::chrono::steady_clock::now() + 60s);
  client.Login(std::make_unique<CSocketConnection>(
                   std::make_unique<CScriptedStream>(Session(false, std::move(replies)), nullptr, true)),
               "me", "pw");
  CMessageSummary summary;
  summary.identity = "big";
  // 2 to the 40th power, a listed size far above anything the client may keep.
  summary.size = std::int64_t{1} << 40;
  ASSERT_TRUE(client.GetMessageText(summary, false));
  ASSERT_TRUE(summary.text.Text().has_value());
  EXPECT_EQ(summary.text.Text()->size(), CMessageSummary::kMaxTextBytes + 5);
  // Succeeds only if the rest of the text was read away up to its terminator, so that DELE meets
  // its own reply.
  EXPECT_TRUE(client.DeleteMessage("big"));
}

}  // namespace tw
