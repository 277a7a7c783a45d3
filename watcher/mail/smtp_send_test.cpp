// Sending from a POP3 or IMAP4 account: the retry loop around the Compose Message dialog, what
// is shown and logged, and what reaches a scripted SMTP server.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "activity_log.h"
#include "certificate_trust.h"
#include "desktop.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "header_parsers.h"
#include "mail_account.h"
#include "recording_prompts.h"
#include "scripted_stream.h"
#include "smtp_client.h"

namespace tw {

namespace {

// Replies the scripted stream hands out in order, one per read the client makes; kEhlo is a
// two-line EHLO answer whose last line advertises 8BITMIME, which is why the first test expects
// BODY=8BITMIME on MAIL FROM.
constexpr const char* kGreeting = "220 mail.example.com ESMTP\r\n";
constexpr const char* kEhlo = "250-mail.example.com\r\n250 8BITMIME\r\n";
constexpr const char* kOk = "250 ok\r\n";
constexpr const char* kRefused = "550 no such user\r\n";
constexpr const char* kGoAhead = "354 go ahead\r\n";
// The fingerprint the refusing TLS starter reports; the certificate test expects the account to
// keep it, in normalised form, as the sending server's trusted certificate.
constexpr const char* kFingerprint =
    "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";

// Stands in for the user's answer to an untrusted certificate; asked counts the questions, so a
// test can show that an automatic send, which SendOnce runs with mayAsk false, never asks.
class CAnsweringCertificatePrompt : public CCertificatePrompt {
 public:
  bool answer = true;
  int asked = 0;
  bool TrustCertificate(PromptOwner, const CCertificateProblem&) override {
    ++asked;
    return answer;
  }
};

// What one attempt's client was set up with and what it sent.
struct CAttempt {
  std::string server;
  int port = 0;
  ConnectionSecurity security = ConnectionSecurity::None;
  std::string user, password;
  CTlsOptions tls;
  // Everything the client wrote, in order, including what the marking TLS starter adds when TLS
  // begins; the tests search it with InOrder.
  std::string sent;
};

// Each attempt's client meets the next script of replies.
class CScriptedSmtpClient : public CSmtpClient {
 public:
  // Each client owns its reply script; the attempt is held by reference, so it must outlive the
  // client.
  CScriptedSmtpClient(CActivityLog& log, std::deque<std::string> replies, CAttempt& attempt,
                      bool refuseCertificate)
      : CSmtpClient(log),
        m_replies(std::move(replies)),
        m_attempt(attempt),
        m_refuseCertificate(refuseCertificate) {}
  // Server and port are only recorded: no socket is made, and the session runs over a scripted
  // stream instead.
  void Open(const std::string& server, const std::string& name, int port) override {
    m_attempt.server = server;
    m_attempt.port = port;
    m_attempt.security = security;
    m_attempt.user = user;
    m_attempt.password = password;
    m_attempt.tls = tls;
    // Installed on every open so that a TLS start shows in sent; the certificate test finds its
    // mark before EHLO on port 465.
    tlsStarter = MarkingTlsStarter(&m_attempt.sent);
    // The replacing starter throws where the TLS handshake would run, before any reply is read, so
    // such an attempt's script can be empty.
    if (m_refuseCertificate) {
      tlsStarter = [](std::unique_ptr<CByteStream>,
                      const CTlsOptions& options) -> std::unique_ptr<CByteStream> {
        CCertificateProblem problem;
        problem.server = options.serverName;
        problem.problem = "The certificate is self-signed.";
        problem.fingerprint = kFingerprint;
        throw CCertificateException(problem);
      };
    }
    // The scripted stream reads from m_replies and appends each write to the attempt's sent text;
    // name is what goes out after EHLO.
    CSmtpClient::Open(
        std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(m_replies, &m_attempt.sent)),
        name);
  }

 private:
  std::deque<std::string> m_replies;
  CAttempt& m_attempt;
  bool m_refuseCertificate;
};

// SendOnce calls its CreateSmtpClient for every attempt, so each attempt takes the next script and
// may meet a refused certificate.
class CScriptedAccount : public CPop3Account {
 public:
  std::deque<std::deque<std::string>> scripts;
  std::deque<CAttempt> attempts;  // a deque: clients keep references to their attempt
  int certificateRefusals = 0;    // how many attempts from now meet a certificate that does not pass

