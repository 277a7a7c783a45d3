/*
 * Tests that a notification list saves to and loads from an in-memory settings store, and checks
 * its deep copy, repeat timing, message-text needs and rule creation from a message. Helpers fill
 * every stored field with values that depend on a seed and compare records field by field, so a
 * round trip that drops or swaps a field fails. The fixture gives each test a fresh store and two
 * accounts. Several tests build their own stores and write older or oversized values directly
 * before loading. A recording timer host captures timer calls as strings so their exact order can
 * be asserted.
 */
#include "notification.h"
#include "notification_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail_account.h"
#include "message_summary.h"
#include "settings_store_memory.h"

namespace tw {

namespace {

const std::string kRoot = "Software\\Copperbeck\\Tidewatch 2.0 Tests";
// Every test reads and writes under this key; rule N lives in subkey "N", next to "Default" and
// "StayConnected".
const std::string kNotifications = kRoot + "\\Notifications";

// Records each timer call as a string, such as "set 99 60000", so a test can assert the exact
// sequence, including that a second stop adds nothing.
class CRecordingTimer : public CRepeatTimerHost {
 public:
  std::vector<std::string> events;
  void SetRepeatTimer(unsigned id, unsigned periodMs) override {
    events.push_back("set " + std::to_string(id) + " " + std::to_string(periodMs));
  }
  void KillRepeatTimer(unsigned id) override { events.push_back("kill " + std::to_string(id)); }
};

// Every stored field away from its default, different per seed.
void Fill(CNotification& n, int seed) {
  const std::string s = std::to_string(seed);
  CNotificationCondition& c = n.condition;
  c.Enabled = 0;
  c.AccountCondition = 1;
  // The seed goes into each text so records saved side by side differ, and a load that puts one
  // rule's values into another shows up.
  c.AccountTextID = "1" + s;
  c.AuthorCondition = 2;
  c.AuthorText = "author" + s;
  c.SubjectCondition = 3;
  c.SubjectText = "subject" + s;
  c.TextCondition = 4;
  c.TextText = "text" + s;
  c.ToCondition = 1;
  // Forty 't' plus the seed gives 41 characters for seed 1, which the copy test checks so that a
  // truncating copy is caught.
  c.ToText = std::string(40, 't') + s;
  c.CCCondition = 2;
  c.CCText = "cc" + s;
  c.DisplayName = "Rule " + s;
  n.action.ActionType = 2;
  n.action.ActionText = "action text " + s;
  n.action.ActionTo = "a@x; b@y" + s;
  n.action.Hide = 1;
  n.action.IncludeOrigText = 0;
  n.NoNotify = 1;
  n.Beep = 0;
  n.Message = 1;
  n.MediaFile = 1;
  n.OneForEach = 0;
  n.RunMail = 1;
  n.RunMailAccountID = "2" + s;
  n.Repeat = 1;
  // The seed also varies a number, so numeric fields are told apart between records as well as
  // texts.
  n.RepeatMinutes = 5 + seed;
  n.MessageBoxText = "New mail from %B " + s;
  n.MediaFilePath = "C:\\sounds\\ding" + s + ".wav";
  n.MediaFileParams = "%S " + s;
  n.MediaFileDir = "C:\\sounds" + s;
}

// Fills the base fields through Fill and then the envelope fields, which only the default
// notification has.
void FillEnvelope(CDefaultNotification& d, int seed) {
  Fill(d, seed);
  d.Envelope = 0;
  d.EnvelopeOnTop = 0;
  d.envelopeFont.height = -13;
  d.envelopeFont.weight = 700;
  d.envelopeFont.face = "Tahoma";
  d.EIShowUnread = 0;
  d.HideIcon = 1;
  d.ShowEnvelopePane = 1;
  // Column order runs 4, 3, 2, … and visibility alternates 0, 1, so a load that reverses or shifts
  // the arrays fails the comparison.
  for (int i = 0; i < kEnvelopeColumnSlots; ++i) {
    d.EnvelopeColumn[i] = 4 - i;
    d.EnvelopeColumnVisible[i] = i % 2;
    d.EnvelopeWidth[i] = 50 + i + seed;
  }
  d.SortColumn = 1;
  d.SortAscending = 1;
  d.EnvelopeX = 10 + seed;
  d.EnvelopeY = 20;
  d.EnvelopeW = 300;
  d.EnvelopeH = 200;
}

// A stored field left out here goes unchecked by every round-trip and copy test, so a new field
// must be added both here and to Fill.
void ExpectSame(const CNotification& a, const CNotification& b) {
  const CNotificationCondition& x = a.condition;
  const CNotificationCondition& y = b.condition;
  EXPECT_EQ(x.Enabled, y.Enabled);
  EXPECT_EQ(x.AccountCondition, y.AccountCondition);
  EXPECT_EQ(x.AccountTextID, y.AccountTextID);
  EXPECT_EQ(x.AuthorCondition, y.AuthorCondition);
  EXPECT_EQ(x.AuthorText, y.AuthorText);
  EXPECT_EQ(x.SubjectCondition, y.SubjectCondition);
  EXPECT_EQ(x.SubjectText, y.SubjectText);
  EXPECT_EQ(x.TextCondition, y.TextCondition);
  EXPECT_EQ(x.TextText, y.TextText);
  EXPECT_EQ(x.ToCondition, y.ToCondition);
  EXPECT_EQ(x.ToText, y.ToText);
  EXPECT_EQ(x.CCCondition, y.CCCondition);
  EXPECT_EQ(x.CCText, y.CCText);
  EXPECT_EQ(x.DisplayName, y.DisplayName);
  EXPECT_EQ(a.action.ActionType, b.action.ActionType);
  EXPECT_EQ(a.action.ActionText, b.action.ActionText);
  EXPECT_EQ(a.action.ActionTo, b.action.ActionTo);
  EXPECT_EQ(a.action.Hide, b.action.Hide);
  EXPECT_EQ(a.action.IncludeOrigText, b.action.IncludeOrigText);
  EXPECT_EQ(a.NoNotify, b.NoNotify);
  EXPECT_EQ(a.Beep, b.Beep);
  EXPECT_EQ(a.Message, b.Message);
  EXPECT_EQ(a.MediaFile, b.MediaFile);
  EXPECT_EQ(a.OneForEach, b.OneForEach);
  EXPECT_EQ(a.RunMail, b.RunMail);
  EXPECT_EQ(a.RunMailAccountID, b.RunMailAccountID);
  EXPECT_EQ(a.Repeat, b.Repeat);
  EXPECT_EQ(a.RepeatMinutes, b.RepeatMinutes);
  EXPECT_EQ(a.MessageBoxText, b.MessageBoxText);
  EXPECT_EQ(a.MediaFilePath, b.MediaFilePath);
  EXPECT_EQ(a.MediaFileParams, b.MediaFileParams);
  EXPECT_EQ(a.MediaFileDir, b.MediaFileDir);
}

// Extends ExpectSame to the font, pane and column-array fields of the default notification; the
// arrays report the failing index.
void ExpectSameEnvelope(const CDefaultNotification& a, const CDefaultNotification& b) {
  ExpectSame(a, b);
  EXPECT_EQ(a.Envelope, b.Envelope);
  EXPECT_EQ(a.EnvelopeOnTop, b.EnvelopeOnTop);
  EXPECT_EQ(a.envelopeFont.height, b.envelopeFont.height);
  EXPECT_EQ(a.envelopeFont.weight, b.envelopeFont.weight);
  EXPECT_EQ(a.envelopeFont.face, b.envelopeFont.face);
  EXPECT_EQ(a.EIShowUnread, b.EIShowUnread);
  EXPECT_EQ(a.HideIcon, b.HideIcon);
  EXPECT_EQ(a.ShowEnvelopePane, b.ShowEnvelopePane);
  for (int i = 0; i < kEnvelopeColumnSlots; ++i) {
    EXPECT_EQ(a.EnvelopeColumn[i], b.EnvelopeColumn[i]) << i;
    EXPECT_EQ(a.EnvelopeColumnVisible[i], b.EnvelopeColumnVisible[i]) << i;
    EXPECT_EQ(a.EnvelopeWidth[i], b.EnvelopeWidth[i]) << i;
  }
  EXPECT_EQ(a.SortColumn, b.SortColumn);
  EXPECT_EQ(a.SortAscending, b.SortAscending);
  EXPECT_EQ(a.EnvelopeX, b.EnvelopeX);
  EXPECT_EQ(a.EnvelopeY, b.EnvelopeY);
  EXPECT_EQ(a.EnvelopeW, b.EnvelopeW);
  EXPECT_EQ(a.EnvelopeH, b.EnvelopeH);
}

}  // namespace

// Account "7" is named Work and "8" is named Home; the account-name conversion test relies on
// these pairs.
class Notifications : public ::testing::Test {
 protected:
  void SetUp() override {
    auto work = MakeAccount(kMailSystemPop3);
    work->id = "7";
    work->name = "Work";
    accounts.Append(std::move(work));
    auto home = MakeAccount(kMailSystemImap4);
    home->id = "8";
    home->name = "Home";
    accounts.Append(std::move(home));
  }
  // An empty subkey opens the notifications key itself; the key is created if absent, so tests can
  // write raw values before loading.
  std::unique_ptr<CMemorySettingsKey> Key(const std::string& subkey) {
    return store.OpenMemoryKey(kNotifications + (subkey.empty() ? "" : "\\" + subkey), true);
  }
  CMemorySettingsStore store;
  CAccountList accounts;
};

// With an empty store, Load resets UseDefault from 2 to 0, builds a default notification with its
// built-in values and creates the three keys, but creates no font subkey.
TEST_F(Notifications, NothingStoredLoadsDefaultsAndCreatesTheKeys) {
  CNotificationList list;
  list.UseDefault = 2;
  list.Load(store, kRoot, accounts);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.UseDefault, 0);
  ASSERT_NE(list.Default(), nullptr);
  const CDefaultNotification& d = *list.Default();
  EXPECT_EQ(d.Beep, 1);
  EXPECT_EQ(d.Envelope, 1);
  EXPECT_EQ(d.EnvelopeOnTop, 1);
  EXPECT_EQ(d.EIShowUnread, 1);
  EXPECT_EQ(d.SortColumn, 3);
  EXPECT_EQ(d.EnvelopeColumn[0], 1);
  EXPECT_EQ(d.EnvelopeColumn[4], 0);
  EXPECT_EQ(d.EnvelopeWidth[2], -1);
  EXPECT_EQ(d.EnvelopeX, -1);
  EXPECT_EQ(d.condition.DisplayName, "Custom Notification");
  EXPECT_EQ(d.MessageBoxText, std::string());  // loaded texts are never absent
  EXPECT_NE(store.OpenKey(kNotifications, false), nullptr);
  EXPECT_NE(store.OpenKey(kNotifications + "\\Default", false), nullptr);
  EXPECT_NE(store.OpenKey(kNotifications + "\\StayConnected", false), nullptr);
  // The font subkey appears only once a default is saved, as the round-trip test checks.
  EXPECT_EQ(store.OpenKey(kNotifications + "\\Default\\EnvelopeFont", false), nullptr);
}

