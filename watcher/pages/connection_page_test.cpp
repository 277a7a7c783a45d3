/*
 * Tests the Connection page rules without any window. CFakeDialup decides whether dial-up support
 * exists and whether the phonebook can be read, and counts the reads; CRecordingPrompts records
 * each message and gives a set answer. Most tests build a dialling account with MakeDialupAccount,
 * open the page, apply changes, and compare the enabled flags as an eleven-character string from
 * Enabling, together with the fields and recorded messages. The OK tests call AcceptConnection on
 * fields from ValidFields and check what reaches the account's dial-up settings.
 */
#include "connection_page.h"
#include "recording_prompts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tw {

namespace {

using testing::CRecordingPrompts;

class CFakeDialup : public CDialupNetworking {
 public:
  bool available = true;
  bool listable = true;
  // Deliberately unsorted, with two spellings that differ only in case, so the tests see the
  // page's sort. The expected order is Home, Work, work vpn.
  std::vector<std::string> entries = {"work vpn", "Home", "Work"};
  int listed = 0;
  bool Available() override { return available; }
  bool ListPhonebookEntries(std::vector<std::string>& out) override {
    // Counted before the listable check, so failed reads count too.
    ++listed;
    if (!listable) return false;
    out = entries;
    return true;
  }
};

// The wording on opening differs from the one ChooseDialOption uses, which also names the dial-up
// library.
const char* const kOpeningPhonebookMessage =
    "Unable to get Dial up Networking Phonebook Entries.\nDial up Networking may not be installed";
const char* const kPhonebookMessage =
    "Unable to get Dial up Networking Phonebook Entries.\nDial up Networking or Tidedial.dll may not be "
    "installed";
// AcceptConnection shows this same text with a period added.
const char* const kNoSupportMessage =
    "Unable to load Dial-up Networking Support or Tidedial.dll. Check that they are installed";

// One character per control in ConnectionControl order: dial options, entry, user, password,
// stay connected, prompt, prompt seconds, redial when busy, tries, minutes, seconds.
std::string Enabling(const CConnectionPageState& state) {
  // For example, "10000000000" means only the dial options list is enabled.
  std::string text;
  for (bool on : state.enabled) text += on ? '1' : '0';
  return text;
}

std::unique_ptr<CMailAccount> MakeDialupAccount(std::int32_t dialOption, std::int32_t stay,
                                                std::int32_t promptSecs, bool redial) {
  std::unique_ptr<CMailAccount> account = MakeAccount(kMailSystemPop3);
  account->SetDialOption(dialOption);
  // A prefix rather than a full name. In the sorted list it selects "Work", the first entry
  // beginning with "wor", ahead of "work vpn".
  account->dialup.rasEntry = "wor";
  account->dialup.rasUser = "ann";
  account->dialup.rasPassword = "dialpw";
  account->dialup.stayConnectedOption = stay;
  account->dialup.stayConnectedPromptSecs = promptSecs;
  account->dialup.redialWhenBusy = redial;
  // These differ from ValidFields' 10, 59 and 0, so a test can tell whether OK stored them.
  account->dialup.redialTries = 3;
  account->dialup.redialMinutes = 1;
  account->dialup.redialSeconds = 45;
  return account;
}

}  // namespace

TEST(ConnectionPage, ListsAndTextLimits) {
  EXPECT_STREQ(kDialOptionChoices[kDialDefaultConnectionOnly], "Dial-up -- Default connection only");
  EXPECT_STREQ(kDialOptionChoices[kDialAnyConnection], "Dial-up -- any connection");
  EXPECT_STREQ(kDialOptionChoices[kDialLanOnly], "LAN -- Do not dial");
  const char* stay[] = {"if new mail", "always", "never"};
  for (int i = 0; i < kStayConnectedChoiceCount; ++i) EXPECT_STREQ(kStayConnectedChoices[i], stay[i]);

  struct Case {
    ConnectionControl control;
    std::size_t limit;
  } cases[] = {
      {ConnectionControl::User, TextLimit(*FindField(CDialupSettings::Fields(), "RasUser"))},
      {ConnectionControl::Password, TextLimit(*FindField(CDialupSettings::Fields(), "RasPassword"))},
      {ConnectionControl::Entry, TextLimit(*FindField(CDialupSettings::Fields(), "RasEntry"))},
      {ConnectionControl::RedialTries, 2},
      {ConnectionControl::RedialMinutes, 2},
      {ConnectionControl::RedialSeconds, 2},
      {ConnectionControl::PromptSeconds, 4},
      {ConnectionControl::DialOptions, 0},
      {ConnectionControl::StayConnected, 0},
      {ConnectionControl::Prompt, 0},
      {ConnectionControl::RedialWhenBusy, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.control));
    EXPECT_EQ(ConnectionTextLimit(c.control), c.limit);
  }
}

