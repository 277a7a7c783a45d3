/*
 * Tests the mailbox setup rules with gtest. The tests cover opening from POP3 and IMAP4 accounts,
 * the text limits and the lock set, port parsing, the port following the security choice, and OK
 * copying the fields, refusing bad ports and running the mailbox validation. The helpers fill an
 * account with one set of values and build page fields with a different valid set, so each check
 * can tell which set the account ends up holding. Prompts and focus requests are recorded instead
 * of being shown.
 */
#include "mailbox_setup.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "global_settings.h"
#include "prompts.h"
#include "recording_prompts.h"
#include "settings_store_memory.h"

namespace tw {

namespace {

using testing::CRecordingPrompts;

// Records each field the validation asks to focus, in order.
class CRecordingFocus : public CAccountFieldFocus {
 public:
  std::vector<AccountField> focused;
  void FocusField(AccountField field) override { focused.push_back(field); }
};

// The static_cast holds only for kinds whose account is a CServerAccount; these tests pass only
// POP3 and IMAP4.
std::unique_ptr<CServerAccount> MakeServerAccount(std::int32_t kind) {
  std::unique_ptr<CMailAccount> account = MakeAccount(kind);
  return std::unique_ptr<CServerAccount>(static_cast<CServerAccount*>(account.release()));
}

// Every value differs from ValidFields. SSL/TLS security is expected back as index 2, and the mark
// flag is set so a POP3 page can be seen to ignore it.
void FillAccount(CServerAccount& account) {
  account.mailServer = "pop.example.org";
  account.mailSendServer = "smtp.example.org";
  account.profile = "ann";
  account.password = "secret";
  account.emailAddress = "ann@example.org";
  account.friendlyUserName = "Ann";
  account.port = 995;
  account.smtpPort = 587;
  account.SetSecurity(ConnectionSecurity::Tls);
  account.SetMarkPreviewedAsRead(true);
}

// securityIndex 1 is STARTTLS, and both ports parse.
CMailboxSetupFields ValidFields() {
  CMailboxSetupFields fields;
  fields.incomingServer = "in.example.net";
  fields.incomingPort = "1143";
  fields.outgoingServer = "out.example.net";
  fields.outgoingPort = "2525";
  fields.userName = "bob";
  fields.password = "hunter2";
  fields.emailAddress = "bob@example.net";
  fields.friendlyName = "Bob B.";
  fields.markPreviewedAsRead = true;
  fields.securityIndex = 1;
  return fields;
}

}  // namespace

TEST(MailboxSetupOpen, ShowsTheAccountWithTheLabelLockAndPreviewBoxOfItsKind) {
  struct Case {
    std::int32_t kind;
    std::uint32_t lock;
    const char* label;
    bool markShown;
  };
  // Each kind is checked with the lock off and on; the label and the check box depend only on the
  // kind.
  const Case cases[] = {
      {kMailSystemPop3, 0, "Incoming Mail Ser&ver (POP3):", false},
      {kMailSystemPop3, 1, "Incoming Mail Ser&ver (POP3):", false},
      {kMailSystemImap4, 0, "Incoming Mail Ser&ver (IMAP4):", true},
      {kMailSystemImap4, 1, "Incoming Mail Ser&ver (IMAP4):", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " lock " + std::to_string(c.lock));
    std::unique_ptr<CServerAccount> account = MakeServerAccount(c.kind);
    FillAccount(*account);
    CGlobalSettings settings;
    settings.lockMailboxSetup = c.lock;

    const CMailboxSetupPage page = OpenMailboxSetup(*account, settings);
    EXPECT_EQ(page.incomingServerLabel, c.label);
    EXPECT_EQ(page.textsLocked, c.lock != 0);
    EXPECT_EQ(page.markPreviewedShown, c.markShown);
    EXPECT_EQ(page.fields.incomingServer, "pop.example.org");
    EXPECT_EQ(page.fields.incomingPort, "995");
    EXPECT_EQ(page.fields.outgoingServer, "smtp.example.org");
    EXPECT_EQ(page.fields.outgoingPort, "587");
    EXPECT_EQ(page.fields.userName, "ann");
    EXPECT_EQ(page.fields.password, "secret");
    EXPECT_EQ(page.fields.emailAddress, "ann@example.org");
    EXPECT_EQ(page.fields.friendlyName, "Ann");
    // A POP3 account's box stays unchecked whatever the record holds.
    EXPECT_EQ(page.fields.markPreviewedAsRead, c.markShown);
    // FillAccount chose SSL/TLS, which is position 2.
    EXPECT_EQ(page.fields.securityIndex, 2);
  }
}

TEST(MailboxSetupOpen, ShowsPortsUnsignedAndAnUnknownSecurityAsSslTls) {
  std::unique_ptr<CServerAccount> account = MakeServerAccount(kMailSystemPop3);
  account->port = -1;  // a DWORD above the signed range, as the settings may hold it
  // A stored number outside the three choices.
  account->security = 7;
  const CMailboxSetupPage page = OpenMailboxSetup(*account, CGlobalSettings{});
  EXPECT_EQ(page.fields.incomingPort, "4294967295");
  // smtpPort is not set here, so this value comes from the newly made account.
  EXPECT_EQ(page.fields.outgoingPort, "25");
  EXPECT_EQ(page.fields.securityIndex, 2);
  EXPECT_STREQ(kSecurityChoices[page.fields.securityIndex], "SSL/TLS");
}

TEST(MailboxSetupOpen, TextLimitsAndTheFieldsTheLockMakesReadOnly) {
  struct Case {
    MailboxSetupField field;
    std::size_t limit;
    bool locked;
  };
  // Each text takes what its field in the account's records keeps.
  const auto record = [](const char* name) {
    const CSettingsFieldInfo* field = FindField(CMailAccount::Fields(), name);
    if (!field) field = FindField(CServerAccount::Fields(), name);
    return field ? TextLimit(*field) : 0;
  };
  const Case cases[] = {
      {MailboxSetupField::IncomingServer, record("MailServer"), true},
      {MailboxSetupField::IncomingPort, 0, false},
      {MailboxSetupField::OutgoingServer, record("MailSendServer"), true},
      {MailboxSetupField::OutgoingPort, 0, false},
      {MailboxSetupField::UserName, record("Profile"), true},
      {MailboxSetupField::Password, record("MailPassword"), true},
      {MailboxSetupField::EmailAddress, record("EMailAddress"), true},
      {MailboxSetupField::FriendlyName, record("FriendlyUserName"), true},
      {MailboxSetupField::MarkPreviewedAsRead, 0, false},
      {MailboxSetupField::Security, 0, false},
  };
  // Pins one limit to a number, so the table is not checked only against itself.
  EXPECT_EQ(record("MailPassword"), 29u);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.field));
    EXPECT_EQ(MailboxSetupTextLimit(c.field), c.limit);
    EXPECT_EQ(LockedByMailboxSetupLock(c.field), c.locked);
  }
}