// Three seeded rules, a seeded default and a seeded stay-connected record are saved and read back
// into a fresh list, which must match field by field.
TEST_F(Notifications, RecordsRoundTripThroughTheStore) {
  CNotificationList list;
  list.UseDefault = 1;
  for (int seed = 0; seed < 3; ++seed) Fill(list.Append(std::make_unique<CNotification>()), seed);
  list.SetDefault(std::make_unique<CDefaultNotification>());
  FillEnvelope(*list.Default(), 7);
  Fill(list.stayConnected, 9);
  ASSERT_TRUE(list.Save(store, kRoot));

  CNotificationList loaded;
  loaded.Load(store, kRoot, accounts);
  EXPECT_EQ(loaded.UseDefault, 1);
  ASSERT_EQ(loaded.Count(), 3u);
  for (std::size_t i = 0; i < 3; ++i) ExpectSame(*loaded.At(i), *list.At(i));
  ExpectSameEnvelope(*loaded.Default(), *list.Default());
  ExpectSame(loaded.stayConnected, list.stayConnected);
  // Saving a default writes its font into a subkey of its own.
  EXPECT_NE(store.OpenKey(kNotifications + "\\Default\\EnvelopeFont", false), nullptr);
}

// A default-constructed rule leaves these six texts absent, and Save skips absent values rather
// than writing empty strings.
TEST_F(Notifications, AbsentTextsAreNotWritten) {
  CNotificationList list;
  list.Append(std::make_unique<CNotification>());
  list.Save(store, kRoot);
  auto rule = Key("0");
  for (const char* name :
       {"MessageBoxText", "MediaFilePath", "MediaFileParams", "MediaFileDir", "ActionText", "ActionTo"})
    EXPECT_EQ(rule->ValueType(name), SettingsValueType::None) << name;
  // DisplayName and Beep are written even for a fresh rule, as a string and as a number.
  EXPECT_EQ(rule->ValueType("DisplayName"), SettingsValueType::String);
  EXPECT_EQ(rule->ValueType("Beep"), SettingsValueType::Number);
}

