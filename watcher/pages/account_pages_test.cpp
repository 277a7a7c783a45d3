/*
 * Checks the property-sheet rules and new-account set-up against fake mail program settings and
 * recorded prompts. CFakeDetection maps each present vendor to its settings and records every
 * Import in order. CRecordingPrompts keeps each message's text, caption, buttons, icon and owner,
 * and answers with the value a test sets. Tests that check account ids call SetNextAccountId
 * first, because TakeNewAccountId hands out ids from a counter that persists between accounts.
 */
#include "account_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mail_program_detection.h"
#include "prompts.h"
#include "recording_prompts.h"

namespace tw {

namespace {

using testing::CRecordingPrompts;

// Mail program settings of some vendors; Import fills the account as a mail program's
// settings would.
class CFakeDetection : public CMailProgramDetection {
 public:
  // One vendor's settings, copied by Import: the user goes into the profile, and the server into
  // both the incoming and outgoing servers of a server account.
  struct CSettings {
    std::string server;
    std::string user;
    std::string password;
    bool wantsDialup = false;
  };
  std::map<std::int32_t, CSettings> present;
  std::vector<std::int32_t> imported;

  // A vendor counts as present as soon as it has an entry, even one with every setting empty.
  bool SettingsPresent(std::int32_t vendor) override { return present.count(vendor) != 0; }
  // at() throws std::out_of_range for a vendor never added to present, so importing an absent
  // vendor breaks the test instead of passing silently.
  bool Import(std::int32_t vendor, CMailAccount& account, bool& wantsDialup) override {
    imported.push_back(vendor);
    const CSettings& s = present.at(vendor);
    // Every import sets the same non-empty mail path, so the mail program field is never the one
    // left to fill.
    account.mailPath = "C:\\Mail\\mail.exe";
    account.profile = s.user;
    account.password = s.password;
    if (auto* server = dynamic_cast<CServerAccount*>(&account)) {
      server->mailServer = s.server;
      server->mailSendServer = s.server;
    }
    wantsDialup = s.wantsDialup;
    return true;
  }
};

// Passed as fileIsReadable so that any mail path counts as readable, whatever files the machine
// has.
bool AnyFileReadable(const std::string&) {
  return true;
}

// The two texts TakeDetectedAccount shows: the first when every field validates, the second when
// any field still fails.
const char kReviewed[] = "Settings imported successfully.  Please review.";
const char kReviewAllTabs[] =
    "Settings imported successfully. Please review ALL TABS.\n\nThere are some important fields (like "
    "passwords) that you must fill in yourself in order for Tidewatch to detect mail properly.";

}  // namespace

TEST(AccountSheetFields, EachFieldBelongsToThePageThatShowsIt) {
  // One case for each of the ten fields the switch names, with the page expected for it.
  struct Case {
    AccountField field;
    AccountPage page;
  } cases[] = {
      {AccountField::Name, AccountPage::GeneralSetup},
      {AccountField::MailProgram, AccountPage::GeneralSetup},
      {AccountField::IncomingServer, AccountPage::MailboxSetup},
      {AccountField::OutgoingServer, AccountPage::MailboxSetup},
      {AccountField::UserName, AccountPage::MailboxSetup},
      {AccountField::MailboxPassword, AccountPage::MailboxSetup},
      {AccountField::Profile, AccountPage::MailboxSetup},
      {AccountField::DialupEntry, AccountPage::Connection},
      {AccountField::DialupUser, AccountPage::Connection},
      {AccountField::DialupPassword, AccountPage::Connection},
  };
  for (const auto& c : cases) EXPECT_EQ(PageOfField(c.field), c.page) << static_cast<int>(c.field);
}

TEST(GeneralSetup, LimitsAndVendorText) {
  // Each text takes what its field in the account's record keeps.
  const struct {
    GeneralSetupField field;
    const char* stored;
  } kTexts[] = {{GeneralSetupField::Name, "Name"},
                {GeneralSetupField::MailProgram, "MailPath"},
                {GeneralSetupField::Parameters, "MailProgramParams"},
                {GeneralSetupField::Directory, "MailProgramDir"}};
  // Each limit is compared with the record's stored field found by its stored name, so a change to
  // a capacity in the record is followed here.
  for (const auto& text : kTexts)
    EXPECT_EQ(GeneralSetupTextLimit(text.field), TextLimit(*FindField(CMailAccount::Fields(), text.stored)))
        << text.stored;
  EXPECT_EQ(GeneralSetupTextLimit(GeneralSetupField::MailProgram), 259u);

  // -1 and 15 lie outside the table and give Unknown, while the vendors between them have names.
  struct Case {
    std::int32_t vendor;
    const char* text;
  } cases[] = {{-1, "Unknown"},
               {0, "Windows Messaging"},
               {9, "POP3"},
               {14, "Outlook 2000 Corporate/Workgroup"},
               {15, "Unknown"}};
  for (const auto& c : cases) EXPECT_EQ(VendorText(c.vendor), c.text) << c.vendor;
}

TEST(GeneralSetup, OpensWithTheAccountAndOkCopiesTheTextsBeforeValidating) {
  CPop3Account account;
  account.mailVendor = 5;
  account.name = "Home";
  account.mailPath = "C:\\old.exe";
  CGeneralSetupFields fields = OpenGeneralSetup(account);
  EXPECT_EQ(fields.name, "Home");
  EXPECT_EQ(fields.vendor, "Eudora");
  EXPECT_EQ(fields.mailProgram, "C:\\old.exe");

  // The vendor text in the fields is ignored on OK. The empty mail program makes validation fail
  // only after all four texts are copied.
  fields = {"Work", "ignored", "", "-x", "C:\\Mail"};
  CRecordingPrompts prompts;
  // Answering No to validation's question refuses the empty mail program, so AcceptGeneralSetup
  // returns false after exactly one message.
  prompts.answer = PromptAnswer::No;
  CAccountValidation validation{prompts};
  EXPECT_FALSE(AcceptGeneralSetup(fields, account, validation));
  EXPECT_EQ(account.name, "Work");
  EXPECT_EQ(account.mailPath, "");
  EXPECT_EQ(account.mailProgramParams, "-x");
  EXPECT_EQ(account.mailProgramDir, "C:\\Mail");
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_NE(prompts.shown[0].text.find("Mail Program setting"), std::string::npos);
}

TEST(MapiSetup, ForceDownloadIsForcedWhileTheLogonDoesNotStay) {
  // Each case opens the page from stored flags, clicks Stay Logged In once and checks both boxes.
  // For example, stay true and force false shows force false and editable; the click clears stay,
  // forces the download and makes it no longer editable.
  struct Case {
    bool stayStored, forceStored;
    bool shownForce;
    bool stayAfterClick;  // "Stay Logged In" after one click on it
    bool forceAfterClick;
  } cases[] = {
      {true, false, false, false, true},
      {true, true, true, false, true},
      {false, false, true, true, true},
  };
  for (const auto& c : cases) {
    CMapiAccount account;
    account.stayLoggedOn = c.stayStored;
    account.forceMapiDownload = c.forceStored;
    CMapiSetupFields fields = OpenMapiSetup(account, {"Work", "Home"});
    EXPECT_EQ(fields.forceDownload, c.shownForce);
    EXPECT_EQ(ForceDownloadEditable(fields), c.stayStored);
    SetStayLoggedIn(fields, !fields.stayLoggedIn);
    EXPECT_EQ(fields.stayLoggedIn, c.stayAfterClick);
    EXPECT_EQ(fields.forceDownload, c.forceAfterClick);
    EXPECT_EQ(ForceDownloadEditable(fields), c.stayAfterClick);
  }
}

// The stored profile stays a choice, chosen by its exact name, whatever the machine lists.
TEST(MapiSetup, TheStoredProfileIsAChoiceMatchedExactly) {
  // Stored names listed only in another case, or as a prefix of a listed name, are appended. An
  // empty stored name is never added and matches nothing, giving -1.
  struct Case {
    const char* stored;
    std::vector<std::string> listed;
    std::vector<std::string> choices;
    int chosen;
  } cases[] = {
      {"Work", {}, {"Work"}, 0},
      {"Work", {"Work Archive", "Home"}, {"Work Archive", "Home", "Work"}, 2},
      {"work", {"Work"}, {"Work", "work"}, 1},
      {"Home", {"Work", "Home"}, {"Work", "Home"}, 1},
      {"", {"Work"}, {"Work"}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    CMapiAccount account;
    account.profile = c.stored;
    const CMapiSetupFields fields = OpenMapiSetup(account, c.listed);
    EXPECT_EQ(fields.profiles, c.choices);
    EXPECT_EQ(MapiProfileChoice(fields), c.chosen);
  }
}

// Only a staying logon follows the dial-up choice. With stay unchecked, force stays true even when
// the connection is a LAN.
TEST(MapiSetup, TheDialOptionSetsForceDownloadOnlyForAStayingLogon) {
  struct Case {
    bool stay;
    bool force;
    bool dialup;
    bool forceAfter;
  } cases[] = {
      {true, false, true, true},
      {true, true, false, false},
      {false, true, false, true},
  };
  for (const auto& c : cases) {
    CMapiSetupFields fields;
    fields.stayLoggedIn = c.stay;
    fields.forceDownload = c.force;
    FollowDialOption(fields, c.dialup);
    EXPECT_EQ(fields.forceDownload, c.forceAfter);
  }
}

TEST(MapiSetup, OkCopiesTheFieldsWithinTheirLimitsAndValidatesTheProfile) {
  CMapiAccount account;
  CMapiSetupFields fields;
  // A profile from the list longer than the record keeps is refused, never cut.
  fields.profile = std::string(kMapiProfileLimit + 1, 'p');
  fields.password = std::string(kMapiPasswordLimit, 'w');
  CRecordingPrompts prompts;
  CAccountValidation validation{prompts};
  EXPECT_FALSE(AcceptMapiSetup(fields, account, validation));
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, "This text is too long: it may hold at most 128 characters.");
  EXPECT_EQ(prompts.shown[0].caption, "Tidewatch Input Error");
  EXPECT_EQ(account.profile, "");
  EXPECT_EQ(account.password, "");
  prompts.shown.clear();

  // As long as the record keeps, in two-byte characters.
  fields.profile.clear();
  // Each two-byte sequence counts as one unit against the limit, so texts twice the limit in bytes
  // still fit.
  for (std::size_t i = 0; i < kMapiProfileLimit; ++i) fields.profile += "\xC3\xBC";
  fields.password.clear();
  for (std::size_t i = 0; i < kMapiPasswordLimit; ++i) fields.password += "\xC3\xBC";
  fields.clickMsnConnect = true;
  fields.stayLoggedIn = true;
  fields.forceDownload = false;
  fields.markPreviewedAsRead = true;
  // With both texts fitting, every box is copied as given, including force download false while
  // the logon stays.
  EXPECT_TRUE(AcceptMapiSetup(fields, account, validation));
  EXPECT_EQ(account.profile, fields.profile);
  EXPECT_EQ(account.password, fields.password);
  EXPECT_EQ(kMapiProfileLimit, TextLimit(*FindField(CMailAccount::Fields(), "Profile")));
  EXPECT_EQ(kMapiPasswordLimit, TextLimit(*FindField(CMailAccount::Fields(), "MailPassword")));
  EXPECT_TRUE(account.clickMsnConnect);
  EXPECT_TRUE(account.stayLoggedOn);
  EXPECT_FALSE(account.forceMapiDownload);
  EXPECT_TRUE(account.GetMarkPreviewedAsRead());
  EXPECT_TRUE(prompts.shown.empty());

  // An empty profile passes the length check but fails ValidateMailbox. That asks one question,
  // and answering No refuses the profile.
  fields.profile.clear();
  prompts.answer = PromptAnswer::No;
  EXPECT_FALSE(AcceptMapiSetup(fields, account, validation));
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_NE(prompts.shown[0].text.find("problem with the Profile"), std::string::npos);
}

TEST(NewAccount, AVendorGivesItsKindAndANewIdentityButNoName) {
  struct Case {
    std::int32_t vendor;
    std::int32_t kind;
  } cases[] = {{0, kMailSystemMapi}, {2, kMailSystemPop3}, {9, kMailSystemPop3}, {10, kMailSystemImap4}};
  for (const auto& c : cases) {
    // The id counter is reset for each case, so every vendor's account takes id 41.
    SetNextAccountId(41);
    std::unique_ptr<CMailAccount> account = AccountForVendor(c.vendor);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->Kind(), c.kind);
    EXPECT_EQ(account->mailSystemType, c.kind);
    EXPECT_EQ(account->mailVendor, c.vendor);
    EXPECT_EQ(account->id, "41");
    EXPECT_EQ(account->name, "");
  }
  // Vendors just outside the table, below it and at kMailVendorCount, give no account.
  EXPECT_EQ(AccountForVendor(-1), nullptr);
  EXPECT_EQ(AccountForVendor(kMailVendorCount), nullptr);
}

