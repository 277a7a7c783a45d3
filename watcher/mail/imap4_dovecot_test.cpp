// The IMAP4 client and an IMAP4 account's checks against a real Dovecot on loopback.
#include <gtest/gtest.h>

#include "activity_log.h"
#include "check_engine.h"
#include "desktop.h"
#include "dovecot_fixture.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "header_parsers.h"
#include "imap4_client.h"
#include "mail_account.h"
#include "mail_exceptions.h"
#include "mail_icon.h"
#include "message_list.h"
#include "message_summary.h"
#include "network.h"

namespace tw {

using testing::CDovecot;

namespace {

std::size_t CrLfSize(const std::string& lf) {
  std::size_t n = lf.size();
  for (char c : lf)
    if (c == '\n') ++n;
  return n;
}

// The From display name holds a comma inside quotes, so the address parser must not split there;
// with the two To addresses and the Cc, the walk expects three recipients, the third of kind Cc.
const std::string kFirst =
    "From: \"Doe, Jane\" <jane@example.com>\n"
    "To: a@example.com, \"B\" <b@example.com>\n"
    "Cc: c@example.com\n"
    "Subject: First message\n"
    "Date: Mon, 1 Jan 2001 10:00:00 +0000\n"
    "\n"
    "Hello.\n";
// The Subject goes on over an indented line, and the body holds a ")" line and a tagged OK line
// that look like the end of a FETCH response, so the client must end the text by the literal's
// byte count and not by those lines.
const std::string kFolded =
    "From: bob@example.org\n"
    "Subject: A subject that is\n"
    " folded over two lines\n"
    "\n"
    "Body two.\n"
    ")\n"
    "A0009 OK FETCH completed\n";
// The message has no From, Subject or Date, so the walk must fall back to "Unknown", "None" and
// the all-zero date.
const std::string kBare = "X-Nothing: here\n\nbare\n";

// Marks a message read the way another mail program would, in a session of its own.
void MarkReadOnServer(const CDovecot& server, const std::string& user, long number) {
  // This uses a raw socket rather than CImap4Client, so the \Seen flag is set from a separate
  // session.
  auto c = CSocketConnection::Connect(server.host, server.imapPort, 30);
  // Sends one tagged command, then skips untagged lines until a line starting with the tag and a
  // space, and asserts that its status is OK.
  auto exchange = [&](const std::string& tag, const std::string& command) {
    c->WriteString(tag + " " + command + "\r\n");
    for (;;) {
      std::string line = c->ReadLine();
      if (line.rfind(tag + " ", 0) == 0) {
        ASSERT_EQ(line.substr(tag.size() + 1, 2), "OK") << command;
        return;
      }
    }
  };
  // Discards the server greeting before the first command is sent.
  c->ReadLine();
  exchange("t1", "LOGIN " + user + " " + testing::kDovecotPassword);
  exchange("t2", "SELECT INBOX");
  // The number here is a message sequence number; +FLAGS adds \Seen and leaves the other flags as
  // they are.
  exchange("t3", "STORE " + std::to_string(number) + " +FLAGS (\\Seen)");
  exchange("t4", "LOGOUT");
}

}  // namespace

// Users tw13 to tw15 belong to these tests (tw15 is also the benchmark's).
class Imap4Dovecot : public ::testing::Test {
 protected:
  // Each test fails at once when the fixture's environment is absent; networking is started for
  // each test and stopped in TearDown.
  void SetUp() override {
    auto found = CDovecot::FromEnvironment();
    ASSERT_TRUE(found.has_value()) << "the Dovecot fixture is not running";
    server = *found;
    ASSERT_TRUE(StartNetworking(log));
  }
  void TearDown() override { StopNetworking(); }
  // A refused login throws CMessageException from Login, so callers get back only a logged-in
  // client.
  std::unique_ptr<CImap4Client> Connect(const std::string& user, const std::string& password) {
    auto client = std::make_unique<CImap4Client>(log);
    client->Login(server.host, server.imapPort, user, password, 30);
    return client;
  }
  // A fresh summary is made for each call, so no field from an earlier message carries into the
  // next; the loop ends the first time GetNextSummary returns false.
  std::vector<CMessageSummary> Walk(CImap4Client& imap) {
    std::vector<CMessageSummary> all;
    bool first = true;
    for (;;) {
      CMessageSummary s;
      if (!imap.GetNextSummary(first, s)) break;
      all.push_back(std::move(s));
    }
    return all;
  }