// Count says 3 but subkey "1" is missing; Load skips it, keeps rules 0 and 2 in order and
// renumbers them as 0 and 1.
TEST_F(Notifications, MissingRuleSubkeyIsSkippedAndOrderKept) {
  Key("")->WriteInt("Count", 3);
  Key("0")->WriteString("DisplayName", "first");
  Key("2")->WriteString("DisplayName", "third");
  CNotificationList list;
  list.Load(store, kRoot, accounts);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.At(0)->condition.DisplayName, "first");
  EXPECT_EQ(list.At(1)->condition.DisplayName, "third");
}

// Saving five rules and then three updates Count but leaves subkeys 3 and 4 behind; Load reads
// only Count subkeys, so the leftovers are ignored.
TEST_F(Notifications, ShorterListLeavesOldSubkeysThatAreNotLoadedAgain) {
  CNotificationList list;
  for (int seed = 0; seed < 5; ++seed) Fill(list.Append(std::make_unique<CNotification>()), seed);
  list.Save(store, kRoot);
  // Removing index 1 drops Rule 1 and leaves 0, 2, 3, 4; removing index 3 then drops Rule 4,
  // leaving 0, 2, 3.
  list.RemoveAt(1);
  list.RemoveAt(3);
  list.Save(store, kRoot);
  std::int32_t count = 0;
  Key("")->ReadInt("Count", count);
  EXPECT_EQ(count, 3);
  EXPECT_NE(store.OpenKey(kNotifications + "\\4", false), nullptr);
  CNotificationList loaded;
  loaded.Load(store, kRoot, accounts);
  ASSERT_EQ(loaded.Count(), 3u);
  EXPECT_EQ(loaded.At(0)->condition.DisplayName, "Rule 0");
  EXPECT_EQ(loaded.At(1)->condition.DisplayName, "Rule 2");
  EXPECT_EQ(loaded.At(2)->condition.DisplayName, "Rule 3");
}

