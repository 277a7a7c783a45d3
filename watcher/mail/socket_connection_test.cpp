/*
 * Exercises CSocketConnection over scripted and hand-written byte streams, each test setting what
 * every receive returns, so splits across receives, closes, failures, deadlines and wrapping are
 * driven exactly. Line reading, multi-line bodies with dot-stuffing and terminators, receive
 * counts and the wrap rules are checked through return values, exception kinds and texts. The
 * Network and Exceptions tests check the time-out conversion, the networking user count, the
 * unknown-host text and the default exception texts.
 */
#include "socket_connection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "activity_log.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "mail_exceptions.h"
#include "scripted_stream.h"

namespace tw {

namespace {
// The tests treat each chunk as what one receive returns; once the chunks run out the connection
// reports a close, which is why the last ReadLine of ReadLineCases throws the shut-down text.
CSocketConnection Scripted(std::deque<std::string> chunks) {
  return CSocketConnection(std::make_unique<CScriptedStream>(std::move(chunks), nullptr));
}
}  // namespace

TEST(SocketConnection, ReadLineCases) {
  std::string long512(512, 'x');
  // "bare\nmid\rdle\r\n" puts a bare line feed and an inner carriage return into one receive; the
  // last three chunks spread one line over three receives, its carriage return ending the middle
  // one.
  auto c = Scripted({"+OK ready\r\n", "bare\nmid\rdle\r\n", long512 + "\r\n", "split ", "line\r", "\n"});
  EXPECT_EQ(c.ReadLine(), "+OK ready");
  EXPECT_EQ(c.ReadLine(), "bare");
  EXPECT_EQ(c.ReadLine(), "middle");  // a carriage return anywhere is dropped
  EXPECT_EQ(c.ReadLine(), long512);   // exactly 512 characters, and no empty rest
  EXPECT_EQ(c.ReadLine(), "split line");
  try {
    c.ReadLine();
    FAIL() << "no exception";
  } catch (const CSocketException& e) {
    EXPECT_EQ(e.Kind(), CSocketException::kRead);
    EXPECT_EQ(e.Message(), "Socket Read Error - Connection has been shut down.");
  }
}

TEST(SocketConnection, LinesAreReadWholeAndAnOverlongOneEndsTheSession) {
  // A 513-byte line ending in "." is one line: its last piece never passes for a line.
  auto c = Scripted(
      {std::string(512, 'a') + ".\r\n", "next\r\n", std::string(40, 'x'), std::string(40, 'x') + "\r\n"});
  EXPECT_EQ(c.ReadLine(), std::string(512, 'a') + ".");
  EXPECT_EQ(c.ReadLine(), "next");
  try {
    c.ReadLine(64);
    FAIL() << "no exception";
  } catch (const CSocketException& e) {
    EXPECT_EQ(e.Message(), "The mail server sent a line longer than 64 bytes.");
  }
}

TEST(SocketConnection, DeadlineEndsReadsWhateverTheServerSends) {
  // A server that keeps sending (here: a line every receive) is stopped by the deadline too.
  class CEndless : public CByteStream {
   public:
    std::size_t Receive(char* buffer, std::size_t size) override {
      const std::string line = "* 1 EXISTS\r\n";
      std::size_t n = std::min(size, line.size());
      line.copy(buffer, n);
      return n;
    }
    std::size_t Send(const char*, std::size_t length) override { return length; }
  };
  CSocketConnection c(std::make_unique<CEndless>());
  c.SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
  try {
    for (;;) c.ReadLine();
  } catch (const CSocketException& e) {
    EXPECT_EQ(e.Message(),
              "Socket Read Error - The mail server did not finish within the time a check may take.");
  }
  // A deadline already past fails the first read, although a whole line is ready.
  auto late = Scripted({"+OK\r\n"});
  late.SetDeadline(std::chrono::steady_clock::now() - std::chrono::seconds(1));
  EXPECT_THROW(late.ReadLine(), CSocketException);
}

TEST(SocketConnection, MessagesWithoutDataAreNeitherAnEndNorAWayPastTheDeadline) {
  // A layer below (TLS) that receives records without data says so at once; the line that
  // follows them is read, and a server that sends nothing else still meets the deadline.
  class CEmptyRecords : public CByteStream {
   public:
    // Receives 1 and 2 return nothing, receive 3 delivers "+OK\r\n", and all later ones return
    // nothing again, so the second ReadLine can end only through the deadline.
    std::size_t Receive(char* buffer, std::size_t size) override {
      ++calls;
      if (calls != 3) return kNothingForTheCaller;
      const std::string line = "+OK\r\n";
      line.copy(buffer, std::min(size, line.size()));
      return line.size();
    }
    std::size_t Send(const char*, std::size_t length) override { return length; }
    int calls = 0;
  };
  CSocketConnection c(std::make_unique<CEmptyRecords>());
  EXPECT_EQ(c.ReadLine(), "+OK");
  c.SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
  try {
    c.ReadLine();
    ADD_FAILURE() << "no exception";
  } catch (const CSocketException& e) {
    EXPECT_EQ(e.Message(),
              "Socket Read Error - The mail server did not finish within the time a check may take.");
  }
  // Only the five bytes of "+OK\r\n" count; receives without data add nothing.
  EXPECT_EQ(c.BytesReceived(), 5u);
}

// The close comes before any line feed, so the partial "+OK hal" is never returned as a line.
TEST(SocketConnection, CloseInMidLine) {
  auto c = Scripted({"+OK hal"});
  EXPECT_THROW(c.ReadLine(), CSocketException);
}

// No deadline is set, so the stream's own failure text passes through unchanged.
TEST(SocketConnection, ReceiveFailureKeepsItsText) {
  auto c = Scripted({CScriptedStream::kFail});
  try {
    c.ReadLine();
    FAIL() << "no exception";
  } catch (const CSocketException& e) {
    EXPECT_EQ(e.Message(), "Socket Read Error 10060.");
  }
}

TEST(SocketConnection, TerminatorCases) {
  struct Case {
    std::deque<std::string> chunks;
    std::string text;
    std::string next;  // the line after the reply
  } cases[] = {
      {{"a\r\nb\r\n.\r\nNEXT\r\n"}, "a\r\nb\r\n", "NEXT"},
      {{"a\r\nb\r\n.\r", "\nNEXT\r\n"}, "a\r\nb\r\n", "NEXT"},    // split before the LF
      {{"a\r\n", ".", "\r", "\n", "NEXT\r\n"}, "a\r\n", "NEXT"},  // split everywhere
      {{".\r\nNEXT\r\n"}, "", "NEXT"},                            // an empty body
      {{"..stuffed\r\n.\r\nNEXT\r\n"}, ".stuffed\r\n", "NEXT"},   // one stuffed dot goes
      {{"..\r\n...\r\n.\r\nNEXT\r\n"}, ".\r\n..\r\n", "NEXT"},    // lines of dots
      {{"a.\r\n.x\r\n.\r\nNEXT\r\n"}, "a.\r\nx\r\n", "NEXT"},     // dots that end nothing
      {{"a\nb\n.\nNEXT\n"}, "a\nb\n", "NEXT"},                    // bare line feeds
      {{"a\n.", "\n", "NEXT\r\n"}, "a\n", "NEXT"},                // split bare terminator
  };
  // A fresh connection for each case; the ReadLine after the body shows that the terminator was
  // consumed and nothing past it.
  for (auto& c : cases) {
    auto conn = Scripted(c.chunks);
    std::string text;
    EXPECT_TRUE(conn.ReadUntilTerminator(text, 1000));
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(conn.ReadLine(), c.next);
  }
}

// ReadUntilTerminator stops at "0123" with m_body in the middle of the line;
// DiscardUntilTerminator goes on from there, drops "456789\r\n" and the terminator, and leaves
// NEXT.
TEST(SocketConnection, FullBufferStopsAndTheRestCanBeDropped) {
  auto c = Scripted({"0123456789\r\n.\r\nNEXT\r\n"});
  std::string text;
  EXPECT_FALSE(c.ReadUntilTerminator(text, 4));
  EXPECT_EQ(text, "0123");
  c.DiscardUntilTerminator();
  EXPECT_EQ(c.ReadLine(), "NEXT");
}

TEST(SocketConnection, OneReceivePerSegmentNotPerByte) {
  auto stream = std::make_unique<CScriptedStream>(
      std::deque<std::string>{"+OK 1\r\n+OK 2\r\n+OK 3\r\nbody\r\n.\r\n"}, nullptr);
  CScriptedStream* raw = stream.get();
  CSocketConnection c(std::move(stream));
  c.ReadLine();
  c.ReadLine();
  c.ReadLine();
  std::string text;
  c.ReadUntilTerminator(text, 100);
  // The stream was moved into the connection, so its counter is read through the pointer kept
  // before; both counts of 1 show that no receive happens while buffered bytes remain.
  EXPECT_EQ(raw->receives, 1);
  EXPECT_EQ(c.ReceiveCalls(), 1u);
}

TEST(SocketConnection, WriteSendsEverything) {
  std::string sent;
  CSocketConnection c(std::make_unique<CScriptedStream>(std::deque<std::string>{}, &sent));
  c.WriteString("USER me\r\n");
  EXPECT_EQ(sent, "USER me\r\n");
}

namespace {
// A layer that shows its work: received bytes come up in upper case, sent ones go down behind
// a mark.
class CShoutingStream : public CByteStream {
 public:
  explicit CShoutingStream(std::unique_ptr<CByteStream> inner) : m_inner(std::move(inner)) {}
  std::size_t Receive(char* buffer, std::size_t size) override {
    const std::size_t n = m_inner->Receive(buffer, size);
    std::transform(buffer, buffer + n, buffer,
                   [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
    return n;
  }
  // The mark before each send shows in sent which bytes went through this layer.
  std::size_t Send(const char* data, std::size_t length) override {
    m_inner->Send("#", 1);
    return m_inner->Send(data, length);
  }

 private:
  std::unique_ptr<CByteStream> m_inner;
};
}  // namespace

TEST(SocketConnection, WrappedStreamCarriesLaterReadsAndWrites) {
  std::string sent;
  CSocketConnection c(
      std::make_unique<CScriptedStream>(std::deque<std::string>{"+OK begin TLS\r\n", "hello\r\n"}, &sent));
  // The first line ends its chunk, so the buffer is empty at the wrap and "hello" comes from the
  // next receive, through the wrapper, in upper case.
  EXPECT_EQ(c.ReadLine(), "+OK begin TLS");
  c.WrapStream(
      [](std::unique_ptr<CByteStream> inner) { return std::make_unique<CShoutingStream>(std::move(inner)); });
  EXPECT_EQ(c.ReadLine(), "HELLO");
  c.WriteString("QUIT\r\n");
  EXPECT_EQ(sent, "#QUIT\r\n");
}

TEST(SocketConnection, ClearTextBehindTheAgreementEndsTheSession) {
  std::string sent;
  CSocketConnection c(
      std::make_unique<CScriptedStream>(std::deque<std::string>{"+OK begin TLS\r\n+OK injected\r\n"}, &sent));
  // Both lines came in one receive, so "+OK injected" is still buffered when the wrap is asked
  // for, and wrap is never called.
  EXPECT_EQ(c.ReadLine(), "+OK begin TLS");
  bool wrapped = false;
  try {
    c.WrapStream([&](std::unique_ptr<CByteStream> inner) {
      wrapped = true;
      return inner;
    });
    FAIL() << "no exception";
  } catch (const CSocketException& e) {
    EXPECT_EQ(e.Kind(), CSocketException::kGeneral);
    EXPECT_EQ(e.Message(), "The mail server sent clear text after agreeing to start TLS; the session ends.");
  }
  EXPECT_FALSE(wrapped);
}

TEST(SocketConnection, FailedWrapLeavesAClosedConnection) {
  std::string sent;
  CSocketConnection c(
      std::make_unique<CScriptedStream>(std::deque<std::string>{"+OK\r\n", "late\r\n"}, &sent));
  EXPECT_EQ(c.ReadLine(), "+OK");
  // The wrap function owns the stream when it throws, so the connection is left with none: the
  // read gets the shut-down text and the write throws before sending anything.
  EXPECT_THROW(c.WrapStream([](std::unique_ptr<CByteStream>) -> std::unique_ptr<CByteStream> {
    throw CSocketException(CSocketException::kConnect, "TLS handshake failed.");
  }),
               CSocketException);
  try {
    c.ReadLine();
    FAIL() << "no exception";
  } catch (const CSocketException& e) {
    EXPECT_EQ(e.Message(), "Socket Read Error - Connection has been shut down.");
  }
  EXPECT_THROW(c.WriteString("QUIT\r\n"), CSocketException);
  EXPECT_EQ(sent, "");
}

TEST(Network, ReceiveTimeouts) {
  EXPECT_EQ(ReceiveTimeoutMs(0), 0u);
  EXPECT_EQ(ReceiveTimeoutMs(-5), 0u);
  EXPECT_EQ(ReceiveTimeoutMs(120), 120000u);
  EXPECT_EQ(ReceiveTimeoutMs(2147482), 2147482000u);
  EXPECT_EQ(ReceiveTimeoutMs(2147483), 2147483647u);
  EXPECT_EQ(ReceiveTimeoutMs(3000000), 2147483647u);
}

TEST(Network, CounterKeepsTheLayerUpForItsLastUser) {
  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log(settings, clock);
  // Counts are checked against the value on entry, so users already present do not matter.
  int before = NetworkingUsers();
  EXPECT_TRUE(StartNetworking(log));
  EXPECT_TRUE(StartNetworking(log));
  EXPECT_EQ(NetworkingUsers(), before + 2);
  EXPECT_TRUE(StopNetworking());
  EXPECT_EQ(NetworkingUsers(), before + 1);
  EXPECT_TRUE(StopNetworking());
  EXPECT_EQ(NetworkingUsers(), before);
  EXPECT_EQ(log.Count(), 0u);
}

TEST(Network, UnknownHostText) {
  ASSERT_EQ(PlatformNetworkStartup(), 0);
  try {
    // The .invalid top-level domain is reserved and never resolves, so the connect fails with the
    // host named as given.
    ConnectTcp("no such host.invalid", 110, 5);
    FAIL() << "connected";
  } catch (const CSocketException& e) {
    EXPECT_EQ(e.Kind(), CSocketException::kConnect);
    EXPECT_EQ(e.Message(), "Unable to connect to server no such host.invalid.");
  }
  PlatformNetworkCleanup();
}

TEST(Exceptions, DefaultTexts) {
  EXPECT_EQ(CSocketException(0).Message(), "Socket Connect Error");
  EXPECT_EQ(CSocketException(1).Message(), "Socket Read Error");
  EXPECT_EQ(CSocketException(2).Message(), "Socket Write Error");
  EXPECT_EQ(CSocketException(7).Message(), "General Socket Error");
  const char* texts[] = {"Unknown Error",       "POP3 Login Error", "General POP3 Error", "IMap4 Login Error",
                         "General IMap4 Error", "Mapi Login Error", "General Mapi Error", "Unknown Error"};
  for (int kind = 0; kind < 8; ++kind) EXPECT_EQ(CMessageException(kind).Message(), texts[kind]) << kind;
  // A 600-character text is cut to 511 characters.
  EXPECT_EQ(CSocketException(1, std::string(600, 'e')).Message().size(), 511u);
}

}  // namespace tw