  CDovecot server;
  CGlobalSettings settings;
  CFakeClock clock;
  // The log takes references to settings and clock, which are declared above it so they are built
  // first.
  CActivityLog log{settings, clock};
};

TEST_F(Imap4Dovecot, LoginsWithQuotedCredentials) {
  auto imap = std::make_unique<CImap4Client>(log);
  imap->logConversation = true;  // Dovecot answers LOGIN with capability data first
  // A refused login throws and fails the test here.
  imap->Login(server.host, server.imapPort, "blank", testing::kBlankUserPassword, 30);
  // No log entry may hold this escaped text from the password, even with the whole conversation
  // logged.
  for (const auto& e : log.Entries()) EXPECT_EQ(e.text.find("wo\\rd"), std::string::npos) << e.text;
  bool masked = false;
  // The logged LOGIN must show the user quoted and the password replaced by asterisks; tag A0001
  // means LOGIN is the first tagged command.
  for (const auto& e : log.Entries()) masked |= e.text == "A0001 LOGIN \"blank\" ******";
  EXPECT_TRUE(masked);

  // Both a wrong password and another user's password must be refused for tw13, with this exact
  // message.
  for (const char* wrong : {"wrong", testing::kBlankUserPassword}) {
    try {
      Connect("tw13", wrong);
      ADD_FAILURE() << "logged in with " << wrong;
    } catch (const CMessageException& e) {
      EXPECT_EQ(e.Message(), "IMap4 Login Error");
    }
  }
}

TEST_F(Imap4Dovecot, WalkGivesUidsSizesAndHeaders) {
  server.ClearMailbox("tw13");
  server.DeliverMessage("tw13", kFirst);
  server.DeliverMessage("tw13", kFolded);
  server.DeliverMessage("tw13", kBare);
  auto imap = Connect("tw13", testing::kDovecotPassword);
  EXPECT_EQ(imap->GetMessageCount(), 3);
  std::vector<CMessageSummary> all = Walk(*imap);
  ASSERT_EQ(all.size(), 3u);
  // The test expects UIDs to start again at 1 after ClearMailbox, so identities follow delivery
  // order.
  EXPECT_EQ(all[0].identity, "1");
  EXPECT_EQ(all[1].identity, "2");
  EXPECT_EQ(all[2].identity, "3");
  // The reported size is compared with the text's size once each LF counts as CRLF: "a\nb\n" has 4
  // characters and 2 newlines, giving 6.
  EXPECT_EQ(all[0].size, static_cast<long>(CrLfSize(kFirst)));
  EXPECT_EQ(all[1].size, static_cast<long>(CrLfSize(kFolded)));
  EXPECT_EQ(all[0].subject, "First message");
  EXPECT_EQ(all[0].from.name, "Doe, Jane");
  EXPECT_EQ(all[0].from.address, "jane@example.com");
  ASSERT_EQ(all[0].recipients.size(), 3u);
  EXPECT_EQ(all[0].recipients[1].address, "b@example.com");
  EXPECT_EQ(all[0].recipients[2].kind, CMailAddress::kCc);
  // ConvertDate is given the raw field value, with its leading space.
  EXPECT_EQ(all[0].dateReceived, ConvertDate(" Mon, 1 Jan 2001 10:00:00 +0000"));
  EXPECT_EQ(all[1].subject, "A subject that is folded over two lines");  // a folded field is read whole
  EXPECT_EQ(all[1].from.address, "bob@example.org");
  EXPECT_EQ(all[2].from.address, "Unknown");
  EXPECT_EQ(all[2].subject, "None");
  EXPECT_EQ(all[2].dateReceived, "0000/00/00 00:00:00");
}

TEST_F(Imap4Dovecot, TextLeavesAnUnreadMessageUnreadUnlessAsked) {
  server.ClearMailbox("tw13");
  server.DeliverMessage("tw13", kFirst);
  server.DeliverMessage("tw13", kFolded);
  auto imap = Connect("tw13", testing::kDovecotPassword);
  std::vector<CMessageSummary> all = Walk(*imap);
  ASSERT_EQ(all.size(), 2u);
  ASSERT_TRUE(imap->IsUnread("2"));
  // Passing false fetches the text without setting \Seen.
  ASSERT_TRUE(imap->GetMessageText(all[1], false));
  // Body lines that look like the FETCH's end belong to the text: the literal's count ends it.
  EXPECT_EQ(all[1].text.Text().value_or(""), "Body two.\r\n)\r\nA0009 OK FETCH completed\r\n");
  EXPECT_TRUE(imap->IsUnread("2"));
  ASSERT_TRUE(imap->GetMessageText(all[1], true));
  EXPECT_FALSE(imap->IsUnread("2"));
  EXPECT_TRUE(imap->IsUnread("1"));
  // An unknown UID reports not unread rather than failing.
  EXPECT_FALSE(imap->IsUnread("99"));
  CMessageSummary gone;
  gone.identity = "99";
  gone.size = 100;
  // A missing message makes the fetch return false and leaves the summary without text.
  EXPECT_FALSE(imap->GetMessageText(gone, false));
  EXPECT_FALSE(gone.text.HasText());
}

TEST_F(Imap4Dovecot, DeletedMessagesGoAtClose) {
  server.ClearMailbox("tw15");
  server.DeliverMessage("tw15", kFirst);
  server.DeliverMessage("tw15", kFolded);
  {
    auto imap = Connect("tw15", testing::kDovecotPassword);
    ASSERT_EQ(Walk(*imap).size(), 2u);
    // A deleted message stays in the mailbox until Logout; only then is it removed.
    EXPECT_TRUE(imap->DeleteMessage("1"));
    EXPECT_FALSE(imap->DeleteMessage("42"));
    imap->Logout();
  }
  auto again = Connect("tw15", testing::kDovecotPassword);
  EXPECT_EQ(again->GetMessageCount(), 1);
  std::vector<CMessageSummary> left = Walk(*again);
  ASSERT_EQ(left.size(), 1u);
  // The message left keeps UID 2: UIDs are not renumbered after the deletion.
  EXPECT_EQ(left[0].identity, "2");
}

// A session kept from one check to the next sees what arrived and what went since SELECT.
TEST_F(Imap4Dovecot, AKeptSessionSeesNewAndRemovedMail) {
  server.ClearMailbox("tw13");
  server.DeliverMessage("tw13", kFirst);
  auto imap = std::make_unique<CImap4Client>(log);
  // With listAtLogin and a known-identity set, messages already known come back with an empty
  // subject and only new ones get their headers; passing null asks for full summaries of all
  // messages.
  imap->listAtLogin = true;
  imap->logConversation = true;  // the listings asked are counted
  imap->Login(server.host, server.imapPort, "tw13", testing::kDovecotPassword, 30);
  auto identities = [&](const CIdentitySet* known) {
    imap->SetKnownIdentities(known);
    std::vector<std::string> ids;
    for (const CMessageSummary& s : Walk(*imap)) ids.push_back(s.identity + ":" + s.subject);
    imap->SetKnownIdentities(nullptr);
    return ids;
  };
  const CIdentitySet none;
  EXPECT_EQ(identities(&none), (std::vector<std::string>{"1:First message"}));

  server.DeliverMessage("tw13", kFolded);
  const CIdentitySet first = {"1"};
  EXPECT_EQ(identities(&first),
            (std::vector<std::string>{"1:", "2:A subject that is folded over two lines"}));

  {
    // A second session deletes UID 1 and logs out, which expunges it; the kept session must then
    // drop UID 1 and pick up UID 3.
    auto other = Connect("tw13", testing::kDovecotPassword);
    ASSERT_TRUE(other->DeleteMessage("1"));
    other->Logout();
  }
  server.DeliverMessage("tw13", kBare);
  EXPECT_EQ(identities(nullptr),
            (std::vector<std::string>{"2:A subject that is folded over two lines", "3:None"}));
  // The count follows the expunge seen by the kept session.
  EXPECT_EQ(imap->GetMessageCount(), 2);

  // Nothing changed: NOOP and one listing, in one flight.
  auto listings = [&] {
    int n = 0;
    for (const auto& e : log.Entries()) n += e.text.find(" UID FETCH 1:* ") != std::string::npos;
    return n;
  };
  const int before = listings();
  const CIdentitySet both = {"2", "3"};
  EXPECT_EQ(identities(&both), (std::vector<std::string>{"2:", "3:"}));
  // When nothing has changed, one check adds exactly one listing.
  EXPECT_EQ(listings(), before + 1);
}

// A whole check of an IMAP4 account: new mail, then a message read elsewhere leaves the list.
TEST_F(Imap4Dovecot, CheckSkipsMessagesReadOnTheServer) {
  server.ClearMailbox("tw14");
  server.DeliverMessage("tw14", kFirst);
  server.DeliverMessage("tw14", kFolded);
  CNullDesktop desktop;
  CAccountContext context{log, clock, desktop, settings};
  // Sets the socket timeout for the check.
  settings.socketTimeout = 30;
  CAccountList accounts;
  accounts.context = &context;
  auto account = std::make_unique<CImap4Account>();
  account->id = "tw14";
  account->name = "Imap";
  account->mailServer = server.host;
  account->port = server.imapPort;
  account->profile = "tw14";
  account->password = testing::kDovecotPassword;
  accounts.Append(std::move(account));
  CIconList icons;
  auto icon = std::make_unique<CMailIcon>();
  icon->accountIds = {"tw14"};
  icons.Append(std::move(icon));
  // Accounts are activated before the first check and deactivated at the end of the test.
  accounts.ActivateAll();
  CMessageList messages;
  CRulelessCheckHost host{icons};
  CNoDialer dialer;
  CCheckEngine engine{{accounts, log, clock, dialer, host, icons}};
  bool firstCheck = false;

  EXPECT_TRUE(engine.CheckAccounts(accounts, messages, firstCheck, 0, CheckMode::Normal));
  // The test expects the completion line to be the first log entry.
  EXPECT_EQ(log.Entries().front().text, "Check completed. Total New mail count now 2.");
  ASSERT_EQ(messages.Count(), 2u);
  EXPECT_EQ(messages.At(0)->identity, "1");
  EXPECT_EQ(messages.At(1)->subject, "A subject that is folded over two lines");

  MarkReadOnServer(server, "tw14", 1);
  // Moves the fake clock on 300 seconds between the two checks.
  clock.now += 300;
  EXPECT_TRUE(engine.CheckAccounts(accounts, messages, firstCheck, 0, CheckMode::Normal));
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.At(0)->identity, "2");
  // The message read on the server is gone from the list, looked up by account id and UID.
  EXPECT_EQ(messages.Find("tw14", "1"), nullptr);
  EXPECT_FALSE(log.ErrorFlag());
  accounts.DeactivateAll();
}