// Older stores kept account names; Load maps a name to the matching account's identifier, prefers
// a stored identifier, and yields an empty identifier when nothing matches.
TEST_F(Notifications, OlderAccountNamesBecomeIdentifiers) {
  struct Case {
    const char* storedId;
    const char* storedName;
    const char* expected;
  } cases[] = {
      {nullptr, "Home", "8"},  // the name of an existing account
      {nullptr, "Gone", ""},   // no such account
      {"7", "Home", "7"},      // an identifier wins over the name
      {nullptr, nullptr, ""},  // neither
  };
  for (const Case& c : cases) {
    // Each case gets its own store, so values written for one case cannot leak into the next.
    CMemorySettingsStore old;
    auto rule = old.OpenMemoryKey(kNotifications + "\\0", true);
    old.OpenMemoryKey(kNotifications, true)->WriteInt("Count", 1);
    if (c.storedId) {
      rule->WriteString("AccountTextID", c.storedId);
      rule->WriteString("RunMailAccountID", c.storedId);
    }
    if (c.storedName) {
      rule->WriteString("AccountText", c.storedName);
      rule->WriteString("RunMailAccount", c.storedName);
    }
    CNotificationList list;
    list.Load(old, kRoot, accounts);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.At(0)->condition.AccountTextID, c.expected) << (c.storedName ? c.storedName : "-");
    EXPECT_EQ(list.At(0)->RunMailAccountID, c.expected) << (c.storedName ? c.storedName : "-");

    // Saving again writes only the identifier fields, and always writes AccountTextID, even when
    // it is empty, while the old name values are dropped.
    CMemorySettingsStore rewritten;
    list.Save(rewritten, kRoot);
    auto saved = rewritten.OpenKey(kNotifications + "\\0", false);
    std::string id = "unread";
    EXPECT_TRUE(saved->ReadString("AccountTextID", id, 100));
    EXPECT_EQ(id, c.expected);
    EXPECT_EQ(saved->ValueType("AccountText"), SettingsValueType::None);
    EXPECT_EQ(saved->ValueType("RunMailAccount"), SettingsValueType::None);
  }
}