 protected:
  std::unique_ptr<CSmtpClient> CreateSmtpClient() override {
    // The record is added before the client that refers to it; with no scripts left the client
    // gets no replies, and its first read finds the connection closed.
    attempts.emplace_back();
    std::deque<std::string> replies;
    if (!scripts.empty()) {
      replies = std::move(scripts.front());
      scripts.pop_front();
    }
    // Counts down, so only the next certificateRefusals attempts fail the handshake and later ones
    // use the marking starter.
    const bool refuse = certificateRefusals > 0;
    if (refuse) --certificateRefusals;
    return std::make_unique<CScriptedSmtpClient>(Context()->log, std::move(replies), attempts.back(), refuse);
  }
};

// Answers each run as the next step says; a step may change the message as a user would.
class CScriptedComposeDialog : public CComposeDialog {
 public:
  // Each step is one showing of the dialog; when none are left Run returns false, as if the user
  // closed it, and an interactive SendMessage then returns true whatever happened before.
  std::deque<std::function<bool(CComposeMessage&)>> steps;
  std::vector<CComposeMessage> shown;
  bool Run(CComposeMessage& message) override {
    // The copy is taken before the step runs, so shown holds the message as it was offered, not as
    // the step left it.
    shown.push_back(message);
    if (steps.empty()) return false;
    auto step = std::move(steps.front());
    steps.pop_front();
    return step(message);
  }
};

// A step that sends the message as offered.
bool Send(CComposeMessage&) {
  return true;
}

CMailAddress Address(int kind, const std::string& address, const std::string& name = "") {
  CMailAddress a(kind);
  a.address = address;
  a.name = name;
  return a;
}

// Whether every piece is found in text, each after the one before.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const auto& piece : pieces) {
    const std::size_t found = text.find(piece, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "\"" << piece << "\" not found in order in:\n" << text;
    // The search resumes after the end of the last match, so in "abab" the pieces {"ab","ab"} pass
    // while {"ab","ab","ab"} fail; pieces never overlap.
    at = found + piece.size();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

class SmtpSend : public ::testing::Test {
 protected:
  // An interactive SendMessage refuses to start without both a prompt sink and a compose dialog,
  // so both are wired here; port 25 leaves the security to the account's setting.
  void SetUp() override {
    context.prompts = &prompts;
    context.composeDialog = &dialog;
    // Records each show and hide, so {true, false} proves the cursor was hidden once and
    // CWaitCursor's destructor did not hide it again.
    context.setWaitCursor = [this](bool on) { cursor.push_back(on); };
    account.SetContext(&context);
    account.name = "Home";
    account.mailSendServer = "smtp.example.com";
    account.smtpPort = 25;
    account.emailAddress = "me@example.com";
    account.friendlyUserName = "Me Myself";
    account.profile = "me";
    account.password = "s3cret";
    recipients = {Address(CMailAddress::kTo, "ann@example.com", "Ann"),
                  Address(CMailAddress::kCc, "bob@example.com"),
                  Address(CMailAddress::kBcc, "carl@example.com")};
  }
  // Reverses the entries so the failure SendOnce logs after QUIT comes last; the tests compare
  // back() with it.
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> t;
    for (auto it = log.Entries().rbegin(); it != log.Entries().rend(); ++it) t.push_back(it->text);
    return t;
  }

  CGlobalSettings settings;
  CFakeClock clock;
  // Built from settings and clock, which are declared above it because members are built in
  // declaration order.
  CActivityLog log{settings, clock};
  CNullDesktop desktop;
  testing::CRecordingPrompts prompts{PromptAnswer::Ok};
  CScriptedComposeDialog dialog;
  std::vector<bool> cursor;
  // Refers to log, clock, desktop and settings, all declared above it, so they exist when it is
  // built.
  CAccountContext context{log, clock, desktop, settings};
  CScriptedAccount account;
  std::vector<CMailAddress> recipients;
};

TEST_F(SmtpSend, EveryRecipientTakenAndTheMessageWritten) {
  dialog.steps = {Send};
  // One reply each for greeting, EHLO, MAIL, the three RCPTs, DATA's 354, the end of data and
  // QUIT.
  account.scripts = {{kGreeting, kEhlo, kOk, kOk, kOk, kOk, kGoAhead, "250 queued\r\n", "221 bye\r\n"}};
  EXPECT_TRUE(account.SendMessage(7, recipients, "Hello", "Dear Ann,\r\n.\r\nbye\r\n", false));
  ASSERT_EQ(account.attempts.size(), 1u);
  const CAttempt& attempt = account.attempts[0];
  EXPECT_EQ(attempt.server, "smtp.example.com");
  EXPECT_EQ(attempt.port, 25);
  const std::string& sent = attempt.sent;
  // Bcc is a recipient of the envelope, in list order, and nowhere in the text.
  EXPECT_TRUE(InOrder(sent, {"EHLO Tidewatch\r\n", "MAIL FROM:<me@example.com> BODY=8BITMIME\r\n",
                             "RCPT TO:<ann@example.com>\r\n", "RCPT TO:<bob@example.com>\r\n",
                             "RCPT TO:<carl@example.com>\r\n", "DATA\r\n"}));
  // 6 is the length of "DATA\r\n", so data starts at the message text.
  const std::string data = sent.substr(sent.find("DATA\r\n") + 6);
  // The body's lone dot line goes out doubled so the server does not take it as the end, and the
  // text closes with CRLF dot CRLF before QUIT.
  EXPECT_TRUE(InOrder(data, {"Subject: Hello\r\n", "From: \"Me Myself\" <me@example.com>\r\n",
                             "TO: \"Ann\" <ann@example.com>\r\n", "CC: <bob@example.com>",
                             "\r\n\r\nDear Ann,\r\n..\r\nbye\r\n.\r\nQUIT\r\n"}));
  EXPECT_EQ(data.find("carl"), std::string::npos);
  EXPECT_EQ(data.find("Bcc"), std::string::npos);
  // The dialog got what the caller gave, once; nothing was shown or logged.
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].owner, 7u);
  EXPECT_EQ(dialog.shown[0].subject, "Hello");
  EXPECT_EQ(dialog.shown[0].recipients, recipients);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_TRUE(LogTexts().empty());
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
}

