/*
 * Tests the notification engine through a host that logs each outside call as a line of text. Each
 * test builds rules and messages, runs a pass or one engine entry point, then compares the logged
 * lines in order, the messages' states and the icon's counts with what the pass must leave.
 * RuleMatches, ExpandSpecialParams and ForwardRecipients are also checked directly against tables
 * of cases. The Engine fixture shares its rule, account, icon and message lists with its engine,
 * so anything a test changes in them is seen by the next pass. Tests that need another rule or
 * message list build a second engine over the fixture's accounts and icons.
 */
#include "notification_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "check_rig.h"
#include "desktop.h"
#include "header_parsers.h"
#include "mail_account.h"
#include "mail_icon.h"
#include "message_list.h"
#include "notify_host.h"

namespace tw {

namespace {

// Every outside call of a run, in order, including the mail programs the accounts start.
class CRecordingHost : public CNotifyHost, public CNullDesktop {
 public:
  // Tests compare this whole vector, so the order of calls is checked as well as their presence:
  // for example beep, then play, then envelope, then run.
  std::vector<std::string> events;
  // The answer IsEnvelopeWindowOpen gives; set it to true to see whether a pass reloads an open
  // window.
  bool envelopeOpen = false;
  // Counted rather than logged, so a test can tell a reload apart from the "envelope" line that
  // ShowEnvelope logs.
  int envelopeRefreshes = 0;
  // Runs once inside the next message window or media file, as a nested message loop would
  // deliver a timer or a command there.
  std::function<void()> inside;

  // std::exchange empties inside before the call, so the callback runs at most once per setting,
  // even when it re-enters the engine and reaches another message or media file.
  void RunInside() {
    if (auto run = std::exchange(inside, nullptr)) run();
  }

  // Only the timer id is logged; the interval is ignored, so expected lines do not depend on it.
  void SetRepeatTimer(unsigned id, unsigned) override { events.push_back("set timer " + std::to_string(id)); }
  void KillRepeatTimer(unsigned id) override { events.push_back("kill timer " + std::to_string(id)); }
  void Beep() override { events.push_back("beep"); }
  // The play line is logged before RunInside, so the outer notification comes before anything a
  // nested pass adds.
  void PlayMediaFile(const std::string& path, const std::string& parameters,
                     const std::string& directory) override {
    events.push_back("play " + path + " | " + parameters + " | " + directory);
    RunInside();
  }
  void ResetMessageWindowPosition() override {}
  void ShowNotificationMessage(const std::string& sender, const std::string& subject,
                               const std::string& received, const std::string& text) override {
    // Sender, subject, received stamp and expanded text, joined by " | "; an empty text leaves the
    // line ending in "| ".
    events.push_back("message " + sender + " | " + subject + " | " + received + " | " + text);
    RunInside();
  }
  bool IsEnvelopeWindowOpen() override { return envelopeOpen; }
  void ShowEnvelope() override { events.push_back("envelope"); }
  void RefreshEnvelope() override { ++envelopeRefreshes; }
  // Print actions are expected between a wait cursor line and an arrow cursor line.
  void SetWaitCursor(bool wait) override { events.push_back(wait ? "wait cursor" : "arrow cursor"); }
  void ReplyOrForward(CMailAccount& account, const CMessageSummary& message,
                      const std::vector<CMailAddress>& to, const std::string& prefix, const std::string& text,
                      bool includeOriginal) override {
    // The subject prefix comes from the engine ("FW: " or "Re: " in these tests), each recipient
    // is bracketed, and the text and the quoting choice follow.
    std::string line = "send " + account.name + " " + prefix + message.subject + " to";
    for (const auto& r : to) line += " [" + r.address + "]";
    events.push_back(line + " | " + text + " | " + (includeOriginal ? "quoted" : "alone"));
  }
  void DeleteOnServer(CMailAccount& account, const std::string& identity) override {
    events.push_back("delete " + account.name + " " + identity);
  }
  void PrintMessage(CMailAccount& account, CMessageSummary& message) override {
    events.push_back("print " + account.name + " " + message.identity);
  }

