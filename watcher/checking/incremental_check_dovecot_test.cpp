// The incremental walk against the one that reads every header block: the same mailbox changes,
// checked both ways on a real Dovecot, must leave equal message lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_rig.h"
#include "dovecot_fixture.h"
#include "imap4_client.h"
#include "mail_account.h"
#include "mail_icon.h"
#include "message_list.h"
#include "message_summary.h"
#include "pop3_client.h"

namespace tw {

using testing::CDovecot;

namespace {

// One watcher: its own log, accounts, icons and message list, checking the shared mailbox.
struct CWatcherSide : testing::CCheckRig<> {
  CWatcherSide(const CDovecot& server, const std::string& user, CFakeClock& sharedClock, bool imap,
               bool incremental)
      : CCheckRig(&sharedClock) {
    settings.socketTimeout = 30;
    settings.logOnlyErrors = 2;  // the conversation is logged, so commands can be counted
    std::unique_ptr<CServerAccount> a;
    if (imap) {
      a = std::make_unique<CImap4Account>();
    } else {
      a = std::make_unique<CPop3Account>();
    }
    a->id = "1";
    a->name = "Mailbox";
    a->mailServer = server.host;
    a->port = imap ? server.imapPort : server.pop3Port;
    a->profile = user;
    a->password = testing::kDovecotPassword;
    accounts.Append(std::move(a));
    icons.Append(MakeDefaultIcon(accounts));
    engine.SetIncremental(incremental);
    firstCheck = true;
    accounts.ActivateAll();
  }
  ~CWatcherSide() { accounts.DeactivateAll(); }