TEST_F(SmtpSend, RefusedRecipientShowsTheDialogAgainAndSendsNothing) {
  // The user drops the refused address and sends again: the second attempt goes out.
  dialog.steps = {Send, [](CComposeMessage& m) {
                    // Index 1 is bob in the fixture's list, so the second attempt names only ann
                    // and carl.
                    m.recipients.erase(m.recipients.begin() + 1);
                    return true;
                  }};
  // First script: MAIL ok, ann ok, bob 550, carl ok, then 221 for QUIT; no DATA reply, since an
  // interactive refusal ends the attempt.
  account.scripts = {{kGreeting, kEhlo, kOk, kOk, kRefused, kOk, "221 bye\r\n"},
                     {kGreeting, kEhlo, kOk, kOk, kOk, kGoAhead, "250 queued\r\n", "221 bye\r\n"}};
  EXPECT_TRUE(account.SendMessage(7, recipients, "Hello", "Hi", false));
  ASSERT_EQ(account.attempts.size(), 2u);
  // Every recipient was still tried, and the attempt ended without DATA.
  EXPECT_TRUE(
      InOrder(account.attempts[0].sent, {"RCPT TO:<ann@example.com>\r\n", "RCPT TO:<bob@example.com>\r\n",
                                         "RCPT TO:<carl@example.com>\r\nQUIT\r\n"}));
  EXPECT_EQ(account.attempts[0].sent.find("DATA"), std::string::npos);
  EXPECT_TRUE(
      InOrder(account.attempts[1].sent,
              {"RCPT TO:<ann@example.com>\r\nRCPT TO:<carl@example.com>\r\n", "DATA\r\n", "Hi\r\n.\r\n"}));
  // Shown rather than logged, because the send is interactive and prompts exist.
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, "Recipient Address bob@example.com not accepted by mail server.");
  EXPECT_EQ(prompts.shown[0].caption, "Tidewatch");
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
  EXPECT_EQ(prompts.shown[0].owner, 7u);
  ASSERT_EQ(dialog.shown.size(), 2u);
  EXPECT_EQ(dialog.shown[1].recipients.size(), 3u);  // as the user left them
  EXPECT_TRUE(LogTexts().empty());
}

