// Checks of a POP3 account on a real Dovecot: new, found again, gone, a failing login, a
// session that dies between checks, a schedule naming an account twice, and a server that
// never finishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "check_rig.h"
#include "dovecot_fixture.h"
#include "fake_server.h"
#include "mail_account.h"
#include "mail_icon.h"
#include "message_list.h"
#include "pop3_client.h"
#include "schedule.h"

namespace tw {

using testing::CDovecot;

namespace {

// Builds a whole message with CRLF line ends, a fixed Date header and a one-line body, so that
// only the sender and subject differ from one delivery to the next.
std::string Message(const std::string& from, const std::string& subject) {
  return "From: " + from + "\r\nTo: tw10@example.com\r\nSubject: " + subject +
         "\r\nDate: Tue, 15 Dec 2026 09:30:00 +0000\r\n\r\nHello.\r\n";
}

// The plain notification pass, counting the New messages it is given.
class CCountingHost : public CRulelessCheckHost {
 public:
  using CRulelessCheckHost::CRulelessCheckHost;
  // Reset at the start of every notification pass, so after a check it holds that check's count
  // alone, not a running total.
  int newAtNotify = 0;
  // Counts before handing on, because the base pass moves New messages on to Notified, as the
  // first test's states show.
  void NotifyNewMessages(CAccountList& accounts, CMessageList& messages) override {
    newAtNotify = 0;
    for (std::size_t i = 0; i < messages.Count(); ++i)
      if (messages.At(i)->state == MessageState::New) ++newAtNotify;
    CRulelessCheckHost::NotifyNewMessages(accounts, messages);
  }
};

}  // namespace

// Users tw10 and tw11 belong to this program.
class CheckDovecot : public ::testing::Test, public testing::CCheckRig<CCountingHost> {
 protected:
  // Both mailboxes are emptied before their accounts are made, so each test starts from a server
  // holding only what it delivers. Both accounts feed the one icon, whose counts therefore sum
  // over tw10 and tw11.
  void SetUp() override {
    auto found = CDovecot::FromEnvironment();
    // A fatal assertion in SetUp ends the test before its body runs, so no test talks to a server
    // that is not there.
    ASSERT_TRUE(found.has_value()) << "the Dovecot fixture is not running";
    server = *found;
    settings.socketTimeout = 30;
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
  // Undoes the ActivateAll of SetUp, so no account of one test stays active into the next.
  void TearDown() override { accounts.DeactivateAll(); }

  // The log keeps its newest entry at the front, so this is the line written last.
  std::string LastLine() const { return log.Entries().front().text; }
  // Searches every entry, for lines that later lines have pushed away from the front.
  bool Logged(const std::string& text) const {
    return std::any_of(log.Entries().begin(), log.Entries().end(),
                       [&text](const CLogEntry& e) { return e.text == text; });
  }

  CDovecot server;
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
  // The rig's clock moves 300 seconds, so the third message's found stamp lands five minutes after
  // the first's: 22:13:20 plus 300 s is 22:18:20. The first message keeps the stamp of the check
  // that found it.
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
    // A second session, apart from the check's, deletes the message by its identity. POP3 only
    // expunges a deleted message when the session quits, so Logout has to come before the next
    // check.
    CPop3Client pop(log);
    pop.Login(server.host, server.pop3Port, "tw10", testing::kDovecotPassword, 30);
    ASSERT_TRUE(pop.DeleteMessage(doomed));
    pop.Logout();
  }
  // The identity is no longer listed, so the message leaves the list and the total falls from 3
  // back to 2.
  EXPECT_TRUE(Check());
  ASSERT_EQ(messages.Count(), 2u);
  EXPECT_EQ(messages.Find("tw10", doomed), nullptr);
  EXPECT_EQ(LastLine(), "Check completed. Total New mail count now 2.");
}

TEST_F(CheckDovecot, AFailingLoginKeepsTheErrorUntilACheckSucceeds) {
  server.DeliverMessage("tw11", Message("Dee <dee@example.com>", "Hi"));
  // Only tw10 gets the wrong password; tw11 is still checked, which is why its one message is
  // counted while the closing line lacks "Check completed".
  auto* bad = dynamic_cast<CPop3Account*>(accounts.FindById("tw10"));
  bad->password = "wrong";
  EXPECT_FALSE(Check());
  EXPECT_TRUE(log.ErrorFlag());
  EXPECT_EQ(LastLine(), "New mail count now 1.");
  EXPECT_EQ(messages.Count(), 1u);

  bad->password = testing::kDovecotPassword;
  // The error flag stays set across checks until one in which every account succeeds.
  EXPECT_TRUE(Check());
  EXPECT_FALSE(log.ErrorFlag());
  EXPECT_EQ(LastLine(), "Check completed. Total New mail count now 1.");
}

TEST_F(CheckDovecot, StayingLoggedOnKeepsTheSessionBetweenChecks) {
  accounts.At(0)->stayLoggedOn = true;
  // Each check gives the kept session a new deadline: the first one's has passed by the second.
  context.checkDeadline = std::chrono::seconds(1);
  EXPECT_TRUE(Check());
  // Only the account with stayLoggedOn keeps a client after the check; the other account's is
  // released.
  auto* pop = dynamic_cast<CPop3Account*>(accounts.At(0));
  ASSERT_NE(pop->Client(), nullptr);
  EXPECT_EQ(dynamic_cast<CPop3Account*>(accounts.At(1))->Client(), nullptr);
  const CMailboxClient* kept = pop->Client();
  // 1200 ms outlasts the 1 s deadline by 200 ms, so a kept session still bound to the first
  // check's deadline would fail the second check. The same client pointer afterwards shows the
  // session was reused, not replaced.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_TRUE(Check());
  EXPECT_EQ(pop->Client(), kept);
}

TEST_F(CheckDovecot, AKeptSessionThatDiesIsReplacedByAFreshLogin) {
#ifdef _WIN32
  GTEST_SKIP() << "ends a Dovecot process with doveadm, which only the native test can run";
#else
  auto* pop = dynamic_cast<CPop3Account*>(accounts.FindById("tw10"));
  pop->stayLoggedOn = true;
  server.DeliverMessage("tw10", Message("Ann <ann@example.com>", "Kept"));
  ASSERT_TRUE(Check());
  ASSERT_NE(pop->Client(), nullptr);

  // The process serving the kept session dies: the session's connection is hung up.
  const std::string kill =
      "kill -KILL $(doveadm -c " + server.dir + "/dovecot.conf who -1 tw10 | awk 'NR>1{print $3}')";
  // doveadm lists tw10's connections under a header line; awk skips that line and prints the third
  // field of each line after it, which kill receives. system returns 0 only when the whole command
  // succeeded.
  ASSERT_EQ(std::system(kill.c_str()), 0);
  // Gives the hang-up time to reach the kept connection before the check uses it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Cleared so that Logged below sees only this check's lines.
  log.Clear();
  // The check fails on the dead session instead of logging in again at once; it drops the client
  // and keeps the message found earlier, still Notified.
  EXPECT_FALSE(Check());
  EXPECT_TRUE(log.ErrorFlag());
  EXPECT_EQ(pop->Client(), nullptr);
  EXPECT_FALSE(Logged("Check completed. Total New mail count now 1."));
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.At(0)->state, MessageState::Notified);