TEST(NewAccount, DetectedProgramsBecomeNamedAccountsInVendorOrder) {
  CFakeDetection detection;
  // Settings are added out of vendor order to show that the result follows vendor numbers, with
  // ids 7, 8 and 9 taken in that order.
  detection.present[10] = {};
  detection.present[1] = {};
  detection.present[5] = {};
  SetNextAccountId(7);
  std::vector<std::unique_ptr<CMailAccount>> found = DetectedAccounts(detection);
  ASSERT_EQ(found.size(), 3u);
  const struct {
    std::int32_t vendor, kind;
    const char *name, *id;
  } expected[] = {{1, kMailSystemMapi, "Outlook 97 Mail Account", "7"},
                  {5, kMailSystemPop3, "Eudora Mail Account", "8"},
                  {10, kMailSystemImap4, "IMAP Mail Account", "9"}};
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i]->mailVendor, expected[i].vendor);
    EXPECT_EQ(found[i]->Kind(), expected[i].kind);
    EXPECT_EQ(found[i]->name, expected[i].name);
    EXPECT_EQ(found[i]->id, expected[i].id);
  }
  // A detection that reports no settings gives no accounts at all.
  EXPECT_TRUE(DetectedAccounts(*std::make_unique<CNoMailProgramDetection>()).empty());
}