// Actions go through a session kept from the check, which has not yet heard that another
// client expunged a message listed before the ones acted on: each action still reaches exactly
// its own message.
TEST_F(Imap4Dovecot, ActionsInAKeptSessionReachTheChosenMessageAfterAnotherClientExpunges) {
  server.ClearMailbox("tw13");
  // Five messages get UIDs 1 to 5, with subjects and bodies that name their row.
  for (int row = 1; row <= 5; ++row) {
    const std::string n = std::to_string(row);
    server.DeliverMessage("tw13", "From: a@example.com\nSubject: Row " + n + "\n\nBody " + n + "\n");
  }
  auto kept = std::make_unique<CImap4Client>(log);
  kept->listAtLogin = true;
  kept->Login(server.host, server.imapPort, "tw13", testing::kDovecotPassword, 30);
  const CIdentitySet none;
  kept->SetKnownIdentities(&none);
  std::vector<std::string> listed;
  for (const CMessageSummary& s : Walk(*kept)) listed.push_back(s.identity + ":" + s.subject);
  kept->SetKnownIdentities(nullptr);
  ASSERT_EQ(listed, (std::vector<std::string>{"1:Row 1", "2:Row 2", "3:Row 3", "4:Row 4", "5:Row 5"}));

  {
    // After this expunge the kept session's view is stale: on the server UID 2 is now sequence 1,
    // UID 4 is sequence 3, and so on; actions that went by sequence number would hit the wrong
    // message.
    auto other = Connect("tw13", testing::kDovecotPassword);
    ASSERT_TRUE(other->DeleteMessage("1"));
    other->Logout();
  }
  // Deletes UID 2; the check below shows Row 2 gone and Row 3 kept.
  EXPECT_TRUE(kept->DeleteMessage("2"));
  CMessageSummary fourth;
  fourth.identity = "4";
  fourth.size = 100;
  // Fetching with true marks UID 4 read, which is checked after the next login.
  ASSERT_TRUE(kept->GetMessageText(fourth, true));
  EXPECT_EQ(fourth.text.Text().value_or(""), "Body 4\r\n");
  EXPECT_FALSE(kept->DeleteMessage("1"));  // gone: nothing else is deleted in its place
  CMessageSummary first;
  first.identity = "1";
  first.size = 100;
  // The expunged UID 1 can no longer be fetched.
  EXPECT_FALSE(kept->GetMessageText(first, true));
  kept->Logout();

  auto again = Connect("tw13", testing::kDovecotPassword);
  std::vector<std::string> left;
  for (const CMessageSummary& s : Walk(*again)) left.push_back(s.identity + ":" + s.subject);
  // Only UID 2 went at Logout; UID 1 was already gone.
  EXPECT_EQ(left, (std::vector<std::string>{"3:Row 3", "4:Row 4", "5:Row 5"}));
  EXPECT_TRUE(again->IsUnread("3"));
  // Only UID 4 was fetched with the mark-read flag, so only it is read.
  EXPECT_FALSE(again->IsUnread("4"));
  EXPECT_TRUE(again->IsUnread("5"));
  CMessageSummary fifth;
  fifth.identity = "5";
  fifth.size = 100;
  ASSERT_TRUE(again->GetMessageText(fifth, false));
  EXPECT_EQ(fifth.text.Text().value_or(""), "Body 5\r\n");
}

}  // namespace tw