TEST(MailboxSetupPort, ReadsOnlyUnsignedDecimalNumbers) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> port;
  };
  // "11O" ends in a letter, not a zero. "00143" shows that leading zeros are allowed. The two long
  // texts are just past, and far past, the 32-bit maximum.
  const Case cases[] = {
      {"110", 110u},
      {"0", 0u},
      {" 995 ", 995u},
      {"00143", 143u},
      {"4294967295", std::numeric_limits<std::uint32_t>::max()},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"pop", std::nullopt},
      {"11O", std::nullopt},
      {"1 10", std::nullopt},
      {"-1", std::nullopt},
      {"+110", std::nullopt},
      {"4294967296", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(ParsePortText(c.text), c.port);
  }
}

TEST(MailboxSetupSecurity, MovesAnUntouchedDefaultPortWithTheChoice) {
  const int none = 0, startTls = 1, tls = 2;
  struct Case {
    std::int32_t kind;
    int from;
    int to;
    const char* before;
    const char* after;
  };
  // The two STARTTLS cases show that moving between STARTTLS and None keeps the plain port, while
  // moving to or from SSL/TLS swaps it.
  const Case cases[] = {
      {kMailSystemPop3, none, tls, "110", "995"},
      {kMailSystemPop3, startTls, tls, "110", "995"},
      {kMailSystemPop3, tls, none, "995", "110"},
      {kMailSystemPop3, tls, startTls, "995", "110"},
      {kMailSystemPop3, none, startTls, "110", "110"},
      {kMailSystemPop3, none, tls, " 110", "995"},
      {kMailSystemPop3, none, tls, "1110", "1110"},  // typed by the user
      {kMailSystemPop3, none, tls, "995", "995"},    // not the old choice's default
      {kMailSystemPop3, tls, none, "110", "110"},
      {kMailSystemPop3, none, tls, "", ""},
      {kMailSystemPop3, none, tls, "pop", "pop"},
      {kMailSystemPop3, none, tls, "143", "143"},  // IMAP4's port on a POP3 account
      {kMailSystemImap4, none, tls, "143", "993"},
      {kMailSystemImap4, startTls, tls, "143", "993"},
      {kMailSystemImap4, tls, none, "993", "143"},
      {kMailSystemImap4, tls, startTls, "993", "143"},
      {kMailSystemImap4, none, tls, "110", "110"},
      {kMailSystemImap4, none, tls, "8143", "8143"},
      {kMailSystemImap4, -1, tls, "143", "143"},  // nothing was chosen before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + ": " + std::to_string(c.from) + " -> " + std::to_string(c.to) +
                 " \"" + c.before + "\"");
    EXPECT_EQ(PortAfterSecurityChange(c.kind, c.from, c.to, c.before), c.after);
  }
}

