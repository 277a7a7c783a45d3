// Whole checks of POP3 and IMAP4 accounts over TLS and STARTTLS against the test Dovecot, with
// the system's own TLS: the private test CA is trusted inside this program's Wine prefix only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_rig.h"
#include "dovecot_fixture.h"
#include "mail_account.h"
#include "network.h"
#include "win_test_support.h"

namespace tw {

namespace {

using testing::CDovecot;

// Users tw20 to tw22 belong to this program.
const char kMessage[] =
    "From: Ann <ann@example.com>\r\nTo: tw20@example.com\r\nSubject: Over TLS\r\n\r\nBody\r\n";

class CAnsweringPrompt : public CCertificatePrompt {
 public:
  bool answer = true;
  std::vector<CCertificateProblem> asked;
  bool TrustCertificate(PromptOwner, const CCertificateProblem& problem) override {
    asked.push_back(problem);
    return answer;
  }
};

class SecureAccountDovecot : public ::testing::Test, public testing::CCheckRig<> {
 protected:
  static void SetUpTestSuite() {
    const auto dovecot = CDovecot::FromEnvironment();
    if (dovecot) s_caTrusted = testing::TrustTestAuthority(dovecot->caCertificate);
  }
  void SetUp() override {
    auto found = CDovecot::FromEnvironment();
    ASSERT_TRUE(found.has_value()) << "the Dovecot fixture is not running";
    server = *found;
    ASSERT_TRUE(s_caTrusted) << "the test CA could not be trusted in this prefix";
    settings.socketTimeout = 30;
    // Only errors reach the log, so that every line is one.
    settings.logOnlyErrors = CActivityLog::kLevelErrorsOnly;
    context.certificatePrompt = &prompt;
    context.saveAccounts = [this] { ++saves; };
  }
  void TearDown() override { accounts.DeactivateAll(); }

  // The rig's only account, replaced by a new one of the protocol.
  CServerAccount& Account(const std::string& protocol, const std::string& host, int port,
                          ConnectionSecurity security, const std::string& user) {
    accounts.DeactivateAll();
    accounts.Clear();
    std::unique_ptr<CServerAccount> account;
    if (protocol == "IMAP4")
      account = std::make_unique<CImap4Account>();
    else
      account = std::make_unique<CPop3Account>();
    // A new identity each time, so that the message list holds each account's messages apart.
    account->id = std::to_string(++m_accountsMade);
    account->name = "Secure";
    account->mailServer = host;
    account->port = port;
    account->SetSecurity(security);
    account->profile = user;
    account->password = testing::kDovecotPassword;
    CServerAccount& kept = *account;
    accounts.Append(std::move(account));
    accounts.ActivateAll();
    firstCheck = true;
    return kept;
  }
  // The messages the list holds for the rig's account.
  std::size_t Found() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < messages.Count(); ++i)
      if (messages.At(i)->accountId == accounts.At(0)->id) ++n;
    return n;
  }
  std::string Errors() const {
    std::string text;
    for (const auto& entry : log.Entries()) text += entry.text + "\n";
    return text;
  }

  static inline bool s_caTrusted = false;
  CDovecot server;
  CAnsweringPrompt prompt;
  int saves = 0;

 private:
  int m_accountsMade = 0;
};

}  // namespace

