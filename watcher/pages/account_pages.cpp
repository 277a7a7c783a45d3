/*
 * Applies the account property sheet's rules without its windows. Each page's values are opened
 * from an account, edited as plain fields, and copied back on OK before the account validates them
 * through CAccountValidation. On the MAPI page, SetStayLoggedIn and FollowDialOption keep Force
 * Download tied to Stay Logged In. New accounts come from the vendor table: AccountForVendor
 * builds one, DetectedAccounts builds one per vendor whose settings CMailProgramDetection reports,
 * and TakeDetectedAccount or PrepareNewAccount import those settings and report through CPrompts.
 */
#include "account_pages.h"

#include <tuple>

#include "mail_program_detection.h"
#include "text_fit.h"

namespace tw {

namespace {

const char kTidewatchCaption[] = "Tidewatch";
const char kInputErrorCaption[] = "Tidewatch Input Error";

// Nobody sees these questions; every one answered No makes any doubtful value count.
class CUnaskedPrompts : public CPrompts {
 public:
  PromptAnswer Message(PromptOwner, const std::string&, const std::string&, PromptButtons,
                       PromptIcon) override {
    // No is returned for every button set, including Ok-only messages, and the text and caption
    // are dropped unseen.
    return PromptAnswer::No;
  }
};

}  // namespace

// The switch names every AccountField. The return after it is reached only by a value outside the
// enumeration, which then falls on the first page.
AccountPage PageOfField(AccountField field) {
  switch (field) {
    case AccountField::Name:
    case AccountField::MailProgram: return AccountPage::GeneralSetup;
    case AccountField::IncomingServer:
    case AccountField::OutgoingServer:
    case AccountField::UserName:
    case AccountField::MailboxPassword:
    case AccountField::Profile: return AccountPage::MailboxSetup;
    case AccountField::DialupEntry:
    case AccountField::DialupUser:
    case AccountField::DialupPassword: return AccountPage::Connection;
  }
  return AccountPage::GeneralSetup;
}

// Only Name uses the name capacity. The mail program, parameters and directory all take the path
// capacity, turned into a text count by TextLimit.
std::size_t GeneralSetupTextLimit(GeneralSetupField field) {
  return TextLimit(field == GeneralSetupField::Name ? CMailAccount::kNameCapacity
                                                    : CMailAccount::kPathCapacity);
}

std::string VendorText(std::int32_t vendor) {
  const CMailVendor* known = FindMailVendor(vendor);
  // A number outside the vendor table, such as -1, gets Unknown instead of a name.
  return known ? known->name : "Unknown";
}

CGeneralSetupFields OpenGeneralSetup(const CMailAccount& account) {
  return {account.name, VendorText(account.mailVendor), account.mailPath, account.mailProgramParams,
          account.mailProgramDir};
}

bool AcceptGeneralSetup(const CGeneralSetupFields& fields, CMailAccount& account,
                        CAccountValidation& validation) {
  // The texts are stored before validation, so the account keeps them even when ValidateGeneral
  // returns false. The read-only vendor text is never written back.
  account.mailPath = fields.mailProgram;
  account.mailProgramParams = fields.parameters;
  account.mailProgramDir = fields.directory;
  account.name = fields.name;
  return account.ValidateGeneral(validation);
}

CMapiSetupFields OpenMapiSetup(const CMapiAccount& account, std::vector<std::string> profiles) {
  CMapiSetupFields fields;
  fields.profiles = std::move(profiles);
  fields.profile = account.profile;
  // The stored profile is appended only when it is not empty and not already listed under exactly
  // that name. For example, a stored Work with Work Archive and Home listed gives three choices,
  // with Work at position 2.
  if (!fields.profile.empty() && MapiProfileChoice(fields) < 0) fields.profiles.push_back(fields.profile);
  fields.password = account.password;
  fields.clickMsnConnect = account.clickMsnConnect;
  fields.stayLoggedIn = account.stayLoggedOn;
  // Without a kept logon the download is always shown forced, whatever the stored flag says.
  fields.forceDownload = account.forceMapiDownload || !account.stayLoggedOn;
  fields.markPreviewedAsRead = account.GetMarkPreviewedAsRead();
  return fields;
}

// The search is linear and compares names exactly, case included. The first match wins when a name
// is listed twice.
int MapiProfileChoice(const CMapiSetupFields& fields) {
  for (std::size_t i = 0; i < fields.profiles.size(); ++i)
    if (fields.profiles[i] == fields.profile) return static_cast<int>(i);
  return -1;
}

bool ForceDownloadEditable(const CMapiSetupFields& fields) {
  return fields.stayLoggedIn;
}

void SetStayLoggedIn(CMapiSetupFields& fields, bool checked) {
  fields.stayLoggedIn = checked;
  // Unchecking forces the download. Checking again leaves it forced until the user clears it.
  if (!checked) fields.forceDownload = true;
}

void FollowDialOption(CMapiSetupFields& fields, bool dialupChosen) {
  // Only a staying logon follows the dial option. Otherwise the download stays forced.
  if (fields.stayLoggedIn) fields.forceDownload = dialupChosen;
}

bool AcceptMapiSetup(const CMapiSetupFields& fields, CMapiAccount& account, CAccountValidation& validation) {
  // A profile from the list can be longer than the record keeps; it is refused, never cut.
  const std::tuple<const std::string*, std::size_t, AccountField> texts[] = {
      {&fields.profile, CMailAccount::kProfileCapacity, AccountField::Profile},
      {&fields.password, CMailAccount::kPasswordCapacity, AccountField::MailboxPassword}};
  // The profile is checked before the password, and the first text that does not fit stops the
  // loop. That gives one error message, moves the focus to that field when pages are present, and
  // copies nothing into the account.
  for (const auto& [text, capacity, field] : texts) {
    if (TextFits(*text, capacity)) continue;
    validation.prompts.Message(validation.owner, TextTooLongMessage(capacity), kInputErrorCaption,
                               PromptButtons::Ok, PromptIcon::Error);
    if (validation.pages) validation.pages->FocusField(field);
    return false;
  }
  // Every field is copied only after both texts fit. ValidateMailbox then judges the copied
  // values.
  account.profile = fields.profile;
  account.password = fields.password;
  account.clickMsnConnect = fields.clickMsnConnect;
  account.stayLoggedOn = fields.stayLoggedIn;
  account.forceMapiDownload = fields.forceDownload;
  account.SetMarkPreviewedAsRead(fields.markPreviewedAsRead);
  return account.ValidateMailbox(validation);
}

std::unique_ptr<CMailAccount> AccountForVendor(std::int32_t vendor) {
  const CMailVendor* known = FindMailVendor(vendor);
  if (!known) return nullptr;
  // MakeAccount may give nullptr for a kind it cannot build. The identity is taken last, so a
  // vendor that yields no account uses up no id.
  std::unique_ptr<CMailAccount> account = MakeAccount(known->kind);
  if (!account) return nullptr;
  account->mailSystemType = known->kind;
  account->mailVendor = vendor;
  account->id = TakeNewAccountId();
  return account;
}

std::vector<std::unique_ptr<CMailAccount>> DetectedAccounts(CMailProgramDetection& detection) {
  std::vector<std::unique_ptr<CMailAccount>> found;
  // Vendors are walked from 0 upward, so accounts, and the ids they take, come in vendor order
  // whatever order the settings were found in.
  for (std::int32_t vendor = 0; vendor < kMailVendorCount; ++vendor) {
    if (!detection.SettingsPresent(vendor)) continue;
    std::unique_ptr<CMailAccount> account = AccountForVendor(vendor);
    if (!account) continue;
    account->name = DefaultAccountName(vendor);
    found.push_back(std::move(account));
  }
  return found;
}

void ImportMailProgramSettings(CMailAccount& account, CMailProgramDetection& detection) {
  bool wantsDialup = false;
  detection.Import(account.mailVendor, account, wantsDialup);
  // The dial option is always overwritten: any connection when the settings ask for dial-up, LAN
  // only otherwise.
  account.SetDialOption(wantsDialup ? kDialAnyConnection : kDialLanOnly);
  // Only a MAPI account has the forced download, and for it dial-up forces a download.
  if (auto* mapi = dynamic_cast<CMapiAccount*>(&account)) mapi->forceMapiDownload = wantsDialup;
}

void TakeDetectedAccount(CMailAccount& account, CMailProgramDetection& detection, CPrompts& prompts,
                         PromptOwner owner, bool (*fileIsReadable)(const std::string&)) {
  ImportMailProgramSettings(account, detection);
  // A validation without messages lets every doubtful value pass; here the user is to hear
  // whether any field still needs them, so every doubt counts.
  CUnaskedPrompts unasked;
  CAccountValidation quiet{unasked};
  quiet.fileIsReadable = fileIsReadable;
  // complete is false when any field fails validation, which selects the longer message asking the
  // user to review all tabs.
  const bool complete = account.Validate(quiet);
  prompts.Message(owner,
                  complete ? "Settings imported successfully.  Please review."
                           : "Settings imported successfully. Please review ALL TABS.\n\nThere are some "
                             "important fields (like passwords) that you must fill in yourself in order for "
                             "Tidewatch to detect mail properly.",
                  kTidewatchCaption, PromptButtons::Ok, PromptIcon::Information);
}

bool PrepareNewAccount(CMailAccount& account, bool offerImport, CMailProgramDetection& detection,
                       CPrompts& prompts, PromptOwner owner) {
  // InitNew runs in every case, so the account has its default name and type even when nothing is
  // offered or the user answers No.
  account.InitNew();
  if (!offerImport || !detection.SettingsPresent(account.mailVendor)) return false;
  const std::string question = "Tidewatch has found settings for " + VendorText(account.mailVendor) +
                               ". Do you want to use them? \n(Press 'No' to set up an account manually.)";
  // Any answer but Yes leaves the account as InitNew left it, and no import happens.
  if (prompts.Message(owner, question, kTidewatchCaption, PromptButtons::YesNo, PromptIcon::Question) !=
      PromptAnswer::Yes)
    return false;
  ImportMailProgramSettings(account, detection);
  return true;
}

}  // namespace tw