TEST_F(SmtpSend, FailureIsLoggedPointedAtAndTheDialogShownAgain) {
  dialog.steps = {Send};  // then the user closes it
  // 500 answers EHLO and 502 the HELO the log names; 221 answers QUIT.
  account.scripts = {{kGreeting, "500 what\r\n", "502 no\r\n", "221 bye\r\n"}};
  // True although nothing went: the failure brought the dialog back and the user closed it.
  EXPECT_TRUE(account.SendMessage(7, recipients, "Hello", "Hi", false));
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"SMTP Helo command failed: 502 no"}));
  ASSERT_EQ(prompts.Texts(),
            (std::vector<std::string>{"Error sending message. Check Activity log for reason"}));
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
  EXPECT_EQ(dialog.shown.size(), 2u);
  EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
}

TEST_F(SmtpSend, AutomaticSendLogsARefusedRecipientAndSendsToTheRest) {
  // ann is refused, yet bob and carl are taken and the message goes, since an automatic send
  // carries on past refusals and only logs them.
  account.scripts = {{kGreeting, kEhlo, kOk, kRefused, kOk, kOk, kGoAhead, "250 queued\r\n", "221 bye\r\n"}};
  EXPECT_TRUE(account.SendMessage(7, recipients, "Hello", "Hi", true));
  EXPECT_TRUE(dialog.shown.empty());
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(LogTexts(),
            (std::vector<std::string>{"Recipient Address ann@example.com not accepted by mail server."}));
  ASSERT_EQ(account.attempts.size(), 1u);
  EXPECT_TRUE(
      InOrder(account.attempts[0].sent, {"RCPT TO:<carl@example.com>\r\n", "DATA\r\n", "Hi\r\n.\r\n"}));
}

TEST_F(SmtpSend, AServerOfferingNoLoginMethodOfOursStillTakesTheMessage) {
  // It relays for its own users without a login: the message goes, and no password.
  account.scripts = {{kGreeting, "250-mail.example.com\r\n250 AUTH CRAM-MD5\r\n", kOk, kOk, kOk, kOk,
                      kGoAhead, "250 queued\r\n", "221 bye\r\n"}};
  // The EHLO lists neither 8BITMIME nor a login method the client sends, so MAIL FROM has no BODY
  // and no AUTH command goes.
  EXPECT_TRUE(account.SendMessage(7, recipients, "Hello", "Hi", true));
  ASSERT_EQ(account.attempts.size(), 1u);
  EXPECT_TRUE(InOrder(account.attempts[0].sent,
                      {"EHLO Tidewatch\r\n", "MAIL FROM:<me@example.com>\r\n", "DATA\r\n", "Hi\r\n.\r\n"}));
  EXPECT_EQ(account.attempts[0].sent.find("AUTH"), std::string::npos);
  EXPECT_FALSE(log.ErrorFlag());
}

TEST_F(SmtpSend, ReplyAddressesLongerThanTheShownWidthGoWholeOrNotAtAll) {
  // 60 characters, so each case's length is its count of r's plus 60.
  const std::string domain = "@a-rather-long-subdomain.of.some-example-company.example.org";
  const struct {
    std::string address;
    bool sent;
  } cases[] = {
      {std::string(1, 'r') + domain, true},   // 61 characters
      {std::string(32, 'r') + domain, true},  // 92: cut to 60, it lost its domain
      {std::string(254 - domain.size(), 'r') + domain, true},
      {std::string(255 - domain.size(), 'r') + domain, false},
      {std::string(1200, 'r') + domain, false},  // past what a header keeps: still refused, not cut
  };
  // The fixture's log and attempts are shared by all cases, so both are emptied each time.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.size());
    log.Clear();
    account.attempts.clear();
    CMessageSummary received;
    ParseHeaderLine("Reply-To: \"Desk\" <" + c.address + ">", received, HeaderFields::kEnvelope);
    // The parsed address is compared only within the limit; for longer ones the test checks only
    // that the send is refused.
    if (c.address.size() <= CMailAddress::kMaxAddressBytes) {
      EXPECT_EQ(received.replyTo.address, c.address);
    }
    // One RCPT reply, since the reply address is the only recipient.
    account.scripts = {{kGreeting, kEhlo, kOk, kOk, kGoAhead, "250 queued\r\n", "221 bye\r\n"}};
    EXPECT_EQ(account.SendMessage(7, {received.replyTo}, "Re: Hello", "Hi", true), c.sent);
    if (c.sent) {
      ASSERT_EQ(account.attempts.size(), 1u);
      EXPECT_TRUE(InOrder(account.attempts[0].sent, {"RCPT TO:<" + c.address + ">\r\n", "DATA\r\n"}));
    } else {
      // Refused by the check before SendOnce, so no client was created.
      EXPECT_TRUE(account.attempts.empty());
      ASSERT_EQ(LogTexts().size(), 1u);
      EXPECT_NE(LogTexts()[0].find("is longer than mail servers take (254 bytes)"), std::string::npos);
    }
  }
}