// Each limit counts the terminator, so a value of limit−1 characters survives a load and save
// while one of exactly limit is discarded; for AuthorText, 59 characters are kept and 60 are not.
TEST_F(Notifications, StoredTextsLongerThanTheirLimitAreIgnored) {
  struct Case {
    const char* name;
    std::size_t limit;  // terminator included
  } cases[] = {{"AuthorText", 60},     {"SubjectText", 80}, {"TextText", 50},      {"ToText", 60},
               {"CCText", 60},         {"DisplayName", 60}, {"AccountTextID", 15}, {"MessageBoxText", 260},
               {"MediaFilePath", 260}, {"ActionTo", 1024},  {"ActionText", 1024}};
  for (const Case& c : cases) {
    // Both lengths sit on either side of the boundary, so an off-by-one in either direction fails.
    for (std::size_t length : {c.limit - 1, c.limit}) {
      CMemorySettingsStore s;
      s.OpenMemoryKey(kNotifications, true)->WriteInt("Count", 1);
      s.OpenMemoryKey(kNotifications + "\\0", true)->WriteString(c.name, std::string(length, '7'));
      CNotificationList list;
      list.Load(s, kRoot, accounts);
      CMemorySettingsStore back;
      list.Save(back, kRoot);
      std::string value;
      back.OpenKey(kNotifications + "\\0", false)->ReadString(c.name, value, 5000);
      // An overlong value is ignored on load, so what is saved back differs from it, whether
      // default or absent.
      if (length < c.limit)
        EXPECT_EQ(value, std::string(length, '7')) << c.name;
      else
        EXPECT_NE(value, std::string(length, '7')) << c.name;
    }
  }
}

// CopyFrom replaces the target's rules, default, stay-connected record, UseDefault and timer state
// with deep copies, but resets each rule's repeat counter.
TEST_F(Notifications, CopyIsDeepAndKeepsEverythingButRepeatCounters) {
  CNotificationList source;
  source.UseDefault = 2;
  Fill(source.Append(std::make_unique<CNotification>()), 1);
  Fill(source.Append(std::make_unique<CNotification>()), 2);
  source.At(0)->repeatCounter = 2;
  source.SetDefault(std::make_unique<CDefaultNotification>());
  FillEnvelope(*source.Default(), 3);
  Fill(source.stayConnected, 4);
  CRecordingTimer timer;
  source.StartRepeatTimer(timer, "2024/01/02 03:04:05");

  CNotificationList copy;
  // The target starts with one rule of its own, which the copy must replace rather than append to.
  copy.Append(std::make_unique<CNotification>());
  copy.CopyFrom(source);
  ASSERT_EQ(copy.Count(), 2u);
  ExpectSame(*copy.At(0), *source.At(0));
  ExpectSame(*copy.At(1), *source.At(1));
  EXPECT_EQ(copy.At(0)->condition.ToText.size(), 41u);
  // The source counter was 2; the copy starts counting again from 0.
  EXPECT_EQ(copy.At(0)->repeatCounter, 0);
  ASSERT_NE(copy.Default(), nullptr);
  EXPECT_NE(copy.Default(), source.Default());
  ExpectSameEnvelope(*copy.Default(), *source.Default());
  ExpectSame(copy.stayConnected, source.stayConnected);
  EXPECT_EQ(copy.UseDefault, 2);
  // The running timer's active flag and start stamp are carried into the copy.
  EXPECT_TRUE(copy.RepeatTimerActive());
  EXPECT_EQ(copy.RepeatStamp(), "2024/01/02 03:04:05");

  // Editing the copy leaves the source alone, and copying back brings the edit over.
  copy.At(0)->MessageBoxText = "edited";
  copy.At(0)->condition.ToText = std::string(40, 'x');
  EXPECT_EQ(source.At(0)->MessageBoxText, "New mail from %B 1");
  source.CopyFrom(copy);
  EXPECT_EQ(source.At(0)->MessageBoxText, "edited");
  EXPECT_EQ(source.At(0)->condition.ToText, std::string(40, 'x'));
}