  // No window is ever found, and every Open is logged as "run" plus its path; the tests expect
  // such a line each time a mail program is started.
  std::vector<DesktopWindow> FindWindowsTitledEndingWith(const std::string&) override { return {}; }
  void BringForward(DesktopWindow) override {}
  bool Open(const std::string& path, const std::string&, const std::string&) override {
    events.push_back("run " + path);
    return true;
  }
};

// Fields are derived from identity: the subject is "Subject " plus identity and the sender address
// begins with identity. Expected lines can then be written from the identity alone. Both stamps
// hold the same fixed text, and the account id defaults to the fixture's IMAP account.
std::unique_ptr<CMessageSummary> Message(const std::string& identity, MessageState state,
                                         const std::string& accountId = "1") {
  auto m = std::make_unique<CMessageSummary>();
  m->identity = identity;
  m->state = state;
  m->accountId = accountId;
  m->subject = "Subject " + identity;
  m->from.address = identity + "@example.org";
  m->dateReceived = "2024/05/06 07:08:09";
  m->foundStamp = "2024/05/06 07:08:09";
  return m;
}

}  // namespace

// Two accounts, Work (IMAP, id 1) and Home (POP3, id 2), share one icon. The default notification
// has its envelope turned off, so with nothing else turned on a default run logs only a beep.
class Engine : public ::testing::Test, public testing::CWatcherRig<CRecordingHost> {
 protected:
  void SetUp() override {
    auto imap = MakeAccount(kMailSystemImap4);
    imap->id = "1";
    imap->name = "Work";
    // The mail paths show up in "run" lines when a rule or the default starts an account's mail
    // program.
    imap->mailPath = "work.exe";
    accounts.Append(std::move(imap));
    auto pop = MakeAccount(kMailSystemPop3);
    pop->id = "2";
    pop->name = "Home";
    pop->mailPath = "home.exe";
    accounts.Append(std::move(pop));
    auto icon = std::make_unique<CMailIcon>();
    // With both accounts on one icon, its counts add up the messages of both.
    icon->accountIds = {"1", "2"};
    icons.Append(std::move(icon));
    auto defaults = std::make_unique<CDefaultNotification>();
    defaults->Envelope = 0;
    notifications.SetDefault(std::move(defaults));
  }
  // Rules are tried in the order they are added; the first match wins.
  CNotification& AddRule() { return notifications.Append(std::make_unique<CNotification>()); }
  // Returns the listed message itself, so a test's later changes to it are seen by the engine.
  CMessageSummary& Add(const std::string& identity, MessageState state, const std::string& accountId = "1") {
    return *messages.Append(Message(identity, state, accountId));
  }
  // States in list order, so tests also check which messages a pass removed.
  std::vector<MessageState> States() const {
    std::vector<MessageState> s;
    for (std::size_t i = 0; i < messages.Count(); ++i) s.push_back(messages.At(i)->state);
    return s;
  }
  CMailIcon& Icon() { return *icons.First(); }

