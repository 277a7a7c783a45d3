/*
 * Tests the check engine with no network: scripted accounts hand it fixed message lists and fail
 * on cue, a recording host writes down every callback it makes, and a scripted dialer answers
 * dial-up questions. Each test runs checks through the rig's Check or engine.CheckAccounts, moving
 * the rig's clock between them, then reads message states, icon counts, the activity log in
 * written order and the host's and dialer's call lists. Looping tests clear accounts, messages and
 * log at the start of each case, since states found by earlier checks would otherwise carry over
 * and references returned by Add would outlive their accounts.
 */
#include "check_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check_rig.h"
#include "mail_account.h"
#include "mail_exceptions.h"
#include "mail_icon.h"
#include "message_list.h"
#include "network.h"

namespace tw {

namespace {

// One scripted message: its identity, the text handed over as its received date, and whether
// IsUnread reports it unread.
struct CScriptedMessage {
  std::string identity;
  std::string date;
  bool unread = true;
};

// Cancelled: the user stops the check while the walk waits; CancelledUnderTls: the same, with
// the wait's exception wrapped by a TLS layer.
enum class Failure { ReadError, Refusal, OutOfMemory, OutOfMemoryInText, Cancelled, CancelledUnderTls };

class CScriptedSource : public CMailSource {
 public:
  std::vector<CScriptedMessage> messages;
  int throwAfter = -1;  // a failure after that many messages
  Failure failure = Failure::ReadError;
  bool GetNextSummary(bool& first, CMessageSummary& summary) override {
    if (first) m_next = 0;
    first = false;
    // With throwAfter 1 the first call returns a summary and the second fails, so exactly one
    // message is listed before the failure. OutOfMemoryInText breaks out and lets the listing go
    // on; its failure comes from GetMessageText instead.
    if (throwAfter >= 0 && static_cast<int>(m_next) == throwAfter) switch (failure) {
        case Failure::ReadError:
          throw CSocketException(CSocketException::kRead, "Connection reset while reading");
        case Failure::Refusal:
          throw CMessageException(CMessageException::kImap4General, "NO Mailbox is locked");
        case Failure::OutOfMemory: throw std::bad_alloc();
        case Failure::OutOfMemoryInText: break;
        // The cancel is requested before the throw, as a user's stop would be, so the engine meets
        // both the request and the exception.
        case Failure::Cancelled: RequestNetworkCancel(); throw CCancelledException();
        case Failure::CancelledUnderTls:
          RequestNetworkCancel();
          throw CSocketException(CSocketException::kConnect,
                                 "TLS handshake with host failed: Check cancelled.");
      }
    // m_next is reset only when the caller passes first as true; past the end the walk reports no
    // more messages.
    if (m_next >= messages.size()) return false;
    // Cleared each time so that nothing from a previous fill of the summary carries over.
    summary.ClearHeaderFields();
    summary.identity = messages[m_next].identity;
    summary.dateReceived = messages[m_next].date;
    summary.subject = "Subject " + messages[m_next].identity;
    ++m_next;
    return true;
  }
  // Only the message at index throwAfter fails, and only in the OutOfMemoryInText case; every
  // other fetch returns false without filling anything.
  bool GetMessageText(CMessageSummary& summary, bool) override {
    if (failure == Failure::OutOfMemoryInText && throwAfter >= 0 &&
        static_cast<std::size_t>(throwAfter) < messages.size() &&
        summary.identity == messages[throwAfter].identity)
      throw std::bad_alloc();
    return false;
  }
  bool DeleteMessage(const std::string&) override { return false; }
  // An identity not in the script counts as unread.
  bool IsUnread(const std::string& identity) override {
    for (const auto& m : messages)
      if (m.identity == identity) return m.unread;
    return true;
  }

