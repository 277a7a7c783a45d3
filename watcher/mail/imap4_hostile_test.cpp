// The IMAP4 client against servers that stall, flood, lie about counts or break the framing:
// every session ends within its deadline, in an error with a clear text or, where the server
// kept to the protocol, with exactly the messages it listed.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "activity_log.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "imap4_client.h"
#include "mail_exceptions.h"
#include "message_summary.h"
#include "scripted_stream.h"

namespace tw {

namespace {

using std::chrono::milliseconds;
using Lines = std::function<bool(std::string& out)>;

// The script's chunks, then what more makes (nothing: the peer closes).
std::unique_ptr<CByteStream> Server(std::deque<std::string> script, Lines more = nullptr,
                                    milliseconds pause = milliseconds(0)) {
  // Each call of the generator hands out the next script chunk; once the script is used up, more
  // decides, and false with no more means the peer has closed. The script is captured by value in
  // a mutable lambda, so every stream pops its own copy.
  return std::make_unique<CGeneratedStream>(
      [script = std::move(script), more](std::string& out) mutable {
        if (!script.empty()) {
          out = std::move(script.front());
          script.pop_front();
          return true;
        }
        return more ? more(out) : false;
      },
      nullptr, pause);
}

// A server that has nothing more to say but keeps the connection open.
bool Silence(std::string&) {
  // Returning true without adding data keeps the stream open, and the 5 ms sleep keeps the
  // generator from spinning while the client waits for its deadline.
  std::this_thread::sleep_for(milliseconds(5));
  return true;
}

// One listing line for a message that is read, so the walk asks nothing more of it.
std::string Listed(long number, long uid) {
  // With \Seen in FLAGS the walk reports the message as read, the "-" of the expected strings, and
  // its size is 10.
  return "* " + std::to_string(number) + " FETCH (UID " + std::to_string(uid) +
         " RFC822.SIZE 10 FLAGS (\\Seen))\r\n";
}

// kGreeting and kLoggedIn answer the greeting and tag A0001, and Selected answers A0002, so the
// first listing or FETCH reply in a script carries A0003.
const std::string kGreeting = "* OK ready\r\n";
const std::string kLoggedIn = "A0001 OK Logged in\r\n";
// The count is passed as text so that a case can send any digits, 4294967295 included, without a
// conversion.
std::string Selected(const std::string& exists) {
  return "* " + exists + " EXISTS\r\nA0002 OK [READ-WRITE] Select completed.\r\n";
}

// One hostile server: server builds a fresh stream for each run, and deadlineMs bounds the whole
// session, 1000 ms unless the case asks for more.
struct CHostileCase {
  const char* what;
  std::function<std::unique_ptr<CByteStream>()> server;
  bool listed;         // a check's walk: the listing at login, the known identities
  std::string expect;  // "walk: ..." for a clean end, otherwise a fragment of the error
  int deadlineMs = 1000;
};

// Logs in, walks and fetches the first message's text; a clean end gives "walk:" with each
// message's UID and whether it counts as unread ("+") or read ("-"), then the text's length.
std::string RunSession(const CHostileCase& c, CActivityLog& log) {
  CImap4Client imap(log);
  // True picks the walk that lists every message at login; false walks message by message, as the
  // per-message FETCH scripts below show.
  imap.listAtLogin = c.listed;
  imap.SetDeadline(std::chrono::steady_clock::now() + milliseconds(c.deadlineMs));
  // Empty, so no identity is known from before; only listed walks are given it.
  const CIdentitySet known;
  try {
    imap.Login(std::make_unique<CSocketConnection>(c.server()), "me", "pw");
    if (c.listed) imap.SetKnownIdentities(&known);
    std::string walk = "walk:";
    bool first = true;
    std::string firstIdentity;
    // Each summary adds its UID and the client's read judgement; the first identity is kept for
    // the text fetch below.
    for (CMessageSummary s; imap.GetNextSummary(first, s);) {
      walk += " " + s.identity + (imap.IsUnread(s.identity) ? "+" : "-");
      if (firstIdentity.empty()) firstIdentity = s.identity;
    }
    // known is declared after imap and so is destroyed first; the client's pointer to it is
    // cleared once the walk is over.
    imap.SetKnownIdentities(nullptr);
    if (!firstIdentity.empty()) {
      CMessageSummary message;
      message.identity = firstIdentity;
      // The fetch is given a size of 100, and the scripted text is the 4 bytes of the {4} literal,
      // "hi" and CRLF, which "text 4" checks.
      message.size = 100;
      walk +=
          imap.GetMessageText(message, false) ? " text " + std::to_string(message.text.Length()) : " no text";
    }
    return walk;
  } catch (const CSocketException& e) {
    return "socket error: " + e.Message();
  } catch (const CMessageException& e) {
    return "error: " + e.Message();
  }
}

}  // namespace

TEST(Imap4Hostile, EverySessionEndsCleanlyOrWithAClearError) {
  // The fragment expected from every case whose server never finishes: the session must end at its
  // deadline.
  const std::string deadline = "did not finish within the time a check may take";
  // Two read messages, UIDs 5 and 6, then the tagged end of the listing at A0003.
  const std::string listing2 = Listed(1, 5) + Listed(2, 6) + "A0003 OK\r\n";
  // After a listed walk, the first message's text: found by UID, then fetched.
  const std::string after =
      "* 1 FETCH (UID 5 FLAGS (\\Seen))\r\nA0004 OK\r\n* 1 FETCH (UID 5 BODY[TEXT] {4}\r\nhi\r\n)\r\nA0005 "
      "OK\r\n";
  // The loop adds keywords until the line is at least 520 bytes, so \Seen lands past byte 512 and
  // the walk must still see message 1 as read.
  std::string padded = "* 1 FETCH (UID 5 RFC822.SIZE 10 FLAGS (\\Answered";
  while (padded.size() < 520) padded += " $Keyword" + std::to_string(padded.size());
  padded += " \\Seen))";  // 513 bytes and more: the flag stands after byte 512
  // One message of a walk message by message: header, UID and size, then its read flag.
  auto perMessage = [](long number, long uid) {
    // The {15} literal is exactly "Subject: hi" and two CRLFs; FLAGS () leaves the message unread,
    // which the walk shows as "+".
    const std::string n = std::to_string(number), u = std::to_string(uid);
    return "* " + n + " FETCH (RFC822.HEADER {15}\r\nSubject: hi\r\n\r\n)\r\nA\x01 OK\r\n* " + n +
           " FETCH (UID " + u + ")\r\nA\x01 OK\r\n* " + n + " FETCH (RFC822.SIZE 10)\r\nA\x01 OK\r\n* " + n +
           " FETCH (UID " + u + " FLAGS ())\r\nA\x01 OK\r\n";
  };
  // The tags of a script made with placeholders, from A0003 on.
  auto tagged = [](std::string script) {
    // Placeholders are numbered in order from A0003, the first tag after SELECT; the search
    // resumes at the replaced tag, which no longer matches.
    int tag = 3;
    for (std::size_t at = script.find("A\x01"); at != std::string::npos; at = script.find("A\x01", at))
      script.replace(at, 2, FormatText("A%04d", tag++));
    return script;
  };
  // Messages 1 and 2; message 3 has nothing, which ends the walk; then message 1's text.
  const std::string walked2 =
      tagged(perMessage(1, 5) + perMessage(2, 6) +
             "A\x01 OK\r\nA\x01 OK\r\nA\x01 OK\r\n* 1 FETCH (UID 5 FLAGS ())\r\nA\x01 "
             "OK\r\n* 1 FETCH (UID 5 BODY[TEXT] {4}\r\nhi\r\n)\r\nA\x01 OK\r\n");

  const CHostileCase cases[] = {
      {"silence after the greeting", [] { return Server({kGreeting}, Silence); }, true, deadline},
      {"a stall in mid-line",
       [] {
         // "* 2 EXI" never gets its line end, so only the deadline can end the read.
         return Server({kGreeting, kLoggedIn, "* 2 EXI"}, Silence);
       },
       true, deadline},
      {"a stall in mid-listing",
       [] {
         return Server({kGreeting, kLoggedIn, Selected("2"), Listed(1, 5)}, Silence);
       },
       true, deadline},
      {"one byte every two seconds",
       [] {
         // At one byte per 2000 ms the 12-byte greeting alone takes 24 seconds, so the 1000 ms
         // deadline has to end the session before the login is even answered.
         auto bytes = std::make_shared<std::string>(kGreeting + kLoggedIn + Selected("0") + "A0003 OK\r\n");
         return Server(
             {},
             [bytes](std::string& out) {
               if (bytes->empty()) return false;
               out = bytes->substr(0, 1);
               bytes->erase(0, 1);
               return true;
             },
             milliseconds(2000));
       },
       true, deadline, 1000},
      {"a line of 100 MB",
       [] {
         // 100 << 20 is 104857600, exactly 1600 chunks of 65536, so left reaches zero and the line
         // gets its end; the client is expected to stop at its 1048576-byte line limit long before
         // that.
         auto left = std::make_shared<std::size_t>(std::size_t{100} << 20);
         return Server({kGreeting, kLoggedIn, Selected("2"), "* 1 FETCH (UID 5 X-LONG "},
                       [left](std::string& out) {
                         if (*left == 0) return false;
                         out.assign(65536, 'x');
                         *left -= out.size();
                         if (*left == 0) out += "\r\n";
                         return true;
                       });
       },
       true, "The mail server sent a line longer than 1048576 bytes."},
      {"a listing that never ends",
       [] {
         // Each call adds 1000 more listing lines, numbered from 3 on, and no tagged OK ever
         // comes, so only the deadline ends it.
         auto n = std::make_shared<long>(0);
         return Server({kGreeting, kLoggedIn, Selected("2")}, [n](std::string& out) {
           for (int i = 0; i < 1000; ++i, ++*n) out += Listed(3 + *n, 100 + *n);
           return true;
         });
       },
       true, deadline},
      {"two million entries",
       [] {
         auto n = std::make_shared<long>(0);
         return Server({kGreeting, kLoggedIn, Selected("2000000")}, [n](std::string& out) {
           // 2000 calls of 1000 lines reach 2000000, the last call followed by the tagged end; the
           // client must give up once the listing passes 500000 entries rather than read it all.
           if (*n >= 2000000) return false;
           for (int i = 0; i < 1000; ++i) {
             ++*n;
             out += Listed(*n, *n);
           }
           if (*n == 2000000) out += "A0003 OK\r\n";
           return true;
         });
       },
       // Half a million lines take seconds under the sanitizers.
       true, "The IMAP4 server listed more than 500000 messages", 30000},
      {"EXISTS above the listing",
       [=] {
         // EXISTS says 5 but only 2 are listed: the walk gives the 2 listed.
         return Server({kGreeting, kLoggedIn, Selected("5"), listing2, after});
       },
       true, "walk: 5- 6- text 4"},
      {"EXISTS below the listing",
       [=] {
         // EXISTS 1 with 2 listed: the expected walk holds only UID 5, so the count from EXISTS
         // bounds the walk.
         return Server({kGreeting, kLoggedIn, Selected("1"), listing2, after});
       },
       true, "walk: 5- text 4"},
      {"EXISTS 4294967295, listed",
       [=] {
         // The largest 32-bit count must neither overflow nor hold up a listed walk.
         return Server({kGreeting, kLoggedIn, Selected("4294967295"), listing2, after});
       },
       true, "walk: 5- 6- text 4"},
      {"EXISTS 4294967295, message by message",
       [=] {
         // Message 3's FETCHes get only tagged OKs, which ends the walk after two messages
         // whatever the count.
         return Server({kGreeting, kLoggedIn, Selected("4294967295"), walked2});
       },
       false, "walk: 5+ 6+ text 4"},
      {"EXISTS above what answers, message by message",
       [=] {
         return Server({kGreeting, kLoggedIn, Selected("3"), walked2});
       },
       false, "walk: 5+ 6+ text 4"},
      {"a literal of 4294967295 bytes",
       [] {
         // The announced length must be refused as soon as it is read; the silence after it would
         // otherwise run into the deadline.
         return Server({kGreeting, kLoggedIn, Selected("2"), "* 1 FETCH (UID 5 BODY[TEXT] {4294967295}\r\n"},
                       Silence);
       },
       true, "announced a literal of 4294967295} bytes"},
      {"a text literal of 4294967295 bytes",
       [=] {
         // The same length, this time in the BODY[TEXT] reply of the text fetch after a listed
         // walk.
         return Server(
             {kGreeting, kLoggedIn, Selected("2"), listing2,
              "* 1 FETCH (UID 5 FLAGS (\\Seen))\r\nA0004 OK\r\n* 1 FETCH (BODY[TEXT] {4294967295}\r\n"},
             Silence);
       },
       true, "announced a literal of 4294967295} bytes"},
      {"untagged lines without end",
       [] {
         // Untagged OK lines keep arriving with no tagged answer, and they must not keep the
         // session going past its deadline.
         return Server({kGreeting, kLoggedIn, Selected("2")}, [](std::string& out) {
           for (int i = 0; i < 1000; ++i) out += "* OK still working\r\n";
           return true;
         });
       },
       true, deadline},
      {"a refused SELECT",
       [] {
         return Server({kGreeting, kLoggedIn, "A0002 NO Mailbox doesn't exist: INBOX\r\n"});
       },
       true, "error: The IMAP4 server refused SELECT INBOX: NO Mailbox doesn't exist: INBOX"},
      {"a refused listing",
       [] {
         return Server({kGreeting, kLoggedIn, Selected("2"), "A0003 NO [SERVERBUG] Internal error\r\n"});
       },
       true, "error: The IMAP4 server refused UID FETCH 1:* (UID RFC822.SIZE FLAGS): NO [SERVERBUG]"},
      {"a refused per-message FETCH",
       [] {
         // With listed false, the first command after SELECT is message 1's header FETCH, tagged
         // A0003.
         return Server({kGreeting, kLoggedIn, Selected("2"), "A0003 NO [UNAVAILABLE] later\r\n"});
       },
       false, "error: The IMAP4 server refused FETCH 1 RFC822.HEADER: NO [UNAVAILABLE] later"},
      {"a reset in mid-reply",
       [] {
         // After part of a listing the stream throws a read error, which must reach RunSession as
         // a CSocketException with its text.
         return Server({kGreeting, kLoggedIn, Selected("2"), Listed(1, 5) + "* 2 FETCH (UID"},
                       [](std::string&) -> bool {
                         throw CSocketException(CSocketException::kRead, "Socket Read Error 10054.");
                       });
       },
       true, "socket error: Socket Read Error 10054."},
      {"bare line feeds",
       [=] {
         // Every CRLF loses its CR; after the erase, position at holds the LF just kept, which the
         // next search passes over.
         std::string all = kGreeting + kLoggedIn + Selected("2") + listing2 + after;
         for (std::size_t at = all.find("\r\n"); at != std::string::npos; at = all.find("\r\n", at))
           all.erase(at, 1);
         return Server({all});
       },
       true, "walk: 5- 6- text 4"},
      {"carriage returns inside lines",
       [=] {
         // A lone CR inside a line must not split it: message 1 still reads as UID 5.
         return Server(
             {kGreeting, kLoggedIn, Selected("2"),
              "* 1 FETCH (UID\r 5 RFC822.SIZE 10 FLAGS (\\Seen))\r\n" + Listed(2, 6) + "A0003 OK\r\n",
              after});
       },
       true, "walk: 5- 6- text 4"},
      {"bare carriage returns only", [] { return Server({"* OK ready\rA0001 OK\r* 2 EXISTS\rA0002 OK\r"}); },
       true, "socket error: Socket Read Error - Connection has been shut down."},
      {"a 513-byte listing line with \\Seen after the cut",
       [=] {
         return Server(
             {kGreeting, kLoggedIn, Selected("2"), padded + "\r\n" + Listed(2, 6) + "A0003 OK\r\n", after});
       },
       true, "walk: 5- 6- text 4"},
      {"FETCH for numbers not asked",
       [=] {
         // Lines for messages 0 and 3, outside the 2 that SELECT reported, must be ignored.
         return Server({kGreeting, kLoggedIn, Selected("2"),
                        Listed(1, 5) + Listed(0, 7) + Listed(3, 8) + Listed(2, 6) + "A0003 OK\r\n", after});
       },
       true, "walk: 5- 6- text 4"},
  };
  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log(settings, clock);
  // SCOPED_TRACE names the failing case; a walk must match whole, while an error need only contain
  // the fragment.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string result = RunSession(c, log);
    if (c.expect.rfind("walk:", 0) == 0) {
      EXPECT_EQ(result, c.expect);
    } else {
      EXPECT_NE(result.find(c.expect), std::string::npos) << result;
    }
  }
}

}  // namespace tw