  log.Clear();
  // With no kept client the check logs in afresh; newAtNotify of 0 shows the message announced
  // before is not reported as New again.
  EXPECT_TRUE(Check());
  EXPECT_NE(pop->Client(), nullptr);
  EXPECT_EQ(LastLine(), "Check completed. Total New mail count now 1.");
  EXPECT_EQ(host.newAtNotify, 0);
#endif
}

TEST_F(CheckDovecot, TwoDueScheduleEntriesNamingOneAccountNotifyItsNewMail) {
  for (const char* subject : {"One", "Two", "Three"})
    server.DeliverMessage("tw10", Message("Ann <ann@example.com>", subject));
  // The same CheckOnce entry is added twice, so two due entries name tw10.
  CSchedule schedule;
  CScheduleEntry once(CScheduleEntry::CheckOnce);
  once.timeOnce = CTimeOfDay(9, 0, true);
  once.checkAllMailSystems = false;
  once.accounts = {{"tw10", false}};
  schedule.Add(once);
  schedule.Add(once);
  // A tm for 09:00 with tm_wday 1 and every other field zero, to meet the entry's time of day.
  std::tm nine{};
  nine.tm_wday = 1;
  nine.tm_hour = 9;
  // IsCheckDue fills this list with the accounts due at that moment.
  CAccountList due(false);
  ASSERT_TRUE(schedule.IsCheckDue(nine, accounts, due));
  // The engine is called with the due list itself, so the duplicate reaches it instead of the
  // rig's own account list.
  EXPECT_TRUE(engine.CheckAccounts(due, messages, firstCheck, 0, CheckMode::Normal));
  EXPECT_EQ(host.newAtNotify, 3);
  // Counts the "Checking for mail" lines to show tw10 was walked once, though named twice, while
  // all three messages still reached the pass as New.
  int walks = 0;
  for (const auto& e : log.Entries()) walks += e.text == "Checking for mail on Mailbox tw10";
  EXPECT_EQ(walks, 1);
  EXPECT_EQ(LastLine(), "Check completed. Total New mail count now 3.");
}