 private:
  std::size_t m_next = 0;
};

// An account whose mailbox is a script; it answers like an IMAP4 account, so its messages
// count as unread.
class CScriptedAccount : public CMailAccount {
 public:
  // Owned by the account and handed out by OpenMailSource, so tests can edit the script between
  // checks.
  CScriptedSource source;
  bool openFails = false;
  bool openRunsOutOfMemory = false;
  bool openCancelled = false;  // stopped while logging in, which logs the wait's text
  int ended = 0;
  int closed = 0;
  CActivityLog* log = nullptr;
  std::int32_t Kind() const override { return kMailSystemImap4; }
  bool ValidateMailbox(CAccountValidation&) const override { return true; }
  // Out of memory is checked first, then a cancel, then a plain connect failure. A cancelled login
  // writes the cancelled exception's own message to the log and returns no source.
  CMailSource* OpenMailSource(PromptOwner, bool) override {
    if (openRunsOutOfMemory) throw std::bad_alloc();
    if (openCancelled) {
      RequestNetworkCancel();
      if (log) log->AddError(CCancelledException().Message());
      return nullptr;
    }
    if (!openFails) return &source;
    if (log) log->AddError("Unable to connect to server " + name);
    return nullptr;
  }
  // Counted so tests can see that each walked account ends its check once and which accounts had
  // their source closed.
  void EndCheck() override { ++ended; }
  void CloseMailSource() override { ++closed; }
  std::unique_ptr<CMailAccount> Clone() const override { return nullptr; }
};

// Records callbacks as strings in call order, so tests compare whole sequences.
class CRecordingCheckHost : public CCheckHost {
 public:
  explicit CRecordingCheckHost(CIconList& list) : icons(&list) {}
  std::vector<std::string> events;
  CMessageList* messages = nullptr;
  CIconList* icons = nullptr;
  bool notify = false;  // run the plain notification pass
  bool showEnvelope = false;
  bool needsText = false;
  int newAtNotify = 0;  // New messages the last notification pass was given
  void InitializeCom() override { events.push_back("com on"); }
  void UninitializeCom() override { events.push_back("com off"); }
  void RememberSelection() override { events.push_back("remember selection"); }
  void RefreshEnvelope() override { events.push_back("refresh envelope"); }
  void OpenEnvelopeWindow() override { events.push_back("open envelope"); }
  void ShowChecking(const std::string& id) override { events.push_back("checking " + id); }
  void UpdateIcons(const std::string& id) override { events.push_back("update " + id); }
  void UpdateAllIcons() override { events.push_back("update all"); }
  bool ShowEnvelopeOnNewMail() override { return showEnvelope; }
  bool NeedsMessageText() override { return needsText; }
  bool PlayStayConnectedSound() override {
    events.push_back("stay sound");
    return true;
  }
  void ResetRepeatCounters() override { events.push_back("reset repeat"); }
  // Counts New messages before the optional plain pass, which changes their states.
  void NotifyNewMessages(CAccountList&, CMessageList& list) override {
    events.push_back("notify");
    newAtNotify = 0;
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list.At(i)->state == MessageState::New) ++newAtNotify;
    if (notify) NotifyWithoutRules(list, *icons);
  }
  void StartRepeatTimer(const std::string& stamp) override { events.push_back("repeat from " + stamp); }
};

// A dialer that keeps one connection by entry name and answers as the dial-up server would.
class CFakeDialer : public CDialer {
 public:
  std::string upEntry;  // the connection that is up, empty for none
  bool dialFails = false;
  bool stay = false;
  std::vector<std::string> calls;
  void Reset() override { calls.push_back("reset"); }
  // An account with no connectionType needs no dial-up. Otherwise any entry being up sets
  // anyConnected, and that is enough for kDialAnyConnection; other options count as connected only
  // when the entry up is the account's own. Example: upEntry "Other", account entry "Home",
  // default option gives anyConnected true, connected false.
  bool QueryDialup(CMailAccount& account, bool& needed, bool& connected, bool& anyConnected) override {
    needed = connected = anyConnected = false;
    if (!account.dialup.connectionType) return true;
    needed = true;
    connected = !upEntry.empty();
    if (connected) {
      anyConnected = true;
      if (account.dialOption == kDialAnyConnection) return true;
    }
    connected = !upEntry.empty() && upEntry == account.dialup.rasEntry;
    return true;
  }
  // Records every attempt, even one refused because the account may not dial; a success brings the
  // account's own entry up.
  bool Dial(CMailAccount& account, bool& connected, bool& dialled) override {
    calls.push_back("dial " + account.dialup.rasEntry);
    dialled = false;
    if (dialFails || !account.dialIfNeeded) return false;
    upEntry = account.dialup.rasEntry;
    connected = dialled = true;
    return true;
  }
  void HangUp(CMailAccount& account) override {
    calls.push_back("hang up by " + account.name);
    upEntry.clear();
  }
  // Records all four arguments, so "ask stay 1 0 15 Home" reads as new count 1, option 0, 15
  // seconds, entry Home.
  bool AskStayConnected(PromptOwner, int newCount, int option, int seconds,
                        const std::string& entry) override {
    calls.push_back("ask stay " + std::to_string(newCount) + " " + std::to_string(option) + " " +
                    std::to_string(seconds) + " " + entry);
    return stay;
  }
};

// The log keeps its newest entry first; walking it backwards gives lines in the order written, so
// back() is the latest.
std::vector<std::string> Lines(const CActivityLog& log) {
  std::vector<std::string> lines;
  for (auto it = log.Entries().rbegin(); it != log.Entries().rend(); ++it) lines.push_back(it->text);
  return lines;
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

class CheckEngine : public ::testing::Test, public testing::CCheckRig<CRecordingCheckHost, CFakeDialer> {
 protected:
  void SetUp() override {
    host.messages = &messages;
    auto icon = std::make_unique<CMailIcon>();
    icons.Append(std::move(icon));
  }
  // Each account is named "Account " plus its id, may dial, writes errors to the rig's log and
  // joins the one icon. The returned reference lasts only while accounts owns the account;
  // accounts.Clear ends it.
  CScriptedAccount& Add(const std::string& id, std::vector<CScriptedMessage> script = {}) {
    auto a = std::make_unique<CScriptedAccount>();
    a->id = id;
    a->name = "Account " + id;
    a->source.messages = std::move(script);
    a->SetDialIfNeeded(true);
    a->log = &log;
    CScriptedAccount& ref = *a;
    accounts.Append(std::move(a));
    icons.At(0)->AddAccountId(id);
    return ref;
  }
  // A message missing from the list reads as Removed, so one never listed and one dropped look the
  // same.
  MessageState StateOf(const std::string& account, const std::string& identity) {
    CMessageSummary* m = messages.Find(account, identity);
    return m ? m->state : MessageState::Removed;
  }
};

TEST_F(CheckEngine, NeverRunMailProgramMakesEverythingNewAndFoundAgainNotified) {
  Add("1", {{"a", "2001/01/01 10:00:00"}, {"b", ""}});
  EXPECT_TRUE(Check());
  EXPECT_EQ(StateOf("1", "a"), MessageState::New);
  EXPECT_EQ(StateOf("1", "b"), MessageState::New);
  // The found stamp is the rig clock's time of the check, not the message's own date.
  EXPECT_EQ(messages.Find("1", "a")->foundStamp, "2023/11/14 22:13:20");
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"Checking for mail on Account 1", "New mail count now 2.",
                                                  "Check completed. Total New mail count now 2."}));
  // "reset repeat" and "repeat from" appear because this check found new mail.
  EXPECT_EQ(host.events,
            (std::vector<std::string>{"remember selection", "com on", "checking 1", "update 1",
                                      "reset repeat", "notify", "repeat from 2023/11/14 22:13:20",
                                      "refresh envelope", "com off", "update all"}));
  EXPECT_EQ(icons.At(0)->newCount, 2);
  EXPECT_EQ(icons.At(0)->unreadCount, 2);
  EXPECT_NE(engine.LastCheckTime(), 0);

  // Found again in a normal check: Notified, even though it was still New.
  host.events.clear();
  clock.now += 600;
  EXPECT_TRUE(Check());
  // Found again, "a" becomes Notified while keeping the found stamp of the check that first saw
  // it.
  EXPECT_EQ(StateOf("1", "a"), MessageState::Notified);
  EXPECT_EQ(messages.Find("1", "a")->foundStamp, "2023/11/14 22:13:20");
  EXPECT_TRUE(Has(host.events, "refresh envelope"));
  // No repeat reset, since nothing new was found this time.
  EXPECT_FALSE(Has(host.events, "reset repeat"));
  EXPECT_EQ(Lines(log).back(), "Check completed. Total New mail count now 2.");
}

