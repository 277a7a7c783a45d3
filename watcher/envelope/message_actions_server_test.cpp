// Fetching, deleting and printing a message through its account: scripted servers for the exact
// conversations and the failures, and the real Dovecot for the whole road.
#include "message_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "check_rig.h"
#include "dialer.h"
#include "dovecot_fixture.h"
#include "entity.h"
#include "fake_server.h"
#include "mail_account.h"
#include "mail_source.h"
#include "message_list.h"
#include "notification.h"
#include "notification_engine.h"
#include "notify_host.h"
#include "pop3_client.h"
#include "recording_prompts.h"
#include "reply_forward.h"

namespace tw {

namespace {

// The pages a print would hand to the editor.
class CRecordingSpooler : public CPrintSpooler {
 public:
  // Each finished job appends its whole page here, one string per print, so a test can count
  // prints and compare the exact bytes.
  std::vector<std::string> printed;
  // When this is set, Begin returns nullptr, as a spooler that cannot make a print file would.
  bool fails = false;
  std::unique_ptr<CPrintJob> Begin() override {
    if (fails) return nullptr;
    return std::make_unique<CJob>(*this);
  }

 private:
  // Collects writes in memory and adds nothing to printed until Finish. A job dropped before
  // Finish leaves the list unchanged.
  class CJob : public CPrintJob {
   public:
    // Keeps a reference to the spooler, so the spooler must outlive every job it hands out.
    explicit CJob(CRecordingSpooler& spooler) : m_spooler(spooler) {}
    void Write(const std::string& bytes) override { m_page += bytes; }
    void Finish() override { m_spooler.printed.push_back(m_page); }

   private:
    CRecordingSpooler& m_spooler;
    std::string m_page;
  };
};

// A watcher rig whose actions use a prompt box that records every box and answers Ok, the
// recording spooler and a CNoDialer. The destructor deactivates the accounts before the members it
// wired together are destroyed.
class ActionsRig : public testing::CWatcherRig<> {
 public:
  // A short socket timeout makes a scripted server that stops answering end a case quickly instead
  // of stalling the suite.
  ActionsRig() { settings.socketTimeout = 5; }
  ~ActionsRig() { accounts.DeactivateAll(); }

  // Every account gets id "1", name "Mailbox" and password "secret", and all accounts are
  // activated right after the append. The busy-account log text later names "Mailbox" from here.
  template <class Account>
  CMailAccount& AddAccount(const std::string& host, int port, const std::string& user) {
    auto a = std::make_unique<Account>();
    a->id = "1";
    a->name = "Mailbox";
    a->mailServer = host;
    a->port = port;
    a->profile = user;
    a->password = "secret";
    CMailAccount& added = *a;
    accounts.Append(std::move(a));
    accounts.ActivateAll();
    return added;
  }
  // True only when the log's error flag is set and at least one entry contains part as a
  // substring.
  bool ErrorLogged(const std::string& part) const {
    return log.ErrorFlag() &&
           std::any_of(log.Entries().begin(), log.Entries().end(),
                       [&part](const CLogEntry& e) { return e.text.find(part) != std::string::npos; });
  }

