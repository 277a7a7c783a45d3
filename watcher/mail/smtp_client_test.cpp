// The SMTP client's conversations: scripted server replies in, the exact client side out.
#include "smtp_client.h"

#include <gtest/gtest.h>

#include "activity_log.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "mail_exceptions.h"
#include "scripted_stream.h"

namespace tw {

namespace {

constexpr const char* kGreeting = "220 mail.example.com ESMTP\r\n";
// An EHLO reply over several lines, as every server of today sends it.
constexpr const char* kEhlo = "250-mail.example.com\r\n250-PIPELINING\r\n250 SIZE 10240000\r\n";

}  // namespace

class SmtpTranscript : public ::testing::Test {
 protected:
  // Opens over a scripted connection; the client's side ends up in sent.
  void OpenWith(std::deque<std::string> replies) {
    // Each reply in the deque is handed to the client in order as it reads, and every byte it
    // writes is appended to sent; the name given here is what the expected "EHLO Tidewatch" and
    // "HELO Tidewatch" lines carry.
    client.Open(
        std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(std::move(replies), &sent)),
        "Tidewatch");
  }
  // The text of the open's failure, empty when it opened.
  std::string OpenFailure(std::deque<std::string> replies) {
    try {
      OpenWith(std::move(replies));
    } catch (const CSocketException& e) {
      // Every open failure, whether a refusal, a bad reply or a lost connection, is expected to be
      // of the general kind.
      EXPECT_EQ(e.Kind(), CSocketException::kGeneral);
      return e.Message();
    }
    return "";
  }
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> t;
    // Walked from rbegin so that the list reads in the order the conversation went, greeting
    // first, as the expected transcript below is written.
    for (auto it = log.Entries().rbegin(); it != log.Entries().rend(); ++it) t.push_back(it->text);
    return t;
  }

  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log{settings, clock};
  // Members are destroyed in reverse order of declaration, so the client and its Quit in the
  // destructor go before this string does.
  std::string sent;  // before the client, whose Quit still writes to it
  CSmtpClient client{log};
};

TEST_F(SmtpTranscript, WholeConversationWithDotTransparency) {
  client.logConversation = true;
  // One reply per read the client makes: greeting, the three-line EHLO reply, MAIL, three RCPTs
  // (the 550 only makes RcptTo return false), the 354 for DATA, the 250 for the final dot, and the
  // 221 for QUIT.
  OpenWith({kGreeting, kEhlo, "250 sender ok\r\n", "250 ok\r\n", "550 no such user\r\n", "250 ok\r\n",
            "354 go ahead\r\n", "250 queued\r\n", "221 bye\r\n"});
  client.MailFrom("me@example.com");
  EXPECT_TRUE(client.RcptTo("ann@example.com"));
  EXPECT_FALSE(client.RcptTo("nobody@example.com"));
  EXPECT_TRUE(client.RcptTo("bob@example.com"));
  // A line of its own ".", and one that starts with a dot, split over pieces: both get one more
  // dot, whichever piece the line starts in. The text does not end with a line end.
  client.SendData("Subject: x\r\n\r\nfirst\r\n.");
  // The first piece ended right after a line end, so its "." was at a line start and became "..";
  // the "\r\n" here starts a new line, so ".hidden" becomes "..hidden".
  client.SendData("\r\n.hidden\r\n");
  // An empty piece returns at once: it neither sends DATA again nor changes whether the next
  // character starts a line.
  client.SendData("");
  client.SendData("last");
  // "last" leaves the data off a line end, so EndData writes "\r\n.\r\n" rather than ".\r\n".
  client.EndData();
  client.Quit();
  // DATA appears once although three pieces were sent; no BODY=8BITMIME follows MAIL FROM, since
  // kEhlo does not offer 8BITMIME.
  EXPECT_EQ(sent,
            "EHLO Tidewatch\r\nMAIL FROM:<me@example.com>\r\nRCPT TO:<ann@example.com>\r\n"
            "RCPT TO:<nobody@example.com>\r\nRCPT TO:<bob@example.com>\r\nDATA\r\n"
            "Subject: x\r\n\r\nfirst\r\n..\r\n..hidden\r\nlast\r\n.\r\nQUIT\r\n");
  // Quit drops the connection even after a successful QUIT exchange.
  EXPECT_EQ(client.CurrentConnection(), nullptr);
  EXPECT_FALSE(client.EightBitMime());
  // Every line of the multi-line reply is read and logged; the message text is not.
  const std::vector<std::string> expected = {"220 mail.example.com ESMTP",
                                             "EHLO Tidewatch",
                                             "250-mail.example.com",
                                             "250-PIPELINING",
                                             "250 SIZE 10240000",
                                             "MAIL FROM:<me@example.com>",
                                             "250 sender ok",
                                             "RCPT TO:<ann@example.com>",
                                             "250 ok",
                                             "RCPT TO:<nobody@example.com>",
                                             "550 no such user",
                                             "RCPT TO:<bob@example.com>",
                                             "250 ok",
                                             "DATA",
                                             "354 go ahead",
                                             ".",
                                             "250 queued",
                                             "QUIT",
                                             "221 bye"};
  // Only the final "." is logged on the data side: SendData writes the text straight to the
  // connection, while EndData logs the dot when logConversation is set.
  EXPECT_EQ(LogTexts(), expected);
}