TEST_F(CheckEngine, FirstCheckStampsMessagesWithTheirOwnDatesAgainstLastInbox) {
  CScriptedAccount& a = Add("1", {{"old", "2001/05/01 12:00:00"}, {"new", "2001/05/03 08:00:00"}});
  a.lastInbox = "2001/05/02 09:00:00";
  // firstCheck makes this check compare each message's own date with lastInbox; the engine clears
  // the flag afterwards.
  firstCheck = true;
  EXPECT_TRUE(Check());
  EXPECT_FALSE(firstCheck);
  // "old" (May 1) falls before lastInbox (May 2, 09:00) and is Old; "new" (May 3) falls after it
  // and is New. Only New counts toward newCount, while both count as unread, since the account
  // answers as IMAP4.
  EXPECT_EQ(StateOf("1", "old"), MessageState::Old);
  EXPECT_EQ(StateOf("1", "new"), MessageState::New);
  // The repeat timer starts from old's own date, not from the clock.
  EXPECT_TRUE(Has(host.events, "repeat from 2001/05/01 12:00:00"));
  EXPECT_TRUE(Has(Lines(log), "New mail count now 1."));
  EXPECT_EQ(icons.At(0)->newCount, 1);
  EXPECT_EQ(icons.At(0)->unreadCount, 2);

  // Later checks stamp a newly seen message with the check time, whatever its date says.
  a.source.messages.push_back({"late", "1999/01/01 00:00:00"});
  // "late" is dated 1999, before lastInbox, yet is New, because only the first check compares
  // dates.
  EXPECT_TRUE(Check());
  EXPECT_EQ(StateOf("1", "late"), MessageState::New);
  EXPECT_EQ(StateOf("1", "old"), MessageState::Old);
}