TEST_F(Notifications, NeedsMessageText) {
  struct Case {
    const char* what;
    void (*set)(CNotification&);
    bool expected;
  } cases[] = {
      {"defaults", [](CNotification&) {}, false},
      {"subject only", [](CNotification& n) { n.MessageBoxText = "About %S"; }, false},
      {"small t in the message", [](CNotification& n) { n.MessageBoxText = "Text: %t"; }, true},
      {"capital T in the parameters", [](CNotification& n) { n.MediaFileParams = "/x %T"; }, true},
      {"escaped form anywhere", [](CNotification& n) { n.MessageBoxText = "%%T and %T"; }, false},
      {"text condition", [](CNotification& n) { n.condition.TextCondition = 3; }, true},
      {"forward with text", [](CNotification& n) { n.action.ActionType = 1; }, true},
      {"reply without text",
       [](CNotification& n) {
         n.action.ActionType = 2;
         n.action.IncludeOrigText = 0;
       },
       false},
      {"print", [](CNotification& n) { n.action.ActionType = 4; }, true},
      {"delete", [](CNotification& n) { n.action.ActionType = 3; }, false},
      {"disabled",
       [](CNotification& n) {
         n.condition.TextCondition = 3;
         n.MessageBoxText = "%T";
         n.condition.Enabled = 0;
       },
       false},
  };
  // Each case starts from a fresh list holding one default-constructed rule, changed only by that
  // case's setter.
  for (const Case& c : cases) {
    CNotificationList list;
    c.set(list.Append(std::make_unique<CNotification>()));
    EXPECT_EQ(list.NeedsMessageText(), c.expected) << c.what;
  }
  // A list with no rules reports false even when the default asks for message text, so only the
  // rules are consulted.
  CNotificationList onlyDefault;
  onlyDefault.SetDefault(std::make_unique<CDefaultNotification>());
  onlyDefault.Default()->MessageBoxText = "%T";
  onlyDefault.Default()->condition.TextCondition = 1;
  EXPECT_FALSE(onlyDefault.NeedsMessageText());
}