TEST(NewAccount, ATakenProgramIsImportedWithItsDialOptionAndOneMessage) {
  // Complete settings give the short message. An empty password, or an empty server with dial-up,
  // leaves a field to fill and gives the message to review all tabs.
  struct Case {
    std::int32_t vendor;
    CFakeDetection::CSettings settings;
    std::int32_t dialOption;
    const char* message;
  } cases[] = {
      {9, {"pop.example.org", "ann", "pw", false}, kDialLanOnly, kReviewed},
      {9, {"pop.example.org", "ann", "", false}, kDialLanOnly, kReviewAllTabs},
      {10, {"", "ann", "pw", true}, kDialAnyConnection, kReviewAllTabs},
  };
  for (const auto& c : cases) {
    CFakeDetection detection;
    detection.present[c.vendor] = c.settings;
    std::unique_ptr<CMailAccount> account = AccountForVendor(c.vendor);
    account->name = DefaultAccountName(c.vendor);
    CRecordingPrompts prompts;
    prompts.answer = PromptAnswer::Ok;
    // 77 is passed as the owner and must come back on the single message, along with the
    // Information icon and the short caption.
    TakeDetectedAccount(*account, detection, prompts, 77, AnyFileReadable);
    EXPECT_EQ(detection.imported, std::vector<std::int32_t>{c.vendor});
    EXPECT_EQ(account->profile, "ann");
    EXPECT_EQ(account->dialOption, c.dialOption);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, c.message);
    EXPECT_EQ(prompts.shown[0].caption, "Tidewatch");
    EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Information);
    EXPECT_EQ(prompts.shown[0].owner, 77u);
  }
}