TEST_F(CheckEngine, LocalCheckKeepsStatesAndLogsOnlyNewMail) {
  Add("1", {{"a", ""}});
  // A local check leaves New messages New and logs a single line; repeating it with the same
  // message adds no line, so the log keeps one entry.
  EXPECT_TRUE(Check(CheckMode::Local));
  EXPECT_EQ(StateOf("1", "a"), MessageState::New);
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"Local MAPI check found new mail"}));
  EXPECT_TRUE(Check(CheckMode::Local));
  EXPECT_EQ(StateOf("1", "a"), MessageState::New);
  EXPECT_EQ(log.Count(), 1u);
  EXPECT_TRUE(Check(CheckMode::Normal));
  // Only a normal check moves a message found again to Notified.
  EXPECT_EQ(StateOf("1", "a"), MessageState::Notified);
}

TEST_F(CheckEngine, HiddenStaysHiddenAndGoneOrReadMessagesAreLeftUnconfirmed) {
  CScriptedAccount& a = Add("1", {{"keep", ""}, {"hide", ""}, {"gone", ""}, {"read", ""}});
  EXPECT_TRUE(Check());
  // Set by hand, as if the user had hidden the message.
  messages.Find("1", "hide")->state = MessageState::Hidden;
  // Index 2 is "gone".
  a.source.messages.erase(a.source.messages.begin() + 2);  // "gone" left the server
  a.source.messages.back().unread = false;                 // "read" was read elsewhere
  // A message no longer listed, or listed but read, becomes Unconfirmed; Hidden is kept. newCount
  // 1 counts only "keep".
  EXPECT_TRUE(Check());
  EXPECT_EQ(StateOf("1", "keep"), MessageState::Notified);
  EXPECT_EQ(StateOf("1", "hide"), MessageState::Hidden);
  EXPECT_EQ(StateOf("1", "gone"), MessageState::Unconfirmed);
  EXPECT_EQ(StateOf("1", "read"), MessageState::Unconfirmed);
  EXPECT_EQ(icons.At(0)->newCount, 1);

  // The notification pass drops what is no longer on the server.
  host.notify = true;
  // With the plain pass on, two of the four remain, and "gone" is among those dropped, while
  // "hide" keeps its state.
  EXPECT_TRUE(Check());
  EXPECT_EQ(messages.Count(), 2u);
  EXPECT_EQ(StateOf("1", "gone"), MessageState::Removed);
  EXPECT_EQ(StateOf("1", "hide"), MessageState::Hidden);
}

TEST_F(CheckEngine, OnlyACheckWhereEveryAccountSucceedsClearsTheErrorFlag) {
  Add("1", {{"a", ""}});
  CScriptedAccount& bad = Add("2", {{"b", ""}});
  bad.openFails = true;
  // One failing account fails the whole check and holds back the "Check completed" line, yet the
  // other account's message is still found and the failing account's icon still updated.
  EXPECT_FALSE(Check());
  EXPECT_TRUE(log.ErrorFlag());
  EXPECT_FALSE(Has(Lines(log), "Check completed. Total New mail count now 1."));
  EXPECT_EQ(StateOf("1", "a"), MessageState::New);
  EXPECT_TRUE(Has(host.events, "update 2"));

  bad.openFails = false;
  EXPECT_TRUE(Check());
  EXPECT_FALSE(log.ErrorFlag());
  EXPECT_EQ(Lines(log).back(), "Check completed. Total New mail count now 2.");
}

TEST_F(CheckEngine, ReadErrorEndsTheAccountButKeepsWhatWasFound) {
  CScriptedAccount& a = Add("1", {{"a", ""}, {"b", ""}});
  CScriptedAccount& b = Add("2", {{"c", ""}});
  a.source.throwAfter = 1;
  // Account 1 lists "a" and then fails, so "b" is never seen; account 2 is still checked. Both end
  // their check, but only account 1's source is closed.
  EXPECT_FALSE(Check());
  EXPECT_EQ(a.ended, 1);
  EXPECT_EQ(b.ended, 1);
  EXPECT_EQ(StateOf("1", "a"), MessageState::New);
  EXPECT_EQ(StateOf("2", "c"), MessageState::New);
  EXPECT_EQ(a.closed, 1);  // the next check logs in afresh
  EXPECT_EQ(b.closed, 0);
  EXPECT_TRUE(Has(Lines(log), "Connection reset while reading"));
  EXPECT_TRUE(log.ErrorFlag());
  EXPECT_FALSE(Has(Lines(log), "Check completed. Total New mail count now 2."));
}