// Each tick adds one to the counter of every enabled rule; a rule that reaches its period resets
// to 0 and makes the tick report true.
TEST_F(Notifications, RepeatTickReportsEveryPeriodOnly) {
  CNotificationList list;
  CNotification& every3 = list.Append(std::make_unique<CNotification>());
  every3.Repeat = 1;
  every3.RepeatMinutes = 3;
  CNotification& disabled = list.Append(std::make_unique<CNotification>());
  disabled.Repeat = 1;
  disabled.RepeatMinutes = 1;
  disabled.condition.Enabled = 0;
  CNotification& zero = list.Append(std::make_unique<CNotification>());
  zero.Repeat = 1;
  zero.RepeatMinutes = 0;

  std::vector<int> due;
  for (int tick = 1; tick <= 7; ++tick)
    if (list.RepeatTick()) due.push_back(tick);
  // The three-minute rule fires at ticks 3 and 6 and stands at 1 after tick 7; the disabled rule
  // never counts.
  EXPECT_EQ(due, (std::vector<int>{3, 6}));
  EXPECT_EQ(every3.repeatCounter, 1);
  EXPECT_EQ(disabled.repeatCounter, 0);
  // A period of 0 never fires, so the counter keeps rising, reaching 7 after seven ticks.
  EXPECT_EQ(zero.repeatCounter, 7);

  // The default notification counts too, without an enabled test, and keeps its counter
  // when the rules' counters are reset.
  list.SetDefault(std::make_unique<CDefaultNotification>());
  list.Default()->Repeat = 1;
  list.Default()->RepeatMinutes = 2;
  list.Default()->condition.Enabled = 0;
  // Rule counters go back to 0 while the default's stays, so from here on the default fires at
  // ticks 2 and 4 and the rule at tick 3.
  list.ResetRepeatCounters();
  EXPECT_FALSE(list.RepeatTick());
  EXPECT_TRUE(list.RepeatTick());  // the default's second minute
  EXPECT_EQ(list.Default()->repeatCounter, 0);
  EXPECT_TRUE(list.RepeatTick());  // the rule's third minute
  EXPECT_EQ(every3.repeatCounter, 0);
  EXPECT_EQ(list.Default()->repeatCounter, 1);
  list.ResetRepeatCounters();
  // ResetRepeatCounters never touches the default's counter.
  EXPECT_EQ(list.Default()->repeatCounter, 1);
}

// The timer starts only when an enabled rule or the default repeats; starting while active and
// stopping while stopped are both no-ops.
TEST_F(Notifications, RepeatTimerStartsOnceForRepeatingRules) {
  CNotificationList list;
  CRecordingTimer timer;
  CNotification& rule = list.Append(std::make_unique<CNotification>());
  list.StartRepeatTimer(timer, "2024/01/01 00:00:00");
  rule.Repeat = 1;
  rule.condition.Enabled = 0;
  list.StartRepeatTimer(timer, "2024/01/01 00:00:00");
  // First no rule repeats, then the only repeating rule is disabled, so neither call sets a timer.
  EXPECT_TRUE(timer.events.empty());
  EXPECT_FALSE(list.RepeatTimerActive());

  rule.condition.Enabled = 1;
  list.StartRepeatTimer(timer, "2024/01/01 00:00:01");
  // The second start is ignored, so the stamp stays the first one.
  list.StartRepeatTimer(timer, "2024/01/01 00:00:02");
  EXPECT_EQ(list.RepeatStamp(), "2024/01/01 00:00:01");
  list.StopRepeatTimer(timer);
  list.StopRepeatTimer(timer);
  // One set with a 60000 ms period and one kill, despite two calls to each.
  EXPECT_EQ(timer.events, (std::vector<std::string>{"set 99 60000", "kill 99"}));

  rule.Repeat = 0;
  // With no repeating rule left, a default that repeats is enough to start the timer.
  list.SetDefault(std::make_unique<CDefaultNotification>());
  list.Default()->Repeat = 1;
  list.StartRepeatTimer(timer, "2024/01/01 00:00:03");
  EXPECT_TRUE(list.RepeatTimerActive());
  EXPECT_EQ(list.RepeatStamp(), "2024/01/01 00:00:03");
}