TEST(NewAccount, AMapiImportForcesDownloadExactlyWhenItDials) {
  for (bool dialup : {true, false}) {
    CFakeDetection detection;
    // The stored flag starts opposite to the dial-up choice, so the check shows that the import
    // overwrote it.
    detection.present[0] = {"", "profile", "", dialup};
    CMapiAccount account;
    account.mailVendor = 0;
    account.forceMapiDownload = !dialup;
    ImportMailProgramSettings(account, detection);
    EXPECT_EQ(account.forceMapiDownload, dialup);
    EXPECT_EQ(account.dialOption, dialup ? kDialAnyConnection : kDialLanOnly);
  }
}

// The question is asked only when import is offered and the vendor's settings are present, and
// settings are imported only on Yes.
TEST(NewAccount, SetUpOffersTheSettingsOnlyWhenAskedAndPresent) {
  const std::string question =
      "Tidewatch has found settings for Eudora. Do you want to use them? \n(Press 'No' to set up an "
      "account manually.)";
  struct Case {
    bool offer;
    bool present;
    PromptAnswer answer;
    bool asked;
    bool imported;
  } cases[] = {
      {true, true, PromptAnswer::Yes, true, true},
      {true, true, PromptAnswer::No, true, false},
      {true, false, PromptAnswer::Yes, false, false},
      {false, true, PromptAnswer::Yes, false, false},
  };
  for (const auto& c : cases) {
    CFakeDetection detection;
    if (c.present) detection.present[5] = {"pop.example.org", "ann", "pw", true};
    CPop3Account account;
    account.mailVendor = 5;
    CRecordingPrompts prompts;
    prompts.answer = c.answer;
    // The default name and POP3 type appear in every case, whether or not anything was imported.
    EXPECT_EQ(PrepareNewAccount(account, c.offer, detection, prompts, 5), c.imported);
    EXPECT_EQ(account.name, "Eudora Mail Account");
    EXPECT_EQ(account.mailSystemType, kMailSystemPop3);
    ASSERT_EQ(prompts.shown.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(prompts.shown[0].text, question);
      EXPECT_EQ(prompts.shown[0].buttons, PromptButtons::YesNo);
      EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Question);
    }
    EXPECT_EQ(account.profile, c.imported ? "ann" : "");
    // A dial-up import sets any connection. Otherwise the account keeps LAN only, as InitNew left
    // it.
    EXPECT_EQ(account.dialOption, c.imported ? kDialAnyConnection : kDialLanOnly);
  }
}

}  // namespace tw