TEST_F(CheckEngine, AFailedCheckLosesNothingAndAnnouncesNothingTwice) {
  struct Case {
    const char* name;
    Failure failure;
    bool atOpen;       // the failure comes before the mailbox is open
    const char* line;  // the error line
  } cases[] = {
      {"read error", Failure::ReadError, false, "Connection reset while reading"},
      {"refused listing", Failure::Refusal, false, "NO Mailbox is locked"},
      {"out of memory in the walk", Failure::OutOfMemory, false, "Out of memory while checking Account 1."},
      {"out of memory fetching a text", Failure::OutOfMemoryInText, false,
       "Out of memory while checking Account 1."},
      {"out of memory at login", Failure::OutOfMemory, true, "Out of memory while checking Account 1."},
  };
  // Each case starts afresh, so the accounts and references of the previous case are not used.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    accounts.Clear();
    messages.DeleteAll();
    log.Clear();
    host.notify = true;
    // Text is only fetched in the case whose failure lies in the fetch.
    host.needsText = c.failure == Failure::OutOfMemoryInText;
    CScriptedAccount& a = Add("1", {{"a", ""}, {"b", ""}, {"c", ""}});
    CScriptedAccount& other = Add("2");
    // a, b and c are all new, and the plain pass marks them Notified.
    EXPECT_TRUE(Check());
    EXPECT_EQ(host.newAtNotify, 3);

    // The next check fails after one new message: "d" is kept, "a" to "c" stay as they were.
    a.source.messages.insert(a.source.messages.begin(), {{"d", ""}, {"f", ""}});
    // After the insert the script is d, f, a, b, c and the listing fails once d is listed. In the
    // text case listing goes on and fetching f fails. At open the failure comes before any
    // listing, so only e is new: 1 rather than d and e, 2.
    a.source.throwAfter = 1;
    a.source.failure = c.failure;
    a.openRunsOutOfMemory = c.atOpen;
    other.source.messages = {{"e", ""}};
    EXPECT_FALSE(Check());
    std::vector<std::string> lines = Lines(log);
    EXPECT_TRUE(Has(lines, c.line));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("Check completed.", 0) == 0; }),
              1);  // the first check's only
    EXPECT_TRUE(log.ErrorFlag());
    // Account 1's source is closed after every failure kind, the failure at open included.
    EXPECT_EQ(a.closed, 1);
    EXPECT_EQ(StateOf("2", "e"), MessageState::Notified);  // the other account goes on
    for (const char* id : {"a", "b", "c"}) EXPECT_EQ(StateOf("1", id), MessageState::Notified) << id;
    EXPECT_EQ(host.newAtNotify, c.atOpen ? 1 : 2);

    // A clean check announces nothing again and runs no rule twice.
    a.source.throwAfter = -1;
    a.openRunsOutOfMemory = false;
    host.events.clear();
    EXPECT_TRUE(Check());
    // f alone is new now, or d and f when the open failed; six messages in all: a, b, c, d, f and
    // e.
    EXPECT_EQ(host.newAtNotify, c.atOpen ? 2 : 1);  // "f" (and "d"), found for the first time
    EXPECT_EQ(messages.Count(), 6u);
    EXPECT_FALSE(log.ErrorFlag());
  }
}