// AddRuleFromMessage appends a rule built from the sender address and/or subject, with Beep off
// and NoNotify set for ignore rules, and returns the appended rule.
TEST_F(Notifications, RulesFromAMessage) {
  CMessageSummary m;
  m.from.address = "jane@example.org";
  m.from.name = "Jane";
  m.subject = "Quarterly report";
  CMessageSummary longOne;
  longOne.from.address = std::string(40, 'a') + "@example.org";
  longOne.subject = std::string(50, 's');

  struct Case {
    RuleFromMessage kind;
    const CMessageSummary* message;
    std::string displayName;
    int noNotify;
    int author;
    int subject;
  } cases[] = {
      {RuleFromMessage::IgnoreAuthor, &m, "Ignore Author: jane@example.org", 1, 1, 0},
      {RuleFromMessage::IgnoreSubject, &m, "Ignore Subject: Quarterly report", 1, 0, 1},
      // Display names are cut to 59 characters.
      {RuleFromMessage::NotifyAuthorAndSubject, &m,
       "Notify when Author=jane@example.org, Subject=Quarterly repo", 0, 1, 1},
      {RuleFromMessage::IgnoreSubject, &longOne, "Ignore Subject: " + std::string(43, 's'), 1, 0, 1},
  };
  // The list already holds one rule, so four added cases bring it to five.
  CNotificationList list;
  list.Append(std::make_unique<CNotification>());
  for (const Case& c : cases) {
    CNotification& rule = list.AddRuleFromMessage(c.kind, *c.message);
    EXPECT_EQ(&rule, list.At(list.Count() - 1));
    EXPECT_EQ(rule.condition.DisplayName, c.displayName);
    EXPECT_EQ(rule.Beep, 0);
    EXPECT_EQ(rule.NoNotify, c.noNotify);
    EXPECT_EQ(rule.condition.AuthorCondition, c.author);
    EXPECT_EQ(rule.condition.AuthorText, c.author ? c.message->from.address : "");
    EXPECT_EQ(rule.condition.SubjectCondition, c.subject);
    EXPECT_EQ(rule.condition.SubjectText, c.subject ? c.message->subject : "");
  }
  // 1 existing rule plus 4 added rules.
  EXPECT_EQ(list.Count(), 5u);
}

// A subject or address too long for its stored field (a character above U+FFFF takes two units)
// becomes "starts with" what fits, cut on a character boundary: the rule survives saving and
// loading and still meets the message it was made from. Non-ASCII text that fits stays "equals".
TEST_F(Notifications, RuleFromAMessageWithTextsTooLongForTheirFieldsStillMeetsIt) {
  // The address has 70 'a' before the domain and the subject has 60 characters of two units each,
  // so both exceed their stored limits.
  CMessageSummary m;
  m.from.address = std::string(70, 'a') + "@example.org";
  for (int i = 0; i < 60; ++i) m.subject += "\xf0\x9f\x98\x80";  // 60 characters, 120 units
  CNotificationList list;
  CNotification& rule = list.AddRuleFromMessage(RuleFromMessage::NotifyAuthorAndSubject, m);
  EXPECT_EQ(rule.condition.AuthorCondition, static_cast<std::int32_t>(ConditionOperator::StartsWith));
  EXPECT_EQ(rule.condition.SubjectCondition, static_cast<std::int32_t>(ConditionOperator::StartsWith));
  // The subject limit of 80 units includes the terminator, leaving 79; whole two-unit characters
  // fit 39 times, 78 units, which is 156 bytes at four bytes each.
  EXPECT_EQ(rule.condition.SubjectText.size(), 156u);  // 39 whole characters, 78 units
  // The author limit of 60 leaves 59 units, all taken by 'a', so the cut falls before the domain.
  EXPECT_EQ(rule.condition.AuthorText, std::string(59, 'a'));
  ASSERT_TRUE(list.Save(store, kRoot));

  CNotificationList loaded;
  loaded.Load(store, kRoot, accounts);
  ASSERT_EQ(loaded.Count(), 1u);
  EXPECT_EQ(loaded.At(0)->condition.SubjectText, rule.condition.SubjectText);
  EXPECT_EQ(loaded.At(0)->condition.AuthorText, rule.condition.AuthorText);
  // Because the condition became "starts with", the cut text still matches the original
  // full-length message after the reload.
  EXPECT_TRUE(RuleMatches(*loaded.At(0), m));

  CMessageSummary fits;
  // Each two-byte sequence counts as one unit, so 79 of them fill the 79 usable units exactly and
  // the subject stays "equals".
  for (int i = 0; i < 79; ++i) fits.subject += "\xc3\xbc";  // 79 units, 158 bytes
  const CNotification& whole = list.AddRuleFromMessage(RuleFromMessage::IgnoreSubject, fits);
  EXPECT_EQ(whole.condition.SubjectCondition, static_cast<std::int32_t>(ConditionOperator::Equals));
  EXPECT_EQ(whole.condition.SubjectText, fits.subject);
}

}  // namespace tw