TEST_F(SmtpSend, AutomaticFailureReportsFailure) {
  struct Case {
    const char* name;
    std::deque<std::string> script;
    std::string logged;
  } cases[] = {
      {"MAIL refused", {kGreeting, kEhlo, "553 not you\r\n"}, "SMTP MAIL command failed"},
      {"hang-up before end of data",
       {kGreeting, kEhlo, kOk, kOk, kOk, kOk, kGoAhead},
       "SMTP DATA command failed: the server closed the connection (Socket Read Error - Connection has been "
       "shut "
       "down.)"},
  };
  // The first case ends at MAIL; the second runs out of replies after the 354, so reading the
  // end-of-data answer finds the connection closed.
  for (auto& c : cases) {
    log.Clear();
    account.scripts = {c.script};
    // Automatic sends report failure by returning false, and the expected log holds only the
    // failure line.
    EXPECT_FALSE(account.SendMessage(0, recipients, "Hello", "Hi", true)) << c.name;
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{c.logged})) << c.name;
  }
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_TRUE(dialog.shown.empty());
}

TEST_F(SmtpSend, HostileRepliesEndTheSessionAndNothingPassesForSent) {
  // Every command and reply reaches the log, so it shows that nothing was read after QUIT.
  settings.logOnlyErrors = CActivityLog::kLevelTroubleshooting;
  const std::string rejected = "554 5.7.1 message rejected\r\n";
  const std::string bye = "221 bye\r\n";
  const struct {
    const char* name;
    std::deque<std::string> script;
    std::string failure;
  } cases[] = {
      {"an early 250 with the 354, then the refusal",
       {kGreeting, kEhlo, kOk, kOk, kOk, kOk, "354 go ahead\r\n250 queued\r\n", rejected, bye},
       "SMTP DATA command failed: the server sent a line while no answer was due: 250 queued"},
      {"an early 250 while the text goes out, then the refusal",
       {kGreeting, kEhlo, kOk, kOk, kOk, kOk, kGoAhead, CScriptedStream::kWhileSending, "250 queued\r\n",
        rejected, bye},
       "SMTP DATA command failed: the server sent a line while no answer was due: 250 queued"},
      {"the first RCPT answered after the time-out",
       {kGreeting, kEhlo, kOk, CScriptedStream::kTimedOut, kOk, kRefused, kOk, kGoAhead, "250 queued\r\n",
        bye},
       "SMTP RCPT command failed: the server did not answer in time (Socket Read Error 10060.)"},
      {"a RCPT reply of 2 MB",
       {kGreeting, kEhlo, kOk, "250 " + std::string(2 << 20, 'x') + "\r\n", kOk, kOk, kGoAhead,
        "250 queued\r\n", bye},
       "SMTP RCPT command failed: The mail server sent a line longer than 1048576 bytes."},
      {"421 on RCPT",
       {kGreeting, kEhlo, kOk, kOk, "421 4.3.2 shutting down\r\n", kOk, bye},
       "SMTP RCPT command failed: 421 4.3.2 shutting down"},
      {"connection lost on RCPT",
       {kGreeting, kEhlo, kOk, kOk},
       "SMTP RCPT command failed: the server closed the connection (Socket Read Error - Connection has been "
       "shut down.)"},
      {"a code of four digits",
       {kGreeting, kEhlo, "2500 ok\r\n", kOk, kOk, kOk, kGoAhead, kOk, bye},
       "SMTP MAIL command failed: the server's reply is not well formed: 2500 ok"},
      {"a bare digit",
       {kGreeting, kEhlo, kOk, "2\r\n", kOk, kOk, kGoAhead, kOk, bye},
       "SMTP RCPT command failed: the server's reply is not well formed: 2"},
      {"a NUL after the code",
       {kGreeting, kEhlo, kOk, std::string("250\0ok\r\n", 8), kOk, kOk, kGoAhead, kOk, bye},
       "SMTP RCPT command failed: the server's reply is not well formed: 250?ok"},
      {"a reply whose lines change code",
       {kGreeting, kEhlo, kOk, kOk, kOk, kOk, "250-x\r\n354 y\r\n", "250 queued\r\n", bye},
       "SMTP DATA command failed: the server's reply is not well formed: 354 y"},
  };
  // Each case breaks the session at a different point: an extra line after 354 or during the text,
  // a time-out, a 2 MiB line against the 1048576-byte limit, a 421, a hang-up, malformed codes,
  // and lines that change code.
  for (const auto& c : cases) {
    for (const bool automatic : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (automatic ? ", automatic" : ", interactive"));
      log.Clear();
      prompts.shown.clear();
      dialog.shown.clear();
      dialog.steps = {Send};
      account.attempts.clear();
      account.scripts = {c.script};
      // Interactive returns true because after the failure the dialog comes back and, with no
      // steps left, is closed; automatic returns false.
      EXPECT_EQ(account.SendMessage(7, recipients, "Hello", "Hi", automatic), !automatic);
      ASSERT_EQ(account.attempts.size(), 1u);
      // The text was never ended with the dot that commits it.
      EXPECT_EQ(account.attempts[0].sent.find("\r\n.\r\n"), std::string::npos);
      const std::vector<std::string> texts = LogTexts();
      // At least the QUIT and the failure; SendOnce sends QUIT before fail logs, so the failure is
      // last.
      ASSERT_GE(texts.size(), 2u);
      EXPECT_EQ(texts.back(), c.failure);
      // QUIT went, and nothing was waited for after it.
      EXPECT_EQ(texts[texts.size() - 2], "QUIT");
      // A 421 or a lost connection throws out of the RCPT loop, so no address is reported as
      // refused.
      for (const auto& text : texts) EXPECT_EQ(text.find("not accepted"), std::string::npos) << text;
      if (!automatic) {
        EXPECT_EQ(prompts.Texts(),
                  (std::vector<std::string>{"Error sending message. Check Activity log for reason"}));
        EXPECT_EQ(dialog.shown.size(), 2u);
      }
    }
  }
}

