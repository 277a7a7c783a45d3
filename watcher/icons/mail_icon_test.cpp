/*
 * Checks the icon record's round trip through an in-memory settings store, how older layouts are
 * upgraded (account lists, names in place of identifiers, an inferred colour switch), the
 * mouse-action table, the tooltip text and how it is cut, and the list's counting, copying,
 * default repair, password asking and flashing. The fixture gives every test three accounts with
 * identifiers "1" to "3" and keeps all records below one root key. LoadRecord reads record "0"
 * into a fresh icon, so a test can write raw values with the store's own calls and see what Load
 * makes of them. Table-driven tests delete the root key before each case, so no value carries over
 * into the next case.
 */
#include "mail_icon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_ids.h"
#include "mail_account.h"
#include "password_scrambler.h"
#include "settings_store_memory.h"

namespace tw {

namespace {

// The root of every record these tests write. Record and LoadRecord build on it, and deleting it
// empties the store between cases.
const std::string kIcons = "Software\\Copperbeck\\Tidewatch 2.0 Tests\\Icons";

class IconTest : public ::testing::Test {
 protected:
  // The order matters: accounts.At(0) is "1"/"Home", At(1) is "2"/"Work" and At(2) is "3"/"Club".
  // The tests compare against these positions and against the first account as a default.
  void SetUp() override {
    AddAccount("1", "Home");
    AddAccount("2", "Work");
    AddAccount("3", "Club");
  }
  void AddAccount(const std::string& id, const std::string& name) {
    // Any concrete account type will do here, since the tests set only id and name.
    auto a = std::make_unique<CPop3Account>();
    a->id = id;
    a->name = name;
    accounts.Append(std::move(a));
  }
  // The key is opened with creation on, so a test can write values into a record that does not
  // exist yet.
  std::unique_ptr<CMemorySettingsKey> Record(const std::string& subkey = "0") {
    return store.OpenMemoryKey(kIcons + "\\" + subkey, true);
  }
  // Loads record "0" into a fresh icon; rewrite tells whether the record asked to be saved.
  CMailIcon LoadRecord(std::uint32_t schema, bool* rewrite = nullptr) {
    CMailIcon icon;
    // Only the parent key is created. Record "0" may be missing, as in
    // EmptyRecordGivesTheDefaults, and the icon then keeps its constructor defaults.
    auto parent = store.OpenKey(kIcons, true);
    const bool r = icon.Load(*parent, "0", schema, accounts);
    if (rewrite) *rewrite = r;
    return icon;
  }

