// Checks of a POP3 account on a real Dovecot: new, found again, gone, and a failing login.
#include <gtest/gtest.h>

#include "activity_log.h"
#include "check_engine.h"
#include "desktop.h"
#include "dovecot_fixture.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "mail_account.h"
#include "mail_icon.h"
#include "message_list.h"
#include "pop3_client.h"

namespace tw {

using testing::CDovecot;

namespace {

std::string Message(const std::string& from, const std::string& subject) {
  return "From: " + from + "\r\nTo: tw10@example.com\r\nSubject: " + subject +
         "\r\nDate: Tue, 15 Dec 2026 09:30:00 +0000\r\n\r\nHello.\r\n";
}

}  // namespace

// Users tw10 and tw11 belong to this program.
class CheckDovecot : public ::testing::Test {
 protected:
  void SetUp() override {
    auto found = CDovecot::FromEnvironment();
    ASSERT_TRUE(found.has_value()) << "the Dovecot fixture is not running";
    server = *found;
    settings.socketTimeout = 30;
    accounts.context = &context;
    for (const char* user : {"tw10", "tw11"}) {
      server.ClearMailbox(user);
      auto a = std::make_unique<CPop3Account>();
      a->id = user;
      a->name = std::string("Mailbox ") + user;
      a->mailServer = server.host;
      a->port = server.pop3Port;
      a->profile = user;
      a->password = testing::kDovecotPassword;
      accounts.Append(std::move(a));
    }
    auto icon = std::make_unique<CMailIcon>();
    icon->accountIds = {"tw10", "tw11"};
    icons.Append(std::move(icon));
    accounts.ActivateAll();
  }
  void TearDown() override { accounts.DeactivateAll(); }

  bool Check() { return engine.CheckAccounts(accounts, messages, firstCheck, 0, CheckMode::Normal); }
  std::string LastLine() const { return log.Entries().front().text; }

  CDovecot server;
  CGlobalSettings settings;
  CFakeClock clock;
  CActivityLog log{settings, clock};
  CNullDesktop desktop;
  CAccountContext context{log, clock, desktop, settings};
  CAccountList accounts;
  CIconList icons;
  CMessageList messages;
  CRulelessCheckHost host{icons};
  CNoDialer dialer;
  CCheckEngine engine{{accounts, log, clock, dialer, host, icons}};
  bool firstCheck = false;
};

TEST_F(CheckDovecot, NewMailThenMoreThenADeletedMessage) {
  server.DeliverMessage("tw10", Message("Ann <ann@example.com>", "First"));
  server.DeliverMessage("tw10", Message("Bob <bob@example.org>", "Second"));
  EXPECT_TRUE(Check());
  EXPECT_EQ(LastLine(), "Check completed. Total New mail count now 2.");
  ASSERT_EQ(messages.Count(), 2u);
  EXPECT_EQ(messages.At(0)->subject, "First");
  EXPECT_EQ(messages.At(1)->from.address, "bob@example.org");
  EXPECT_EQ(messages.At(0)->state, MessageState::Notified);  // reported by the notification pass
  EXPECT_EQ(icons.At(0)->newCount, 2);
  EXPECT_EQ(icons.At(0)->unreadCount, 0);  // POP3 says nothing about read mail
  EXPECT_FALSE(icons.At(0)->acknowledged);

  // One more arrives: it alone is new to the check.
  server.DeliverMessage("tw10", Message("Cy <cy@example.net>", "Third"));
  clock.now += 300;
  EXPECT_TRUE(Check());
  ASSERT_EQ(messages.Count(), 3u);
  EXPECT_EQ(messages.At(2)->subject, "Third");
  EXPECT_EQ(messages.At(2)->foundStamp, "2023/11/14 22:18:20");
  EXPECT_EQ(messages.At(0)->foundStamp, "2023/11/14 22:13:20");
  EXPECT_EQ(LastLine(), "Check completed. Total New mail count now 3.");

  // Deleted on the server: gone from the list after the next check.
  const std::string doomed = messages.At(0)->identity;
  {
    CPop3Client pop(log);
    pop.Login(server.host, server.pop3Port, "tw10", testing::kDovecotPassword, 30);
    ASSERT_TRUE(pop.DeleteMessage(doomed));
    pop.Logout();
  }
  EXPECT_TRUE(Check());
  ASSERT_EQ(messages.Count(), 2u);
  EXPECT_EQ(messages.Find("tw10", doomed), nullptr);
  EXPECT_EQ(LastLine(), "Check completed. Total New mail count now 2.");
}

TEST_F(CheckDovecot, AFailingLoginKeepsTheErrorUntilACheckSucceeds) {
  server.DeliverMessage("tw11", Message("Dee <dee@example.com>", "Hi"));
  auto* bad = dynamic_cast<CPop3Account*>(accounts.FindById("tw10"));
  bad->password = "wrong";
  EXPECT_FALSE(Check());
  EXPECT_TRUE(log.ErrorFlag());
  EXPECT_EQ(LastLine(), "New mail count now 1.");
  EXPECT_EQ(messages.Count(), 1u);

  bad->password = testing::kDovecotPassword;
  EXPECT_TRUE(Check());
  EXPECT_FALSE(log.ErrorFlag());
  EXPECT_EQ(LastLine(), "Check completed. Total New mail count now 1.");
}

TEST_F(CheckDovecot, StayingLoggedOnKeepsTheSessionBetweenChecks) {
  accounts.At(0)->stayLoggedOn = true;
  EXPECT_TRUE(Check());
  auto* pop = dynamic_cast<CPop3Account*>(accounts.At(0));
  ASSERT_NE(pop->Client(), nullptr);
  EXPECT_EQ(dynamic_cast<CPop3Account*>(accounts.At(1))->Client(), nullptr);
}

}  // namespace tw