TEST_F(SmtpSend, LineBreakInAHeaderValueIsRefusedBeforeConnecting) {
  std::vector<CMailAddress> smuggling = recipients;
  // A CRLF in the display name would put a Bcc header line of its own into the text.
  smuggling[0].name = "Ann\r\nBcc: eve@example.com";
  // Interactive: the refusal is shown, and the dialog again for the user to mend it.
  dialog.steps = {Send};
  // True since the dialog, shown again after the refusal, is then closed.
  EXPECT_TRUE(account.SendMessage(7, smuggling, "Hello", "Hi", false));
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_NE(prompts.shown[0].text, "");
  EXPECT_EQ(prompts.shown[0].caption, "Tidewatch");
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
  EXPECT_EQ(dialog.shown.size(), 2u);
  // Automatic: logged, and a failure.
  EXPECT_FALSE(account.SendMessage(7, recipients, "Hello\nBcc: eve@example.com", "Hi", true));
  // The interactive part logged nothing, so this one entry is the automatic refusal.
  EXPECT_EQ(LogTexts().size(), 1u);
  // Neither send created a client.
  EXPECT_TRUE(account.attempts.empty());
}

TEST_F(SmtpSend, CertificateTheUserTrustsIsKeptAndTheSameMessageSent) {
  CAnsweringCertificatePrompt trust;
  int saves = 0;
  context.certificatePrompt = &trust;
  context.saveAccounts = [&saves] { ++saves; };
  // Port 465 means TLS from the start, so the refusing starter runs as soon as the first attempt
  // opens.
  account.smtpPort = 465;
  // The mailbox's server has a certificate of its own, which the user trusted before.
  const std::string mailboxCertificate =
      "01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF";
  account.trustedCertificate = mailboxCertificate;
  dialog.steps = {Send};
  account.certificateRefusals = 1;
  // The first script is empty because the handshake throws before the greeting; the second needs
  // no QUIT reply.
  account.scripts = {{}, {kGreeting, kEhlo, kOk, kOk, kOk, kOk, kGoAhead, "250 queued\r\n"}};
  EXPECT_TRUE(account.SendMessage(7, recipients, "Hello", "Hi", false));
  EXPECT_EQ(trust.asked, 1);
  // Trusting saves the accounts once; the fingerprint goes to the sending certificate while the
  // mailbox's stays as it was.
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(account.trustedSendCertificate, NormaliseCertificateFingerprint(kFingerprint));
  EXPECT_EQ(account.trustedCertificate, mailboxCertificate);
  ASSERT_EQ(account.attempts.size(), 2u);
  EXPECT_EQ(account.attempts[0].tls.serverName, "smtp.example.com");
  EXPECT_EQ(account.attempts[0].tls.trustedCertificate, "");
  // SendOnce builds the TLS options from trustedSendCertificate on each attempt, so the retry
  // carries the newly trusted one.
  EXPECT_EQ(account.attempts[1].tls.trustedCertificate, account.trustedSendCertificate);
  EXPECT_TRUE(InOrder(account.attempts[1].sent, {"[TLS]EHLO Tidewatch\r\n", "DATA\r\n", "Hi\r\n.\r\n"}));
  // kTrusted makes SendMessage call SendOnce again at once, with mayAsk false.
  EXPECT_EQ(dialog.shown.size(), 1u);  // sent at once, without the dialog again
  EXPECT_TRUE(prompts.shown.empty());

  // Not trusted, or automatic: a failure like any other, and nothing is kept.
  account.trustedSendCertificate.clear();
  // A refusal ends as kFailed, which logs and points at the log; then the dialog returns and is
  // closed.
  trust.answer = false;
  account.certificateRefusals = 1;
  dialog.steps = {Send};
  EXPECT_TRUE(account.SendMessage(7, recipients, "Hello", "Hi", false));
  EXPECT_EQ(trust.asked, 2);
  EXPECT_EQ(prompts.Texts(),
            (std::vector<std::string>{"Error sending message. Check Activity log for reason"}));
  account.certificateRefusals = 1;
  // mayAsk is false for automatic sends, so the prompt's count stays at 2.
  EXPECT_FALSE(account.SendMessage(7, recipients, "Hello", "Hi", true));
  EXPECT_EQ(trust.asked, 2);
  // The log was not cleared: one line from the refused interactive attempt and one from this
  // automatic one.
  EXPECT_EQ(LogTexts().size(), 2u);
  EXPECT_EQ(account.trustedSendCertificate, "");
  EXPECT_EQ(account.trustedCertificate, mailboxCertificate);
}

