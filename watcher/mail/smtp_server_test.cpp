// Sending from an account through the fixture's SMTP server, which delivers into the test
// Dovecot: what was sent is read back over POP3. Users tw37 to tw44 belong to this program.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "activity_log.h"
#include "certificate_trust.h"
#include "desktop.h"
#include "dovecot_fixture.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "mail_account.h"
#include "message_summary.h"
#include "network.h"
#include "pop3_client.h"

namespace tw {

namespace {

using testing::CDovecot;

CMailAddress Address(int kind, const std::string& address, const std::string& name = "") {
  CMailAddress a(kind);
  a.address = address;
  a.name = name;
  return a;
}

}  // namespace

class SmtpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto found = CDovecot::FromEnvironment();
    ASSERT_TRUE(found.has_value()) << "the Dovecot fixture is not running";
    server = *found;
    ASSERT_GT(server.smtpPort, 0) << "the fixture's SMTP server is not running";
    settings.socketTimeout = 30;
    // Every command and reply reaches the log, so a test can tell what was sent.
    settings.logOnlyErrors = CActivityLog::kLevelTroubleshooting;
    account.SetContext(&context);
    account.Activate();
    account.name = "Sender";
    account.mailSendServer = server.host;
    account.emailAddress = "tw37@example.com";
    account.friendlyUserName = "Tide Watcher";
    account.profile = "tw37";
    account.password = testing::kDovecotPassword;
  }
  void TearDown() override { account.Deactivate(); }

  // The user's messages as POP3 gives them, whole.
  std::vector<std::unique_ptr<CMessageSummary>> ReadBack(const std::string& user) {
    CPop3Client pop(log);
    pop.Login(server.host, server.pop3Port, user, testing::kDovecotPassword, 30);
    std::vector<std::unique_ptr<CMessageSummary>> messages;
    bool first = true;
    for (;;) {
      auto summary = std::make_unique<CMessageSummary>();
      if (!pop.GetNextSummary(first, *summary)) break;
      EXPECT_TRUE(pop.GetMessageText(*summary, false));
      messages.push_back(std::move(summary));
    }
    pop.Logout();
    return messages;
  }
  bool Logged(const std::string& piece) const {
    for (const auto& e : log.Entries())
      if (e.text.find(piece) != std::string::npos) return true;
    return false;
  }
  bool LoggedStartingWith(const std::string& start) const {
    for (const auto& e : log.Entries())
      if (e.text.rfind(start, 0) == 0) return true;
    return false;
  }

  CDovecot server;
  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log{settings, clock};
  CNullDesktop desktop;
  CAccountContext context{log, clock, desktop, settings};
  CPop3Account account;
};

TEST_F(SmtpServer, SentMessageArrivesWithItsSubjectAndBody) {
  server.ClearMailbox("tw37");
  server.ClearMailbox("tw38");
  account.smtpPort = server.smtpPort;  // clear text; AUTH is not offered there before TLS
  const std::vector<CMailAddress> to = {Address(CMailAddress::kTo, "tw37@example.com", "Me"),
                                        Address(CMailAddress::kTo, "nobody@example.com"),
                                        Address(CMailAddress::kBcc, "tw38@example.org")};
  EXPECT_TRUE(account.SendMessage(0, to, "Tides today", "High water at noon.\r\n.\r\nLow at six.\r\n", true));
  EXPECT_TRUE(Logged("Recipient Address nobody@example.com not accepted by mail server."));
  EXPECT_FALSE(LoggedStartingWith("AUTH"));

  for (const char* user : {"tw37", "tw38"}) {
    const auto messages = ReadBack(user);
    ASSERT_EQ(messages.size(), 1u) << user;
    EXPECT_EQ(messages[0]->subject, "Tides today") << user;
    EXPECT_EQ(messages[0]->from.address, "tw37@example.com") << user;
    EXPECT_EQ(messages[0]->from.name, "Tide Watcher") << user;
    // The lone "." went out dot-stuffed and came back as the user wrote it.
    const std::string body(messages[0]->text.GetBody().value_or(""));
    EXPECT_NE(body.find("High water at noon.\r\n.\r\nLow at six.\r\n"), std::string::npos) << user << body;
    // The Bcc recipient got it, and nobody can tell from the text.
    const std::string text(messages[0]->text.Text().value_or(""));
    EXPECT_EQ(text.find("tw38"), std::string::npos) << user;
  }
}