  CNotificationList notifications;
  // Declared after notifications, and the base class is built before both, so every list this
  // engine refers to already exists when it is constructed.
  CNotificationEngine engine{notifications, accounts, icons, messages, host};
};

// Operator numbers as these cases use them: 1 equals, 2 starts with, 3 contains, 4 does not
// contain. Comparisons ignore case, and an operator of 0 leaves the condition out.
TEST(RuleMatching, SixConditionsWithTheirOperators) {
  struct Case {
    const char* what;
    void (*rule)(CNotificationCondition&);
    void (*message)(CMessageSummary&);
    bool expected;
  } cases[] = {
      {"no conditions", [](CNotificationCondition&) {}, [](CMessageSummary&) {}, true},
      {"author equals the display name in capitals",
       [](CNotificationCondition& c) {
         c.AuthorCondition = 1;
         c.AuthorText = "jane";
       },
       [](CMessageSummary& m) { m.from.name = "JANE"; }, true},
      {"author starts with the address",
       [](CNotificationCondition& c) {
         // The base message's sender address begins with the text in other letter case, so
         // starts-with holds on the address.
         c.AuthorCondition = 2;
         c.AuthorText = "A@EX";
       },
       [](CMessageSummary&) {}, true},
      {"author equals only part",
       [](CNotificationCondition& c) {
         // Equals needs the whole name or the whole address; a prefix of the address fails.
         c.AuthorCondition = 1;
         c.AuthorText = "a@example";
       },
       [](CMessageSummary&) {}, false},
      {"author does not contain, but the name does",
       [](CNotificationCondition& c) {
         // Does not contain fails as soon as either the name or the address contains the text.
         c.AuthorCondition = 4;
         c.AuthorText = "ane";
       },
       [](CMessageSummary& m) { m.from.name = "Jane"; }, false},
      {"author does not contain",
       [](CNotificationCondition& c) {
         c.AuthorCondition = 4;
         c.AuthorText = "bob";
       },
       [](CMessageSummary& m) { m.from.name = "Jane"; }, true},
      {"subject contains",
       [](CNotificationCondition& c) {
         c.SubjectCondition = 3;
         c.SubjectText = "REPORT";
       },
       [](CMessageSummary& m) { m.subject = "the weekly report"; }, true},
      {"empty text is contained in a subject", [](CNotificationCondition& c) { c.SubjectCondition = 3; },
       [](CMessageSummary& m) { m.subject = "x"; }, true},
      {"empty text is not contained in an empty subject",
       [](CNotificationCondition& c) { c.SubjectCondition = 3; },
       [](CMessageSummary& m) { m.subject.clear(); }, false},
      {"text condition without a text",
       [](CNotificationCondition& c) {
         // The base message has no body, so a text condition fails even with does not contain.
         c.TextCondition = 4;
         c.TextText = "zzz";
       },
       [](CMessageSummary&) {}, false},
      {"text condition reads the body, not the header",
       [](CNotificationCondition& c) {
         // Only the part after the blank line counts as text; the same word in a header does not
         // match.
         c.TextCondition = 3;
         c.TextText = "secret";
       },
       [](CMessageSummary& m) { m.text.SetText("Subject: secret\r\n\r\nnothing here", -1); }, false},
      {"text starts with",
       [](CNotificationCondition& c) {
         // Starts with is tested against the body's first characters, ignoring case.
         c.TextCondition = 2;
         c.TextText = "hello";
       },
       [](CMessageSummary& m) { m.text.SetText("Subject: x\r\n\r\nHello there", -1); }, true},
      {"to equals a recipient's name",
       [](CNotificationCondition& c) {
         // To conditions look at recipients of To kind and accept a match on the display name.
         c.ToCondition = 1;
         c.ToText = "team";
       },
       [](CMessageSummary& m) {
         CMailAddress to(CMailAddress::kTo);
         to.address = "t@x";
         to.name = "Team";
         m.recipients.push_back(to);
       },
       true},
      {"to equals with only Cc recipients",
       [](CNotificationCondition& c) {
         // With only a Cc recipient there is no To address, so equals fails while the next case's
         // does not contain holds.
         c.ToCondition = 1;
         c.ToText = "t@x";
       },
       [](CMessageSummary& m) {
         CMailAddress cc(CMailAddress::kCc);
         cc.address = "t@x";
         m.recipients.push_back(cc);
       },
       false},
      {"to does not contain with only Cc recipients",
       [](CNotificationCondition& c) {
         c.ToCondition = 4;
         c.ToText = "t@x";
       },
       [](CMessageSummary& m) {
         CMailAddress cc(CMailAddress::kCc);
         cc.address = "t@x";
         m.recipients.push_back(cc);
       },
       true},
      {"cc contains",
       [](CNotificationCondition& c) {
         // Cc conditions look at recipients of Cc kind, here with contains against the address.
         c.CCCondition = 3;
         c.CCText = "@X";
       },
       [](CMessageSummary& m) {
         CMailAddress cc(CMailAddress::kCc);
         cc.address = "t@x";
         m.recipients.push_back(cc);
       },
       true},
      {"bcc is never tested",
       [](CNotificationCondition& c) {
         // A Bcc recipient is seen by neither the To nor the Cc condition.
         c.ToCondition = 3;
         c.ToText = "b@x";
       },
       [](CMessageSummary& m) {
         CMailAddress bcc(CMailAddress::kBcc);
         bcc.address = "b@x";
         m.recipients.push_back(bcc);
       },
       false},
      {"account matches",
       [](CNotificationCondition& c) {
         // The account condition compares AccountTextID with the message's accountId, which is "1"
         // for the base message.
         c.AccountCondition = 1;
         c.AccountTextID = "1";
       },
       [](CMessageSummary&) {}, true},
      {"account differs",
       [](CNotificationCondition& c) {
         c.AccountCondition = 1;
         c.AccountTextID = "2";
       },
       [](CMessageSummary&) {}, false},
      {"operator outside the table", [](CNotificationCondition& c) { c.SubjectCondition = 9; },
       [](CMessageSummary&) {}, false},
  };
  // A fresh rule and message for each case, so no condition carries over between cases.
  for (const Case& c : cases) {
    CNotification rule;
    c.rule(rule.condition);
    auto m = Message("a", MessageState::New);
    c.message(*m);
    EXPECT_EQ(RuleMatches(rule, *m), c.expected) << c.what;
  }
}

// Rules are stored as the user typed them (UTF-8); headers are decoded when parsed. Case is
// ignored for ASCII letters only: "gr\xc3\xbc\xc3\x9f" "e" finds "GR\xc3\xbc\xc3\x9f" "E" but not
// "gr\xc3\x9c\xc3\x9f" "e".
TEST(RuleMatching, DecodedHeadersMeetRulesInTheirOwnLetters) {
  const struct {
    const char* subjectText;
    const char* authorText;
    std::string header;
    bool expected;
  } cases[] = {
      {"Gr\xc3\xbc\xc3\x9f"
       "e",
       "", "Subject: =?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?=", true},
      {"K\xc3\xb6ln", "", "Subject: =?iso-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=", true},
      {"gr\xc3\xbc\xc3\x9f"
       "e",
       "",
       "Subject: GR\xc3\xbc\xc3\x9f"
       "E",
       true},
      {"gr\xc3\xbc\xc3\x9f"
       "e",
       "",
       "Subject: gr\xc3\x9c\xc3\x9f"
       "e",
       false},
      {"", "J\xc3\xbcrgen", "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <j@example.com>", true},
      {"", "j\xc3\xbcrgen m", "From: \"=?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?=\" <j@example.com>", true},
  };
  for (const auto& c : cases) {
    CNotification rule;
    // An empty text leaves that condition off, so each case tests only the subject or only the
    // author.
    if (*c.subjectText) {
      rule.condition.SubjectCondition = 3;
      rule.condition.SubjectText = c.subjectText;
    }
    if (*c.authorText) {
      rule.condition.AuthorCondition = 3;
      rule.condition.AuthorText = c.authorText;
    }
    CMessageSummary m;
    // The header line is parsed the way a check parses it, so encoded words are decoded before
    // RuleMatches sees them.
    ParseHeaderLine(c.header, m, HeaderFields::kEnvelope);
    EXPECT_EQ(RuleMatches(rule, m), c.expected) << c.header;
  }
}

TEST_F(Engine, OnlyTheFirstMatchingEnabledRuleNotifiesAndActs) {
  // Disabled and without conditions: it would match anything, yet it is skipped.
  CNotification& disabled = AddRule();
  disabled.condition.Enabled = 0;
  disabled.Message = 1;
  CNotification& first = AddRule();
  // The beep is turned off so that the logged lines show only the message window.
  first.Beep = 0;
  first.Message = 1;
  // %b takes the sender's name and %s the subject, as the expected message line shows.
  first.MessageBoxText = "From %b about %s";
  first.action.Hide = 1;
  // Delete action; no "delete" line is expected, because the earlier rule matched first.
  CNotification& second = AddRule();
  second.action.ActionType = 3;
  CMessageSummary& m = Add("a", MessageState::New);
  m.from.name = "Ann";

  bool notified = false;
  // MatchAndAct reports the match, and sets notified because a message window was shown.
  EXPECT_TRUE(engine.MatchAndAct(m, notified, false));
  EXPECT_TRUE(notified);
  EXPECT_EQ(
      host.events,
      (std::vector<std::string>{"message Ann | Subject a | 2024/05/06 07:08:09 | From Ann about Subject a"}));
  // The first rule's hide action sets the state to Hidden.
  EXPECT_EQ(m.state, MessageState::Hidden);
}

TEST_F(Engine, IgnoreRuleSilencesAndClearsTheIndication) {
  CNotification& ignore = AddRule();
  // NoNotify: a match is silent and the message counts as notified.
  ignore.NoNotify = 1;
  ignore.condition.AuthorCondition = 1;
  ignore.condition.AuthorText = "a@example.org";
  Add("a", MessageState::New);
  Icon().acknowledged = false;
  Icon().flashing = true;

  engine.NotifyNewMessages(false, false);
  // Nothing at all is logged: no default beep follows, since the only new message matched a rule.
  EXPECT_TRUE(host.events.empty());
  EXPECT_EQ(States(), (std::vector<MessageState>{MessageState::Notified}));
  EXPECT_EQ(Icon().newCount, 0);
  // The ignored message leaves newCount but stays in unreadCount, since the account is IMAP.
  EXPECT_EQ(Icon().unreadCount, 1);
  EXPECT_TRUE(Icon().acknowledged);
  // The indication is cleared: acknowledged is set and flashing stops.
  EXPECT_FALSE(Icon().flashing);
}

TEST_F(Engine, UseDefaultModes) {
  struct Case {
    UseDefaultMode mode;
    std::vector<std::string> events;
  } cases[] = {
      {UseDefaultMode::Always, {"message b@example.org | Subject b | 2024/05/06 07:08:09 | rule", "beep"}},
      {UseDefaultMode::WhenNoCustomMatches,
       {"message b@example.org | Subject b | 2024/05/06 07:08:09 | rule", "beep"}},
      {UseDefaultMode::Never, {"message b@example.org | Subject b | 2024/05/06 07:08:09 | rule"}},
  };
  for (const Case& c : cases) {
    CNotificationList list;
    list.SetDefault(std::make_unique<CDefaultNotification>());
    list.Default()->Envelope = 0;
    // The rule matches only message b; a and c are left to the default notification, depending on
    // the mode.
    list.UseDefault = static_cast<std::int32_t>(c.mode);
    CNotification& rule = list.Append(std::make_unique<CNotification>());
    rule.Beep = 0;
    rule.Message = 1;
    rule.MessageBoxText = "rule";
    rule.condition.SubjectCondition = 1;
    rule.condition.SubjectText = "subject b";
    CMessageList list3;
    list3.Append(Message("a", MessageState::New));
    list3.Append(Message("b", MessageState::New));
    // Message c belongs to the POP3 account, so it counts as new but not as unread.
    list3.Append(Message("c", MessageState::New, "2"));
    CRecordingHost recorder;
    // A separate engine and recorder per mode, so each case's lines start empty.
    CNotificationEngine run(list, accounts, icons, list3, recorder);
    run.NotifyNewMessages(false, false);
    // One beep for the whole run, however many messages the default notification covers.
    EXPECT_EQ(recorder.events, c.events) << static_cast<int>(c.mode);
    EXPECT_EQ(Icon().newCount, 3);     // heard or not, every message counts as new
    EXPECT_EQ(Icon().unreadCount, 2);  // the POP3 account's message is never unread
    EXPECT_TRUE(Icon().flashing);
  }
}

// The open window lists keys: whenever a pass lists new mail or destroys records it must reload,
// whether or not the default notification brought it up.
TEST_F(Engine, AnOpenEnvelopeWindowReloadsWheneverThePassChangedTheList) {
  // Every mode, with or without a silent rule, with or without a record to destroy: the pass lists
  // new message a each time.
  for (const auto mode : {UseDefaultMode::Always, UseDefaultMode::WhenNoCustomMatches, UseDefaultMode::Never})
    for (const int noNotify : {0, 1})
      for (const bool gone : {false, true}) {
        CNotificationList list;
        list.SetDefault(std::make_unique<CDefaultNotification>());
        list.Default()->Envelope = 0;
        list.Default()->Beep = 0;
        list.UseDefault = static_cast<std::int32_t>(mode);
        CNotification& rule = list.Append(std::make_unique<CNotification>());
        rule.Beep = 0;
        rule.NoNotify = noNotify;
        rule.condition.SubjectCondition = 1;
        rule.condition.SubjectText = "subject a";
        CMessageList listed;
        listed.Append(Message("a", MessageState::New));
        listed.Append(Message("seen", MessageState::Notified));
        // An Unconfirmed record is destroyed by the pass, which leaves two messages.
        if (gone) listed.Append(Message("gone", MessageState::Unconfirmed));
        CRecordingHost recorder;
        recorder.envelopeOpen = true;
        CNotificationEngine run(list, accounts, icons, listed, recorder);
        run.NotifyNewMessages(false, false);
        const int shown =
            static_cast<int>(std::count(recorder.events.begin(), recorder.events.end(), "envelope"));
        // The open window must get exactly one reload, whether it is shown again or refreshed.
        EXPECT_EQ(shown + recorder.envelopeRefreshes, 1)
            << static_cast<int>(mode) << " noNotify " << noNotify << " gone " << gone;
        EXPECT_EQ(listed.Count(), 2u);
      }

  // Nothing new and nothing gone, or no window: nothing to reload.
  for (const bool open : {true, false}) {
    CMessageList listed;
    listed.Append(Message("seen", MessageState::Notified));
    // Without the window, a destroyed record still needs no reload; with the window, nothing
    // changed.
    if (!open) listed.Append(Message("gone", MessageState::Unconfirmed));
    CRecordingHost recorder;
    recorder.envelopeOpen = open;
    CNotificationEngine run(notifications, accounts, icons, listed, recorder);
    run.NotifyNewMessages(false, false);
    EXPECT_EQ(recorder.envelopeRefreshes, 0) << open;
    // With no new message the default notification does not run, so not even a beep is logged.
    EXPECT_TRUE(recorder.events.empty()) << open;
  }
}

TEST_F(Engine, StatesAfterARunAndPurge) {
  CNotification& hide = AddRule();
  hide.Beep = 0;
  hide.action.Hide = 1;
  // Hide rule with its beep off: the message is notified silently and then hidden.
  hide.condition.SubjectCondition = 1;
  hide.condition.SubjectText = "Subject hide";
  CNotification& remove = AddRule();
  remove.Beep = 0;
  // Delete rule matching the message of the Home account.
  remove.action.ActionType = 3;
  remove.condition.SubjectCondition = 1;
  remove.condition.SubjectText = "Subject delete";
  Add("old", MessageState::Old);
  Add("gone", MessageState::Unconfirmed);
  Add("new", MessageState::New);
  Add("hide", MessageState::New);
  Add("delete", MessageState::New, "2");
  Add("seen", MessageState::Notified);

  engine.NotifyNewMessages(false, false);
  // The Unconfirmed record and the deleted message have left the list; the rest keep their order.
  ASSERT_EQ(messages.Count(), 4u);
  EXPECT_EQ(messages.At(0)->identity, "old");
  EXPECT_EQ(messages.At(1)->identity, "new");
  EXPECT_EQ(messages.At(2)->identity, "hide");
  EXPECT_EQ(messages.At(3)->identity, "seen");
  EXPECT_EQ(States(), (std::vector<MessageState>{MessageState::Old, MessageState::Notified,
                                                 MessageState::Hidden, MessageState::Notified}));
  // The delete goes to the host with the account name and the identity. The one beep is the
  // default notification's, for message new, which no rule matched.
  EXPECT_EQ(host.events, (std::vector<std::string>{"delete Home delete", "beep"}));
  // new, hide (rule-notified) and seen count; old only as unread.
  EXPECT_EQ(Icon().newCount, 3);
  // Every listed message is unread here, since all are on the IMAP account.
  EXPECT_EQ(Icon().unreadCount, 4);
}

TEST_F(Engine, DefaultNotificationRunsOnceInItsOrder) {
  CDefaultNotification& d = *notifications.Default();
  d.MediaFile = 1;
  d.MediaFilePath = "chime.exe";
  // The default notification's parameters reach the host as stored, without expansion.
  d.MediaFileParams = "%S & more";
  d.MediaFileDir = "C:\\media";
  d.RunMail = 1;
  d.RunMailAccountID = "2";
  d.Envelope = 1;
  Add("a", MessageState::New);
  Add("b", MessageState::New);

  engine.NotifyNewMessages(false, false);
  // Beep, media file, envelope window, then the mail program of account 2, once for both messages.
  EXPECT_EQ(host.events, (std::vector<std::string>{"beep", "play chime.exe | %S & more | C:\\media",
                                                   "envelope", "run home.exe"}));

  // An open envelope window is reloaded even when the default does not show it.
  host.events.clear();
  host.envelopeOpen = true;
  d.Envelope = 0;
  d.MediaFile = 0;
  d.RunMail = 0;
  // A third new message, so the second pass has something to notify.
  Add("c", MessageState::New);
  engine.NotifyNewMessages(false, false);
  // With the window open and Envelope off, the logged "envelope" line still follows the beep.
  EXPECT_EQ(host.events, (std::vector<std::string>{"beep", "envelope"}));
}

TEST_F(Engine, RepeatRunsNotifyRulesWhosePeriodEndedAndNeverActAgain) {
  CNotification& repeating = AddRule();
  repeating.Repeat = 1;
  // With two minutes, the second tick after the timer starts ends the period.
  repeating.RepeatMinutes = 2;
  repeating.Beep = 0;
  repeating.Message = 1;
  repeating.MessageBoxText = "again";
  // Print action, run only on the first notification.
  repeating.action.ActionType = 4;
  repeating.condition.SubjectCondition = 2;
  repeating.condition.SubjectText = "Subject r";
  CNotification& quiet = AddRule();
  quiet.Repeat = 1;
  // Five minutes, so this rule's period does not end within two ticks.
  quiet.RepeatMinutes = 5;
  quiet.condition.SubjectCondition = 2;
  quiet.condition.SubjectText = "Subject q";
  CMessageSummary& before = Add("r-before", MessageState::Notified);
  // Found before the stamp the timer is started with, so it is outside the repeated batch.
  before.foundStamp = "2024/05/06 07:00:00";
  Add("r1", MessageState::New);
  Add("q1", MessageState::New);
  engine.NotifyNewMessages(false, false);
  // r1 gets the message window and its print action inside a wait cursor; r-before, already
  // notified, gets nothing.
  EXPECT_EQ(host.events,
            (std::vector<std::string>{"message r1@example.org | Subject r1 | 2024/05/06 07:08:09 | again",
                                      "wait cursor", "print Work r1", "arrow cursor", "beep", "beep"}));

  host.events.clear();
  // Starting the timer logs "set timer 99" and marks the batch by its stamp.
  notifications.StartRepeatTimer(host, "2024/05/06 07:08:09");
  // The first tick ends no period; the second ends the two-minute one.
  EXPECT_FALSE(notifications.RepeatTick());
  ASSERT_TRUE(notifications.RepeatTick());
  engine.NotifyNewMessages(false, true);
  // Only the rule whose period ended at this tick, for the batch that started the timer; the
  // default notification does not repeat.
  EXPECT_EQ(host.events,
            (std::vector<std::string>{"set timer 99",
                                      "message r1@example.org | Subject r1 | 2024/05/06 07:08:09 | again"}));
}

TEST_F(Engine, NotifyAgainRepeatsNotificationsOnly) {
  CNotification& rule = AddRule();
  rule.action.ActionType = 3;
  rule.condition.SubjectCondition = 1;
  rule.condition.SubjectText = "Subject a";
  Add("a", MessageState::Notified);
  Icon().acknowledged = true;

  // A forced pass over an already notified message repeats the notifications and leaves the action
  // out.
  engine.NotifyNewMessages(true, false);
  EXPECT_EQ(host.events, (std::vector<std::string>{"beep", "beep"}));  // the rule, then the default
  EXPECT_EQ(States(), (std::vector<MessageState>{MessageState::Notified}));
  EXPECT_TRUE(Icon().acknowledged);  // Notify Again does not raise the indication again

  // Nothing new or notified: nothing shown, the indication cleared, the timer stopped.
  messages.DeleteAll();
  Add("b", MessageState::Old);
  host.events.clear();
  // With the default repeating, the timer starts, and the empty forced pass must stop it.
  notifications.Default()->Repeat = 1;
  notifications.StartRepeatTimer(host, "2024/05/06 07:08:09");
  Icon().acknowledged = false;
  // Only an Old message is left: nothing is shown, and the indication and the timer are cleared.
  engine.NotifyNewMessages(true, false);
  EXPECT_EQ(host.events, (std::vector<std::string>{"set timer 99", "kill timer 99"}));
  EXPECT_TRUE(Icon().acknowledged);
  EXPECT_FALSE(notifications.RepeatTimerActive());
}

TEST_F(Engine, APassDoesNotRunInsideItself) {
  struct Case {
    const char* what;
    bool message;
    bool media;
  } cases[] = {{"message window", true, false}, {"media file", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture is shared across the loop, so rules, messages and lines are reset for each case.
    notifications.Clear();
    messages.DeleteAll();
    host.events.clear();
    CNotification& rule = AddRule();
    rule.Beep = 0;
    rule.Message = c.message;
    rule.MediaFile = c.media;
    rule.MediaFilePath = "clip.avi";
    rule.Repeat = 1;
    rule.RepeatMinutes = 1;  // every tick ends a period
    rule.action.ActionType = 4;
    Add("a", MessageState::New);
    notifications.StartRepeatTimer(host, "2024/05/06 07:08:09");
    // Runs inside the first message window or media file. It checks that a pass is in progress,
    // then calls both entry points, which must drop their calls.
    host.inside = [&] {
      EXPECT_TRUE(engine.Notifying());
      engine.RepeatTick();
      engine.NotifyAgain();
    };
    engine.NotifyNewMessages(false, false);

    auto shown = std::count_if(host.events.begin(), host.events.end(), [](const std::string& e) {
      return e.rfind("message ", 0) == 0 || e.rfind("play ", 0) == 0;
    });
    EXPECT_EQ(shown, 1) << "the inner pass notified again";
    // The print action ran once: the dropped inner calls added no second run.
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "print Work a"), 1);
    // The dropped tick was not counted, so the period still lies ahead.
    EXPECT_EQ(rule.repeatCounter, 0) << "the tick inside the pass was counted";
    EXPECT_EQ(States(), (std::vector<MessageState>{MessageState::Notified}));

    // Once the pass is over, both run again.
    EXPECT_FALSE(engine.Notifying());
    host.events.clear();
    // After the pass, the tick ends the one-minute period and Notify Again runs: two more
    // notifications.
    engine.RepeatTick();
    engine.NotifyAgain();
    EXPECT_EQ(std::count_if(host.events.begin(), host.events.end(),
                            [](const std::string& e) {
                              return e.rfind("message ", 0) == 0 || e.rfind("play ", 0) == 0;
                            }),
              2);
    // Stops the timer so that the next case starts it from nothing.
    notifications.StopRepeatTimer(host);
  }
}