TEST_F(SmtpSend, SubmissionPortsSayHowTheConnectionIsKeptPrivate) {
  struct Case {
    int port;
    ConnectionSecurity accountSecurity;
    ConnectionSecurity used;
  } cases[] = {
      {465, ConnectionSecurity::None, ConnectionSecurity::Tls},
      {587, ConnectionSecurity::None, ConnectionSecurity::StartTls},
      {587, ConnectionSecurity::Tls, ConnectionSecurity::StartTls},
      {25, ConnectionSecurity::None, ConnectionSecurity::None},
      {25, ConnectionSecurity::StartTls, ConnectionSecurity::StartTls},
      {2525, ConnectionSecurity::Tls, ConnectionSecurity::Tls},
  };
  for (const auto& c : cases) {
    account.attempts.clear();
    account.smtpPort = c.port;
    account.SetSecurity(c.accountSecurity);
    // EHLO and HELO fail at once; each attempt only needs to open, which is where the client's
    // settings are recorded.
    account.scripts = {{kGreeting, "500 what\r\n", "502 no\r\n"}};
    // The result is not checked; only what the client was given.
    account.SendMessage(0, recipients, "Hello", "Hi", true);
    ASSERT_EQ(account.attempts.size(), 1u);
    EXPECT_EQ(account.attempts[0].port, c.port);
    // Ports 465 and 587 override the account's setting; any other port, such as 2525, uses it.
    EXPECT_EQ(account.attempts[0].security, c.used) << c.port;
    EXPECT_EQ(account.attempts[0].user, "me");
    // The login details are handed to the client on every port, before any server reply is seen.
    EXPECT_EQ(account.attempts[0].password, "s3cret");
  }
}

}  // namespace tw