  // The logged commands holding this text (server lines start with "+", "-" or "*").
  int Sent(const std::string& text) const {
    int n = 0;
    for (const auto& e : log.Entries())
      if (!e.text.empty() && e.text[0] != '+' && e.text[0] != '-' && e.text[0] != '*' &&
          e.text.find(text) != std::string::npos)
        ++n;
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

// Marks a message read as another mail program would: through IMAP, fetching its text.
void ReadElsewhere(const CDovecot& server, const std::string& user, CActivityLog& log,
                   const std::string& uid) {
  CImap4Client imap(log);
  imap.Login(server.host, server.imapPort, user, testing::kDovecotPassword, 30);
  CMessageSummary message;
  message.identity = uid;
  message.size = 4096;
  ASSERT_TRUE(imap.GetMessageText(message, true));
  imap.Logout();
}

void DeleteOnServer(const CDovecot& server, const std::string& user, CActivityLog& log, const std::string& id,
                    bool imap) {
  std::unique_ptr<CMailboxClient> client;
  if (imap) {
    client = std::make_unique<CImap4Client>(log);
    client->Login(server.host, server.imapPort, user, testing::kDovecotPassword, 30);
  } else {
    client = std::make_unique<CPop3Client>(log);
    client->Login(server.host, server.pop3Port, user, testing::kDovecotPassword, 30);
  }
  ASSERT_TRUE(client->DeleteMessage(id));
  client->Logout();
}

struct CProtocolCase {
  const char* name;
  bool imap;
  const char* user;
  const char* fullHeaderAsk;         // in each command of the full walk that asks a header block
  const char* incrementalHeaderAsk;  // in each command of the incremental walk that asks header fields
};

// Users tw16 (POP3) and tw19 (IMAP4) belong to this test.
const CProtocolCase kProtocols[] = {
    {"POP3", false, "tw16", "TOP ", "TOP "},
    {"IMAP4", true, "tw19", "RFC822.HEADER", "BODY.PEEK[HEADER.FIELDS"},
};

}  // namespace

TEST(IncrementalCheck, WalksLeaveTheSameListsAsReadingEveryHeader) {
  auto server = CDovecot::FromEnvironment();
  ASSERT_TRUE(server.has_value()) << "the Dovecot fixture is not running";
  for (const CProtocolCase& protocol : kProtocols) {
    SCOPED_TRACE(protocol.name);
    const std::string user = protocol.user;
    server->ClearMailbox(user);
    CFakeClock clock;
    CWatcherSide full(*server, user, clock, protocol.imap, false);
    CWatcherSide incremental(*server, user, clock, protocol.imap, true);

    auto checkBoth = [&](const char* step) {
      SCOPED_TRACE(step);
      EXPECT_EQ(full.Check(), incremental.Check());
      EXPECT_EQ(Records(full.messages), Records(incremental.messages));
      EXPECT_EQ(full.CheckLines(), incremental.CheckLines());
      EXPECT_EQ(full.icons.At(0)->newCount, incremental.icons.At(0)->newCount);
    };
    auto fullAsks = [&] { return full.Sent(protocol.fullHeaderAsk); };
    auto incrementalAsks = [&] { return incremental.Sent(protocol.incrementalHeaderAsk); };

    // A first check: stamps from the messages' own dates, against a "LastInbox" between them.
    for (auto* side : {&full, &incremental}) side->accounts.At(0)->lastInbox = "2026/12/10 00:00:00";
    server->DeliverMessage(user, Message(1, "Mon, 7 Dec 2026 09:00:00 +0000"));
    server->DeliverMessage(user, Message(2, "Mon, 14 Dec 2026 09:00:00 +0000"));
    server->DeliverMessage(user, "Subject: no date, no sender\r\n\r\nx\r\n");
    checkBoth("first check");
    EXPECT_EQ(full.messages.Count(), 3u);
    EXPECT_EQ(fullAsks(), 3);
    // Three unknown header blocks, asked together: POP3 pipelines them once the server says
    // it can, IMAP4 asks them in one command.
    if (protocol.imap) {
      EXPECT_EQ(incrementalAsks(), 1);
    } else {
      EXPECT_GT(incremental.Sent("PIPELINING"), 0);  // the server's answer to "CAPA"
      EXPECT_EQ(incrementalAsks(), 3);
    }

    // Unchanged: the incremental walk asks no header at all.
    int asksBefore = incrementalAsks();
    clock.now += 60;
    checkBoth("unchanged");
    EXPECT_EQ(incrementalAsks(), asksBefore);
    EXPECT_EQ(fullAsks(), 6);
    // The account remembers that the server takes pipelined commands: "CAPA" is asked once.
    // (Dovecot lists PIPELINING once in each answer to it.)
    int capas = 0;
    for (const auto& e : incremental.log.Entries()) capas += e.text == "PIPELINING";
    EXPECT_EQ(capas, protocol.imap ? 0 : 1);

    // New mail: one header block for the one new message.
    clock.now += 60;
    server->DeliverMessage(user, Message(4, "Tue, 15 Dec 2026 09:00:00 +0000"));
    checkBoth("new mail");
    EXPECT_EQ(incrementalAsks(), asksBefore + 1);
    ASSERT_EQ(full.messages.Count(), 4u);

    // Mail read elsewhere: a known message, and a new one read before any check saw it. IMAP4
    // passes over both (and drops the known one); POP3 has no read flag.
    clock.now += 60;
    server->DeliverMessage(user, Message(5, "Tue, 15 Dec 2026 10:00:00 +0000"));
    if (protocol.imap) {
      ReadElsewhere(*server, user, full.log, full.messages.At(2)->identity);
      ReadElsewhere(*server, user, full.log, std::to_string(std::stoll(full.messages.At(3)->identity) + 1));
    }
    checkBoth("read elsewhere");
    EXPECT_EQ(full.messages.Count(), protocol.imap ? 3u : 5u);

    // A hidden message, and "LastInbox" moved past everything seen so far.
    for (auto* side : {&full, &incremental}) {
      side->messages.At(1)->state = MessageState::Hidden;
      side->accounts.At(0)->lastInbox = "2099/01/01 00:00:00";
    }
    clock.now += 60;
    checkBoth("hidden, LastInbox moved");

    // Deleted on the server, and new mail in the same check.
    DeleteOnServer(*server, user, full.log, full.messages.At(0)->identity, protocol.imap);
    for (auto* side : {&full, &incremental}) side->accounts.At(0)->lastInbox = "";
    clock.now += 60;
    server->DeliverMessage(user, Message(6, "Wed, 16 Dec 2026 09:00:00 +0000"));
    checkBoth("deleted and new");
    EXPECT_EQ(full.messages.Count(), protocol.imap ? 3u : 5u);
    EXPECT_EQ(Records(full.messages).size(), Records(incremental.messages).size());
  }
}

}  // namespace tw