TEST_F(CheckDovecot, AServerThatNeverFinishesFailsItsAccountAtTheDeadline) {
#ifndef _WIN32
  // The scripted server goes on sending after the check has hung up on it.
  auto previous = std::signal(SIGPIPE, SIG_IGN);
#endif
  // The real account gets mail, so the test can see checking go on after the slow account fails.
  server.DeliverMessage("tw10", Message("Bob <bob@example.org>", "Still checked"));
  {
    // A greeting that never ends: one byte every 60 ms, for longer than the deadline.
    std::vector<std::string> chunks{"+OK"};
    // "+OK" followed by 69 single dots: at 60 ms a chunk that is about 4.1 s of sending, over
    // twice the 2 s deadline.
    chunks.resize(70, ".");
    testing::CFakeServer slowServer(chunks);
    CPop3Account slow;
    // The account shares the rig's context, so the 2 s deadline set below applies to it too.
    slow.SetContext(&context);
    slow.id = "slow";
    slow.name = "Slow";
    slow.mailServer = "127.0.0.1";
    slow.port = slowServer.Port();
    slow.profile = "tw1";
    slow.password = testing::kDovecotPassword;
    slow.Activate();
    context.checkDeadline = std::chrono::seconds(2);
    CAccountList list(false);
    // The slow account comes first, so tw10 can only be checked if the engine gives up on the slow
    // one at the deadline.
    list.AppendShared(&slow);
    list.AppendShared(accounts.FindById("tw10"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(engine.CheckAccounts(list, messages, firstCheck, 0, CheckMode::Normal));
    // 3.5 s leaves 1.5 s past the 2 s deadline for the rest of the check; a check that waited out
    // the whole greeting would take over 4 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
    EXPECT_TRUE(
        Logged("Socket Read Error - The mail server did not finish within the time a check may take."));
    EXPECT_TRUE(log.ErrorFlag());
    EXPECT_EQ(LastLine(), "New mail count now 1.");  // the next account was checked
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.At(0)->subject, "Still checked");
    // Deactivated inside the block, before slowServer is destroyed at its end.
    slow.Deactivate();
  }
#ifndef _WIN32
  // Puts back the SIGPIPE handler that was in place, so later tests run with it.
  std::signal(SIGPIPE, previous);
#endif
}

}  // namespace tw