TEST(ConnectionPage, EntryIsTheFirstThatBeginsWithTheStoredName) {
  const std::vector<std::string> entries = {"Home", "Work", "work vpn"};
  struct Case {
    const char* name;
    int index;
  } cases[] = {{"Work", 1}, {"work v", 2}, {"WOR", 1}, {"", 0}, {"Office", -1}, {"Home office", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindEntryForName(entries, c.name), c.index);
  }
  EXPECT_EQ(FindEntryForName({}, ""), -1);
}

TEST(ConnectionPage, OpeningShowsTheAccountAndEnablesBySituation) {
  struct Case {
    const char* what;
    std::int32_t dialOption, stay, promptSecs;
    bool redial, available, listable;
    const char* enabling;
    int shownOption;
    bool prompt;
    const char* entry;
    const char* message;
  };
  // In "stay always", positions 5 and 6 are off because only "if new mail" may prompt, and the
  // last three are off because redial is unchecked. The prompt box stays checked because 15 is
  // nonzero.
  const Case cases[] = {
      {"LAN", kDialLanOnly, 0, 15, true, true, true, "10000000000", kDialLanOnly, true, "", nullptr},
      {"dial-up, prompting", kDialDefaultConnectionOnly, 0, 15, true, true, true, "11111111111",
       kDialDefaultConnectionOnly, true, "Work", nullptr},
      {"prompt off", kDialAnyConnection, 0, 0, true, true, true, "11111101111", kDialAnyConnection, false,
       "Work", nullptr},
      {"stay always", kDialAnyConnection, 1, 15, false, true, true, "11111001000", kDialAnyConnection, true,
       "Work", nullptr},
      {"phonebook unreadable", kDialDefaultConnectionOnly, 0, 15, true, true, false, "10000000000",
       kDialLanOnly, true, "", kOpeningPhonebookMessage},
      {"no dial-up support", kDialAnyConnection, 0, 15, true, false, false, "10000000000", kDialLanOnly, true,
       "", kOpeningPhonebookMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CMailAccount> account = MakeDialupAccount(c.dialOption, c.stay, c.promptSecs, c.redial);
    CFakeDialup dialup;
    dialup.available = c.available;
    dialup.listable = c.listable;
    CRecordingPrompts prompts;

    const CConnectionPageState state = OpenConnectionPage(*account, dialup, prompts, 0);
    EXPECT_EQ(Enabling(state), c.enabling);
    EXPECT_EQ(state.fields.dialOption, c.shownOption);
    EXPECT_EQ(state.fields.prompt, c.prompt);
    EXPECT_EQ(state.fields.entry, c.entry);
    // Loaded only for a dialling account whose phonebook could be read.
    EXPECT_EQ(state.entriesLoaded, c.dialOption != kDialLanOnly && c.listable);
    // A dialling account tries the phonebook exactly once on opening, even when the read fails.
    EXPECT_EQ(dialup.listed, c.dialOption != kDialLanOnly ? 1 : 0);
    if (c.message) {
      ASSERT_EQ(prompts.shown.size(), 1u);
      EXPECT_EQ(prompts.shown[0].text, c.message);
      EXPECT_EQ(prompts.shown[0].caption, "Tidewatch");
      EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Information);
      EXPECT_EQ(state.focus, ConnectionControl::DialOptions);
    } else {
      EXPECT_TRUE(prompts.shown.empty());
      EXPECT_FALSE(state.focus.has_value());
    }
    EXPECT_EQ(state.fields.stayConnected, c.stay);
    EXPECT_EQ(state.fields.user, "ann");
    EXPECT_EQ(state.fields.password, "dialpw");
    EXPECT_EQ(state.fields.redialWhenBusy, c.redial);
    EXPECT_EQ(state.fields.redialTries, "3");
    EXPECT_EQ(state.fields.redialMinutes, "1");
    EXPECT_EQ(state.fields.redialSeconds, "45");
    EXPECT_EQ(state.fields.promptSeconds, std::to_string(c.promptSecs));
  }
}

