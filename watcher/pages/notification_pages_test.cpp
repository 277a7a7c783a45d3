/*
 * Exercises the notification pages' plain-value functions with two fixture accounts, only one of
 * which has a mail program, and a media check that finds only the files it is given. Each page
 * test opens values from a record, changes them as a user would and calls Accept. It then checks
 * the refusal's text, caption, icon and focus, and what the record holds afterwards, which pins
 * down the order of checks and which fields are stored before them. The longest-text test also
 * round-trips the accepted rule through a memory settings store. The list editor tests follow
 * copies, marks and selection through moves, adds, removals and write-back.
 */
#include "notification_pages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "mail_account.h"
#include "settings_store_memory.h"

namespace tw {

namespace {

// Appends a POP3 account with this identifier and display name; the default empty mail path keeps
// it out of the mail program choices, as the last check of the default page test shows.
void AddAccount(CAccountList& accounts, const std::string& id, const std::string& name,
                const std::string& mailPath = "") {
  auto account = std::make_unique<CPop3Account>();
  account->id = id;
  account->name = name;
  account->mailPath = mailPath;
  accounts.Append(std::move(account));
}

// The set is captured by value, so the predicate outlives the caller's set; it answers true only
// for a path given here, as written, so FilesOnDisk({}) makes every media path missing.
MediaFileExists FilesOnDisk(std::set<std::string> files) {
  return [files](const std::string& path) { return files.count(path) > 0; };
}

// Each test gets Home with identifier 7 and a mail program, and Work with identifier 8 and none.
class NotificationPages : public ::testing::Test {
 protected:
  void SetUp() override {
    AddAccount(accounts, "7", "Home", "C:\\mail.exe");
    AddAccount(accounts, "8", "Work");
  }
  CAccountList accounts;
};

}  // namespace

TEST_F(NotificationPages, ConditionOpensCheckedOperatorsAndAUncheckedOneAsContains) {
  CNotification rule;
  rule.condition.AuthorCondition = static_cast<std::int32_t>(ConditionOperator::StartsWith);
  rule.condition.AuthorText = "boss";
  // An identifier that no account has opens as no chosen account rather than failing.
  rule.condition.AccountTextID = "99";  // no longer an account
  CConditionValues v = OpenCondition(rule, accounts);
  EXPECT_TRUE(v.author.checked);
  EXPECT_STREQ(kConditionOperators[v.author.op], "Starts with");
  EXPECT_FALSE(v.subject.checked);
  // An unchecked line still shows an operator: the Contains position, not the stored 0.
  EXPECT_STREQ(kConditionOperators[v.subject.op], "Contains");
  EXPECT_EQ(v.accountName, "");

  // Unchecking stores 0 whatever operator the box shows, and reopening shows Contains again.
  v.author.checked = false;
  ASSERT_FALSE(AcceptCondition(v, accounts, rule).Refused());
  EXPECT_EQ(rule.condition.AuthorCondition, 0);
  const CConditionValues reopened = OpenCondition(rule, accounts);
  EXPECT_FALSE(reopened.author.checked);
  EXPECT_STREQ(kConditionOperators[reopened.author.op], "Contains");
}

// Each stored number n other than 0 opens checked at position n - 1, even outside the four
// entries: 4 gives 3, 7 gives 6 and -1 gives -2.
TEST_F(NotificationPages, ConditionShowsEveryStoredValueButZeroChecked) {
  const struct {
    std::int32_t stored;
    bool checked;
    int op;
  } cases[] = {{0, false, kContainsPosition}, {1, true, 0}, {4, true, 3}, {7, true, 6}, {-1, true, -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    CNotification rule;
    rule.condition.ToCondition = c.stored;
    const CConditionValues v = OpenCondition(rule, accounts);
    EXPECT_EQ(v.to.checked, c.checked);
    EXPECT_EQ(v.to.op, c.op);
  }
}

// Some cases break a later check as well, such as an empty name with an empty author, or an empty
// author with an empty cc, and the refusal always names the earlier field. This fixes the order:
// name, account, author, subject, text, to, cc. Every refusal uses the caption Tidewatch with no
// icon.
TEST_F(NotificationPages, ConditionChecksInOrderAndStoresNothingOnARefusal) {
  struct Case {
    const char* what;
    void (*change)(CConditionValues&);
    const char* text;
    ConditionField focus;
  };
  const Case cases[] = {
      {"empty name",
       [](CConditionValues& v) {
         v.name.clear(), v.author = {true, 0, ""};
       },
       "You must enter a display name.", ConditionField::Name},
      {"no account", [](CConditionValues& v) { v.accountChecked = true, v.accountName.clear(); },
       "No Account selected", ConditionField::Account},
      {"gone account", [](CConditionValues& v) { v.accountChecked = true, v.accountName = "Gone"; },
       "No Account selected", ConditionField::Account},
      {"author",
       [](CConditionValues& v) {
         v.author = {true, 0, ""}, v.cc = {true, 0, ""};
       },
       "No author specified", ConditionField::Author},
      {"subject", [](CConditionValues& v) { v.subject.checked = true; }, "No subject specified",
       ConditionField::Subject},
      {"text", [](CConditionValues& v) { v.text.checked = true; }, "No text specified", ConditionField::Text},
      {"to", [](CConditionValues& v) { v.to.checked = true; }, "No text specified", ConditionField::To},
      {"cc", [](CConditionValues& v) { v.cc.checked = true; }, "No text specified", ConditionField::Cc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CNotification rule;
    CConditionValues v = OpenCondition(rule, accounts);
    v.name = "Changed";
    c.change(v);
    const auto refusal = AcceptCondition(v, accounts, rule);
    EXPECT_EQ(refusal.text, c.text);
    EXPECT_EQ(refusal.caption, "Tidewatch");
    EXPECT_EQ(refusal.icon, PromptIcon::None);
    EXPECT_EQ(refusal.focus, c.focus);
    // Custom Notification is the name a new rule starts with; finding it after the name was set to
    // Changed means nothing was stored.
    EXPECT_EQ(rule.condition.DisplayName, "Custom Notification");
  }
}

// Work is chosen by display name and stored as its identifier 8; subject at position 3 stores 4,
// DoesNotContain, and the unchecked cc stores operator 0 but keeps its text.
TEST_F(NotificationPages, ConditionStoresOperatorsTextsAndTheAccountsIdentifier) {
  CNotification rule;
  CConditionValues v = OpenCondition(rule, accounts);
  v.name = "Boss";
  v.accountChecked = true;
  v.accountName = "Work";
  v.subject = {true, 3, "lunch"};
  v.cc = {false, 0, "kept"};
  ASSERT_FALSE(AcceptCondition(v, accounts, rule).Refused());
  EXPECT_EQ(rule.condition.DisplayName, "Boss");
  EXPECT_EQ(rule.condition.AccountCondition, 1);
  EXPECT_EQ(rule.condition.AccountTextID, "8");
  EXPECT_EQ(rule.condition.SubjectCondition, static_cast<std::int32_t>(ConditionOperator::DoesNotContain));
  EXPECT_EQ(rule.condition.SubjectText, "lunch");
  EXPECT_EQ(rule.condition.CCCondition, 0);
  EXPECT_EQ(rule.condition.CCText, "kept");
}

// Each text at the longest its edit takes, in characters of two bytes, is accepted whole and
// comes back from the store; one unit more is refused with the focus on its field, never cut.
TEST_F(NotificationPages, TextsAsLongAsTheFieldsTakeComeBackFromTheStoreAndLongerOnesAreRefused) {
  using L = CNotificationLimits;
  // Repeats one two-byte character TextLimit(capacity) + extra times, so the byte length is twice
  // the count; extra 1 goes one unit past what the field takes.
  const auto accented = [](std::size_t capacity, std::size_t extra = 0) {
    std::string text;
    for (std::size_t i = 0; i < TextLimit(capacity) + extra; ++i) text += "\xC3\xA9";
    return text;
  };
  // Every line is checked at position 2, Contains, with its text at the limit plus extra.
  const auto fill = [&](std::size_t extra) {
    CConditionValues condition = OpenCondition(CNotification(), accounts);
    condition.name = accented(L::kDisplayName, extra);
    condition.author = {true, 2, accented(L::kAuthorText, extra)};
    condition.subject = {true, 2, accented(L::kSubjectText, extra)};
    condition.text = {true, 2, accented(L::kTextText, extra)};
    condition.to = {true, 2, accented(L::kToText, extra)};
    condition.cc = {true, 2, accented(L::kCCText, extra)};
    return condition;
  };
  CNotification rule;
  const CConditionValues condition = fill(0);
  ASSERT_FALSE(AcceptCondition(condition, accounts, rule).Refused());
  CRuleNotificationValues notification = OpenRuleNotification(rule, accounts);
  notification.messageText = accented(L::kMediaText);
  ASSERT_FALSE(AcceptRuleNotification(notification, accounts, FilesOnDisk({}), rule).Refused());
  CActionValues action = OpenAction(rule);
  action.to = accented(L::kActionText);
  action.text = accented(L::kActionText);
  ASSERT_FALSE(AcceptAction(action, rule).Refused());

  // Save and Load under key Rules, entry 0, show that the accepted limit-length texts come back
  // from the store whole.
  CMemorySettingsStore store;
  auto key = store.OpenKey("Rules", true);
  ASSERT_TRUE(rule.Save(*key, "0"));
  CNotification loaded;
  ASSERT_TRUE(loaded.Load(*key, "0", accounts));
  const CNotificationCondition& c = loaded.condition;
  const std::pair<std::string, std::string> texts[] = {
      {c.DisplayName, condition.name},
      {c.AuthorText, condition.author.text},
      {c.SubjectText, condition.subject.text},
      {c.TextText, condition.text.text},
      {c.ToText, condition.to.text},
      {c.CCText, condition.cc.text},
      {loaded.MessageBoxText.value_or(""), notification.messageText},
      {loaded.action.ActionTo.value_or(""), action.to},
      {loaded.action.ActionText.value_or(""), action.text}};
  for (const auto& [back, typed] : texts) EXPECT_EQ(back, typed);

  // One unit more in a field: refused there, and the rule keeps what it had.
  const std::pair<CConditionLine CConditionValues::*, ConditionField> lines[] = {
      {&CConditionValues::author, ConditionField::Author},
      {&CConditionValues::subject, ConditionField::Subject},
      {&CConditionValues::text, ConditionField::Text},
      {&CConditionValues::to, ConditionField::To},
      {&CConditionValues::cc, ConditionField::Cc}};
  const CConditionValues longer = fill(1);
  for (const auto& [line, field] : lines) {
    CConditionValues one = condition;
    one.*line = longer.*line;
    // Accepting into the loaded rule, which holds the limit-length texts, lets the final checks
    // show that refusals left them unchanged.
    const auto refusal = AcceptCondition(one, accounts, loaded);
    EXPECT_TRUE(refusal.Refused());
    EXPECT_EQ(refusal.focus, field);
    EXPECT_EQ(refusal.caption, "Tidewatch Input Error");
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with the phrase.
    EXPECT_EQ(refusal.text.rfind("This text is too long", 0), 0u) << refusal.text;
  }
  CConditionValues name = condition;
  name.name = longer.name;
  const auto nameRefusal = AcceptCondition(name, accounts, loaded);
  EXPECT_TRUE(nameRefusal.Refused());
  EXPECT_EQ(nameRefusal.focus, ConditionField::Name);
  // Past-the-limit texts on the notification and action pages are also refused, with the focus on
  // their field.
  notification.messageText = accented(L::kMediaText, 1);
  EXPECT_EQ(AcceptRuleNotification(notification, accounts, FilesOnDisk({}), loaded).focus,
            NotificationField::Message);
  action.text = accented(L::kActionText, 1);
  EXPECT_EQ(AcceptAction(action, loaded).focus, ActionField::Text);
  // With the text cleared, only the one-longer address is left to refuse, and the focus goes to
  // To.
  action.text.clear();
  action.to = accented(L::kActionText, 1);
  EXPECT_EQ(AcceptAction(action, loaded).focus, ActionField::To);
  // After all these refusals the loaded rule still holds the limit-length texts, equal to those
  // the first rule stored.
  EXPECT_EQ(loaded.condition.AuthorText, condition.author.text);
  EXPECT_EQ(loaded.MessageBoxText, rule.MessageBoxText);
  EXPECT_EQ(loaded.action.ActionTo, rule.action.ActionTo);
}

// Every case starts from beep unchecked, an empty message and 5 minutes, then breaks one check.
// Beep reads 0 afterwards in every case, while RepeatMinutes becomes 5 only when nothing refused,
// and a refusal leaves MessageBoxText unset.
TEST_F(NotificationPages, RuleNotificationStoresBoxesFirstAndFieldsOnlyWhenChecksPass) {
  struct Case {
    const char* what;
    void (*change)(CRuleNotificationValues&);
    const char* text;  // empty: accepted
    NotificationField focus;
  };
  const Case cases[] = {
      {"no mail system", [](CRuleNotificationValues& v) { v.runMail = true; },
       "You must choose a mailsystem.", NotificationField::RunMail},
      {"gone mail system", [](CRuleNotificationValues& v) { v.runMail = true, v.runMailName = "Gone"; },
       "You must choose a mailsystem.", NotificationField::RunMail},
      {"empty media", [](CRuleNotificationValues& v) { v.mediaFile = true; },
       "You must specify a media file.", NotificationField::MediaFile},
      {"missing media", [](CRuleNotificationValues& v) { v.mediaFile = true, v.mediaPath = "C:\\gone.wav"; },
       "Can't find specified media file.", NotificationField::MediaFile},
      {"empty message", [](CRuleNotificationValues& v) { v.message = true; }, "You must specify a message.",
       NotificationField::Message},
      {"do not notify passes empty fields",
       [](CRuleNotificationValues& v) { v.noNotify = v.mediaFile = v.message = true; }, "",
       NotificationField::RunMail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CNotification rule;
    CRuleNotificationValues v = OpenRuleNotification(rule, accounts);
    v.beep = false;
    v.messageText = "";
    v.repeatMinutes = 5;
    c.change(v);
    const auto refusal = AcceptRuleNotification(v, accounts, FilesOnDisk({}), rule);
    EXPECT_EQ(refusal.text, c.text);
    EXPECT_EQ(rule.Beep, 0);  // a box is stored whatever the checks say
    if (refusal.Refused()) {
      EXPECT_EQ(refusal.caption, "Tidewatch Input Error");
      EXPECT_EQ(refusal.icon, PromptIcon::Error);
      EXPECT_EQ(refusal.focus, c.focus);
      EXPECT_EQ(rule.RepeatMinutes, 0);
      EXPECT_FALSE(rule.MessageBoxText.has_value());
    } else {
      EXPECT_EQ(rule.RepeatMinutes, 5);
    }
  }
}

// Checking the media and run-mail boxes enables their own fields and beep, while the message and
// repeat fields stay off with their boxes. Checking Do not notify then turns off every box and
// field in the first group.
TEST_F(NotificationPages, RuleNotificationEnablingFollowsBoxesUnderDoNotNotify) {
  CRuleNotificationValues v;
  v.mediaFile = v.runMail = true;
  CRuleNotificationEnabling e = RuleNotificationEnabling(v);
  EXPECT_TRUE(e.mediaFields && e.runMailChoice && e.beep);
  EXPECT_FALSE(e.messageFields || e.repeatMinutes);
  v.noNotify = true;
  e = RuleNotificationEnabling(v);
  EXPECT_FALSE(e.beep || e.mediaFile || e.mediaFields || e.message || e.runMail || e.runMailChoice ||
               e.repeat);
}

// A new default record opens with envelope and beep checked and choice 0; each case unchecks the
// envelope and sets choice 2 and 4 minutes. The envelope is stored as 0 whatever the checks say,
// while the choice, the minutes and the account identifier change only on acceptance, where Home's
// 7 is stored.
TEST_F(NotificationPages, DefaultNotificationChecksAndStores) {
  struct Case {
    const char* what;
    void (*change)(CDefaultNotificationValues&);
    const char* text;
  };
  // These texts differ from the rule page's: mail system is two words, and a name that no account
  // offers has its own message.
  const Case cases[] = {
      {"no mail system", [](CDefaultNotificationValues& v) { v.runMail = true; },
       "You must choose a mail system."},
      {"gone mail system", [](CDefaultNotificationValues& v) { v.runMail = true, v.runMailName = "Gone"; },
       "Mail System selected no longer valid."},
      {"empty media", [](CDefaultNotificationValues& v) { v.mediaFile = true; },
       "You must specify a media file."},
      {"missing media", [](CDefaultNotificationValues& v) { v.mediaFile = true, v.mediaPath = "x.wav"; },
       "Can't find specified media file."},
      {"accepted",
       [](CDefaultNotificationValues& v) {
         v.runMail = v.mediaFile = true, v.runMailName = "Home", v.mediaPath = "a.wav";
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CNotificationList list;
    list.SetDefault(std::make_unique<CDefaultNotification>());
    CDefaultNotificationValues v = OpenDefaultNotification(list, accounts);
    EXPECT_TRUE(v.envelope && v.beep);
    EXPECT_EQ(v.useDefault, 0);
    v.envelope = false;
    v.useDefault = 2;
    v.repeatMinutes = 4;
    c.change(v);
    const auto refusal = AcceptDefaultNotification(v, accounts, FilesOnDisk({"a.wav"}), list);
    EXPECT_EQ(refusal.text, c.text);
    EXPECT_EQ(list.Default()->Envelope, 0);
    const bool accepted = !refusal.Refused();
    EXPECT_EQ(list.UseDefault, accepted ? 2 : 0);
    EXPECT_EQ(list.Default()->RepeatMinutes, accepted ? 4 : 0);
    EXPECT_EQ(list.Default()->RunMailAccountID, accepted ? "7" : "");
    // An accepted page returns an empty refusal, caption included.
    EXPECT_EQ(refusal.caption, accepted ? "" : "Tidewatch Input Error");
  }
  // Work has no mail program, so only Home is offered.
  EXPECT_EQ(MailProgramAccountNames(accounts), std::vector<std::string>{"Home"});
}

TEST_F(NotificationPages, ActionEnablesByTypeAndRefusesAForwardWithoutAddress) {
  // Forward enables the address; Reply enables the text and the include-original box; Print
  // enables none of the three.
  EXPECT_TRUE(ActionEnabling(NotificationActionType::Forward).to);
  const CActionEnabling reply = ActionEnabling(NotificationActionType::Reply);
  EXPECT_TRUE(!reply.to && reply.text && reply.includeOriginal);
  const CActionEnabling print = ActionEnabling(NotificationActionType::Print);
  EXPECT_FALSE(print.to || print.text || print.includeOriginal);

  CNotification rule;
  CActionValues v = OpenAction(rule);
  v.type = NotificationActionType::Forward;
  v.hide = true;
  // Hide was checked yet stays 0 on this refusal; once an address is given, Forward is stored as
  // type 1 with its address, its text and Hide 1.
  auto refusal = AcceptAction(v, rule);
  EXPECT_EQ(refusal.text, "You must enter a To Address.");
  EXPECT_EQ(refusal.caption, "Tidewatch");
  EXPECT_EQ(rule.action.Hide, 0);
  v.to = "a@b";
  v.text = "FYI";
  ASSERT_FALSE(AcceptAction(v, rule).Refused());
  EXPECT_EQ(rule.action.ActionType, 1);
  EXPECT_EQ(rule.action.ActionTo, "a@b");
  EXPECT_EQ(rule.action.ActionText, "FYI");
  EXPECT_EQ(rule.action.Hide, 1);
}

// C starts disabled, and Open carries its mark; it moves above B with that mark, A's copy is
// renamed and disabled, and a new rule is added at the end. Before WriteBack the sheet's list
// still has A enabled and three rules; after it, order and Enabled follow the copies: A2 0, C 0, B
// 1, new rule 1.
TEST(RuleListEditor, MarksAndOrderSurviveWriteBackAndNothingChangesBeforeIt) {
  CNotificationList list;
  for (const char* name : {"A", "B", "C"}) {
    auto rule = std::make_unique<CNotification>();
    rule->condition.DisplayName = name;
    list.Append(std::move(rule));
  }
  list.At(2)->condition.Enabled = 0;
  CRuleListEditor editor;
  editor.Open(list);
  ASSERT_EQ(editor.Count(), 3);
  EXPECT_EQ(editor.Selected(), 0);
  EXPECT_FALSE(editor.At(2).enabled);
  EXPECT_FALSE(editor.CanMoveUp());

  editor.Select(2);
  EXPECT_TRUE(editor.MoveUp());  // the disabled C goes above B and stays disabled
  EXPECT_EQ(editor.Selected(), 1);
  editor.At(0).enabled = false;
  editor.At(0).rule->condition.DisplayName = "A2";
  editor.Add();
  EXPECT_EQ(editor.Selected(), 3);
  EXPECT_FALSE(editor.CanMoveDown());
  EXPECT_EQ(editor.At(3).rule->condition.DisplayName, "Custom Notification");

  // The sheet's list is untouched until the page writes back (a cancelled sheet never does).
  EXPECT_EQ(list.At(0)->condition.DisplayName, "A");
  EXPECT_EQ(list.At(0)->condition.Enabled, 1);
  EXPECT_EQ(list.Count(), 3u);

  editor.WriteBack(list);
  ASSERT_EQ(list.Count(), 4u);
  const char* names[] = {"A2", "C", "B", "Custom Notification"};
  const int enabled[] = {0, 0, 1, 1};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(list.At(i)->condition.DisplayName, names[i]);
    EXPECT_EQ(list.At(i)->condition.Enabled, enabled[i]);
  }
}

// Removing index 1 of three selects the entry that moved into it; removing that one, now the last,
// selects the new last at 0; removing the only entry leaves -1, with nothing to edit or remove.
TEST(RuleListEditor, RemovingSelectsTheNextEntryOrTheNewLast) {
  CNotificationList list;
  for (int i = 0; i < 3; ++i) list.Append(std::make_unique<CNotification>());
  CRuleListEditor editor;
  editor.Open(list);
  editor.Select(1);
  editor.RemoveSelected();
  EXPECT_EQ(editor.Selected(), 1);
  editor.RemoveSelected();
  EXPECT_EQ(editor.Selected(), 0);
  editor.RemoveSelected();
  EXPECT_EQ(editor.Selected(), -1);
  EXPECT_FALSE(editor.CanEdit() || editor.CanRemove());
}

}  // namespace tw