TEST_F(SmtpServer, LoginInClearWhenTheAccountAsksForNoSecurity) {
  server.ClearMailbox("tw39");
  account.smtpPort = server.smtpPlainPort;
  const std::vector<CMailAddress> to = {Address(CMailAddress::kTo, "tw39@example.com")};
  EXPECT_TRUE(account.SendMessage(0, to, "Logged in", "Body", true));
  EXPECT_TRUE(LoggedStartingWith("AUTH PLAIN ****"));
  EXPECT_FALSE(Logged(testing::kDovecotPassword));
  EXPECT_EQ(ReadBack("tw39").size(), 1u);

  log.Clear();
  account.password = "wrong";
  EXPECT_FALSE(account.SendMessage(0, to, "Not logged in", "Body", true));
  EXPECT_TRUE(LoggedStartingWith("SMTP login failed: 535"));
  EXPECT_EQ(ReadBack("tw39").size(), 1u);
}

TEST_F(SmtpServer, NoLoginInClearWhenTheAccountAsksForTls) {
  // The server offers AUTH in clear but no STARTTLS: nothing past EHLO is sent.
  server.ClearMailbox("tw40");
  account.smtpPort = server.smtpPlainPort;
  account.SetSecurity(ConnectionSecurity::StartTls);
  const std::vector<CMailAddress> to = {Address(CMailAddress::kTo, "tw40@example.com")};
  EXPECT_FALSE(account.SendMessage(0, to, "Never sent", "Body", true));
  EXPECT_TRUE(LoggedStartingWith("The SMTP server does not offer STARTTLS"));
  EXPECT_TRUE(LoggedStartingWith("EHLO Tidewatch"));
  EXPECT_FALSE(LoggedStartingWith("AUTH"));
  EXPECT_FALSE(LoggedStartingWith("MAIL FROM"));
  EXPECT_TRUE(ReadBack("tw40").empty());
}

TEST_F(SmtpServer, LoginOverStartTlsAndTlsOnConnect) {
#ifndef _WIN32
  GTEST_SKIP() << "TLS exists only in the Windows build";
#endif
  // The account trusts the fixture's certificate by its fingerprint, as after the user
  // accepted it, so the test CA need not be trusted in the prefix.
  account.trustedSendCertificate = NormaliseCertificateFingerprint(server.tls.fingerprint);
  struct Case {
    const char* user;
    int port;
    ConnectionSecurity security;
  } cases[] = {
      {"tw41", server.smtpPort, ConnectionSecurity::StartTls},
      {"tw42", server.smtpsPort, ConnectionSecurity::Tls},
  };
  for (const auto& c : cases) {
    server.ClearMailbox(c.user);
    log.Clear();
    account.smtpPort = c.port;
    account.SetSecurity(c.security);
    account.profile = c.user;
    account.emailAddress = std::string(c.user) + "@example.com";
    const std::vector<CMailAddress> to = {Address(CMailAddress::kTo, account.emailAddress)};
    EXPECT_TRUE(account.SendMessage(0, to, "Over TLS", "Body", true)) << c.user;
    EXPECT_TRUE(LoggedStartingWith("AUTH PLAIN ****")) << c.user;
    const auto messages = ReadBack(c.user);
    ASSERT_EQ(messages.size(), 1u) << c.user;
    EXPECT_EQ(messages[0]->subject, "Over TLS");
  }
}

}  // namespace tw