TEST_F(Engine, APassThatThrowsLetsTheNextOneRun) {
  CNotification& rule = AddRule();
  rule.Beep = 0;
  rule.Message = 1;
  Add("a", MessageState::New);
  // The exception leaves the pass from inside the message window.
  host.inside = [] { throw std::runtime_error("out of memory"); };
  EXPECT_THROW(engine.NotifyNewMessages(false, false), std::runtime_error);
  // The in-progress flag is cleared even though the pass ended with an exception.
  EXPECT_FALSE(engine.Notifying());
  host.events.clear();
  engine.NotifyAgain();
  // The rule has no message text, so the line ends empty.
  EXPECT_EQ(host.events.front(), "message a@example.org | Subject a | 2024/05/06 07:08:09 | ");
}

TEST_F(Engine, ActionsReachTheHostWithTheirRecipients) {
  CNotification& forward = AddRule();
  forward.Beep = 0;
  forward.action.ActionType = 1;
  // Spaces are dropped, both separators end an address, and the empty piece between two commas
  // gives no recipient.
  forward.action.ActionTo = "a@x; b@y,,c @z ";
  forward.action.ActionText = "FYI";
  forward.condition.SubjectCondition = 1;
  forward.condition.SubjectText = "Subject f";
  CNotification& reply = AddRule();
  reply.Beep = 0;
  // Silent reply: notified stays false, while the reply is still sent.
  reply.NoNotify = 1;
  reply.action.ActionType = 2;
  reply.action.IncludeOrigText = 0;
  reply.RunMail = 1;
  // Account 1's mail program is started for each message this rule matches, including r2 of
  // account 2.
  reply.RunMailAccountID = "1";
  reply.condition.SubjectCondition = 2;
  reply.condition.SubjectText = "Subject r";

  bool notified = false;
  engine.MatchAndAct(Add("f", MessageState::New), notified, false);
  CMessageSummary& toSender = Add("r1", MessageState::New);
  engine.MatchAndAct(toSender, notified, false);
  EXPECT_FALSE(notified);
  CMessageSummary& toReplyTo = Add("r2", MessageState::New, "2");
  // A Reply-To address takes the place of the sender as the reply's recipient.
  toReplyTo.replyTo = CMailAddress(CMailAddress::kSender);
  toReplyTo.replyTo.address = "list@example.org";
  engine.MatchAndAct(toReplyTo, notified, false);
  // A message whose account is gone matches, but gets no action.
  CMessageSummary& lost = Add("lost", MessageState::New, "9");
  lost.subject = "Subject f";
  // Account 9 does not exist: the forward rule matches, nothing is sent, and the state stays New.
  EXPECT_TRUE(engine.MatchAndAct(lost, notified, false));

  EXPECT_EQ(host.events, (std::vector<std::string>{
                             "send Work FW: Subject f to [a@x] [b@y] [c@z] | FYI | quoted",
                             "run work.exe",
                             "send Work Re: Subject r1 to [r1@example.org] |  | alone",
                             "run work.exe",
                             "send Home Re: Subject r2 to [list@example.org] |  | alone",
                         }));
  EXPECT_EQ(lost.state, MessageState::New);
}