// Both protocols, both kinds of security, by name and over IPv6 loopback: the check finds the
// mail. An address typed for a TLS server passes through the certificate the user trusted, as
// Windows matches names only.
TEST_F(SecureAccountDovecot, ChecksFindTheMailOverEverySecurity) {
  const bool ipv6 = [] {
    CGlobalSettings s;
    CFakeClock c;
    CActivityLog l{s, c};
    if (!StartNetworking(l)) return false;
    bool reached = false;
    try {
      auto found = CDovecot::FromEnvironment();
      reached = found && ConnectTcp("::1", found->tls.imapPort, 5) != nullptr;
    } catch (const CSocketException&) {
    }
    StopNetworking();
    return reached;
  }();
  struct Case {
    const char* protocol;
    ConnectionSecurity security;
    std::string host;
    int port;
    bool pinned;
  } cases[] = {
      {"POP3", ConnectionSecurity::Tls, server.tlsHost, server.tls.pop3Port, false},
      {"POP3", ConnectionSecurity::StartTls, server.tlsHost, server.pop3Port, false},
      {"IMAP4", ConnectionSecurity::Tls, server.tlsHost, server.tls.imapPort, false},
      {"IMAP4", ConnectionSecurity::StartTls, server.tlsHost, server.imapPort, false},
      {"POP3", ConnectionSecurity::None, "127.0.0.1", server.pop3Port, false},
      {"POP3", ConnectionSecurity::None, "[::1]", server.pop3Port, false},
      {"IMAP4", ConnectionSecurity::None, "[::1]", server.imapPort, false},
      {"POP3", ConnectionSecurity::Tls, "[::1]", server.tls.pop3Port, true},
      {"IMAP4", ConnectionSecurity::StartTls, "[::1]", server.imapPort, true},
  };
  server.ClearMailbox("tw20");
  server.DeliverMessage("tw20", kMessage);
  server.DeliverMessage("tw20", kMessage);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.protocol) + " " + c.host + ":" + std::to_string(c.port) + " security " +
                 std::to_string(static_cast<int>(c.security)));
    if (c.host == "[::1]" && !ipv6) {
      std::printf("this machine has no IPv6 loopback: %s skipped\n", c.host.c_str());
      continue;
    }
    log.Clear();
    CServerAccount& account = Account(c.protocol, c.host, c.port, c.security, "tw20");
    if (c.pinned) account.trustedCertificate = server.tls.fingerprint;
    EXPECT_TRUE(Check()) << Errors();
    EXPECT_EQ(Found(), 2u) << Errors();
    EXPECT_TRUE(prompt.asked.empty());
  }
}

// A certificate that does not pass: a check the user started asks, and the answer is kept for the
// account, so later checks, scheduled ones too, take exactly that certificate; a scheduled check
// never asks and logs the fault once.
TEST_F(SecureAccountDovecot, CertificateThatDoesNotPassIsAskedOnlyInChecksTheUserStarted) {
  server.ClearMailbox("tw21");
  server.DeliverMessage("tw21", kMessage);

  CServerAccount& account =
      Account("IMAP4", server.tlsHost, server.selfSigned.imapPort, ConnectionSecurity::Tls, "tw21");
  context.checkStartedByUser = false;
  EXPECT_FALSE(Check());
  EXPECT_TRUE(prompt.asked.empty());
  ASSERT_EQ(log.Count(), 1u) << Errors();
  EXPECT_NE(Errors().find("The certificate of localhost is not accepted: "), std::string::npos) << Errors();
  EXPECT_NE(Errors().find(server.selfSigned.fingerprint), std::string::npos) << Errors();
  EXPECT_TRUE(account.trustedCertificate.empty());

  log.Clear();
  context.checkStartedByUser = true;
  prompt.answer = false;
  EXPECT_FALSE(Check());
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0].fingerprint, server.selfSigned.fingerprint);
  EXPECT_EQ(prompt.asked[0].server, "localhost");
  EXPECT_TRUE(account.trustedCertificate.empty());
  EXPECT_EQ(saves, 0);

  log.Clear();
  prompt.answer = true;
  EXPECT_TRUE(Check()) << Errors();
  EXPECT_EQ(prompt.asked.size(), 2u);
  EXPECT_EQ(account.trustedCertificate, server.selfSigned.fingerprint);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(Found(), 1u);

  log.Clear();
  context.checkStartedByUser = false;
  EXPECT_TRUE(Check()) << Errors();
  EXPECT_EQ(prompt.asked.size(), 2u);

  // The trust names one certificate: the expired server's is another, and is refused.
  account.port = server.expired.imapPort;
  log.Clear();
  EXPECT_FALSE(Check());
  EXPECT_NE(Errors().find("expired"), std::string::npos) << Errors();
  EXPECT_EQ(prompt.asked.size(), 2u);
}

// A server that cannot give the TLS the account asks for fails the check with a clear line,
// before the password is sent; it never falls back to clear text.
TEST_F(SecureAccountDovecot, ServerWithoutStarttlsFailsTheCheck) {
  struct Case {
    const char* protocol;
    int port;
    const char* command;
  } cases[] = {{"POP3", server.pop3NoStarttlsPort, "STLS"}, {"IMAP4", server.imapNoStarttlsPort, "STARTTLS"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol);
    log.Clear();
    Account(c.protocol, server.noStarttlsHost, c.port, ConnectionSecurity::StartTls, "tw22");
    context.checkStartedByUser = true;
    EXPECT_FALSE(Check());
    ASSERT_EQ(log.Count(), 1u) << Errors();
    EXPECT_NE(Errors().find(c.command), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("password was not sent"), std::string::npos) << Errors();
    EXPECT_TRUE(prompt.asked.empty());
  }
}

}  // namespace tw
