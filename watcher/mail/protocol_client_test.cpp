// The conversation engine the mail clients share: replies of several lines, dot-terminated
// bodies with their line limits, secrets kept out of the log, and the readers of reply text.
#include "protocol_client.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "activity_log.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "mail_exceptions.h"
#include "reply_text.h"
#include "scripted_stream.h"

namespace tw {

namespace {

// Re-exports the protected members so the tests can call them directly.
class CEngine : public CProtocolClient {
 public:
  using CProtocolClient::BodyLines;
  using CProtocolClient::CHiddenConversation;
  using CProtocolClient::CProtocolClient;
  using CProtocolClient::ReadBody;
  using CProtocolClient::ReadReply;
  using CProtocolClient::ReadReplyLine;
  using CProtocolClient::SendCommand;
  using CProtocolClient::SendSecret;
};

class ProtocolClient : public ::testing::Test {
 protected:
  // Each call attaches a fresh connection whose whole script is one chunk. Everything the engine
  // writes is appended to sent, which is never cleared between calls.
  CEngine& Over(const std::string& replies) {
    engine.Attach(std::make_unique<CSocketConnection>(
        std::make_unique<CScriptedStream>(std::deque<std::string>{replies}, &sent)));
    return engine;
  }

  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log{settings, clock};
  std::string sent;
  CEngine engine{log};
};

}  // namespace

TEST_F(ProtocolClient, ReadReplyEndsAtTheLineTheProtocolRecognises) {
  // A line is the last one unless its fourth character is '-'. So "250-x" continues, while "250 x"
  // or a line shorter than four characters ends the reply.
  auto isLast = [](const std::string& line) { return line.size() < 4 || line[3] != '-'; };
  Over("250-mail.example.org\r\n250-PIPELINING\r\n250 SIZE 100\r\n220 next\r\n");
  EXPECT_EQ(engine.ReadReply(isLast, 3),
            (std::vector<std::string>{"250-mail.example.org", "250-PIPELINING", "250 SIZE 100"}));
  EXPECT_EQ(engine.ReadReplyLine(), "220 next");  // nothing of the next reply was taken

  // A reply that runs past its bound ends the session once the bound is reached.
  Over("250-a\r\n250-b\r\n250-c\r\n250 d\r\n");
  try {
    engine.ReadReply(isLast, 2);
    FAIL() << "no exception";
  } catch (const CSocketException& e) {
    EXPECT_EQ(e.Message(), "The mail server sent a reply of more than 2 lines.");
  }
  // The bound of 2 was hit before the third line was read, so that line is still waiting.
  EXPECT_EQ(engine.ReadReplyLine(), "250-c");
}

TEST_F(ProtocolClient, ReadBodyHandsOverTheFirstLinesAndReadsTheRestAway) {
  // The body holds a folded header line, a dot-stuffed line, the blank separator and a body line,
  // then the terminator and a line of the next reply.
  const std::string body = "A: 1\r\n\tfolded\r\n..dot\r\nB: 2\r\n\r\ntext\r\n.\r\n+OK after\r\n";
  const struct {
    CEngine::BodyLines kind;
    std::size_t maxLines;
    std::vector<std::string> seen;
  } cases[] = {
      {CEngine::BodyLines::kPhysical, 100, {"A: 1", "\tfolded", ".dot", "B: 2", "", "text"}},
      {CEngine::BodyLines::kPhysical, 2, {"A: 1", "\tfolded"}},
      {CEngine::BodyLines::kLogical, 100, {"A: 1\tfolded", ".dot", "B: 2", "", "text"}},
      {CEngine::BodyLines::kLogical, 3, {"A: 1\tfolded", ".dot", "B: 2"}},
      {CEngine::BodyLines::kLogical, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "max " << c.maxLines);
    std::vector<std::string> seen;
    Over(body).ReadBody(c.kind, c.maxLines, [&](const std::string& line) { seen.push_back(line); });
    EXPECT_EQ(seen, c.seen);
    // Every case, however few lines it saw, must have read to the terminator and no further.
    EXPECT_EQ(engine.ReadReplyLine(), "+OK after");
  }
}

TEST_F(ProtocolClient, ReadBodyCallsTooManyAtTheFirstLinePastTheBound) {
  std::vector<std::string> seen;
  int calls = 0;
  Over("1 a\r\n2 b\r\n3 c\r\n4 d\r\n.\r\n");
  EXPECT_THROW(engine.ReadBody(
                   CEngine::BodyLines::kPhysical, 2, [&](const std::string& line) { seen.push_back(line); },
                   [&] {
                     ++calls;
                     throw CMessageException(CMessageException::kPop3General, "too long");
                   }),
               CMessageException);
  EXPECT_EQ(seen, (std::vector<std::string>{"1 a", "2 b"}));
  EXPECT_EQ(calls, 1);
  // The line past the bound was read and tooMany threw at once, so "4 d" and the terminator
  // remain.
  EXPECT_EQ(engine.ReadReplyLine(), "4 d");  // nothing was read past the line that overran
}

TEST_F(ProtocolClient, SecretsNeverReachTheLogAndLoggingComesBackAfterAThrow) {
  engine.logConversation = true;
  Over("+ go ahead\r\n");
  engine.SendSecret("PASS s3cret", "PASS ****");
  {
    // Logging is on here, so the hidden scope logs its shown text once and then keeps the go-ahead
    // read below out of the log.
    CEngine::CHiddenConversation hidden(engine, "A1 LOGIN {6}");
    engine.SendCommand("A1 LOGIN {6}");
    engine.ReadReplyLine();  // the go-ahead stays out of the log too
    EXPECT_FALSE(engine.logConversation);
  }
  EXPECT_TRUE(engine.logConversation);
  // The constructor logs "PASS ****" before SendCommand refuses the line break. The destructor
  // restores logging while the exception unwinds, and nothing is sent.
  EXPECT_THROW(engine.SendSecret("PASS a\r\nDELE 1", "PASS ****"), CSocketException);
  EXPECT_TRUE(engine.logConversation);
  EXPECT_EQ(sent, "PASS s3cret\r\nA1 LOGIN {6}\r\n");
  std::vector<std::string> logged;
  // Inserting each entry at the front turns the newest-first entries into oldest-first order.
  for (const auto& entry : log.Entries()) logged.insert(logged.begin(), entry.text);  // newest first
  EXPECT_EQ(logged, (std::vector<std::string>{"PASS ****", "A1 LOGIN {6}", "PASS ****"}));
}

TEST(ReplyText, DecimalsAreHeldAtTheLargestValueAndPrefixesIgnoreCase) {
  const struct {
    const char* text;
    bool read;
    std::int64_t value;
    std::size_t end;
  } cases[] = {
      {"42 rest", true, 42, 2},
      {"007", true, 7, 3},
      {"99999999999999999999999", true, std::numeric_limits<std::int64_t>::max(), 23},
      {" 5", false, -1, 0},
      {"-5", false, -1, 0},
      {"", false, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::size_t pos = 0;
    std::int64_t value = -1;
    EXPECT_EQ(ReadDecimal(c.text, pos, value), c.read);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(pos, c.end);
  }
  std::size_t pos = 0;
  std::int32_t small = 0;
  // Into int32, the first nine digits give 429496729. That exceeds (2147483647 - 9) / 10 =
  // 214748363, so the tenth digit clamps the value to the maximum.
  EXPECT_TRUE(ReadDecimal("4294967296", pos, small));
  EXPECT_EQ(small, std::numeric_limits<std::int32_t>::max());

  EXPECT_TRUE(HasPrefixNoCase("+ok ready", "+OK"));
  EXPECT_TRUE(HasPrefixNoCase("SUBJECT: x", "Subject:"));
  // A line shorter than the prefix never matches.
  EXPECT_FALSE(HasPrefixNoCase("+O", "+OK"));
  EXPECT_FALSE(HasPrefixNoCase("-ERR", "+OK"));
}

}  // namespace tw
