// A POP3 account opening, keeping and closing its mailbox on a real Dovecot.
#include <gtest/gtest.h>

#include "check_rig.h"
#include "dovecot_fixture.h"
#include "mail_account.h"
#include "message_summary.h"
#include "network.h"
#include "pop3_client.h"

namespace tw {

using testing::CDovecot;

namespace {

// A single short message; the walk below checks only its Subject.
const char kMessage[] =
    "From: Ann <ann@example.com>\r\nTo: tw9@example.com\r\nSubject: Hello\r\n\r\nBody\r\n";

}  // namespace

// The rig provides the context, settings and log used unqualified below.
class AccountDovecot : public ::testing::Test, public testing::CWatcherRig<> {
 protected:
  void SetUp() override {
    auto found = CDovecot::FromEnvironment();
    // Without the fixture's environment the test fails rather than being skipped.
    ASSERT_TRUE(found.has_value()) << "the Dovecot fixture is not running";
    server = *found;
    account.SetContext(&context);
    account.name = "Home";
    account.mailServer = server.host;
    account.port = server.pop3Port;
    account.profile = "tw9";
    account.password = testing::kDovecotPassword;
    settings.socketTimeout = 30;
    account.Activate();
  }
  void TearDown() override { account.Deactivate(); }

  CDovecot server;
  CPop3Account account;
};

TEST_F(AccountDovecot, OpenWalkAndEndCheck) {
  server.ClearMailbox("tw9");
  server.DeliverMessage("tw9", kMessage);
  // A successful open logs on and returns the account's client as the mail source.
  CMailSource* source = account.OpenMailSource(0, false);
  ASSERT_NE(source, nullptr) << (log.Count() ? log.Entries().front().text : "");
  EXPECT_EQ(account.Client()->GetMessageCount(), 1);
  bool first = true;
  CMessageSummary summary;
  ASSERT_TRUE(source->GetNextSummary(first, summary));
  EXPECT_EQ(summary.subject, "Hello");
  // A second open while the session is in use is refused: it would talk into this one.
  EXPECT_EQ(account.OpenMailSource(0, false), nullptr);
  EXPECT_EQ(account.Client(), source);
  account.EndCheck();
  EXPECT_EQ(account.Client(), nullptr);

  // Staying logged on keeps the session for the next check; closing always ends it.
  account.stayLoggedOn = true;
  source = account.OpenMailSource(0, false);
  ASSERT_NE(source, nullptr);
  account.EndCheck();
  EXPECT_EQ(account.Client(), source);
  account.Deactivate();
  EXPECT_EQ(account.Client(), nullptr);
  EXPECT_EQ(log.Count(), 1u);  // the refused open
  // Reactivates the account so that TearDown's Deactivate works on an active account again.
  account.Activate();
}

TEST_F(AccountDovecot, LoginFailureIsLoggedAndGivesNoMailbox) {
  account.password = "wrong";
  EXPECT_EQ(account.OpenMailSource(0, false), nullptr);
  EXPECT_EQ(account.Client(), nullptr);
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Entries().front().text, "POP3 Login Error");
  EXPECT_TRUE(log.ErrorFlag());
}

TEST_F(AccountDovecot, TroubleshootingLogsTheConversationWithoutThePassword) {
  // Level 2 logs the POP3 conversation. The loop requires USER to appear and the password never to
  // appear in any entry.
  settings.logOnlyErrors = 2;
  ASSERT_NE(account.OpenMailSource(0, false), nullptr);
  account.CloseMailSource();
  bool sawUser = false;
  for (const auto& e : log.Entries()) {
    EXPECT_EQ(e.text.find(testing::kDovecotPassword), std::string::npos) << e.text;
    if (e.text.find("USER tw9") != std::string::npos) sawUser = true;
  }
  EXPECT_TRUE(sawUser);
}

}  // namespace tw