// The second call starts at SSL/TLS with "995", which is that choice's default, so the port moves
// back to 110 for STARTTLS.
TEST(MailboxSetupSecurity, ChoosingKeepsTheChoiceAndThePortInStep) {
  CMailboxSetupFields fields;
  fields.incomingPort = "110";
  fields.securityIndex = 0;
  ChooseSecurity(fields, kMailSystemPop3, 2);
  EXPECT_EQ(fields.securityIndex, 2);
  EXPECT_EQ(fields.incomingPort, "995");
  ChooseSecurity(fields, kMailSystemPop3, 1);
  EXPECT_EQ(fields.securityIndex, 1);
  EXPECT_EQ(fields.incomingPort, "110");
  EXPECT_STREQ(kSecurityChoices[0], "None");
  EXPECT_STREQ(kSecurityChoices[1], "STARTTLS");
  EXPECT_STREQ(kSecurityChoices[2], "SSL/TLS");
}

TEST(MailboxSetupAccept, CopiesEveryFieldOfTheKindIntoTheAccount) {
  for (std::int32_t kind : {kMailSystemPop3, kMailSystemImap4}) {
    SCOPED_TRACE(kind);
    std::unique_ptr<CServerAccount> account = MakeServerAccount(kind);
    CRecordingPrompts prompts;
    CAccountValidation validation{prompts};

    // No prompt is expected, so validation passes for these fields on both kinds.
    const CMailboxSetupOutcome outcome = AcceptMailboxSetup(ValidFields(), *account, validation);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_FALSE(outcome.invalidPort.has_value());
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(account->mailServer, "in.example.net");
    EXPECT_EQ(account->port, 1143);
    EXPECT_EQ(account->mailSendServer, "out.example.net");
    EXPECT_EQ(account->smtpPort, 2525);
    EXPECT_EQ(account->profile, "bob");
    EXPECT_EQ(account->password, "hunter2");
    EXPECT_EQ(account->emailAddress, "bob@example.net");
    EXPECT_EQ(account->friendlyUserName, "Bob B.");
    // securityIndex 1 from ValidFields becomes StartTls.
    EXPECT_EQ(account->Security(), ConnectionSecurity::StartTls);
    // The box is hidden on a POP3 page, so it stores nothing there.
    EXPECT_EQ(account->GetMarkPreviewedAsRead(), kind == kMailSystemImap4);
  }
}