TEST_F(Engine, ForwardAddressesStayWhole) {
  // An address of more than 80 characters must come back whole.
  const std::string longAddress = std::string(80, 'x') + "@example.org";
  const auto to = ForwardRecipients(longAddress + ";y");
  ASSERT_EQ(to.size(), 2u);
  EXPECT_EQ(to[0].address, longAddress);
  EXPECT_EQ(to[0].kind, CMailAddress::kTo);
  EXPECT_EQ(to[1].address, "y");
}

TEST_F(Engine, AcknowledgeClearMarksNewNotifiedAndStopsTheTimer) {
  notifications.Default()->Repeat = 1;
  notifications.StartRepeatTimer(host, "x");
  Add("a", MessageState::New);
  Add("b", MessageState::Old);
  // Acknowledge(0) is new mail arriving: the timer and the states stay as they are.
  engine.Acknowledge(0);
  EXPECT_TRUE(notifications.RepeatTimerActive());
  EXPECT_EQ(States(), (std::vector<MessageState>{MessageState::New, MessageState::Old}));
  // Acknowledge(1) stops the timer, turns New into Notified, leaves Old alone and sets
  // acknowledged.
  engine.Acknowledge(1);
  EXPECT_FALSE(notifications.RepeatTimerActive());
  EXPECT_EQ(States(), (std::vector<MessageState>{MessageState::Notified, MessageState::Old}));
  EXPECT_TRUE(Icon().acknowledged);
}