TEST(ConnectionPage, CheckBoxesAndStayConnectedEnableTheirFields) {
  struct Case {
    const char* what;
    void (*change)(CConnectionPageState&);
    const char* enabling;
    bool prompt;
  };
  // Every case starts from a dialling account whose phonebook could be read, with all eleven
  // controls enabled.
  const Case cases[] = {
      {"redial off", [](CConnectionPageState& s) { ChooseRedialWhenBusy(s, false); }, "11111111000", true},
      {"redial back on",
       [](CConnectionPageState& s) {
         ChooseRedialWhenBusy(s, false);
         ChooseRedialWhenBusy(s, true);
       },
       "11111111111", true},
      {"prompt off", [](CConnectionPageState& s) { ChoosePrompt(s, false); }, "11111101111", false},
      {"never", [](CConnectionPageState& s) { ChooseStayConnected(s, 2); }, "11111001111", true},
      {"never then always",
       [](CConnectionPageState& s) {
         ChooseStayConnected(s, 2);
         ChooseStayConnected(s, 1);
       },
       "11111111111", true},
      {"if new mail checks the prompt for a number of seconds",
       [](CConnectionPageState& s) {
         ChoosePrompt(s, false);
         ChooseStayConnected(s, 2);
         ChooseStayConnected(s, 0);
       },
       "11111111111", true},
      {"if new mail leaves the prompt for 0 seconds",
       [](CConnectionPageState& s) {
         ChoosePrompt(s, false);
         s.fields.promptSeconds = "0";
         ChooseStayConnected(s, 0);
       },
       "11111111111", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CMailAccount> account = MakeDialupAccount(kDialDefaultConnectionOnly, 0, 15, true);
    CFakeDialup dialup;
    CRecordingPrompts prompts;
    CConnectionPageState state = OpenConnectionPage(*account, dialup, prompts, 0);
    c.change(state);
    EXPECT_EQ(Enabling(state), c.enabling);
    EXPECT_EQ(state.fields.prompt, c.prompt);
  }
}

TEST(ConnectionPage, ANewDialOptionFallsBackToLanWithoutDialupOrPhonebook) {
  struct Case {
    const char* what;
    int chosen;
    bool available, listable;
    int shownOption;
    bool dialupChosen;
    const char* enabling;
    const char* message;
    const char* caption;
    PromptIcon icon;
  };
  // The account is stored as LAN with stay-connected "never", so every case starts from
  // "10000000000".
  const Case cases[] = {
      {"no dial-up support", kDialDefaultConnectionOnly, false, false, kDialLanOnly, false, "10000000000",
       kNoSupportMessage, "Tidewatch Input Error", PromptIcon::Error},
      {"phonebook unreadable", kDialAnyConnection, true, false, kDialLanOnly, false, "10000000000",
       kPhonebookMessage, "Tidewatch", PromptIcon::Information},
      // Choosing dial-up enables the prompt whatever the stay-connected option says.
      {"phonebook listed", kDialAnyConnection, true, true, kDialAnyConnection, true, "11111111000", nullptr,
       "", PromptIcon::None},
      {"LAN", kDialLanOnly, false, false, kDialLanOnly, false, "10000000000", nullptr, "", PromptIcon::None},
      {"no selection", -1, true, true, -1, false, "10000000000", nullptr, "", PromptIcon::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CMailAccount> account = MakeDialupAccount(kDialLanOnly, 2, 15, false);
    CFakeDialup dialup;
    dialup.available = c.available;
    dialup.listable = c.listable;
    CRecordingPrompts prompts;
    CConnectionPageState state = OpenConnectionPage(*account, dialup, prompts, 0);

    EXPECT_EQ(ChooseDialOption(state, c.chosen, *account, dialup, prompts, 0), c.dialupChosen);
    EXPECT_EQ(state.fields.dialOption, c.shownOption);
    EXPECT_EQ(Enabling(state), c.enabling);
    EXPECT_EQ(state.entriesLoaded, c.dialupChosen);
    // An entry is selected only when the phonebook was read; the stored "wor" then selects Work.
    EXPECT_EQ(state.fields.entry, c.dialupChosen ? "Work" : "");
    if (c.message) {
      ASSERT_EQ(prompts.shown.size(), 1u);
      EXPECT_EQ(prompts.shown[0].text, c.message);
      EXPECT_EQ(prompts.shown[0].caption, c.caption);
      EXPECT_EQ(prompts.shown[0].icon, c.icon);
    } else {
      EXPECT_TRUE(prompts.shown.empty());
    }
  }
}

TEST(ConnectionPage, LoadedEntriesAreListedOnceAndKeepTheChosenEntry) {
  std::unique_ptr<CMailAccount> account = MakeDialupAccount(kDialDefaultConnectionOnly, 0, 15, true);
  CFakeDialup dialup;
  CRecordingPrompts prompts;
  CConnectionPageState state = OpenConnectionPage(*account, dialup, prompts, 0);
  EXPECT_EQ(state.entries, (std::vector<std::string>{"Home", "Work", "work vpn"}));
  // Stands for the user picking another entry, which must survive the round trip below.
  state.fields.entry = "Home";

  EXPECT_FALSE(ChooseDialOption(state, kDialLanOnly, *account, dialup, prompts, 0));
  EXPECT_EQ(Enabling(state), "10000000000");
  EXPECT_TRUE(ChooseDialOption(state, kDialAnyConnection, *account, dialup, prompts, 0));
  EXPECT_EQ(Enabling(state), "11111111111");
  // Still the single read made on opening, since entries stay loaded while LAN is chosen.
  EXPECT_EQ(dialup.listed, 1);
  EXPECT_EQ(state.fields.entry, "Home");
  EXPECT_TRUE(prompts.shown.empty());
}

namespace {

// Redial values at the edges that are accepted (10 tries, 59 minutes, 0 seconds) and a prompt time
// of 20. These differ from MakeDialupAccount's values.
CConnectionFields ValidFields() {
  CConnectionFields fields;
  fields.dialOption = kDialAnyConnection;
  fields.entry = "Work";
  fields.user = "bob";
  fields.password = "pw";
  fields.stayConnected = 1;
  fields.prompt = true;
  fields.promptSeconds = "20";
  fields.redialWhenBusy = false;
  fields.redialTries = "10";
  fields.redialMinutes = "59";
  fields.redialSeconds = "0";
  return fields;
}

}  // namespace

// A dialling account opened where its choice cannot be shown: OK keeps what is stored unless
// the user chose anew.
TEST(ConnectionPageOk, AChoiceThatCouldNotBeShownStaysAsStored) {
  struct Case {
    const char* what;
    bool available, listable;
    int chosen;  // -2: no choice made
    std::int32_t storedOption;
    const char* storedEntry;
  } cases[] = {
      {"no dial-up support", false, false, -2, kDialAnyConnection, "wor"},
      {"phonebook unreadable", true, false, -2, kDialAnyConnection, "wor"},
      {"LAN chosen after all", false, false, kDialLanOnly, kDialLanOnly, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stored as dialling, but each case's fake cannot show that choice, so opening falls back to
    // LAN.
    std::unique_ptr<CMailAccount> account = MakeDialupAccount(kDialAnyConnection, 0, 15, true);
    CFakeDialup dialup;
    dialup.available = c.available;
    dialup.listable = c.listable;
    CRecordingPrompts prompts;
    CConnectionPageState state = OpenConnectionPage(*account, dialup, prompts, 0);
    ASSERT_EQ(state.fields.dialOption, kDialLanOnly);
    if (c.chosen != -2) ChooseDialOption(state, c.chosen, *account, dialup, prompts, 0);
    CAccountValidation validation{prompts};
    // Opening and choosing may already have shown messages; only those shown during OK are
    // compared below.
    const std::size_t shownBefore = prompts.shown.size();

    EXPECT_TRUE(AcceptConnection(state.fields, *account, dialup, validation, 0).accepted);
    EXPECT_EQ(account->dialOption, c.storedOption);
    EXPECT_EQ(account->dialup.rasEntry, c.storedEntry);
    EXPECT_EQ(account->dialup.rasUser, "ann");
    // Still 3: the page showed the stored "3", and OK stored it unchanged.
    EXPECT_EQ(account->dialup.redialTries, 3);
    EXPECT_EQ(prompts.shown.size(), shownBefore);
  }
}

TEST(ConnectionPageOk, StoresEveryFieldAndValidates) {
  // Starts from LAN so that storing the dial-up option is visible.
  std::unique_ptr<CMailAccount> account = MakeDialupAccount(kDialLanOnly, 0, 15, true);
  CFakeDialup dialup;
  CRecordingPrompts prompts;
  CAccountValidation validation{prompts};
  CConnectionFields fields = ValidFields();
  std::string user;
  // The byte sequence repeated 256 times is the most the user field keeps, and it is accepted
  // whole.
  for (int i = 0; i < 256; ++i) user += "\xC3\xBC";  // as many units as the field keeps
  fields.user = user;

  const CConnectionOutcome outcome = AcceptConnection(fields, *account, dialup, validation, 0);
  EXPECT_TRUE(outcome.accepted);
  EXPECT_FALSE(outcome.focus.has_value());
  EXPECT_TRUE(prompts.shown.empty());
  const CDialupSettings& d = account->dialup;
  EXPECT_EQ(account->dialOption, kDialAnyConnection);
  // Set through SetDialOption for a dial-up option; the LAN case in a later test expects it false.
  EXPECT_TRUE(d.connectionType);
  EXPECT_FALSE(d.redialWhenBusy);
  EXPECT_EQ(d.redialTries, 10);
  EXPECT_EQ(d.redialMinutes, 59);
  EXPECT_EQ(d.redialSeconds, 0);
  EXPECT_EQ(d.stayConnectedOption, 1);
  EXPECT_EQ(d.stayConnectedPromptSecs, 20);
  EXPECT_EQ(d.rasEntry, "Work");
  EXPECT_EQ(d.rasUser, user);
  EXPECT_EQ(d.rasPassword, "pw");
}

TEST(ConnectionPageOk, RefusesValuesOutOfRangeWithTheirMessageAndField) {
  struct Case {
    const char* what;
    void (*edit)(CConnectionFields&);
    const char* message;  // nullptr: accepted
    ConnectionControl focus;
    std::int32_t promptSecs;  // stored when accepted
  };
  // For accepted cases the focus value is unused; promptSecs is the time expected to be stored.
  const Case cases[] = {
      {"11 tries", [](CConnectionFields& f) { f.redialTries = "11"; }, "Retry times must be >= 0 and <= 10",
       ConnectionControl::RedialTries, 0},
      {"no tries", [](CConnectionFields& f) { f.redialTries = ""; }, "Retry times must be >= 0 and <= 10",
       ConnectionControl::RedialTries, 0},
      {"negative tries", [](CConnectionFields& f) { f.redialTries = "-1"; },
       "Retry times must be >= 0 and <= 10", ConnectionControl::RedialTries, 0},
      {"60 minutes", [](CConnectionFields& f) { f.redialMinutes = "60"; },
       "Retry minutes must be >= 0 and <= 59", ConnectionControl::RedialMinutes, 0},
      {"60 seconds", [](CConnectionFields& f) { f.redialSeconds = "60"; },
       "Retry seconds must be >= 0 and <= 59", ConnectionControl::RedialSeconds, 0},
      {"seconds 'x'", [](CConnectionFields& f) { f.redialSeconds = "x"; },
       "Retry seconds must be >= 0 and <= 59", ConnectionControl::RedialSeconds, 0},
      {"empty prompt seconds", [](CConnectionFields& f) { f.promptSeconds = ""; },
       "Invalid number of seconds entered", ConnectionControl::PromptSeconds, 0},
      {"negative prompt seconds", [](CConnectionFields& f) { f.promptSeconds = "-5"; }, nullptr,
       ConnectionControl::DialOptions, -5},
      {"prompt unchecked",
       [](CConnectionFields& f) {
         f.prompt = false;
         f.promptSeconds = "abc";
       },
       nullptr, ConnectionControl::DialOptions, 0},
      // Longer than the record keeps: refused, never cut.
      {"257-unit entry", [](CConnectionFields& f) { f.entry = std::string(257, 'e'); },
       "This text is too long: it may hold at most 256 characters.", ConnectionControl::Entry, 0},
      {"257-unit user", [](CConnectionFields& f) { f.user = std::string(257, 'u'); },
       "This text is too long: it may hold at most 256 characters.", ConnectionControl::User, 0},
      {"password of 129 pairs",
       [](CConnectionFields& f) {
         f.password.clear();
         // 129 repetitions of the same sequence do not fit, and the message names the
         // 256-character limit.
         for (int i = 0; i < 129; ++i) f.password += "\xF0\x9F\x98\x80";
       },
       "This text is too long: it may hold at most 256 characters.", ConnectionControl::Password, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CMailAccount> account = MakeDialupAccount(kDialLanOnly, 0, 15, true);
    CFakeDialup dialup;
    CRecordingPrompts prompts;
    CAccountValidation validation{prompts};
    CConnectionFields fields = ValidFields();
    c.edit(fields);

    const CConnectionOutcome outcome = AcceptConnection(fields, *account, dialup, validation, 0);
    if (!c.message) {
      EXPECT_TRUE(outcome.accepted);
      EXPECT_TRUE(prompts.shown.empty());
      EXPECT_EQ(account->dialup.stayConnectedPromptSecs, c.promptSecs);
      continue;
    }
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(outcome.focus, c.focus);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, c.message);
    EXPECT_EQ(prompts.shown[0].caption, "Tidewatch Input Error");
    EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
    // What follows the refused value is not stored.
    EXPECT_EQ(account->dialup.stayConnectedPromptSecs, 15);
    EXPECT_EQ(account->dialup.rasUser, "ann");
  }
}

TEST(ConnectionPageOk, ADialupOptionWithoutSupportStoresNothingButLetsTheSheetClose) {
  std::unique_ptr<CMailAccount> account = MakeDialupAccount(kDialLanOnly, 0, 15, true);
  CFakeDialup dialup;
  dialup.available = false;
  CRecordingPrompts prompts;
  CAccountValidation validation{prompts};

  const CConnectionOutcome outcome = AcceptConnection(ValidFields(), *account, dialup, validation, 0);
  EXPECT_TRUE(outcome.accepted);
  EXPECT_EQ(outcome.focus, ConnectionControl::DialOptions);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, std::string(kNoSupportMessage) + ".");
  EXPECT_EQ(prompts.shown[0].caption, "Tidewatch Input Error");
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
  // The dial option stays LAN and the redial settings stay 3, because the support check returns
  // before anything is stored.
  EXPECT_EQ(account->dialOption, kDialLanOnly);
  EXPECT_EQ(account->dialup.redialTries, 3);
  EXPECT_EQ(account->dialup.rasUser, "ann");

  // Not dialling needs no dial-up support.
  CConnectionFields lan = ValidFields();
  lan.dialOption = kDialLanOnly;
  prompts.shown.clear();
  // The same fake without support now accepts, stores 10 tries, and clears connectionType.
  EXPECT_TRUE(AcceptConnection(lan, *account, dialup, validation, 0).accepted);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_FALSE(account->dialup.connectionType);
  EXPECT_EQ(account->dialup.redialTries, 10);
}

TEST(ConnectionPageOk, AnEmptyDialupFieldIsQuestionedByTheAccount) {
  std::unique_ptr<CMailAccount> account = MakeDialupAccount(kDialLanOnly, 0, 15, true);
  CFakeDialup dialup;
  CRecordingPrompts prompts;
  prompts.answer = PromptAnswer::No;
  CAccountValidation validation{prompts};
  CConnectionFields fields = ValidFields();
  fields.entry.clear();

  // The answer No to the account's question about the empty entry refuses OK.
  EXPECT_FALSE(AcceptConnection(fields, *account, dialup, validation, 0).accepted);
  ASSERT_EQ(prompts.shown.size(), 1u);
  // rfind with position 0 returns 0 only when the text begins with the expected words.
  EXPECT_EQ(prompts.shown[0].text.rfind("There's a problem with the dial-up Connection.", 0), 0u);
}

}  // namespace tw