// A password as long as the page takes, with a two-byte character, is the one the account
// logs in with after a restart.
TEST(MailboxSetupAccept, ALongestNonAsciiPasswordComesBackWhole) {
  std::unique_ptr<CServerAccount> account = MakeServerAccount(kMailSystemPop3);
  CMailboxSetupFields fields = ValidFields();
  // Limit minus one ASCII bytes plus one two-byte UTF-8 sequence makes exactly the limit in UTF-16
  // units, but one more byte than that in UTF-8.
  fields.password = std::string(MailboxSetupTextLimit(MailboxSetupField::Password) - 1, 'p') + "\xC3\xBC";
  CRecordingPrompts prompts;
  CAccountValidation validation{prompts};
  ASSERT_TRUE(AcceptMailboxSetup(fields, *account, validation).accepted);

  // The round trip goes through an in-memory store under one key, so what comes back is what Save
  // wrote.
  CMemorySettingsStore store;
  auto accounts = store.OpenKey("Accounts", true);
  account->Save(*accounts, "Account0");
  std::unique_ptr<CServerAccount> loaded = MakeServerAccount(kMailSystemPop3);
  loaded->Load(*accounts, "Account0", kEveryLayout);
  EXPECT_EQ(loaded->password, fields.password);
}

TEST(MailboxSetupAccept, APortThatIsNotANumberKeepsThePageAndChangesNothing) {
  struct Case {
    const char* incoming;
    const char* outgoing;
    MailboxSetupField invalid;
  };
  const Case cases[] = {
      {"11O", "25", MailboxSetupField::IncomingPort},
      {"", "25", MailboxSetupField::IncomingPort},
      {"-110", "25", MailboxSetupField::IncomingPort},
      {"110", "smtp", MailboxSetupField::OutgoingPort},
      {"110", "4294967296", MailboxSetupField::OutgoingPort},
      {"x", "y", MailboxSetupField::IncomingPort},  // the incoming port is read first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.incoming) + " / " + c.outgoing);
    std::unique_ptr<CServerAccount> account = MakeServerAccount(kMailSystemImap4);
    FillAccount(*account);
    CMailboxSetupFields fields = ValidFields();
    fields.incomingPort = c.incoming;
    fields.outgoingPort = c.outgoing;
    // Set opposite to the account's stored true, so the last check shows the flag was not copied.
    fields.markPreviewedAsRead = false;
    CRecordingPrompts prompts;
    CAccountValidation validation{prompts};

    const CMailboxSetupOutcome outcome = AcceptMailboxSetup(fields, *account, validation);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(outcome.invalidPort, c.invalid);
    // Exactly one prompt, even when both ports are bad.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "Invalid Integer Entered");
    EXPECT_EQ(prompts.shown[0].caption, "Tidewatch Input Error");
    EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
    EXPECT_EQ(account->mailServer, "pop.example.org");
    EXPECT_EQ(account->mailSendServer, "smtp.example.org");
    EXPECT_EQ(account->profile, "ann");
    EXPECT_EQ(account->password, "secret");
    EXPECT_EQ(account->emailAddress, "ann@example.org");
    EXPECT_EQ(account->friendlyUserName, "Ann");
    EXPECT_EQ(account->port, 995);
    EXPECT_EQ(account->smtpPort, 587);
    EXPECT_EQ(account->Security(), ConnectionSecurity::Tls);
    EXPECT_TRUE(account->GetMarkPreviewedAsRead());
  }
}

TEST(MailboxSetupAccept, RunsTheMailboxValidationAndPointsAtItsField) {
  std::unique_ptr<CServerAccount> account = MakeServerAccount(kMailSystemPop3);
  CMailboxSetupFields fields = ValidFields();
  // An empty incoming server makes the mailbox validation complain.
  fields.incomingServer.clear();
  CRecordingPrompts prompts;
  prompts.answer = PromptAnswer::No;
  CRecordingFocus focus;
  // The focus recorder is passed by address so validation can report the field it points at.
  CAccountValidation validation{prompts, &focus};

  const CMailboxSetupOutcome outcome = AcceptMailboxSetup(fields, *account, validation);
  EXPECT_FALSE(outcome.accepted);
  EXPECT_FALSE(outcome.invalidPort.has_value());
  ASSERT_EQ(prompts.shown.size(), 1u);
  // rfind with position 0 tests that the text starts with this sentence.
  EXPECT_EQ(prompts.shown[0].text.rfind("There's a problem with the Incoming Mail Server.", 0), 0u);
  EXPECT_EQ(focus.focused, std::vector<AccountField>{AccountField::IncomingServer});
  EXPECT_EQ(account->mailSendServer, "out.example.net");  // copied before the validation
}

}  // namespace tw