TEST_F(SmtpTranscript, TextEndingInALineEndIsNotGivenAnEmptyLine) {
  OpenWith({kGreeting, kEhlo, "250 ok\r\n", "354 go\r\n", "250 queued\r\n"});
  client.MailFrom("me@example.com");
  client.SendData("Body\r\n");
  client.EndData();
  // "Body\r\n" leaves the data at a line start, so only ".\r\n" closes it; there is no extra
  // "\r\n".
  EXPECT_EQ(sent, "EHLO Tidewatch\r\nMAIL FROM:<me@example.com>\r\nDATA\r\nBody\r\n.\r\n");
}

TEST_F(SmtpTranscript, HeloWhenEhloIsRefused) {
  // The 500 to EHLO sends HELO; the 250 to HELO ends Greet with every extension flag false.
  OpenWith({kGreeting, "500 command not recognized\r\n", "250 hello\r\n", "250 ok\r\n"});
  client.MailFrom("me@example.com");
  EXPECT_EQ(sent, "EHLO Tidewatch\r\nHELO Tidewatch\r\nMAIL FROM:<me@example.com>\r\n");
}

TEST_F(SmtpTranscript, EightBitMimeIsDeclaredWhenOffered) {
  // Words lowercases "8BITMIME", so it matches the lowercase name Greet compares against.
  OpenWith({kGreeting, "250-mail.example.com\r\n250 8BITMIME\r\n", "250 ok\r\n"});
  EXPECT_TRUE(client.EightBitMime());
  client.MailFrom("me@example.com");
  EXPECT_EQ(sent, "EHLO Tidewatch\r\nMAIL FROM:<me@example.com> BODY=8BITMIME\r\n");
}

TEST_F(SmtpTranscript, RefusalsThrowTheirTexts) {
  // 500 to EHLO, then 501 to HELO: the HELO line is quoted after the colon, as Greet shows it.
  EXPECT_EQ(OpenFailure({kGreeting, "500 what\r\n", "501 no\r\n"}), "SMTP Helo command failed: 501 no");

  std::string out;
  CSmtpClient mail(log);
  mail.Open(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(
                std::deque<std::string>{kGreeting, kEhlo, "553 not you\r\n"}, &out)),
            "Tidewatch");
  try {
    mail.MailFrom("me@example.com");
    ADD_FAILURE() << "MAIL FROM was refused";
  } catch (const CSocketException& e) {
    // MailFrom throws the bare text with no ": " and cause, unlike failures raised in Reply.
    EXPECT_EQ(e.Message(), "SMTP MAIL command failed");
  }
}

TEST_F(SmtpTranscript, HeloFailureSaysWhy) {
  std::string manyLines;
  // 101 continuation lines plus the last one make 102 lines, more than kMaxReplyLines (100).
  for (int i = 0; i < 101; ++i) manyLines += "250-line\r\n";
  manyLines += "250 end\r\n";
  const struct {
    const char* name;
    std::deque<std::string> replies;
    std::string failure;
  } cases[] = {
      {"too many lines",
       {kGreeting, manyLines},
       "SMTP Helo command failed: The mail server sent a reply of more than 100 lines."},
      {"too long a line",
       {kGreeting, "250 " + std::string(2 << 20, 'x') + "\r\n"},
       "SMTP Helo command failed: The mail server sent a line longer than 1048576 bytes."},
      {"time-out",
       {kGreeting, CScriptedStream::kTimedOut, kEhlo},
       "SMTP Helo command failed: the server did not answer in time (Socket Read Error 10060.)"},
      {"no greeting in time",
       {CScriptedStream::kTimedOut, kGreeting, kEhlo},
       "SMTP Helo command failed: the server did not answer in time (Socket Read Error 10060.)"},
      {"closed",
       {kGreeting},
       "SMTP Helo command failed: the server closed the connection (Socket Read Error - Connection has been "
       "shut down.)"},
      {"reset",
       {kGreeting, CScriptedStream::kReset, kEhlo},
       "SMTP Helo command failed: the server closed the connection (Socket Read Error 10054.)"},
      {"refused",
       {kGreeting, "500 what\r\n", "554 5.7.1 not from your network\r\n"},
       "SMTP Helo command failed: 554 5.7.1 not from your network"},
      {"closing", {"421 busy, try later\r\n", kEhlo}, "SMTP Helo command failed: 421 busy, try later"},
  };
  for (const auto& c : cases) {
    std::string out;  // before the client, whose Quit still writes to it
    CSmtpClient smtp(log);
    try {
      smtp.Open(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(c.replies, &out)),
                "Tidewatch");
      ADD_FAILURE() << c.name << ": opened";
    } catch (const CSocketException& e) {
      EXPECT_EQ(e.Kind(), CSocketException::kGeneral) << c.name;
      EXPECT_EQ(e.Message(), c.failure) << c.name;
    }
  }
}