TEST_F(Engine, CheckQuestions) {
  // Follows the default notification's Envelope flag, which the fixture turned off.
  EXPECT_FALSE(engine.ShowEnvelopeOnNewMail());
  notifications.Default()->Envelope = 1;
  EXPECT_TRUE(engine.ShowEnvelopeOnNewMail());

  // No media file set, so nothing is played and false is returned.
  EXPECT_FALSE(engine.PlayStayConnectedSound());
  notifications.stayConnected.MediaFile = 1;
  notifications.stayConnected.MediaFilePath = "ring.wav";
  notifications.stayConnected.MediaFileParams = "%S";
  EXPECT_TRUE(engine.PlayStayConnectedSound());
  // Parameters go out as stored, and the directory is empty.
  EXPECT_EQ(host.events, (std::vector<std::string>{"play ring.wav | %S | "}));
}

class Expansion : public Engine {
 protected:
  void SetUp() override {
    Engine::SetUp();
    // Every field differs, so each sequence's output can be told apart.
    m = Message("id", MessageState::New);
    m->from.address = "ann@example.org";
    m->from.name = "Ann";
    m->subject = "Lunch";
    // %T gives only the part after the blank line.
    m->text.SetText("Subject: Lunch\r\n\r\nAt noon", -1);
  }
  std::string Expand(const std::optional<std::string>& t, std::size_t size = kExpandBufferSize,
                     ParamQuoting q = ParamQuoting::None) {
    return ExpandSpecialParams(size, t, *m, accounts, q);
  }
  std::unique_ptr<CMessageSummary> m;
};