TEST_F(CheckEngine, StoppingACheckKeepsWhatWasFoundAndChecksNoFurtherAccount) {
  struct Case {
    const char* name;
    Failure failure;
    bool atLogin;
  } cases[] = {
      {"in the walk", Failure::Cancelled, false},
      {"under TLS", Failure::CancelledUnderTls, false},
      {"at login", Failure::Cancelled, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    accounts.Clear();
    messages.DeleteAll();
    log.Clear();
    host.notify = true;
    CScriptedAccount& a = Add("1", {{"a", ""}, {"b", ""}});
    CScriptedAccount& other = Add("2");
    EXPECT_TRUE(Check());

    // The script becomes d, f, a, b; the stop comes once d is listed, or at login before anything.
    a.source.messages.insert(a.source.messages.begin(), {{"d", ""}, {"f", ""}});
    a.source.throwAfter = 1;
    a.source.failure = c.failure;
    a.openCancelled = c.atLogin;
    other.source.messages = {{"e", ""}};
    host.events.clear();
    log.Clear();
    EXPECT_FALSE(Check());
    const std::vector<std::string> lines = Lines(log);
    // Exactly one "Check cancelled." line, whether the stop came as the cancelled exception,
    // inside a TLS connect error or at login.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Check cancelled."), 1)
        << ::testing::PrintToString(lines);
    EXPECT_FALSE(Has(lines, "Checking for mail on Account 2"));
    EXPECT_FALSE(Has(host.events, "checking 2"));
    // Account 2 comes after the stop and is never opened, so "e" is never listed.
    EXPECT_EQ(StateOf("2", "e"), MessageState::Removed);  // never listed
    for (const char* id : {"a", "b"}) EXPECT_EQ(StateOf("1", id), MessageState::Notified) << id;
    // The pass still runs and announces what the walk found before the stop.
    EXPECT_TRUE(Has(host.events, "notify"));
    EXPECT_TRUE(Has(host.events, "update all"));
    // d is announced unless the stop came at login; a source is closed only when the login
    // finished.
    EXPECT_EQ(host.newAtNotify, c.atLogin ? 0 : 1);
    EXPECT_EQ(a.closed, c.atLogin ? 0 : 1);  // a login that did not finish left no session
    // The request raised during the check is gone once it ends, so it cannot stop the next one.
    EXPECT_FALSE(NetworkCancelRequested());

    // The next check is not stopped by the old request.
    a.source.throwAfter = -1;
    a.openCancelled = false;
    EXPECT_TRUE(Check());
    EXPECT_EQ(StateOf("2", "e"), MessageState::Notified);
    // Five: a, b, d, f and e.
    EXPECT_EQ(messages.Count(), 5u);
  }
}

TEST_F(CheckEngine, AnAccountNamedTwiceIsWalkedOnce) {
  CScriptedAccount& a = Add("1", {{"a", ""}, {"b", ""}, {"c", ""}});
  host.notify = true;
  CAccountList twice(false);
  twice.AppendShared(&a);
  twice.AppendShared(&a);
  // The account appears twice in the list yet is walked and ended once, and each message reaches
  // the pass once as New.
  EXPECT_TRUE(engine.CheckAccounts(twice, messages, firstCheck, 0, CheckMode::Normal));
  EXPECT_EQ(host.newAtNotify, 3);
  EXPECT_EQ(a.ended, 1);
  const std::vector<std::string> lines = Lines(log);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Checking for mail on Account 1"), 1);
}

TEST_F(CheckEngine, AccountsAreCheckedInOrderOfTheirDialupEntries) {
  // Accounts are checked sorted by dial-up entry name, empty first: "" then Home then Work. The
  // sort reorders the rig's list itself, so "lan" ends up first.
  Add("work").dialup.rasEntry = "Work";
  Add("home").dialup.rasEntry = "Home";
  Add("lan");
  EXPECT_TRUE(Check());
  std::vector<std::string> order;
  for (const auto& line : Lines(log))
    if (line.rfind("Checking for mail on ", 0) == 0) order.push_back(line.substr(21));
  EXPECT_EQ(order, (std::vector<std::string>{"Account lan", "Account home", "Account work"}));
  EXPECT_EQ(accounts.At(0)->id, "lan");
}

namespace {
// The entry is what the dialer compares with upEntry; the default option counts only the account's
// own entry as connected.
void UseDialup(CMailAccount& a, const std::string& entry, std::int32_t option = kDialDefaultConnectionOnly) {
  a.SetDialOption(option);
  a.dialup.rasEntry = entry;
}
}  // namespace

TEST_F(CheckEngine, AccountsOnOneEntryShareOneDialAndHangUpOnce) {
  // Each account holds one message, so each question reports one new.
  for (const char* id : {"1", "2", "3"}) UseDialup(Add(id, {{std::string("m") + id, ""}}), "Home");
  EXPECT_TRUE(Check());
  // The question comes after each account while the dialled connection is held.
  EXPECT_EQ(dialer.calls,
            (std::vector<std::string>{"reset", "dial Home", "ask stay 1 0 15 Home", "ask stay 1 0 15 Home",
                                      "ask stay 1 0 15 Home", "hang up by Account 3"}));
  EXPECT_EQ(messages.Count(), 3u);
  EXPECT_TRUE(Has(host.events, "stay sound"));

  // Choosing to stay connected keeps the connection up.
  dialer.calls.clear();
  dialer.stay = true;
  EXPECT_TRUE(Check());
  // Nothing is new now, so the count is 0; once the first account chooses to stay no further
  // question is asked and nothing hangs up.
  EXPECT_EQ(dialer.calls, (std::vector<std::string>{"reset", "dial Home", "ask stay 0 0 15 Home"}));
  EXPECT_EQ(dialer.upEntry, "Home");
}

TEST_F(CheckEngine, DialupDecisions) {
  struct Case {
    const char* name;
    std::string upEntry;
    std::int32_t option;
    bool mayDial;
    bool dialFails;
    bool result;
    const char* line;  // the decision's log line, or empty
    std::vector<std::string> calls;
  } cases[] = {
      {"other connection up",
       "Other",
       kDialDefaultConnectionOnly,
       true,
       false,
       true,
       "No check - a different dialup connection was already in use.",
       {"reset"}},
      {"any connection will do", "Other", kDialAnyConnection, true, false, true, "", {"reset"}},
      {"own connection up", "Home", kDialDefaultConnectionOnly, true, false, true, "", {"reset"}},
      {"may not dial",
       "",
       kDialDefaultConnectionOnly,
       false,
       false,
       true,
       "No check - there was no existing connection.",
       {"reset"}},
      {"dial fails", "", kDialDefaultConnectionOnly, true, true, false, "No check.", {"reset", "dial Home"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    accounts.Clear();
    messages.DeleteAll();
    log.Clear();
    CScriptedAccount& a = Add("1", {{"m", ""}});
    UseDialup(a, "Home", c.option);
    a.SetDialIfNeeded(c.mayDial);
    dialer.upEntry = c.upEntry;
    dialer.dialFails = c.dialFails;
    dialer.calls.clear();
    // Check returns false only when the dial fails; deciding not to check is not a failure.
    EXPECT_EQ(Check(), c.result);
    EXPECT_EQ(dialer.calls, c.calls);
    // An empty line means the account was checked and its one message found.
    const bool checked = std::string(c.line).empty();
    EXPECT_EQ(messages.Count(), checked ? 1u : 0u);
    std::vector<std::string> lines = Lines(log);
    if (!checked) {
      // The decision is the second line written during the check.
      EXPECT_EQ(lines.at(1), c.line);
    }
  }
}

TEST_F(CheckEngine, AConnectionDialledForOneEntryIsHungUpBeforeTheNext) {
  UseDialup(Add("1", {{"a", ""}}), "Home");
  UseDialup(Add("2", {{"b", ""}}), "Work");
  EXPECT_TRUE(Check());
  // Home sorts before Work, and Home's connection is hung up by account 1 before Work is dialled.
  EXPECT_EQ(dialer.calls,
            (std::vector<std::string>{"reset", "dial Home", "ask stay 1 0 15 Home", "hang up by Account 1",
                                      "dial Work", "ask stay 1 0 15 Work", "hang up by Account 2"}));
  EXPECT_EQ(messages.Count(), 2u);
}

TEST_F(CheckEngine, StayingConnectedKeepsLaterAccountsFromTheHeldConnection) {
  UseDialup(Add("1", {{"a", ""}}), "Home");
  CScriptedAccount& lan = Add("2", {{"b", ""}});
  // UseDialup is not called, so QueryDialup finds no dial-up needed; the entry only places it
  // after Home in the order.
  lan.dialup.rasEntry = "Zulu";  // sorted after Home, but does not dial
  dialer.stay = true;
  EXPECT_TRUE(Check());
  EXPECT_TRUE(
      Has(Lines(log),
          "Unable to check for mail on Account 2 because you chose to stay connected on a previous dialup "
          "connection."));
  EXPECT_EQ(messages.Count(), 1u);

  // Without the choice to stay, the dialled connection is hung up first and the LAN account checked.
  dialer.stay = false;
  // The first check's stayed connection is still up; without clearing it Home would count as
  // connected and not be dialled.
  dialer.upEntry.clear();
  dialer.calls.clear();
  EXPECT_TRUE(Check());
  // "ask stay 0": "a" was found by the earlier check; after the hang-up account 2 is checked,
  // giving two messages.
  EXPECT_EQ(dialer.calls,
            (std::vector<std::string>{"reset", "dial Home", "ask stay 0 0 15 Home", "hang up by Account 1"}));
  EXPECT_EQ(messages.Count(), 2u);
}

TEST_F(CheckEngine, StayConnectedStepOpensTheEnvelopeOnNewMailAndFollowsTheOption) {
  CScriptedAccount& a = Add("1", {{"a", ""}});
  UseDialup(a, "Home");
  host.showEnvelope = true;
  // Never travels to the question as option 2.
  a.dialup.stayConnectedOption = static_cast<std::int32_t>(StayConnectedOption::Never);
  EXPECT_TRUE(Check());
  // The envelope opens because there was new mail; the Never option plays no stay sound.
  EXPECT_TRUE(Has(host.events, "open envelope"));
  EXPECT_FALSE(Has(host.events, "stay sound"));
  EXPECT_EQ(dialer.calls.at(2), "ask stay 1 2 15 Home");

  // Nothing new: no envelope window, and the "if new mail" option plays no sound.
  host.events.clear();
  a.dialup.stayConnectedOption = static_cast<std::int32_t>(StayConnectedOption::IfNewMail);
  // Cleared so the account dials again and the question is asked once more.
  dialer.upEntry.clear();
  EXPECT_TRUE(Check());
  EXPECT_FALSE(Has(host.events, "open envelope"));
  EXPECT_FALSE(Has(host.events, "stay sound"));
}

namespace {

// A POP3 account whose client logs in without a server: each login is counted, and the
// server's LOGIN-DELAY is whatever the test says.
class CCountingLoginAccount : public CPop3Account {
 public:
  int logins = 0;
  int loginDelay = 0;
  bool loginRunsOutOfMemory = false;

 protected:
  class CClient : public CMailboxClient {
   public:
    CClient(CActivityLog& log, CCountingLoginAccount& account) : CMailboxClient(log), m_account(account) {}
    // Throws before counting, so a login that runs out of memory leaves logins as it was;
    // otherwise the client reports the account's loginDelay as the server's LOGIN-DELAY.
    void Login(const std::string&, int, const std::string&, const std::string&, std::int32_t) override {
      if (m_account.loginRunsOutOfMemory) throw std::bad_alloc();
      ++m_account.logins;
      loginDelaySeconds = m_account.loginDelay;
    }
    void Logout() override {}
    long GetMessageCount() override { return 1; }
    // Lists m1 once: true on the first call, false on every later one.
    bool GetNextSummary(bool& first, CMessageSummary& summary) override {
      const bool more = first;
      first = false;
      summary.ClearHeaderFields();
      summary.identity = "m1";
      return more;
    }
    bool GetMessageText(CMessageSummary&, bool) override { return false; }
    bool DeleteMessage(const std::string&) override { return false; }

   private:
    CCountingLoginAccount& m_account;
  };
  // Every session the account opens is this client, bound to the account's counters.
  std::unique_ptr<CMailboxClient> CreateClient() override {
    return std::make_unique<CClient>(Context()->log, *this);
  }
};

}  // namespace

class CheckEngineLogins : public CheckEngine {
 protected:
  // Adds account 9 to the list the base setup left empty and turns on the plain pass, so found
  // messages become Notified.
  void SetUp() override {
    CheckEngine::SetUp();
    auto a = std::make_unique<CCountingLoginAccount>();
    a->id = "9";
    a->name = "Slow";
    account = a.get();
    accounts.Append(std::move(a));
    icons.At(0)->AddAccountId("9");
    host.notify = true;
  }
  CCountingLoginAccount* account = nullptr;
};

TEST_F(CheckEngineLogins, ACheckTooSoonAfterTheLastLoginIsSkippedAndChangesNothing) {
  account->loginDelay = 300;
  EXPECT_TRUE(Check());
  EXPECT_EQ(account->logins, 1);
  EXPECT_EQ(StateOf("9", "m1"), MessageState::Notified);

  // 299 s after a login that named a 300 s delay, one second short, so the check is skipped: no
  // login, states unchanged, and the check still completes.
  clock.now += 299;
  log.Clear();
  EXPECT_TRUE(Check());
  EXPECT_EQ(account->logins, 1);
  EXPECT_EQ(Lines(log),
            (std::vector<std::string>{"Checking for mail on Slow",
                                      "No check of Slow: the server allows one login every 300 seconds.",
                                      "Check completed. Total New mail count now 1."}));
  EXPECT_EQ(StateOf("9", "m1"), MessageState::Notified);

  // Once the time has passed the check logs in; a session it keeps is used at once.
  clock.now += 1;
  // At 300 s the delay has passed and a second login is made; the session kept from it serves the
  // check 10 s later with no login and no skip, though that login's delay has not passed.
  account->stayLoggedOn = true;
  EXPECT_TRUE(Check());
  EXPECT_EQ(account->logins, 2);
  clock.now += 10;
  log.Clear();
  EXPECT_TRUE(Check());
  EXPECT_EQ(account->logins, 2);
  EXPECT_FALSE(Has(Lines(log), "No check of Slow: the server allows one login every 300 seconds."));

  // A login that names no delay lifts it: the next check logs in at once.
  account->stayLoggedOn = false;
  account->loginDelay = 0;
  // Closing the session forces a real login. The clock is then 310 s past the second login, beyond
  // its 300 s delay; the third login names no delay, so the fourth check logs in at once: 4
  // logins.
  account->CloseMailSource();
  clock.now += 300;
  EXPECT_TRUE(Check());
  EXPECT_TRUE(Check());
  EXPECT_EQ(account->logins, 4);
}

TEST_F(CheckEngineLogins, ALoginThatRunsOutOfMemoryLeavesNoHalfMadeSession) {
  account->loginRunsOutOfMemory = true;
  EXPECT_FALSE(Check());
  EXPECT_TRUE(Has(Lines(log), "Out of memory while checking Slow."));
  // The failed login leaves no client; the next check's login succeeds and is the first counted.
  EXPECT_EQ(account->Client(), nullptr);
  account->loginRunsOutOfMemory = false;
  EXPECT_TRUE(Check());
  EXPECT_EQ(account->logins, 1);
}

// CNoDialer, asked with no dial-up server: an account without a dial option needs none, one with a
// dial option needs dial-up but is not connected.
TEST(NoDialer, AnswersAsWithoutTheDialupServer) {
  CScriptedAccount lan;
  CScriptedAccount dial;
  dial.SetDialOption(kDialDefaultConnectionOnly);
  CNoDialer dialer;
  bool needed = true, connected = true, any = true, dialled = true;
  EXPECT_TRUE(dialer.QueryDialup(lan, needed, connected, any));
  EXPECT_FALSE(needed || connected || any);
  EXPECT_TRUE(dialer.QueryDialup(dial, needed, connected, any));
  EXPECT_TRUE(needed);
  EXPECT_FALSE(connected || any);
  connected = false;
  // Dialling for an account that needs no dial-up reports connected without dialling; for a
  // dial-up account it fails unless the account may dial, and even then returns true without
  // reporting a connection.
  EXPECT_TRUE(dialer.Dial(lan, connected, dialled));
  EXPECT_TRUE(connected);
  EXPECT_FALSE(dialled);
  connected = false;
  EXPECT_FALSE(dialer.Dial(dial, connected, dialled));
  dial.SetDialIfNeeded(true);
  EXPECT_TRUE(dialer.Dial(dial, connected, dialled));
  EXPECT_FALSE(connected);
}

}  // namespace tw