TEST_F(SmtpTranscript, RefusedDataAndHangUpBeforeTheEnd) {
  // Refused at DATA, refused at the end of the data, and a server that hangs up after taking
  // the text: none of them may pass for a message sent.
  struct Case {
    const char* name;
    std::deque<std::string> replies;
    std::string sent;
    std::string failure;
  } cases[] = {
      {"DATA refused",
       {kGreeting, kEhlo, "250 ok\r\n", "250 ok\r\n", "554 no valid recipients\r\n"},
       "EHLO Tidewatch\r\nMAIL FROM:<me@example.com>\r\nRCPT TO:<ann@example.com>\r\nDATA\r\n",
       "SMTP DATA command failed"},
      {"end refused",
       {kGreeting, kEhlo, "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "552 too big\r\n"},
       "EHLO Tidewatch\r\nMAIL FROM:<me@example.com>\r\nRCPT TO:<ann@example.com>\r\nDATA\r\nHi\r\n.\r\n",
       "SMTP DATA command failed"},
      // Only the go-ahead lets the text follow, and only a 2xx takes it.
      {"DATA answered as if done",
       {kGreeting, kEhlo, "250 ok\r\n", "250 ok\r\n", "250 ok\r\n"},
       "EHLO Tidewatch\r\nMAIL FROM:<me@example.com>\r\nRCPT TO:<ann@example.com>\r\nDATA\r\n",
       "SMTP DATA command failed"},
      {"end answered with another go-ahead",
       {kGreeting, kEhlo, "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "354 more\r\n"},
       "EHLO Tidewatch\r\nMAIL FROM:<me@example.com>\r\nRCPT TO:<ann@example.com>\r\nDATA\r\nHi\r\n.\r\n",
       "SMTP DATA command failed"},
      {"hang-up",
       {kGreeting, kEhlo, "250 ok\r\n", "250 ok\r\n", "354 go\r\n"},
       "EHLO Tidewatch\r\nMAIL FROM:<me@example.com>\r\nRCPT TO:<ann@example.com>\r\nDATA\r\nHi\r\n.\r\n",
       "SMTP DATA command failed: the server closed the connection (Socket Read Error - Connection has been "
       "shut "
       "down.)"},
  };
  for (auto& c : cases) {
    std::string out;
    CSmtpClient smtp(log);
    smtp.Open(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(c.replies, &out)),
              "Tidewatch");
    smtp.MailFrom("me@example.com");
    EXPECT_TRUE(smtp.RcptTo("ann@example.com")) << c.name;
    try {
      smtp.SendData("Hi\r\n");
      smtp.EndData();
      ADD_FAILURE() << c.name << ": reported as sent";
    } catch (const CSocketException& e) {
      EXPECT_EQ(e.Message(), c.failure) << c.name;
    }
    // This check runs before smtp leaves the loop body, so the QUIT its destructor writes is not
    // yet in out.
    EXPECT_EQ(out, c.sent) << c.name;
  }
}

TEST_F(SmtpTranscript, LoginWithPlainOrLogin) {
  struct Case {
    const char* name;
    ConnectionSecurity security;
    std::deque<std::string> replies;
    std::string sent;
    std::string failure;
  } cases[] = {
      {"PLAIN preferred",
       ConnectionSecurity::None,
       {kGreeting, "250-mail\r\n250-AUTH LOGIN PLAIN\r\n250 8BITMIME\r\n", "235 ok\r\n"},
       "EHLO Tidewatch\r\nAUTH PLAIN AG1lAHMzY3JldA==\r\n",
       ""},
      {"LOGIN only, in the old AUTH= form",
       ConnectionSecurity::None,
       {kGreeting, "250-mail\r\n250 AUTH=LOGIN\r\n", "334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n",
        "235 ok\r\n"},
       "EHLO Tidewatch\r\nAUTH LOGIN\r\nbWU=\r\nczNjcmV0\r\n",
       ""},
      {"refused",
       ConnectionSecurity::None,
       {kGreeting, "250-mail\r\n250 AUTH PLAIN\r\n", "535 5.7.8 bad\r\n"},
       "EHLO Tidewatch\r\nAUTH PLAIN AG1lAHMzY3JldA==\r\n",
       "SMTP login failed: 535 5.7.8 bad"},
      {"no method of ours: on without a login",
       ConnectionSecurity::None,
       {kGreeting, "250-mail\r\n250 AUTH CRAM-MD5 XOAUTH2\r\n"},
       "EHLO Tidewatch\r\n",
       ""},
      {"AUTH without any method: on without a login",
       ConnectionSecurity::Tls,
       {kGreeting, "250-mail\r\n250 AUTH\r\n"},
       "[TLS]EHLO Tidewatch\r\n",
       ""},
      {"AUTH not offered: none sent", ConnectionSecurity::None, {kGreeting, kEhlo}, "EHLO Tidewatch\r\n", ""},
      {"STARTTLS, then only what was offered over TLS counts",
       ConnectionSecurity::StartTls,
       {kGreeting, "250-mail\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n", "220 go ahead\r\n",
        "250-mail\r\n250 AUTH PLAIN\r\n", "235 ok\r\n"},
       "EHLO Tidewatch\r\nSTARTTLS\r\n[TLS]EHLO Tidewatch\r\nAUTH PLAIN AG1lAHMzY3JldA==\r\n",
       ""},
      {"TLS on connect starts before the greeting",
       ConnectionSecurity::Tls,
       {kGreeting, "250-mail\r\n250 AUTH PLAIN\r\n", "235 ok\r\n"},
       "[TLS]EHLO Tidewatch\r\nAUTH PLAIN AG1lAHMzY3JldA==\r\n",
       ""},
      {"STARTTLS not offered: no AUTH in clear",
       ConnectionSecurity::StartTls,
       {kGreeting, "250-mail\r\n250 AUTH PLAIN LOGIN\r\n"},
       "EHLO Tidewatch\r\n",
       "The SMTP server does not offer STARTTLS, which this account's security requires; nothing was sent."},
      {"STARTTLS refused",
       ConnectionSecurity::StartTls,
       {kGreeting, "250-mail\r\n250-STARTTLS\r\n250 AUTH PLAIN\r\n", "454 TLS not available\r\n"},
       "EHLO Tidewatch\r\nSTARTTLS\r\n",
       "The SMTP server refused STARTTLS, which this account's security requires; nothing was sent. The "
       "server "
       "said: 454 TLS not available"},
  };
  for (auto& c : cases) {
    CActivityLog caseLog(settings, clock);
    std::string out;
    std::string failure;
    {
      CSmtpClient smtp(caseLog);
      smtp.logConversation = true;
      smtp.security = c.security;
      // The expected transcripts show "[TLS]" in out at the point where StartTls wrapped the
      // stream.
      smtp.tlsStarter = MarkingTlsStarter(&out);
      smtp.user = "me";
      smtp.password = "s3cret";
      try {
        smtp.Open(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(c.replies, &out)),
                  "Tidewatch");
      } catch (const CSocketException& e) {
        failure = e.Message();
      }
      // Quit is not part of what is compared.
      out += "|";
    }
    EXPECT_EQ(out.substr(0, out.find('|')), c.sent) << c.name;
    EXPECT_EQ(failure, c.failure) << c.name;
    for (const auto& e : caseLog.Entries()) {
      // Secrets go out through SendSecret, which logs "****" in their place, so neither encoding
      // may show up in any log entry, failures included.
      EXPECT_EQ(e.text.find("czNjcmV0"), std::string::npos) << c.name;
      EXPECT_EQ(e.text.find("AG1lAHMzY3JldA=="), std::string::npos) << c.name;
    }
  }
}

TEST_F(SmtpTranscript, LineBreakInAnAddressSendsNothing) {
  OpenWith({kGreeting, kEhlo});
  // Cleared so that the EHLO written during the open does not count; after it, neither address
  // with a line break may put any byte on the wire.
  sent.clear();
  EXPECT_THROW(client.MailFrom("me@example.com\r\nRCPT TO:<victim@example.com>"), CSocketException);
  EXPECT_THROW(client.RcptTo("ann@example.com\nDATA"), CSocketException);
  EXPECT_EQ(sent, "");
}

}  // namespace tw