  CMemorySettingsStore store;
  CAccountList accounts;
};

}  // namespace

// Every stored field is set away from its default, so a field that is dropped on save or load
// shows up as a mismatch.
TEST_F(IconTest, SavedRecordLoadsBackWithEveryFieldAndASealedPassword) {
  CMailIcon saved;
  saved.name = "Home";
  saved.hideIfNoNew = saved.showUnread = saved.customIcons = true;
  saved.showName = false;
  saved.promptRunMailCompose = saved.promptEnvelopeHeaders = saved.promptEnvelopeActions = true;
  saved.promptProperties = true;
  saved.overrideColor = true;
  saved.customIconFile = "C:\\icons\\mail.dll";
  // Red only, by the byte order given in the header.
  saved.iconColor = 0x000000FF;
  saved.colorToReplace = 0x00123456;
  saved.password = "s3cret";
  // These reverse the default table {0, 1, 3, 2, 5, 4}, so each gesture's slot can be told apart
  // from its default.
  const std::int32_t actions[6] = {6, 5, 4, 3, 2, 1};
  for (int i = 0; i < 6; ++i) saved.mouseActions[i] = actions[i];
  saved.accountIds = {"2", "1"};
  saved.defaultAccountId = "1";
  auto parent = store.OpenKey(kIcons, true);
  ASSERT_TRUE(saved.Save(*parent, "0"));

  auto record = Record();
  // The password is kept as a binary value, and its raw bytes do not contain the clear text.
  EXPECT_EQ(record->ValueType("Password"), SettingsValueType::Binary);
  std::vector<std::uint8_t> raw;
  ASSERT_TRUE(record->ReadBinary("Password", raw));
  EXPECT_EQ(std::string(raw.begin(), raw.end()).find("s3cret"), std::string::npos);
  std::uint32_t stored = 0;
  // The double-click slot is mouseActions[0], saved as 6.
  ASSERT_TRUE(record->ReadNumber("DoubleClickCommand", stored));
  EXPECT_EQ(stored, 6u);
  // "Accounts" holds only the count, 2. The identifiers themselves go into subkeys.
  ASSERT_TRUE(record->ReadNumber("Accounts", stored));
  EXPECT_EQ(stored, 2u);

  bool rewrite = true;
  // Schema 250 is above both layout thresholds, so the record reads as current and asks for no
  // rewrite.
  CMailIcon loaded = LoadRecord(250, &rewrite);
  EXPECT_FALSE(rewrite);
  // Identities come from the process-wide counter and are not stored, so the loaded icon gets a
  // new one.
  EXPECT_NE(loaded.id, saved.id);
  EXPECT_EQ(loaded.name, "Home");
  EXPECT_TRUE(loaded.hideIfNoNew && loaded.showUnread && loaded.customIcons && loaded.overrideColor);
  EXPECT_FALSE(loaded.showName);
  EXPECT_TRUE(loaded.promptRunMailCompose && loaded.promptEnvelopeHeaders && loaded.promptEnvelopeActions &&
              loaded.promptProperties);
  EXPECT_EQ(loaded.customIconFile, "C:\\icons\\mail.dll");
  EXPECT_EQ(loaded.iconColor, 0x000000FFu);
  EXPECT_EQ(loaded.colorToReplace, 0x00123456u);
  EXPECT_EQ(loaded.password, "s3cret");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(loaded.mouseActions[i], actions[i]) << i;
  // The saved order {"2", "1"} comes back unchanged. It is not sorted.
  EXPECT_EQ(loaded.accountIds, (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(loaded.defaultAccountId, "1");
}

TEST_F(IconTest, EmptyRecordGivesTheDefaults) {
  CMailIcon icon = LoadRecord(250);
  EXPECT_EQ(icon.name, "New Icon");
  EXPECT_TRUE(icon.showName);
  EXPECT_FALSE(icon.showUnread || icon.overrideColor || icon.promptRunMailCompose || icon.customIcons);
  EXPECT_EQ(icon.iconColor, kIconSilver);
  EXPECT_EQ(icon.colorToReplace, kIconSilver);
  EXPECT_EQ(icon.password, "");
  EXPECT_TRUE(icon.accountIds.empty());
  const std::int32_t defaults[6] = {0, 1, 3, 2, 5, 4};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(icon.mouseActions[i], defaults[i]) << i;
}

// An older record stored the scrambled password as a string value. Load unscrambles it, and the
// next Save replaces it with the binary form.
TEST_F(IconTest, OlderScrambledPasswordIsReadAndSavedSealed) {
  const std::string scrambled = ScramblePassword(std::string("old pw"));
  Record()->WriteRaw("Password", SettingsValueType::String,
                     std::vector<std::uint8_t>(scrambled.begin(), scrambled.end()));
  CMailIcon icon = LoadRecord(250);
  EXPECT_EQ(icon.password, "old pw");
  auto parent = store.OpenKey(kIcons, true);
  ASSERT_TRUE(icon.Save(*parent, "0"));
  EXPECT_EQ(Record()->ValueType("Password"), SettingsValueType::Binary);
}

TEST_F(IconTest, AllMailSystemsOfAnOlderLayoutTakesEveryAccountAndIsRewritten) {
  Record()->WriteNumber("AllMailSystems", 1);
  std::vector<std::string> calls;
  CIconList list;
  // Schema 0 honours "AllMailSystems", but the root has no "Count" yet, so no record is read.
  list.Load(store, kIcons, 0, accounts, [&] { calls.push_back("global"); });
  EXPECT_EQ(list.Count(), 0u);  // no "Count": nothing to load

  store.OpenKey(kIcons, true)->WriteNumber("Count", 1);
  // Schema 180 is below 202, so "AllMailSystems" applies. The callback runs before the icon record
  // is saved again, which the check inside it shows, since "Accounts" is still missing at that
  // point.
  list.Load(store, kIcons, 180, accounts, [&] {
    // The layout number goes first, so the icon record is never newer than it.
    EXPECT_EQ(Record()->ValueType("Accounts"), SettingsValueType::None);
    calls.push_back("global");
  });
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.First()->accountIds, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(list.First()->defaultAccountId, "1");
  // Exactly one call was made: the first Load read nothing and never asked for the global settings
  // to be saved.
  EXPECT_EQ(calls, std::vector<std::string>{"global"});

  auto record = Record();
  // The rewrite drops "AllMailSystems" and stores the three accounts as Account0 to Account2. The
  // last one is read back with the 15-byte identifier capacity.
  EXPECT_EQ(record->ValueType("AllMailSystems"), SettingsValueType::None);
  std::uint32_t count = 0;
  ASSERT_TRUE(record->ReadNumber("Accounts", count));
  EXPECT_EQ(count, 3u);
  std::string id;
  auto last = record->OpenKey("Account2", false);
  ASSERT_NE(last, nullptr);
  ASSERT_TRUE(last->ReadString("ID", id, 15));
  EXPECT_EQ(id, "3");

  // The rewritten record loads as it is, without asking again.
  bool rewrite = true;
  // The rewritten record has no "AllMailSystems" value any more, so the same old schema loads it
  // without asking again.
  EXPECT_EQ(LoadRecord(180, &rewrite).accountIds.size(), 3u);
  EXPECT_FALSE(rewrite);
}

TEST_F(IconTest, AllMailSystemsKeepsAStoredDefaultAndIsIgnoredFromSchema202) {
  auto record = Record();
  record->WriteNumber("AllMailSystems", 1);
  record->WriteString("DefaultAccountID", "2");
  record->WriteNumber("Accounts", 1);
  record->OpenKey("Account0", true)->WriteString("ID", "3");

  bool rewrite = false;
  // At 201, "AllMailSystems" overrides the stored one-account list and gives all three accounts.
  // The stored default "2" is still kept instead of becoming the first account.
  CMailIcon old = LoadRecord(201, &rewrite);
  EXPECT_TRUE(rewrite);
  EXPECT_EQ(old.accountIds.size(), 3u);
  EXPECT_EQ(old.defaultAccountId, "2");

  // From 202 the flag is ignored, and only the stored list counts.
  CMailIcon current = LoadRecord(202, &rewrite);
  EXPECT_FALSE(rewrite);
  EXPECT_EQ(current.accountIds, std::vector<std::string>{"3"});
}

TEST_F(IconTest, OlderLayoutsNameAccountsInsteadOfIdentifiers) {
  // An account with an empty name, so the last case can show that an empty stored name does not
  // select it.
  AddAccount("4", "");
  struct Case {
    const char* defaultId;    // "DefaultAccountID", nullptr for missing
    const char* defaultName;  // "DefaultAccount"
    const char* expected;
  };
  // For the fifth case, a 15-character identifier read with a capacity of 15 keeps 14 characters,
  // as the header says, one less than the field holds.
  const Case cases[] = {
      {"2", "Club", "2"},                              // the identifier wins over the name
      {nullptr, "Club", "3"},                          // name of an existing account
      {"", "Work", "2"},                               // an empty identifier counts as missing
      {nullptr, "Gone", ""},                           // a name of no account leaves no default
      {"123456789012345", nullptr, "12345678901234"},  // identifiers are read into 15 bytes
      {nullptr, "", ""},                               // an empty name never picks the account without a name
  };
  for (const Case& c : cases) {
    // Each case starts from an empty store, so the previous case's "DefaultAccountID" cannot leak
    // into this one.
    store.DeleteKey(kIcons);
    auto record = Record();
    if (c.defaultId) record->WriteString("DefaultAccountID", c.defaultId);
    if (c.defaultName) record->WriteString("DefaultAccount", c.defaultName);
    EXPECT_EQ(LoadRecord(250).defaultAccountId, c.expected) << (c.defaultId ? c.defaultId : "-");
  }

  // Account subkeys: "ID", else the account named by "Name", else the name unchanged; a
  // missing subkey is skipped.
  store.DeleteKey(kIcons);
  auto record = Record();
  // Six subkeys are counted but Account4 is never written, so it is skipped and five identifiers
  // result.
  record->WriteNumber("Accounts", 6);
  record->OpenKey("Account0", true)->WriteString("ID", "3");
  auto a1 = record->OpenKey("Account1", true);
  // An empty "ID" falls back to "Name", and "Work" resolves to "2".
  a1->WriteString("ID", "");
  a1->WriteString("Name", "Work");
  record->OpenKey("Account2", true)->WriteString("Name", "Gone");
  // An empty name stays "" and is not matched to account "4", whose name is also empty.
  record->OpenKey("Account3", true)->WriteString("Name", "");
  auto a5 = record->OpenKey("Account5", true);
  // When both "ID" and "Name" are present, the identifier wins: "1", not Work's "2".
  a5->WriteString("ID", "1");
  a5->WriteString("Name", "Work");
  EXPECT_EQ(LoadRecord(250).accountIds, (std::vector<std::string>{"3", "2", "Gone", "", "1"}));
}

// Below 202 the switch is inferred from the colour alone: it is on only when a colour other than
// silver is stored, and 0xFFFFFFFF reads as silver. From 202 on, the stored switch is used as
// written, and a missing switch means off.
TEST_F(IconTest, OverrideColorIsReadFromSchema202AndInferredBefore) {
  const std::uint32_t kRed = 0x000000FF;
  struct Case {
    std::uint32_t schema;
    bool hasColor;
    std::uint32_t color;
    bool hasOverride;
    std::uint32_t storedOverride;
    std::uint32_t expectedColor;
    bool expectedOverride;
  };
  // At 201 a stored "OverrideColor" of 1 is ignored, because 201 still counts as a layout without
  // the switch.
  const Case cases[] = {
      {201, false, 0, true, 1, kIconSilver, false},  // missing colour: silver, not painted
      {201, true, kRed, false, 0, kRed, true},       // a colour of its own is painted
      {201, true, kIconSilver, true, 1, kIconSilver, false},
      {201, true, 0xFFFFFFFF, false, 0, kIconSilver, false},  // all bits set reads as silver
      {202, true, kRed, true, 0, kRed, false},                // stored switch wins
      {202, false, 0, true, 1, kIconSilver, true},
      {202, true, kRed, false, 0, kRed, false},  // missing switch: off
  };
  for (const Case& c : cases) {
    store.DeleteKey(kIcons);
    auto record = Record();
    if (c.hasColor) record->WriteNumber("IconColor", c.color);
    if (c.hasOverride) record->WriteNumber("OverrideColor", c.storedOverride);
    CMailIcon icon = LoadRecord(c.schema);
    EXPECT_EQ(icon.iconColor, c.expectedColor) << c.schema << " " << c.color;
    EXPECT_EQ(icon.overrideColor, c.expectedOverride) << c.schema << " " << c.color;
  }
}

TEST_F(IconTest, StoredMouseActionsOutsideTheTableRunTheMailProgram) {
  auto record = Record();
  // WriteInt lets the test store negative values such as -1 for a slot.
  record->WriteInt("DoubleClickCommand", 9);
  record->WriteInt("ClickCommand", -1);
  record->WriteInt("ShiftClickCommand", 7);
  record->WriteInt("CtrlClickCommand", 6);
  CMailIcon icon = LoadRecord(250);
  struct Case {
    bool doubleClick, shift, ctrl;
    unsigned command;
  };
  // Slot 6 maps to a command (ID_VIEW_LOG), while 7, 9 and -1 fall outside the table. Shift with
  // ctrl uses the shift slot, so a shift+ctrl double-click composes.
  const Case cases[] = {
      {true, false, false, ID_RUN_MAIL},   // 9
      {true, true, false, ID_COMPOSE},     // missing: default 1
      {true, false, true, ID_CHECK_NOW},   // missing: default 3
      {true, true, true, ID_COMPOSE},      // shift before ctrl
      {false, false, false, ID_RUN_MAIL},  // -1
      {false, true, false, ID_RUN_MAIL},   // 7
      {false, false, true, ID_VIEW_LOG},   // 6
  };
  for (const Case& c : cases)
    EXPECT_EQ(icon.ActionCommand(c.doubleClick, c.shift, c.ctrl), c.command)
        << c.doubleClick << c.shift << c.ctrl;
}

TEST(IconStatusText, Table) {
  struct Case {
    bool showUnread;
    int newCount, unreadCount;
    bool suspended, showName;
    const char* displayName;
    const char* expected;
  };
  // Here is how the expected strings arise. A negative count reads as no new mail, and a count of
  // 1 uses the singular. The unread part appears only with showUnread, written "No unread" at
  // zero. The icon's name is shown in brackets when showName is set. A non-empty display name is
  // put first with a colon. Suspension replaces the counts altogether.
  const Case cases[] = {
      {false, 0, 3, false, false, "", "No new mail."},
      {false, -1, 0, false, false, "", "No new mail."},
      {false, 1, 0, false, false, "", "You have 1 new message."},
      {false, 2, 0, false, true, "Work", "Work: [Home] You have 2 new messages."},
      {true, 0, 4, false, false, "", "No new mail, 4 unread"},
      {true, 0, 0, false, false, "", "No new mail, No unread"},
      {true, 3, 0, false, true, "", "[Home] 3 new, No unread"},
      {true, 3, 5, false, false, "", "3 new, 5 unread"},
      {true, 3, 5, true, true, "", "[Home] Suspended."},
      {false, 7, 0, true, false, "Work", "Work: Suspended."},
  };
  for (const Case& c : cases) {
    CMailIcon icon;
    icon.name = "Home";
    icon.showUnread = c.showUnread;
    icon.newCount = c.newCount;
    icon.unreadCount = c.unreadCount;
    icon.showName = c.showName;
    icon.BuildStatusText(c.suspended, c.displayName);
    EXPECT_EQ(icon.tooltip, c.expected);
  }
}

// The tooltip holds kTooltipCapacity 100 bytes, so at most 99 bytes of text. With 98 'd' followed
// by a two-byte character, the 99th byte would split that character, so the whole character is
// dropped and 98 bytes remain.
TEST(IconStatusText, LongTextsAreCutTo99BytesOnACharacterBoundary) {
  CMailIcon icon;
  icon.name = std::string(29, 'n');
  icon.BuildStatusText(false, std::string(64, 'd') + "\xC3\xA9");  // ends in e-acute
  EXPECT_LE(icon.tooltip.size(), 99u);
  // Even when the text is cut, the display-name prefix comes first and survives intact.
  EXPECT_EQ(icon.tooltip.substr(0, 64), std::string(64, 'd'));
  icon.BuildStatusText(false, std::string(98, 'd') + "\xC3\xA9");
  EXPECT_EQ(icon.tooltip, std::string(98, 'd'));
}

TEST_F(IconTest, DeletedIconsRecordStaysButIsNotLoadedAgain) {
  CIconList list;
  for (const char* name : {"A", "B", "C"}) {
    auto icon = std::make_unique<CMailIcon>();
    icon->name = name;
    list.Append(std::move(icon));
  }
  ASSERT_TRUE(list.Save(store, kIcons));
  // After the removal, the second Save writes A and C as records "0" and "1" and sets "Count" to
  // 2. The old record "2" stays in the store.
  list.RemoveAt(1);
  ASSERT_TRUE(list.Save(store, kIcons));
  EXPECT_NE(store.OpenKey(kIcons + "\\2", false), nullptr);

  CIconList loaded;
  // No callback is needed, because schema 250 never calls for a rewrite.
  loaded.Load(store, kIcons, 250, accounts, nullptr);
  ASSERT_EQ(loaded.Count(), 2u);
  EXPECT_EQ(loaded.At(0)->name, "A");
  EXPECT_EQ(loaded.At(1)->name, "C");
}

TEST_F(IconTest, CountsReachEveryIconHoldingTheAccount) {
  CIconList list;
  list.Append(std::make_unique<CMailIcon>());
  list.Append(std::make_unique<CMailIcon>());
  list.Append(std::make_unique<CMailIcon>());
  list.At(0)->accountIds = {"1", "2"};
  list.At(1)->accountIds = {"abc"};
  list.At(2)->accountIds = {"2"};
  list.At(0)->newCount = 9;
  // ResetCounts clears the stale 9 before counting starts.
  list.ResetCounts();
  list.AddCounts("2", 1, 1);
  list.AddCounts("ABC", 0, 2);  // held without regard to case
  list.AddCounts("2", 1, 0);
  // Icon 0 holds "2", which is counted twice: 1+1 new messages and 1+0 unread. "ABC" matches "abc"
  // held by icon 1.
  EXPECT_EQ(list.At(0)->newCount, 2);
  EXPECT_EQ(list.At(0)->unreadCount, 1);
  EXPECT_EQ(list.At(1)->newCount, 0);
  EXPECT_EQ(list.At(1)->unreadCount, 2);
  EXPECT_EQ(list.At(2)->newCount, 2);
  EXPECT_EQ(list.At(2)->unreadCount, 1);
}

TEST_F(IconTest, CopiesKeepIdentitiesAndThePagesCopyKeepsProtection) {
  CIconList list;
  auto icon = std::make_unique<CMailIcon>();
  icon->name = "Home";
  icon->accountIds = {"1", "2"};
  icon->password = "pw";
  icon->promptProperties = true;
  icon->notInTray = false;
  const std::int32_t id = icon->id;
  list.Append(std::move(icon));

  CIconList copy;
  copy.Append(std::make_unique<CMailIcon>());
  // CopyFrom replaces the one icon already in the list, leaving a count of 1. The copy is a
  // separate object: it keeps the id, is marked as not in the tray and has an account vector of
  // its own.
  copy.CopyFrom(list);
  ASSERT_EQ(copy.Count(), 1u);
  EXPECT_NE(copy.First(), list.First());
  EXPECT_EQ(copy.First()->id, id);
  EXPECT_TRUE(copy.First()->notInTray);
  EXPECT_EQ(copy.First()->accountIds, list.First()->accountIds);
  copy.First()->accountIds.push_back("3");
  EXPECT_EQ(list.First()->accountIds.size(), 2u);

  CMailIcon page;
  page.password = "other";
  page.mouseActions[0] = 6;
  // The page takes the identity, the name and the accounts, but keeps its own password, prompt
  // flag and mouse actions.
  page.CopyUnprotectedFrom(*list.First());
  EXPECT_EQ(page.id, id);
  EXPECT_EQ(page.name, "Home");
  EXPECT_EQ(page.accountIds.size(), 2u);
  EXPECT_EQ(page.password, "other");
  EXPECT_FALSE(page.promptProperties);
  EXPECT_EQ(page.mouseActions[0], 6);
}

TEST_F(IconTest, AccountsAndDefaults) {
  CMailIcon icon;
  icon.accountIds = {"2", "9", "1"};
  std::vector<CMailAccount*> collected;
  // One entry per identifier, in order. "9" names no account, so its entry is nullptr. At(1) is
  // account "2" and At(0) is account "1".
  icon.CollectAccounts(accounts, collected);
  ASSERT_EQ(collected.size(), 3u);
  EXPECT_EQ(collected[0], accounts.At(1));
  EXPECT_EQ(collected[1], nullptr);
  EXPECT_EQ(collected[2], accounts.At(0));
  EXPECT_FALSE(icon.MakeSoleAccountDefault());
  icon.defaultAccountId = "2";
  EXPECT_EQ(icon.DefaultAccount(accounts), accounts.At(1));

  CIconList list;
  auto a = std::make_unique<CMailIcon>();
  a->accountIds = {"3", "1"};
  a->defaultAccountId = "9";  // names no account: takes the first
  auto b = std::make_unique<CMailIcon>();
  b->accountIds = {"9", "1"};  // first names no account either: stays
  b->defaultAccountId = "8";
  auto c = std::make_unique<CMailIcon>();
  c->accountIds = {"1"};
  c->defaultAccountId = "2";  // exists: kept
  list.Append(std::move(a));
  list.Append(std::move(b));
  list.Append(std::move(c));
  // Icon a's default "9" names no account, so a takes its first account, "3". Icon b's first
  // identifier also names no account, so b keeps "8". Icon c's default "2" exists and is kept,
  // even though c does not hold it.
  list.FixDefaultAccounts(accounts);
  EXPECT_EQ(list.At(0)->defaultAccountId, "3");
  EXPECT_EQ(list.At(1)->defaultAccountId, "8");
  EXPECT_EQ(list.At(2)->defaultAccountId, "2");
  EXPECT_TRUE(list.At(2)->MakeSoleAccountDefault());
  EXPECT_EQ(list.At(2)->defaultAccountId, "1");
}

TEST_F(IconTest, DefaultIconWatchesEveryAccount) {
  auto icon = MakeDefaultIcon(accounts);
  // The first-start icon is named "mailbox" and hides that name. With no accounts at all, its
  // default stays empty.
  EXPECT_EQ(icon->name, "mailbox");
  EXPECT_FALSE(icon->showName);
  EXPECT_EQ(icon->accountIds, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(icon->defaultAccountId, "1");
  EXPECT_EQ(MakeDefaultIcon(CAccountList())->defaultAccountId, "");
}

TEST_F(IconTest, PasswordsAreAskedOnlyWhereTheIconProtectsTheCommand) {
  CIconList list;
  for (int i = 0; i < 3; ++i) list.Append(std::make_unique<CMailIcon>());
  list.At(0)->accountIds = {"1"};
  list.At(1)->accountIds = {"1"};
  list.At(2)->accountIds = {"1"};
  list.At(1)->promptRunMailCompose = true;
  list.At(2)->promptRunMailCompose = true;
  std::vector<std::int32_t> asked;
  bool answer = true;
  auto prompt = [&](const CMailIcon& icon) {
    asked.push_back(icon.id);
    return answer;
  };
  // Icon 0 has no run-mail prompt, so only icons 1 and 2 are asked, in list order.
  EXPECT_TRUE(list.AskPasswordForAccount("1", prompt));
  EXPECT_EQ(asked, (std::vector<std::int32_t>{list.At(1)->id, list.At(2)->id}));
  asked.clear();
  answer = false;
  // The first refusal ends the loop, so icon 2 is not asked. Account "2" is held by no icon, so
  // nothing is asked and the answer is true.
  EXPECT_FALSE(list.AskPasswordForAccount("1", prompt));
  EXPECT_EQ(asked, std::vector<std::int32_t>{list.At(1)->id});  // stops at the first refusal
  EXPECT_TRUE(list.AskPasswordForAccount("2", prompt));

  EXPECT_TRUE(list.At(0)->AskPropertiesPassword(prompt));
  list.At(0)->promptProperties = true;
  EXPECT_FALSE(list.At(0)->AskPropertiesPassword(prompt));
}

TEST(IconFlashing, AcknowledgeStartsAndStopsFlashing) {
  CMailIcon icon;
  // With no new mail, acknowledging it as new does not start flashing.
  icon.Acknowledge(0);
  EXPECT_FALSE(icon.flashing);  // no new mail, nothing to flash
  icon.newCount = 2;
  icon.Acknowledge(0);
  EXPECT_TRUE(icon.flashing);
  icon.ToggleFlashPhase();
  EXPECT_TRUE(icon.flashPhase);
  icon.Acknowledge(1);
  EXPECT_TRUE(icon.acknowledged);
  EXPECT_FALSE(icon.flashing || icon.flashPhase);
  // Once the icon is acknowledged and not flashing, toggling leaves the phase off.
  icon.ToggleFlashPhase();
  EXPECT_FALSE(icon.flashPhase);
  // newCount is still 2, so marking the mail as new again clears the acknowledgement and flashing
  // starts again.
  icon.Acknowledge(0);
  EXPECT_FALSE(icon.acknowledged);
  EXPECT_TRUE(icon.flashing);
}

}  // namespace tw

namespace tw {

TEST_F(IconTest, DamagedCountsStopAtTheLastStoredRecord) {
  {
    auto record = Record("0");
    record->WriteString("Name", "Only");
    // Both counts are far larger than what is stored. The test expects loading to yield only the
    // one record that exists, and only its one Account subkey.
    record->WriteNumber("Accounts", 2000000000u);
    record->OpenKey("Account0", true)->WriteString("ID", "2");
  }
  store.OpenKey(kIcons, true)->WriteNumber("Count", 2000000000u);
  CIconList loaded;
  loaded.Load(store, kIcons, 250, accounts, nullptr);
  ASSERT_EQ(loaded.Count(), 1u);
  EXPECT_EQ(loaded.At(0)->name, "Only");
  EXPECT_EQ(loaded.At(0)->accountIds, std::vector<std::string>{"2"});
}

}  // namespace tw
