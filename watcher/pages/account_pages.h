// The rules of an account's property sheet and of new accounts, apart from their windows: the
// "General Setup" page, the MAPI "Mailbox Setup" page, the page that holds each field a
// validation points at, and what a new account gets from the mail program settings found on
// this machine. The Windows dialogs only move values between their controls and these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mail_account.h"
#include "prompts.h"

namespace tw {

class CMailProgramDetection;

// ---- The sheet ----

// The pages of the sheet in their order.
enum class AccountPage { GeneralSetup = 0, MailboxSetup = 1, Connection = 2 };
constexpr int kAccountPageCount = 3;

// The page that holds a field a validation message points at.
AccountPage PageOfField(AccountField field);

// ---- General Setup ----

struct CGeneralSetupFields {
  std::string name;
  std::string vendor;  // read-only
  std::string mailProgram;
  std::string parameters;
  std::string directory;
};

enum class GeneralSetupField { Name, MailProgram, Parameters, Directory };

// The most UTF-16 units each text takes: what the account's record keeps.
std::size_t GeneralSetupTextLimit(GeneralSetupField field);
// The vendor's name, "Unknown" for one outside the table.
std::string VendorText(std::int32_t vendor);

CGeneralSetupFields OpenGeneralSetup(const CMailAccount& account);
// OK: copies the four texts into the account, then validates them.
bool AcceptGeneralSetup(const CGeneralSetupFields& fields, CMailAccount& account,
                        CAccountValidation& validation);

// ---- Mailbox Setup of MAPI accounts ----

struct CMapiSetupFields {
  // The choices of "Mail Profile": the profiles listed, then the stored one when the list does
  // not hold it by exactly that name, so that a program that lists none (or others) never
  // turns the stored profile into another or into nothing.
  std::vector<std::string> profiles;
  std::string profile;
  std::string password;
  bool clickMsnConnect = false;
  bool stayLoggedIn = false;
  bool forceDownload = false;
  bool markPreviewedAsRead = false;
};

// What the account's record keeps of the profile and the password.
constexpr std::size_t kMapiProfileLimit = TextLimit(CMailAccount::kProfileCapacity);
constexpr std::size_t kMapiPasswordLimit = TextLimit(CMailAccount::kPasswordCapacity);

CMapiSetupFields OpenMapiSetup(const CMapiAccount& account, std::vector<std::string> profiles);
// The position of the profile among the choices, compared exactly; -1 for none.
int MapiProfileChoice(const CMapiSetupFields& fields);
// A logon that does not stay has to download every time, so "Force Download" is only the
// user's choice while "Stay Logged In" is checked.
bool ForceDownloadEditable(const CMapiSetupFields& fields);
void SetStayLoggedIn(CMapiSetupFields& fields, bool checked);
// The Connection page chose a dial option: a kept logon over a dial-up line downloads at each
// check, one over a LAN does not.
void FollowDialOption(CMapiSetupFields& fields, bool dialupChosen);
// OK: copies the profile, password and boxes into the account, then validates them.
bool AcceptMapiSetup(const CMapiSetupFields& fields, CMapiAccount& account, CAccountValidation& validation);

// ---- New accounts ----

// An account of the vendor's kind with that vendor and a new identity, its name still empty;
// nullptr for a vendor outside the table.
std::unique_ptr<CMailAccount> AccountForVendor(std::int32_t vendor);

// One account for each vendor whose mail program settings are on this machine, in vendor
// order, each with its default name.
std::vector<std::unique_ptr<CMailAccount>> DetectedAccounts(CMailProgramDetection& detection);

// Reads the vendor's mail program settings into the account and sets its dial option (and a
// MAPI account's forced download) from whether they ask for a dial-up connection.
void ImportMailProgramSettings(CMailAccount& account, CMailProgramDetection& detection);

// A detected account the user chose: imports its settings and says whether they are complete
// enough, through prompts (owner is the message's owner). fileIsReadable: whether the mail
// program can be read; the real file system when nullptr.
void TakeDetectedAccount(CMailAccount& account, CMailProgramDetection& detection, CPrompts& prompts,
                         PromptOwner owner, bool (*fileIsReadable)(const std::string&) = nullptr);

// The start of a new account's set-up: its default name and type and, when offerImport and
// the vendor's settings are present, the offer to use them. True when they were imported.
bool PrepareNewAccount(CMailAccount& account, bool offerImport, CMailProgramDetection& detection,
                       CPrompts& prompts, PromptOwner owner);

}  // namespace tw
