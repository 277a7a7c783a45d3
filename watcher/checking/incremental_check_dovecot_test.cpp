// The incremental walk against the one that reads every header block: the same mailbox changes,
// checked both ways on a real Dovecot, must leave equal message lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

class CPlainHost : public CCheckHost {
 public:
  explicit CPlainHost(CIconList& icons) : m_icons(icons) {}
  void ShowChecking(const std::string&) override {}
  void UpdateIcons(const std::string&) override {}
  void UpdateAllIcons() override {}
  void NotifyNewMessages(CAccountList&, CMessageList& messages) override {
    NotifyWithoutRules(messages, m_icons);
  }

 private:
  CIconList& m_icons;
};

// One watcher: its own log, accounts, icons and message list, checking the shared mailbox.
struct CWatcherSide {
  CWatcherSide(const CDovecot& server, const std::string& user, CClock& clock, bool incremental)
      : clock(clock) {
    settings.socketTimeout = 30;
    settings.logOnlyErrors = 2;  // the conversation is logged, so commands can be counted
    accounts.context = &context;
    auto a = std::make_unique<CPop3Account>();
    a->id = "1";
    a->name = "Mailbox";
    a->mailServer = server.host;
    a->port = server.pop3Port;
    a->profile = user;
    a->password = testing::kDovecotPassword;
    accounts.Append(std::move(a));
    icons.Append(MakeDefaultIcon(accounts));
    engine.SetIncremental(incremental);
    accounts.ActivateAll();
  }
  ~CWatcherSide() { accounts.DeactivateAll(); }

  bool Check(bool& firstCheck) {
    return engine.CheckAccounts(accounts, messages, firstCheck, 0, CheckMode::Normal);
  }
  int Sent(const std::string& command) const {
    int n = 0;
    for (const auto& e : log.Entries())
      if (e.text.rfind(command, 0) == 0) ++n;
    return n;
  }
  // The check's own lines, without the logged conversation.
  std::vector<std::string> CheckLines() const {
    static const char* const kCheckLines[] = {"Checking for mail on", "New mail count now", "Check completed",
                                              "No check", "Unable to check"};
    std::vector<std::string> lines;
    for (const auto& e : log.Entries())
      for (const char* prefix : kCheckLines)
        if (e.text.rfind(prefix, 0) == 0) lines.push_back(e.text);
    return lines;
  }

  CClock& clock;
  CGlobalSettings settings;
  CActivityLog log{settings, clock};
  CNullDesktop desktop;
  CAccountContext context{log, clock, desktop, settings};
  CAccountList accounts;
  CIconList icons;
  CMessageList messages;
  CPlainHost host{icons};
  CNoDialer dialer;
  CCheckEngine engine{{accounts, log, clock, dialer, host, icons}};
};

std::string Describe(const CMessageSummary& m) {
  std::string d = m.accountId + "|" + m.identity + "|" + std::to_string(static_cast<int>(m.state)) + "|" +
                  std::to_string(static_cast<int>(m.savedState)) + "|" + m.foundStamp + "|" + m.subject +
                  "|" + m.dateReceived + "|" + std::to_string(m.size) + "|" + m.from.Display() + "|" +
                  m.replyTo.Display() + "|" + std::to_string(m.replyTo.kind) + "|" +
                  (m.previewed ? "p" : "-") + "|" + m.contentType.value_or("<none>") + "|" +
                  m.mimeVersion.value_or("<none>");
  for (const auto& r : m.recipients) d += "|" + std::to_string(r.kind) + ":" + r.Display();
  return d;
}

std::vector<std::string> Records(const CMessageList& list) {
  std::vector<std::string> records;
  for (std::size_t i = 0; i < list.Count(); ++i) records.push_back(Describe(*list.At(i)));
  return records;
}

std::string Message(int n, const std::string& date) {
  return "From: \"Sender " + std::to_string(n) + "\" <s" + std::to_string(n) +
         "@example.com>\r\nTo: a@example.com, B <b@example.org>\r\nCc: c@example.net\r\nReply-To: "
         "r@example.com\r\n"
         "Subject: Message " +
         std::to_string(n) + "\r\nDate: " + date +
         "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nBody " + std::to_string(n) + ".\r\n";
}

}  // namespace

// User tw16 belongs to this test.
TEST(IncrementalCheck, Pop3WalksLeaveTheSameListsAsReadingEveryHeader) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  const std::string user = "tw16";
  server->ClearMailbox(user);
  CFakeClock clock;
  CWatcherSide full(*server, user, clock, false);
  CWatcherSide incremental(*server, user, clock, true);
  bool fullFirst = true, incrementalFirst = true;

  auto checkBoth = [&](const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(full.Check(fullFirst), incremental.Check(incrementalFirst));
    EXPECT_EQ(Records(full.messages), Records(incremental.messages));
    EXPECT_EQ(full.CheckLines(), incremental.CheckLines());
    EXPECT_EQ(full.icons.At(0)->newCount, incremental.icons.At(0)->newCount);
  };

  // A first check: stamps from the messages' own dates, against a "LastInbox" between them.
  for (auto* side : {&full, &incremental}) side->accounts.At(0)->lastInbox = "2026/12/10 00:00:00";
  server->DeliverMessage(user, Message(1, "Mon, 7 Dec 2026 09:00:00 +0000"));
  server->DeliverMessage(user, Message(2, "Mon, 14 Dec 2026 09:00:00 +0000"));
  server->DeliverMessage(user, "Subject: no date, no sender\r\n\r\nx\r\n");
  checkBoth("first check");
  EXPECT_EQ(full.messages.Count(), 3u);
  // Three unknown header blocks: asked in one pipelined flight once the server says it can.
  EXPECT_GT(incremental.Sent("PIPELINING"), 0);  // the server's answer to "CAPA"
  EXPECT_EQ(full.Sent("CAPA"), 0);

  // Unchanged: the incremental walk reads no header block at all.
  int topsBefore = incremental.Sent("TOP");
  clock.now += 60;
  checkBoth("unchanged");
  EXPECT_EQ(incremental.Sent("TOP"), topsBefore);
  EXPECT_EQ(full.Sent("TOP"), 6);

  // New mail: one header block for the one new message.
  clock.now += 60;
  server->DeliverMessage(user, Message(4, "Tue, 15 Dec 2026 09:00:00 +0000"));
  checkBoth("new mail");
  EXPECT_EQ(incremental.Sent("TOP"), topsBefore + 1);

  // A hidden message, and "LastInbox" moved past everything seen so far.
  for (auto* side : {&full, &incremental}) {
    side->messages.At(1)->state = MessageState::Hidden;
    side->accounts.At(0)->lastInbox = "2099/01/01 00:00:00";
  }
  clock.now += 60;
  checkBoth("hidden, LastInbox moved");

  // Deleted on the server.
  {
    CPop3Client pop(full.log);
    pop.Login(server->host, server->pop3Port, user, testing::kDovecotPassword, 30);
    ASSERT_TRUE(pop.DeleteMessage(full.messages.At(0)->identity));
    pop.Logout();
  }
  for (auto* side : {&full, &incremental}) side->accounts.At(0)->lastInbox = "";
  clock.now += 60;
  server->DeliverMessage(user, Message(5, "Wed, 16 Dec 2026 09:00:00 +0000"));
  checkBoth("deleted and new");
  EXPECT_EQ(full.messages.Count(), 4u);
}

}  // namespace tw