TEST_F(Expansion, Sequences) {
  struct Case {
    const char* templ;
    const char* expected;
  } cases[] = {
      {"%N|%A|%B|%D|%T|%S", "Work|ann@example.org|Ann|2024/05/06 07:08:09|At noon|Lunch"},
      {"%n|%a|%b|%d|%t|%s", "Work|ann@example.org|Ann|2024/05/06 07:08:09|At noon|Lunch"},
      {"100%", "100%"},           // a trailing percent sign stays
      {"a%%S b", "a%S b"},        // one percent sign, then the rest
      {"%x%S %5", "%xLunch %5"},  // unknown sequences stay, the next character counts normally
      {"%%%S", "%Lunch"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(std::string(c.templ)), c.expected) << c.templ;
  // A missing template gives an empty result.
  EXPECT_EQ(Expand(std::nullopt), "");

  m->from.name.clear();
  m->accountId = "9";
  m->text.Clear();
  // Without a name, %B falls back to the address; an unknown account gives %N nothing, and a
  // message without text gives %T nothing.
  EXPECT_EQ(Expand(std::string("[%N][%B][%T]")), "[][ann@example.org][]");
}

TEST_F(Expansion, BufferLimits) {
  struct Case {
    const char* templ;
    std::size_t size;
    const char* expected;
  } cases[] = {
      {"ab%Scd", 5, "abcd"},  // a field that does not fit whole is left out
      {"%A%S", 8, "Lunch"},   // a shorter one after it still fits
      {"x%T", 6, "xAt n"},    // the text gives as much as fits
      {"abcdef", 4, "abc"},   // template characters beyond the buffer are dropped
      {"%%%%", 2, "%"},      {"abc", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(std::string(c.templ), c.size), c.expected) << c.templ;

  // A 5000-byte body cannot fit: the output fills 2047 bytes with "<" and 2046 b's, and the ">" is
  // lost.
  m->text.SetText("H: v\r\n\r\n" + std::string(5000, 'b'), -1);
  const std::string full = Expand(std::string("<%T>"));
  EXPECT_EQ(full.size(), kExpandBufferSize - 1);
  EXPECT_EQ(full, "<" + std::string(kExpandBufferSize - 2, 'b'));
  // No character is split at the end.
  EXPECT_EQ(Expand(std::string("a\xC3\xA9"), 3), "a");
}

TEST_F(Expansion, CommandLineFieldsCannotStartAnotherCommand) {
  m->subject = "x\" & del /q *.* & \"";
  m->from.name = "50% off!";
  m->from.address = "C:\\dir\\";
  // The CRLF inside the body becomes two spaces under command-line quoting.
  m->text.SetText("H: v\r\n\r\nline one\r\ncalc.exe", -1);
  struct Case {
    const char* templ;
    const char* expected;
  } cases[] = {
      {"%S", "\"x' & del /q *.* & '\""},
      {"/s \"%S\"", "/s \"x' & del /q *.* & '\""},  // already inside the template's quotes
      {"%B", "\"50_ off_\""},
      {"%A", "\"C:\\dir\\\\\""},  // a trailing backslash cannot escape the closing quote
      {"%T", "\"line one  calc.exe\""},
      {"%D %%", "\"2024/05/06 07:08:09\" %"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Expand(std::string(c.templ), kExpandBufferSize, ParamQuoting::CommandLine), c.expected)
        << c.templ;

  // A cut text still ends with its closing quote inside the buffer.
  EXPECT_EQ(Expand(std::string("%T"), 8, ParamQuoting::CommandLine), "\"line \"");
  // The quoted subject is longer than 7 bytes, so it is left out whole rather than cut.
  EXPECT_EQ(Expand(std::string("%S"), 8, ParamQuoting::CommandLine), "");
}

TEST_F(Engine, MediaParametersAreExpandedAndQuoted) {
  CNotification& rule = AddRule();
  rule.Beep = 0;
  rule.MediaFile = 1;
  rule.MediaFilePath = "notify.bat";
  // A rule's parameters are expanded with command-line quoting: %S becomes the quoted subject and
  // %%S stays a literal %S.
  rule.MediaFileParams = "%S %%S";
  CMessageSummary& m = Add("a", MessageState::New);
  m.subject = "hi & calc";
  bool notified = false;
  engine.MatchAndAct(m, notified, false);
  EXPECT_EQ(host.events, (std::vector<std::string>{"play notify.bat | \"hi & calc\" %S | "}));
}

}  // namespace tw