  // Every box is answered Ok unless a test sets answer. The dialing test sets Cancel and Ok in
  // turn.
  testing::CRecordingPrompts prompts{PromptAnswer::Ok};
  CRecordingSpooler spooler;
  CNoDialer dialer;
  // Declared after the four services it references, so they are constructed before it and
  // destroyed after it.
  CMessageActions actions{{prompts, log, dialer, spooler}};
};

// Three login exchanges (CAPA advertising UIDL and TOP, USER, PASS). This is why the POP3 cases
// strip three answered lines before comparing.
const std::vector<testing::CFakeReply> kPop3Login = {
    {"CAPA", "+OK\r\nUIDL\r\nTOP\r\n.\r\n"}, {"USER", "+OK\r\n"}, {"PASS", "+OK logged in\r\n"}};

// Wraps a case's replies between the login and a closing QUIT. QUIT carries the same last flag
// that the hang-up case sets on its truncated reply to end the connection.
std::vector<testing::CFakeReply> Pop3(std::vector<testing::CFakeReply> more) {
  std::vector<testing::CFakeReply> all = kPop3Login;
  all.insert(all.end(), more.begin(), more.end());
  all.push_back({"QUIT", "+OK bye\r\n", false, true});
  return all;
}

// LOGIN and SELECT are the two lines the IMAP4 cases strip. SELECT reports 3 EXISTS, which is why
// the FETCH and EXPUNGE replies speak of sequence number 3.
std::vector<testing::CFakeReply> Imap4(std::vector<testing::CFakeReply> more) {
  std::vector<testing::CFakeReply> all = {
      {"A0001 LOGIN", "A0001 OK Logged in.\r\n"},
      {"A0002 SELECT INBOX", "* 3 EXISTS\r\nA0002 OK [READ-WRITE] Completed\r\n"}};
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

}  // namespace

// Each case gets a fresh scripted server and rig, so the boxes and the answered lines of one case
// cannot leak into the next.
TEST(MessageActions, DeleteConversationsAndWhatTheUserIsShown) {
  // Held as a std::string so the expected box lists compare against the recorded texts as strings.
  const std::string refused = kUnableToDeleteText;
  // In POP3 the identity is a UIDL name: "doomed" listed as 2 gives DELE 2. An unlisted name sends
  // no DELE and counts as refused. IMAP4 stores by UID 77 directly, and an untagged EXPUNGE of
  // sequence 3 in the STORE reply counts as the message gone.
  struct Case {
    const char* what;
    bool imap;
    std::vector<testing::CFakeReply> replies;
    bool silent;
    std::vector<std::string> answered;  // what the server was asked, after the login
    std::vector<std::string> shown;
  } cases[] = {
      {"POP3: DELE, then QUIT, whose answer removes it",
       false,
       Pop3({{"UIDL", "+OK\r\n1 first\r\n2 doomed\r\n.\r\n"}, {"DELE 2", "+OK marked\r\n"}}),
       false,
       {"UIDL", "DELE 2", "QUIT"},
       {}},
      {"POP3: the server refuses",
       false,
       Pop3({{"UIDL", "+OK\r\n2 doomed\r\n.\r\n"}, {"DELE 2", "-ERR locked\r\n"}}),
       false,
       {"UIDL", "DELE 2", "QUIT"},
       {refused}},
      {"POP3: another program took it already",
       false,
       Pop3({{"UIDL", "+OK\r\n1 first\r\n.\r\n"}}),
       false,
       {"UIDL", "QUIT"},
       {refused}},
      {"POP3: a rule's delete shows nothing",
       false,
       Pop3({{"UIDL", "+OK\r\n1 first\r\n.\r\n"}}),
       true,
       {"UIDL", "QUIT"},
       {}},
      {"IMAP4: flagged deleted by UID, removed at CLOSE",
       true,
       Imap4({{"A0003 UID STORE 77 +FLAGS (\\Deleted)",
               "* 3 FETCH (UID 77 FLAGS (\\Deleted))\r\nA0003 OK Store completed.\r\n"},
              {"A0004 CLOSE", "A0004 OK Close completed.\r\n", false, true}}),
       false,
       {"A0003 UID STORE 77 +FLAGS (\\Deleted)", "A0004 CLOSE"},
       {}},
      {"IMAP4: the server refuses",
       true,
       Imap4({{"A0003 UID STORE", "A0003 NO Mailbox is read-only.\r\n"},
              {"A0004 CLOSE", "A0004 OK Close completed.\r\n", false, true}}),
       false,
       {"A0003 UID STORE 77 +FLAGS (\\Deleted)", "A0004 CLOSE"},
       {refused}},
      {"IMAP4: another program expunged it, and a lower one",
       true,
       Imap4({{"A0003 UID STORE", "* 3 EXPUNGE\r\n* 1 EXPUNGE\r\nA0003 OK Store completed.\r\n"},
              {"A0004 CLOSE", "A0004 OK Close completed.\r\n", false, true}}),
       false,
       {"A0003 UID STORE 77 +FLAGS (\\Deleted)", "A0004 CLOSE"},
       {refused}},
  };
  // SCOPED_TRACE labels every failed expectation with the case's description.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The greeting matches the protocol: an untagged OK for IMAP4, +OK for POP3.
    testing::CFakeServer server(
        testing::CFakeSession{c.imap ? "* OK ready\r\n" : "+OK ready\r\n", c.replies});
    ActionsRig rig;
    CMailAccount& account = c.imap ? rig.AddAccount<CImap4Account>("127.0.0.1", server.Port(), "ann")
                                   : rig.AddAccount<CPop3Account>("127.0.0.1", server.Port(), "ann");
    // Every case reaches the server, so the result is true even when the delete is refused.
    EXPECT_TRUE(rig.actions.DeleteOnServer(account, 0, c.imap ? "77" : "doomed", c.silent));
    std::vector<std::string> answered = server.Answered();
    // For example, a POP3 session answering CAPA, USER, PASS, UIDL, DELE 2 and QUIT leaves UIDL,
    // DELE 2 and QUIT after the three login lines are removed.
    const std::size_t login = c.imap ? 2 : 3;
    ASSERT_GE(answered.size(), login);
    answered.erase(answered.begin(), answered.begin() + login);
    EXPECT_EQ(answered, c.answered);
    // Texts lists the shown boxes in order, so an empty vector means no box at all.
    EXPECT_EQ(rig.prompts.Texts(), c.shown);
  }
}

TEST(MessageActions, RetrieveFillsTheTextOrTheGonePlaceholder) {
  // The first case checks that RETR's doubled leading dot comes back single and that the
  // terminating dot line is dropped. The second lists only "other", so u1 gets the placeholder.
  struct Case {
    const char* what;
    std::vector<testing::CFakeReply> replies;
    std::string text;
  } cases[] = {
      {"fetched as sent",
       Pop3({{"UIDL", "+OK\r\n1 u1\r\n.\r\n"},
             {"RETR 1", "+OK\r\nSubject: Hi\r\n\r\nbody\r\n..dotted\r\n.\r\n"}}),
       "Subject: Hi\r\n\r\nbody\r\n.dotted\r\n"},
      {"no longer on the server", Pop3({{"UIDL", "+OK\r\n2 other\r\n.\r\n"}}), kMessageGoneText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::CFakeServer server(testing::CFakeSession{"+OK ready\r\n", c.replies});
    ActionsRig rig;
    CMailAccount& account = rig.AddAccount<CPop3Account>("127.0.0.1", server.Port(), "ann");
    CMessageSummary message;
    // u1 is the UIDL name the first case lists as number 1, which is why the client sends RETR 1.
    message.identity = "u1";
    message.size = 100;
    EXPECT_TRUE(rig.actions.RetrieveText(account, message, 0, false));
    // value_or("(none)") tells a missing text apart from an empty one.
    EXPECT_EQ(message.text.Text().value_or("(none)"), c.text);
    EXPECT_TRUE(rig.prompts.shown.empty());
    // QUIT is the last line every time, so each fetch ends its session.
    EXPECT_EQ(server.Answered().back(), "QUIT");
  }
}

// The expected log texts show one failure from the socket and one from the message check.
TEST(MessageActions, AFailedFetchIsLoggedShownAndLeavesTheMessageAsItWas) {
  struct Case {
    const char* what;
    std::vector<testing::CFakeReply> replies;
    const char* logged;
  } cases[] = {
      {"the server hangs up in the middle of the text",
       {kPop3Login[0],
        kPop3Login[1],
        kPop3Login[2],
        {"UIDL", "+OK\r\n1 u1\r\n.\r\n"},
        {"RETR 1", "+OK\r\nSubject: Hi\r\n\r\nthe first half", false, true}},
       "Connection has been shut down"},
      {"the server sends far more than it listed",
       Pop3({{"UIDL", "+OK\r\n1 u1\r\n.\r\n"},
             {"RETR 1", "+OK\r\n" +
                            [] {
                              // 1200 lines of 998 bytes plus CRLF come to about 1.2 million bytes
                              // against the 100 the message's size gives, which must trip the size
                              // check.
                              std::string lines;
                              for (int i = 0; i < 1200; ++i) lines += std::string(998, 'z') + "\r\n";
                              return lines + ".\r\n";
                            }()}}),
       "far more of message u1 than the 100 bytes it listed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::CFakeServer server(testing::CFakeSession{"+OK ready\r\n", c.replies});
    ActionsRig rig;
    CMailAccount& account = rig.AddAccount<CPop3Account>("127.0.0.1", server.Port(), "ann");
    CMessageSummary message;
    message.identity = "u1";
    message.size = 100;
    EXPECT_FALSE(rig.actions.RetrieveText(account, message, 0, false));
    // The failure leaves the message without any text, not with a partial one or the placeholder.
    EXPECT_FALSE(message.text.HasText());
    EXPECT_TRUE(rig.ErrorLogged(c.logged));
    // Both failures end in the same unable-to-connect box, whatever the log holds.
    EXPECT_EQ(rig.prompts.Texts(), std::vector<std::string>{kUnableToConnectText});
  }
}

TEST(MessageActions, PreviewsOfAnImap4MessageLeaveItUnreadUnlessTheAccountMarksThemRead) {
  {
    // With marking on, the flags are fetched, the text is read with PEEK and \Seen is stored.
    // CLOSE is scripted under both A0005 and A0006, and the answered lines show A0006 was used,
    // since STORE took A0005.
    std::vector<testing::CFakeReply> replies =
        Imap4({{"A0003 UID FETCH 77 FLAGS", "* 3 FETCH (UID 77 FLAGS ())\r\nA0003 OK Fetch completed.\r\n"},
               {"A0004 UID FETCH 77 BODY.PEEK[TEXT]",
                "* 3 FETCH (UID 77 BODY[TEXT] {6}\r\nhello\n)\r\nA0004 OK Fetch completed.\r\n"},
               {"A0005 UID STORE 77 +FLAGS.SILENT (\\Seen)", "A0005 OK Store completed.\r\n"},
               {"A0005 CLOSE", "A0005 OK Close completed.\r\n", false, true},
               {"A0006 CLOSE", "A0006 OK Close completed.\r\n", false, true}});
    testing::CFakeServer server(testing::CFakeSession{"* OK ready\r\n", replies});
    ActionsRig rig;
    CMailAccount& account = rig.AddAccount<CImap4Account>("127.0.0.1", server.Port(), "ann");
    // The setting both forces the refetch of "old" below and adds the STORE of \Seen.
    account.SetMarkPreviewedAsRead(true);
    CMessageSummary message;
    message.identity = "77";
    message.size = 100;
    // A text known already is fetched again for an account that marks previews read.
    message.text.SetText("old", 0);
    ASSERT_TRUE(rig.actions.FetchForPreview(account, message, 0));
    std::vector<std::string> answered = server.Answered();
    EXPECT_EQ(message.text.Text().value_or(""), "hello\n");
    // Removes LOGIN and SELECT, leaving the four commands of the action itself.
    answered.erase(answered.begin(), answered.begin() + 2);
    EXPECT_EQ(answered,
              (std::vector<std::string>{"A0003 UID FETCH 77 FLAGS", "A0004 UID FETCH 77 BODY.PEEK[TEXT]",
                                        "A0005 UID STORE 77 +FLAGS.SILENT (\\Seen)", "A0006 CLOSE"}));
  }
  {
    // Otherwise a known text is shown as it is, without a server.
    ActionsRig rig;
    // Nothing in this test listens on port 1, so the preview passes only if no connection is
    // attempted.
    CMailAccount& account = rig.AddAccount<CImap4Account>("127.0.0.1", 1, "ann");
    CMessageSummary message;
    message.identity = "77";
    message.text.SetText("old", 0);
    // Without marking, a text already present is returned as it is, with no box and no network.
    ASSERT_TRUE(rig.actions.FetchForPreview(account, message, 0));
    EXPECT_EQ(message.text.Text().value_or(""), "old");
    EXPECT_TRUE(rig.prompts.shown.empty());
  }
  // Unread and left unread: the text is read without touching the flag.
  std::vector<testing::CFakeReply> replies =
      Imap4({{"A0003 UID FETCH 77 FLAGS", "* 3 FETCH (UID 77 FLAGS ())\r\nA0003 OK Fetch completed.\r\n"},
             {"A0004 UID FETCH 77 BODY.PEEK[TEXT]",
              "* 3 FETCH (UID 77 BODY[TEXT] {6}\r\nhello\n)\r\nA0004 OK Fetch completed.\r\n"},
             {"A0005 CLOSE", "A0005 OK Close completed.\r\n", false, true}});
  // The third part has no text and no marking: the text is fetched with PEEK and CLOSE follows,
  // with no STORE of any kind.
  testing::CFakeServer server(testing::CFakeSession{"* OK ready\r\n", replies});
  ActionsRig rig;
  CMailAccount& account = rig.AddAccount<CImap4Account>("127.0.0.1", server.Port(), "ann");
  CMessageSummary message;
  message.identity = "77";
  message.size = 100;
  ASSERT_TRUE(rig.actions.FetchForPreview(account, message, 0));
  EXPECT_EQ(message.text.Text().value_or(""), "hello\n");
  const std::vector<std::string> answered = server.Answered();
  EXPECT_EQ(answered.back(), "A0005 CLOSE");
  // Counting STORE anywhere in the conversation shows the \Seen flag was never touched.
  EXPECT_EQ(std::count_if(answered.begin(), answered.end(),
                          [](const std::string& line) { return line.find("STORE") != std::string::npos; }),
            0);
}

TEST(MessageActions, AnActionStartedInsideACheckOfItsAccountWaitsItsTurn) {
  // The check's session is open (its network waits handle the user's clicks): an action on the
  // same account must not talk into the check's conversation or close its session.
  testing::CFakeServer server(testing::CFakeSession{
      "+OK ready\r\n", Pop3({{"UIDL", "+OK\r\n1 u1\r\n.\r\n"}, {"DELE 1", "+OK marked\r\n"}})});
  // A single scripted session serves both the check and the later action, so a second login would
  // find no script.
  ActionsRig rig;
  CMailAccount& account = rig.AddAccount<CPop3Account>("127.0.0.1", server.Port(), "ann");
  // One session serves the check and, after it, the action.
  account.stayLoggedOn = true;
  // Opens the source as a check does, making the account busy for the actions below.
  CMailSource* check = account.OpenMailSource(0, false);
  ASSERT_NE(check, nullptr);
  CMessageSummary message;
  message.identity = "u1";
  // Both actions refuse while the check's source is open, return false and show no box.
  EXPECT_FALSE(rig.actions.DeleteOnServer(account, 0, "u1", false));
  EXPECT_FALSE(rig.actions.RetrieveText(account, message, 0, false));
  // The busy message names the account by its name, "Mailbox" from AddAccount.
  EXPECT_EQ(rig.log.Entries().front().text,
            "Mailbox is busy with a check or another message action; try again when it has ended.");
  EXPECT_TRUE(rig.prompts.shown.empty());
  // The check goes on with its session, and once it has ended the action may run.
  EXPECT_EQ(static_cast<CServerAccount&>(account).Client(), check);
  // Ending the check makes the account free, and with stayLoggedOn the session stays open for the
  // delete.
  account.EndCheck();
  EXPECT_TRUE(rig.actions.DeleteOnServer(account, 0, "u1", false));
  // Closing the source sends the QUIT the script ends with.
  account.CloseMailSource();
  const std::vector<std::string> answered = server.Answered();
  // Exactly one DELE 1 proves the refused attempt sent nothing and only the later delete reached
  // the server.
  EXPECT_EQ(std::count(answered.begin(), answered.end(), "DELE 1"), 1);
}

TEST(MessageActions, PrintWritesSenderDateSubjectAndBody) {
  ActionsRig rig;
  // No server answers: a print of a known text must not need one.
  CMailAccount& account = rig.AddAccount<CPop3Account>("127.0.0.1", 1, "ann");
  CMessageSummary message;
  message.from.name = "Ann Example";
  message.from.address = "ann@example.org";
  message.dateReceived = "2026/12/17 09:30:00";
  message.subject = "Lunch";
  message.text.SetText("Subject: Lunch\r\n\r\nAt noon?\r\n", -1);
  rig.actions.PrintMessage(account, message, 0);
  // The page is a leading CRLF, then From with the address alone (the name is left out), Sent,
  // Subject, a blank line and the body without its headers.
  EXPECT_EQ(rig.spooler.printed, std::vector<std::string>{"\r\nFrom: ann@example.org\r\nSent: 2026/12/17 "
                                                          "09:30:00\r\nSubject: Lunch\r\n\r\nAt noon?\r\n"});
  EXPECT_TRUE(rig.prompts.shown.empty());

  // Without a text and without a server: the fetch's box, then the headers alone.
  CMessageSummary unfetched;
  unfetched.from.address = "bob@example.org";
  unfetched.subject = "Later";
  rig.actions.PrintMessage(account, unfetched, 0);
  ASSERT_EQ(rig.spooler.printed.size(), 2u);
  EXPECT_EQ(rig.spooler.printed[1], "\r\nFrom: bob@example.org\r\nSent: \r\nSubject: Later\r\n\r\n");

  // No print file: nothing is fetched or printed.
  rig.spooler.fails = true;
  rig.prompts.shown.clear();
  rig.actions.PrintMessage(account, unfetched, 0);
  EXPECT_EQ(rig.spooler.printed.size(), 2u);
  EXPECT_TRUE(rig.prompts.shown.empty());
}

// Both answers end in false. Cancel shows only the question; Ok shows the question and then the
// connect failure, because this rig's dialer produces no connection.
TEST(MessageActions, AnAccountThatDialsAsksFirstAndStopsWhenNoConnectionComes) {
  for (const PromptAnswer answer : {PromptAnswer::Cancel, PromptAnswer::Ok}) {
    ActionsRig rig;
    CMailAccount& account = rig.AddAccount<CPop3Account>("127.0.0.1", 1, "ann");
    // Setting connectionType makes the dialer report that a dial is needed, and the question then
    // names the rasEntry "Office".
    account.GetDialupSettings().connectionType = true;
    account.GetDialupSettings().rasEntry = "Office";
    rig.prompts.answer = answer;
    EXPECT_FALSE(rig.actions.DeleteOnServer(account, 0, "u1", false));
    ASSERT_FALSE(rig.prompts.shown.empty());
    EXPECT_EQ(
        rig.prompts.shown[0].text,
        "A dial up connection to 'Office' is needed to complete this command.You will need to Hangup the "
        "connection when done. Choose [OK] to dial now.");
    // The caption comes from the delete action, not from the generic caption.
    EXPECT_EQ(rig.prompts.shown[0].caption, "Tidewatch Delete Message");
    if (answer == PromptAnswer::Ok) {
      ASSERT_EQ(rig.prompts.shown.size(), 2u);
      EXPECT_EQ(rig.prompts.shown[1].text, "Unable to connect. See Activity Log for reason.");
    } else {
      EXPECT_EQ(rig.prompts.shown.size(), 1u);
    }
  }
}

// ---- the real server ----

namespace {

// A minimal message with fixed headers. Its body "The body of <subject>." is what the retrieve
// check below searches for.
std::string Mail(const std::string& subject) {
  return "From: Ann <ann@example.org>\r\nTo: tw30@example.com\r\nSubject: " + subject +
         "\r\nDate: Wed, 16 Dec 2026 09:30:00 +0000\r\n\r\nThe body of " + subject + ".\r\n";
}

// Counts with a separate POP3 login, independent of the account under test. It is used for the
// IMAP4 user too, since the fixture serves the same mailbox over both.
long ServerCount(const testing::CDovecot& server, CActivityLog& log, const std::string& user) {
  CPop3Client pop(log);
  pop.Login(server.host, server.pop3Port, user, testing::kDovecotPassword, 30);
  const long count = pop.GetMessageCount();
  pop.Logout();
  return count;
}

// Runs the rules after a check, deleting through the message actions as the program does.
class CRuleHost : public CRulelessCheckHost, public CNotifyHost {
 public:
  explicit CRuleHost(CIconList& icons) : CRulelessCheckHost(icons), m_icons(icons) {}
  // actions must be set before a check whose rules delete or forward, because both overrides call
  // through it.
  CNotificationList rules;
  CMessageActions* actions = nullptr;
  // Runs after the check's walk and before the engine, letting a test change the server between
  // the two.
  std::function<void()> beforeRules;

  // A new engine over the current rules runs for each batch of new messages.
  void NotifyNewMessages(CAccountList& accounts, CMessageList& messages) override {
    if (beforeRules) beforeRules();
    CNotificationEngine engine(rules, accounts, m_icons, messages, *this);
    engine.NotifyNewMessages(false, false);
  }
  void SetRepeatTimer(unsigned, unsigned) override {}
  void KillRepeatTimer(unsigned) override {}
  void Beep() override {}
  void PlayMediaFile(const std::string&, const std::string&, const std::string&) override {}
  void ResetMessageWindowPosition() override {}
  void ShowNotificationMessage(const std::string&, const std::string&, const std::string&,
                               const std::string&) override {}
  // Passes on the rules' own answer, so the check fetches texts only when some rule needs them.
  bool NeedsMessageText() override { return rules.NeedsMessageText(); }
  bool IsEnvelopeWindowOpen() override { return false; }
  void ShowEnvelope() override {}
  void RefreshEnvelope() override {}
  void SetWaitCursor(bool) override {}
  void ReplyOrForward(CMailAccount& account, const CMessageSummary& message,
                      const std::vector<CMailAddress>& recipients, const std::string& prefix,
                      const std::string& text, bool includeOriginal) override {
    // As the program does: the rule's message stays as the check left it.
    CMessageSummary copy;
    copy.CopyFrom(message);
    copy.text = message.text;
    tw::ReplyOrForward(*actions, &account, 0, copy, recipients, prefix, &text, includeOriginal, true);
  }
  void DeleteOnServer(CMailAccount& account, const std::string& identity) override {
    // Deletes silently, so a rule's failed delete reaches only the activity log.
    actions->DeleteOnServer(account, 0, identity, true);
  }
  void PrintMessage(CMailAccount&, CMessageSummary&) override {}

 private:
  CIconList& m_icons;
};

}  // namespace

// Users tw30 (POP3), tw31 (IMAP4) and tw32 belong to these tests.
TEST(MessageActionsDovecot, RetrieveThenDeleteTakesTheMessageOffTheServerAndTheList) {
  // Without the fixture's environment the test fails with that message instead of silently
  // passing.
  auto found = testing::CDovecot::FromEnvironment();
  ASSERT_TRUE(found.has_value()) << "the Dovecot fixture is not running";
  const testing::CDovecot server = *found;
  // Each protocol has its own user, so one pass's deliveries and deletes cannot affect the other.
  for (const bool imap : {false, true}) {
    SCOPED_TRACE(imap ? "IMAP4" : "POP3");
    const std::string user = imap ? "tw31" : "tw30";
    // Clearing first makes the mailbox hold exactly Keep then Junk, and At(1) is asserted to be
    // Junk.
    server.ClearMailbox(user);
    server.DeliverMessage(user, Mail("Keep"));
    server.DeliverMessage(user, Mail("Junk"));
    testing::CCheckRig<> rig;
    rig.settings.socketTimeout = 30;
    testing::CRecordingPrompts prompts{PromptAnswer::Ok};
    CRecordingSpooler spooler;
    // The actions share the rig's log and dialer, so their errors land where the check logs too.
    CMessageActions actions{{prompts, rig.log, rig.dialer, spooler}};
    std::unique_ptr<CServerAccount> a;
    if (imap) {
      a = std::make_unique<CImap4Account>();
      a->port = server.imapPort;
    } else {
      a = std::make_unique<CPop3Account>();
      a->port = server.pop3Port;
    }
    a->id = "1";
    a->mailServer = server.host;
    a->profile = user;
    a->password = testing::kDovecotPassword;
    CMailAccount& account = *a;
    rig.accounts.Append(std::move(a));
    // An icon for account "1" makes the new-message count observable after the second check.
    auto icon = std::make_unique<CMailIcon>();
    icon->accountIds = {"1"};
    rig.icons.Append(std::move(icon));
    rig.accounts.ActivateAll();

    ASSERT_TRUE(rig.Check());
    ASSERT_EQ(rig.messages.Count(), 2u);
    CMessageSummary& junk = *rig.messages.At(1);
    ASSERT_EQ(junk.subject, "Junk");
    // The text is fetched first, as a user would preview before deleting; then the same identity
    // is deleted.
    ASSERT_TRUE(actions.RetrieveText(account, junk, 0, false));
    EXPECT_NE(junk.text.Text().value_or("").find("The body of Junk."), std::string::npos);
    const std::string identity = junk.identity;
    ASSERT_TRUE(actions.DeleteOnServer(account, 0, identity, false));
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(ServerCount(server, rig.log, user), 1);

    // The second check must drop the deleted message from the list and count only Keep as new.
    ASSERT_TRUE(rig.Check());
    ASSERT_EQ(rig.messages.Count(), 1u);
    EXPECT_EQ(rig.messages.Find("1", identity), nullptr);
    EXPECT_EQ(rig.messages.At(0)->subject, "Keep");
    EXPECT_EQ(rig.icons.At(0)->newCount, 1);
    // Deactivating before the rig is destroyed closes the account's sessions while the fixture is
    // still reachable.
    rig.accounts.DeactivateAll();
  }
}

TEST(MessageActionsDovecot, ARulesDeleteInsideACheckShowsNoBox) {
  auto found = testing::CDovecot::FromEnvironment();
  ASSERT_TRUE(found.has_value()) << "the Dovecot fixture is not running";
  const testing::CDovecot server = *found;
  const std::string user = "tw32";
  server.ClearMailbox(user);
  server.DeliverMessage(user, Mail("Spam one"));
  server.DeliverMessage(user, Mail("Spam two"));

  testing::CCheckRig<CRuleHost> rig;
  rig.settings.socketTimeout = 30;
  testing::CRecordingPrompts prompts{PromptAnswer::Ok};
  CRecordingSpooler spooler;
  CMessageActions actions{{prompts, rig.log, rig.dialer, spooler}};
  rig.host.actions = &actions;
  // The appended rule sets only its action, Delete. The results below show it deleting both
  // messages.
  rig.host.rules.SetDefault(std::make_unique<CDefaultNotification>());
  CNotification& rule = rig.host.rules.Append(std::make_unique<CNotification>());
  rule.action.ActionType = static_cast<std::int32_t>(NotificationActionType::Delete);
  auto a = std::make_unique<CPop3Account>();
  a->id = "1";
  a->mailServer = server.host;
  a->port = server.pop3Port;
  a->profile = user;
  a->password = testing::kDovecotPassword;
  rig.accounts.Append(std::move(a));
  auto icon = std::make_unique<CMailIcon>();
  icon->accountIds = {"1"};
  rig.icons.Append(std::move(icon));
  rig.accounts.ActivateAll();
  // Another program takes the second message between the walk and the rules: its delete fails,
  // which a rule reports to nobody.
  rig.host.beforeRules = [&] {
    // A separate session deletes the second listed message behind the check's back, so the rule's
    // own delete of it fails.
    CPop3Client pop(rig.log);
    pop.Login(server.host, server.pop3Port, user, testing::kDovecotPassword, 30);
    pop.DeleteMessage(rig.messages.At(1)->identity);
    pop.Logout();
  };

  ASSERT_TRUE(rig.Check());
  // The failed delete was silent, so no box appears.
  EXPECT_TRUE(prompts.shown.empty());
  // Both messages are gone from the server: one taken by the rule, one by the other session.
  EXPECT_EQ(ServerCount(server, rig.log, user), 0);
  // Deleted by the rule, both leave the list.
  EXPECT_EQ(rig.messages.Count(), 0u);
  rig.accounts.DeactivateAll();
}

TEST(MessageActionsDovecot, AnAutomaticForwardQuotesAWindows1252MessageAsUtf8) {
  auto found = testing::CDovecot::FromEnvironment();
  ASSERT_TRUE(found.has_value()) << "the Dovecot fixture is not running";
  const testing::CDovecot server = *found;
  // A forward needs the fixture's SMTP port, so the test stops here without it.
  ASSERT_GT(server.smtpPort, 0) << "the fixture's SMTP server is not running";
  const std::string user = "tw32", forwardTo = "tw30";
  server.ClearMailbox(user);
  server.ClearMailbox(forwardTo);
  // No MIME header at all: the bytes are Windows-1252, as a mailer of that code page wrote them.
  server.DeliverMessage(user,
                        "From: Ann <ann@example.org>\r\nTo: tw32@example.com\r\nSubject: Caf\xe9 au lait\r\n"
                        "Date: Wed, 16 Dec 2026 09:30:00 +0000\r\n\r\nDer B\xe4r kostet \x80 5.\r\n");

  testing::CCheckRig<CRuleHost> rig;
  rig.settings.socketTimeout = 30;
  testing::CRecordingPrompts prompts{PromptAnswer::Ok};
  CRecordingSpooler spooler;
  CMessageActions actions{{prompts, rig.log, rig.dialer, spooler}};
  rig.host.actions = &actions;
  rig.host.rules.SetDefault(std::make_unique<CDefaultNotification>());
  CNotification& rule = rig.host.rules.Append(std::make_unique<CNotification>());
  rule.action.ActionType = static_cast<std::int32_t>(NotificationActionType::Forward);
  rule.action.ActionTo = forwardTo + "@example.com";
  // The rule's own text is given as UTF-8 bytes.
  rule.action.ActionText = "F\xc3\xbcr dich.";
  // A nonzero value makes the forward quote the original below the rule's text.
  rule.action.IncludeOrigText = 1;
  auto a = std::make_unique<CPop3Account>();
  a->id = "1";
  a->mailServer = server.host;
  a->port = server.pop3Port;
  a->profile = user;
  a->password = testing::kDovecotPassword;
  // The send server, port and address let the account send the forward over SMTP.
  a->mailSendServer = server.host;
  a->smtpPort = server.smtpPort;
  a->emailAddress = user + "@example.com";
  rig.accounts.Append(std::move(a));
  auto icon = std::make_unique<CMailIcon>();
  icon->accountIds = {"1"};
  rig.icons.Append(std::move(icon));
  rig.accounts.ActivateAll();

  ASSERT_TRUE(rig.Check());
  // Any failure in the check, the fetch or the send would set the error flag.
  EXPECT_FALSE(rig.log.ErrorFlag());

  CPop3Client pop(rig.log);
  pop.Login(server.host, server.pop3Port, forwardTo, testing::kDovecotPassword, 30);
  CMessageSummary forwarded;
  bool first = true;
  // first starts the walk at the mailbox's first message, the only one after the clear.
  ASSERT_TRUE(pop.GetNextSummary(first, forwarded));
  ASSERT_TRUE(pop.GetMessageText(forwarded, false));
  pop.Logout();
  // The subject gets the "FW: " prefix and is re-encoded from the original's bytes.
  EXPECT_EQ(forwarded.subject, "FW: Caf\xc3\xa9 au lait");
  const mime::CMessage sent(forwarded.text.Text().value_or(""));
  EXPECT_EQ(sent.Root().ContentType().Charset(), "UTF-8");
  const std::string body = sent.Root().DecodedBody();
  // The rule's text, a blank line and the quote header come first, and the quoted From shows the
  // address alone.
  EXPECT_NE(body.find("F\xc3\xbcr dich.\r\n\r\n----Original Message----\r\nFrom: ann@example.org\r\n"),
            std::string::npos)
      << body;
  // The original's subject and body appear re-encoded inside the UTF-8 body.
  EXPECT_NE(body.find("Subject: Caf\xc3\xa9 au lait\r\n\r\nDer B\xc3\xa4r kostet \xe2\x82\xac 5.\r\n"),
            std::string::npos)
      << body;
  rig.accounts.DeactivateAll();
}

}  // namespace tw
