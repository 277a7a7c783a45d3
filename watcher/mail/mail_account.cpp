/*
 * Mail accounts of three kinds are kept in a settings store, with field tables driving load, save
 * and copy, and hand-written code for the dial option and security, whose stored meaning depends
 * on the schema or the port. CMailAccount checks the general settings and starts the mail program.
 * CServerAccount keeps at most one POP3 or IMAP4 client session: m_inUse bars a second open, Open
 * logs in with at most one certificate prompt, and EndCheck or CloseMailSource releases it.
 * CMapiAccount only stores its fields. CAccountList holds account pointers, owned or shared, and
 * saves them as Account0 upwards with Count and NextID.
 */
#include "mail_account.h"

#include <new>
#include <utility>

#include "activity_log.h"
#include "certificate_trust.h"
#include "clock.h"
#include "desktop.h"
#include "file_access.h"
#include "global_settings.h"
#include "imap4_client.h"
#include "mail_exceptions.h"
#include "network.h"
#include "pop3_client.h"
#include "settings_store.h"

namespace tw {

namespace {

// A vendor's position in this table is its stored number, so the entries keep their order:
// kVendorOutlook97 and the range 11 to 14 below point into it.
const CMailVendor kMailVendors[kMailVendorCount] = {
    {"Windows Messaging", kMailSystemMapi},
    {"Outlook 97", kMailSystemMapi},
    {"Outlook Express", kMailSystemPop3},
    {"MS Exchange", kMailSystemMapi},
    {"MS Internet Mail & News", kMailSystemPop3},
    {"Eudora", kMailSystemPop3},
    {"Pegasus", kMailSystemPop3},
    {"Netscape", kMailSystemPop3},
    {"MAPI", kMailSystemMapi},
    {"POP3", kMailSystemPop3},
    {"IMAP", kMailSystemImap4},
    {"Outlook 98 Internet Only", kMailSystemPop3},
    {"Outlook 98 Corporate/Workgroup", kMailSystemMapi},
    {"Outlook 2000 Internet Only", kMailSystemPop3},
    {"Outlook 2000 Corporate/Workgroup", kMailSystemMapi},
};

constexpr std::int32_t kVendorOutlook97 = 1;
constexpr std::int32_t kVendorFirstOutlook98 = 11;
constexpr std::int32_t kVendorLastOutlook2000 = 14;

// Source of new account IDs; it starts at 1, and the list's Load and Save carry it as NextID.
std::uint32_t g_nextAccountId = 1;

const char kInputProblemCaption[] = "Tidewatch Input Problem";

// Index 0 gives "Account0"; Save numbers the subkeys by list position.
std::string AccountSubkey(std::size_t index) {
  return "Account" + std::to_string(index);
}

// The dial option as older layouts numbered it.
std::int32_t TranslateOldDialOption(bool present, std::int32_t stored) {
  if (present && (stored == 0 || stored == 2)) return kDialDefaultConnectionOnly;
  if (present && (stored == 1 || stored == 4)) return kDialAnyConnection;
  return kDialLanOnly;
}

using A = CMailAccount;

// DialOption is marked as loaded by hand because Load reads it itself, the number meaning
// different things under older schemas.
constexpr CSettingsField<A> kAccountFields[] = {
    Field<&A::name>("Name").Capacity(A::kNameCapacity),
    Field<&A::id>("ID").Capacity(A::kIdCapacity),
    Field<&A::mailPath>("MailPath").Capacity(A::kPathCapacity),
    Field<&A::mailProgramParams>("MailProgramParams").Capacity(A::kPathCapacity),
    Field<&A::mailProgramDir>("MailProgramDir").Capacity(A::kPathCapacity),
    Field<&A::profile>("Profile").Capacity(A::kProfileCapacity),
    Field<&A::password>("MailPassword").Secret(A::kPasswordCapacity),
    Field<&A::mailServer>("MailServer").Capacity(A::kServerCapacity),
    Field<&A::lastInbox>("LastInbox").Capacity(A::kLastInboxCapacity),
    Field<&A::mailSystemType>("MailSystemType"),
    Field<&A::mailVendor>("MailVendor"),
    Field<&A::dialOption>("DialOption").With(kFieldLoadedByHand),
    Field<&A::stayLoggedOn>("StayLoggedOn"),
    Field<&A::checkOnStart>("CheckOnStart"),
    Field<&A::markPreviewedAsRead>("MarkPreviewedAsRead"),
};

// Port comes before Security here because Load falls back to a security chosen from the port when
// none was stored.
constexpr CSettingsField<CServerAccount> kServerFields[] = {
    Field<&CServerAccount::port>("Port"),
    Field<&CServerAccount::mailSendServer>("MailSendServer").Capacity(A::kServerCapacity),
    Field<&CServerAccount::friendlyUserName>("FriendlyUserName").Capacity(A::kServerCapacity),
    Field<&CServerAccount::emailAddress>("EMailAddress").Capacity(A::kServerCapacity),
    Field<&CServerAccount::smtpPort>("SMTPPort"),
    // Its default depends on the port, which must be read first.
    Field<&CServerAccount::security>("Security").With(kFieldLoadedByHand),
    // A longer value cut to length could name another certificate: take it whole or not at all.
    Field<&CServerAccount::trustedCertificate>("TrustedCertificate")
        .Capacity(kFingerprintTextLength + 1)
        .With(kFieldWholeOrNothing),
    Field<&CServerAccount::trustedSendCertificate>("TrustedSendCertificate")
        .Capacity(kFingerprintTextLength + 1)
        .With(kFieldWholeOrNothing),
};

// Records written before the value existed: the ports of TLS on connect meant TLS, any other
// port clear text, as the program then spoke.
ConnectionSecurity DefaultSecurityForPort(std::int32_t port) {
  // So a record on port 995 or 993 loads as TLS, and one on 110 or 143 as None.
  return port == 995 || port == 993 ? ConnectionSecurity::Tls : ConnectionSecurity::None;
}

constexpr CSettingsField<CMapiAccount> kMapiFields[] = {
    Field<&CMapiAccount::clickMsnConnect>("ClickMSNConnect"),
    Field<&CMapiAccount::forceMapiDownload>("ForceMAPIDownload"),
    Field<&CMapiAccount::mapiDll>("MapiDLL").Capacity(CMapiAccount::kMapiDllCapacity),
};

}  // namespace

const CMailVendor* FindMailVendor(std::int32_t vendor) {
  // Any vendor outside 0 to kMailVendorCount - 1, such as -1, gives null.
  return vendor >= 0 && vendor < kMailVendorCount ? &kMailVendors[vendor] : nullptr;
}

std::string DefaultAccountName(std::int32_t vendor) {
  const CMailVendor* found = FindMailVendor(vendor);
  // An unknown vendor gives "Unknown Mail Account".
  return std::string(found ? found->name : "Unknown") + " Mail Account";
}

std::string TakeNewAccountId() {
  // Hands out the current number and moves the counter on, so two calls never return the same ID
  // until SetNextAccountId sets it back.
  return std::to_string(g_nextAccountId++);
}

std::uint32_t NextAccountId() {
  return g_nextAccountId;
}

void SetNextAccountId(std::uint32_t next) {
  g_nextAccountId = next;
}

// ---- CMailAccount ----

CMailAccount::CMailAccount(const CMailAccount& other)
    : dialIfNeeded(other.dialIfNeeded), dialup(other.dialup), m_context(other.m_context) {
  // The members named in the initialiser list are not in the field table; the table's fields are
  // copied here.
  CopyFields(Fields(), other, *this);
}

void CMailAccount::LogInformation(const std::string& text) const {
  // Without a context nothing is logged; both helpers return quietly.
  if (m_context) m_context->log.AddInformation(text);
}

void CMailAccount::LogError(const std::string& text) const {
  if (m_context) m_context->log.AddError(text);
}

void CMailAccount::InitNew() {
  name = DefaultAccountName(mailVendor);
  mailSystemType = Kind();
}

void CMailAccount::SetDialOption(std::int32_t option) {
  dialOption = option;
  // Any option other than LAN only marks the dial-up as a connection type.
  dialup.connectionType = option != kDialLanOnly;
}

CFieldTable<CMailAccount> CMailAccount::Fields() {
  return kAccountFields;
}

void CMailAccount::Load(CSettingsKey& parent, const std::string& subkey, std::uint32_t schema) {
  auto key = parent.OpenKey(subkey, false);
  // A missing key leaves every field at its current value.
  if (!key) return;
  LoadFields(Fields(), *key, *this);
  // A record with no ID gets a fresh one, which moves the counter on.
  if (id.empty()) id = TakeNewAccountId();
  // A type above IMAP4 becomes 0.
  if (mailSystemType > kMailSystemImap4) mailSystemType = 0;
  // Older layouts numbered the dial option otherwise, and a missing one means a LAN.
  std::int32_t stored = 0;
  // Read raw, since the field table skips this field: schemas up to kSchemaWithOldDialOption hold
  // the old numbering.
  bool present = key->ReadInt("DialOption", stored);
  if (schema <= kSchemaWithOldDialOption)
    dialOption = TranslateOldDialOption(present, stored);
  else
    dialOption = present ? stored : kDialLanOnly;
  dialup.Load(*key);
}

bool CMailAccount::Save(CSettingsKey& parent, const std::string& subkey) const {
  auto key = parent.OpenKey(subkey, true);
  if (!key) return false;
  // ok is combined with &=, so the dial-up is saved even when the fields fail, and either failure
  // makes the result false.
  bool ok = SaveFields(Fields(), *key, *this);
  ok &= dialup.Save(*key);
  return ok;
}

bool CMailAccount::Accept(CAccountValidation& validation, const std::string& text, AccountField field) {
  // With messages off every warning is accepted silently; otherwise Yes accepts, and No moves the
  // focus to the field and rejects.
  if (!validation.showMessages) return true;
  if (validation.prompts.Message(validation.owner, text, kInputProblemCaption, PromptButtons::YesNo,
                                 PromptIcon::Information) == PromptAnswer::Yes)
    return true;
  if (validation.pages) validation.pages->FocusField(field);
  return false;
}

bool CMailAccount::Validate(CAccountValidation& validation) const {
  // The checks run in order and stop at the first rejection.
  return ValidateGeneral(validation) && ValidateMailbox(validation) && ValidateConnection(validation);
}

bool CMailAccount::ValidateGeneral(CAccountValidation& validation) const {
  if (validation.workingList) {
    for (std::size_t i = 0; i < validation.workingList->Count(); ++i) {
      const CMailAccount* other = validation.workingList->At(i);
      // A list entry with the same ID is this account's own copy, so only a different account with
      // an equal name counts.
      if (other == this || other->id == id || other->name != name) continue;
      if (validation.showMessages) {
        validation.prompts.Message(validation.owner,
                                   "There's a problem with the Account Name setting.\n\nIt must not be the "
                                   "same as any other account name.",
                                   kInputProblemCaption, PromptButtons::Ok, PromptIcon::Information);
        if (validation.pages) validation.pages->FocusField(AccountField::Name);
      }
      // A duplicate name is rejected outright, with or without a message: the user cannot choose
      // to continue.
      return false;
    }
  }
  // Validation may bring its own readability check; otherwise FileIsReadable decides.
  bool (*readable)(const std::string&) =
      validation.fileIsReadable ? validation.fileIsReadable : FileIsReadable;
  if ((mailPath.empty() || !readable(mailPath)) &&
      !Accept(
          validation,
          "There's a problem with the Mail Program setting.\n\nEither it is blank, or the program you "
          "specified "
          "cannot be found.  Although Tidewatch will still be able to check whether you have new mail, the "
          "\"Run Mail\" menu option will not work.\n\nContinue anyway?",
          AccountField::MailProgram))
    return false;
  // Matches anywhere in the path, so any path containing that name is questioned.
  if (mailPath.find("Tidewatch.exe") != std::string::npos &&
      !Accept(
          validation,
          "There's a problem with the Mail Program setting.\n\nThis should have the path to your mail reader "
          "program, NOT the path to Tidewatch itself.  Although Tidewatch will still be able to check "
          "whether "
          "you have new mail, the \"Run Mail\" menu option will not work.\n\nContinue anyway?",
          AccountField::MailProgram))
    return false;
  return true;
}

bool CMailAccount::ValidateConnection(CAccountValidation& validation) const {
  // A LAN-only account needs no dial-up entry, user or password.
  if (dialOption == kDialLanOnly) return true;
  if (dialup.rasEntry.empty() &&
      !Accept(
          validation,
          "There's a problem with the dial-up Connection.\n\nIf this setting is blank, Tidewatch will not be "
          "able to check your new mail.\n\nContinue anyway?",
          AccountField::DialupEntry))
    return false;
  if (dialup.rasUser.empty() && !Accept(validation,
                                        "There's a problem with the dial-up User.\n\nIf this setting is "
                                        "blank, Tidewatch will not be able to "
                                        "check your new mail.\n\nContinue anyway?",
                                        AccountField::DialupUser))
    return false;
  if (dialup.rasPassword.empty() && !Accept(validation,
                                            "There's a problem with the dial-up Password.\n\nIf this setting "
                                            "is blank, Tidewatch will not be able "
                                            "to check your new mail.\n\nContinue anyway?",
                                            AccountField::DialupPassword))
    return false;
  return true;
}

void CMailAccount::RunMailProgram() {
  if (mailPath.empty()) {
    LogInformation("No Mail program set for " + name);
    return;
  }
  // With a name set but no context, nothing is started and nothing is logged.
  if (!m_context) return;
  // Vendor 1 and vendors 11 to 14 are the Outlook entries of kMailVendors.
  bool outlook = mailVendor == kVendorOutlook97 ||
                 (mailVendor >= kVendorFirstOutlook98 && mailVendor <= kVendorLastOutlook2000);
  std::vector<DesktopWindow> windows;
  if (outlook) windows = m_context->desktop.FindWindowsTitledEndingWith("- Microsoft Outlook");
  for (DesktopWindow window : windows) m_context->desktop.BringForward(window);
  // Open runs only when no Outlook window was found, which is always the case for other vendors.
  if (windows.empty() && !m_context->desktop.Open(mailPath, mailProgramParams, mailProgramDir))
    LogError("Unable to start the mail program " + mailPath);
  // lastInbox records the local time of every attempt that gets this far, whether or not the
  // program started.
  lastInbox = FormatTime(m_context->clock.LocalTime(m_context->clock.Now()), "%Y/%m/%d %H:%M:%S");
}

// ---- POP3 and IMAP4 ----

CServerAccount::CServerAccount(const CServerAccount& other) : CMailAccount(other) {
  CopyFields(Fields(), other, *this);
}

ConnectionSecurity CServerAccount::Security() const {
  // A number written by a later version or damaged: guessing None would send the password in
  // clear, and TLS on connect fails loudly at the first check instead.
  return security <= static_cast<std::uint32_t>(ConnectionSecurity::Tls)
             ? static_cast<ConnectionSecurity>(security)
             : ConnectionSecurity::Tls;
}

CFieldTable<CServerAccount> CServerAccount::Fields() {
  return kServerFields;
}

CServerAccount::~CServerAccount() {
  // The session is closed first; StopNetworking runs only when this account's own Activate started
  // networking.
  CloseMailSource();
  if (m_networking) StopNetworking();
}

void CServerAccount::Load(CSettingsKey& parent, const std::string& subkey, std::uint32_t schema) {
  // The base fields and the dial-up come first, and then the same key is opened again for the
  // server fields.
  CMailAccount::Load(parent, subkey, schema);
  auto key = parent.OpenKey(subkey, false);
  if (!key) return;
  LoadFields(Fields(), *key, *this);
  // A record with no Security value takes the port's default, so port 110 gives None.
  if (!key->ReadNumber("Security", security)) SetSecurity(DefaultSecurityForPort(port));
  // Kept in range, so that what is saved and copied is a number every version knows.
  SetSecurity(Security());
  // Both stored fingerprints are rewritten in the form that AcceptCertificate also stores.
  trustedCertificate = NormaliseCertificateFingerprint(trustedCertificate);
  trustedSendCertificate = NormaliseCertificateFingerprint(trustedSendCertificate);
}

bool CServerAccount::Save(CSettingsKey& parent, const std::string& subkey) const {
  // If the base save fails, the server fields are not written at all.
  if (!CMailAccount::Save(parent, subkey)) return false;
  auto key = parent.OpenKey(subkey, true);
  return key && SaveFields(Fields(), *key, *this);
}

bool CServerAccount::ValidateMailbox(CAccountValidation& validation) const {
  // The checks run in order, and each blank or wrong value may be accepted by the user.
  if (mailServer.empty() && !Accept(validation,
                                    "There's a problem with the Incoming Mail Server.\n\nIf this setting is "
                                    "blank, Tidewatch will not be "
                                    "able to find your new mail.\n\nContinue anyway?",
                                    AccountField::IncomingServer))
    return false;
  if (mailSendServer.empty() && !Accept(validation,
                                        "There's a problem with the Outgoing Mail Server.\n\nIf this setting "
                                        "is blank, Tidewatch will not be "
                                        "able to reply to or forward messages.\n\nContinue anyway?",
                                        AccountField::OutgoingServer))
    return false;
  if (profile.empty() && !Accept(validation,
                                 "There's a problem with the User Name.\n\nIf this setting is blank, "
                                 "Tidewatch will not be able to find "
                                 "your new mail.\n\nContinue anyway?",
                                 AccountField::UserName))
    return false;
  if (profile.find('@') != std::string::npos &&
      !Accept(validation,
              "There's a problem with the User Name.\n\nIt should be the first part of your email address -- "
              "everything up to BUT NOT INCLUDING the '@'.  If this is not corrected, Tidewatch will not be "
              "able to "
              "find your new mail.\n\nContinue anyway?",
              AccountField::UserName))
    return false;
  if (password.empty() && !Accept(validation,
                                  "There's a problem with the MailBox Setup Password.\n\nIf this setting is "
                                  "blank, Tidewatch will not be "
                                  "able to find your new mail.\n\nContinue anyway?",
                                  AccountField::MailboxPassword))
    return false;
  return true;
}

void CServerAccount::Activate() {
  // Calling it twice does nothing; m_networking records whether a StopNetworking is owed, so
  // Deactivate and the destructor stop only what was started.
  if (IsActive()) return;
  CMailAccount::Activate();
  if (Context()) m_networking = StartNetworking(Context()->log);
}

void CServerAccount::Deactivate() {
  if (!IsActive()) return;
  CMailAccount::Deactivate();
  CloseMailSource();
  if (m_networking) StopNetworking();
  m_networking = false;
}

CMailSource* CServerAccount::OpenMailSource(PromptOwner owner, bool) {
  // A check asks about a certificate only when the user started it; a check started otherwise logs
  // the problem instead.
  return Open(true, owner, Context() && Context()->checkStartedByUser);
}

CMailSource* CServerAccount::OpenMailSourceForAction(PromptOwner owner, bool) {
  // An action may always ask, and its client does not list at login.
  return Open(false, owner, true);
}

bool CServerAccount::NewClient(bool forCheck, CDeadline deadline) {
  // Only an allocation failure is caught and logged; other exceptions from CreateClient pass to
  // the caller, and a null client means the open fails.
  try {
    m_client = CreateClient();
  } catch (const std::bad_alloc&) {
    LogError("Out of memory error");
  }
  if (!m_client) return false;
  m_client->SetDeadline(deadline);
  m_client->logConversation = Context()->log.Troubleshooting();
  m_client->listAtLogin = forCheck;
  // The pipelining learnt at the last successful login is handed to the new client before Open
  // clears the stored value.
  m_client->serverPipelines = m_serverPipelines;
  m_client->security = Security();
  m_client->tls = CTlsOptions{mailServer, trustedCertificate};
  return true;
}

bool CServerAccount::AcceptCertificate(PromptOwner owner, const CCertificateProblem& problem,
                                       std::string& trusted) {
  CCertificatePrompt* prompt = Context()->certificatePrompt;
  // With no prompt, or a refusal, trusted is left unchanged.
  if (!prompt || !prompt->TrustCertificate(owner, problem)) return false;
  trusted = NormaliseCertificateFingerprint(problem.fingerprint);
  // The accounts are saved at once, so the trusted fingerprint outlives this session.
  if (Context()->saveAccounts) Context()->saveAccounts();
  return true;
}

CMailSource* CServerAccount::Open(bool forCheck, PromptOwner owner, bool mayAsk) {
  if (!Context()) return nullptr;
  // A check's network waits, and an action's, handle the user's clicks: a second task of the
  // account started there would talk into the middle of the first one's conversation, and
  // might close its session under it.
  if (m_inUse) {
    LogInformation(name + " is busy with a check or another message action; try again when it has ended.");
    return nullptr;
  }
  // The two returns that hand out the client call inUse.Keep(); m_inUse is cleared afterwards by
  // EndCheck or CloseMailSource.
  CInUse inUse(m_inUse);
  // Every check and action gets its own time, a session kept from an earlier one too.
  const CDeadline deadline = std::chrono::steady_clock::now() + Context()->checkDeadline;
  if (m_client) {
    // A session kept logged on is reused without a new login; only its deadline is renewed.
    m_client->SetDeadline(deadline);
    inUse.Keep();
    return m_client.get();
  }
  // The user is asked about a certificate once: a second failure is logged like any other.
  for (bool asked = false;; asked = true) {
    if (!NewClient(forCheck, deadline)) return nullptr;
    // A failed login forgets what the server was thought to take: the next one asks again.
    m_serverPipelines = false;
    try {
      m_client->Login(mailServer, port, profile, password,
                      static_cast<std::int32_t>(Context()->settings.socketTimeout));
      // Pipelining, the server's login delay and the login time are kept for the next client and
      // for LoginDelayInForce.
      m_serverPipelines = m_client->serverPipelines;
      m_loginDelaySeconds = m_client->loginDelaySeconds;
      m_lastLogin = Context()->clock.Now();
      inUse.Keep();
      return m_client.get();
    } catch (const CCertificateException& e) {
      if (mayAsk && !asked && AcceptCertificate(owner, e.Problem(), trustedCertificate)) {
        // The failed client is dropped so that the retry starts from a new one; CloseMailSource
        // clears m_inUse, hence the line below.
        CloseMailSource();
        m_inUse = true;  // still this open's, for the second login
        continue;
      }
      LogError(e.Message());
    } catch (const CSocketException& e) {
      // A login the user stopped is no fault of the account: the check says it was cancelled.
      if (!NetworkCancelRequested()) LogError(e.Message());
    } catch (const CMessageException& e) {
      LogError(e.Message());
    } catch (...) {
      // A half-made session must not be taken for a logged-in one by the next check.
      CloseMailSource();
      // Any other exception closes the session and goes on to the caller; every caught error falls
      // through to the close below and returns null.
      throw;
    }
    CloseMailSource();
    return nullptr;
  }
}

int CServerAccount::LoginDelayInForce() {
  // An open session, no delay, or no context means no wait.
  if (m_client || m_loginDelaySeconds <= 0 || !Context()) return 0;
  const std::time_t now = Context()->clock.Now();
  // A clock set back before the last login does not keep the account from being checked.
  if (now < m_lastLogin || now - m_lastLogin >= m_loginDelaySeconds) return 0;
  return m_loginDelaySeconds;
}

void CServerAccount::EndCheck() {
  m_inUse = false;
  // With stayLoggedOn the client stays, and the next Open reuses it.
  if (!stayLoggedOn) CloseMailSource();
}

void CServerAccount::CloseMailSource() {
  m_inUse = false;
  if (!m_client) return;
  // Errors from logging out are swallowed, so the client is always released and m_inUse always
  // cleared.
  try {
    m_client->Logout();
  } catch (...) {
    // The connection is dropped below all the same.
  }
  m_client.reset();
}

std::unique_ptr<CMailAccount> CPop3Account::Clone() const {
  return std::unique_ptr<CMailAccount>(new CPop3Account(*this));
}

std::unique_ptr<CMailboxClient> CPop3Account::CreateClient() {
  return std::make_unique<CPop3Client>(Context()->log);
}

std::unique_ptr<CMailAccount> CImap4Account::Clone() const {
  return std::unique_ptr<CMailAccount>(new CImap4Account(*this));
}

std::unique_ptr<CMailboxClient> CImap4Account::CreateClient() {
  return std::make_unique<CImap4Client>(Context()->log);
}

// ---- Simple MAPI ----

CFieldTable<CMapiAccount> CMapiAccount::Fields() {
  return kMapiFields;
}

void CMapiAccount::Load(CSettingsKey& parent, const std::string& subkey, std::uint32_t schema) {
  CMailAccount::Load(parent, subkey, schema);
  if (auto key = parent.OpenKey(subkey, false)) LoadFields(Fields(), *key, *this);
}

bool CMapiAccount::Save(CSettingsKey& parent, const std::string& subkey) const {
  if (!CMailAccount::Save(parent, subkey)) return false;
  auto key = parent.OpenKey(subkey, true);
  return key && SaveFields(Fields(), *key, *this);
}

bool CMapiAccount::ValidateMailbox(CAccountValidation& validation) const {
  // A MAPI account needs only a profile, or the user's consent to leave it blank.
  return !profile.empty() || Accept(validation,
                                    "There's a problem with the Profile.\n\nIf this setting is blank, "
                                    "Tidewatch will not be able to find "
                                    "your new mail.\n\nContinue anyway?",
                                    AccountField::Profile);
}

CMailSource* CMapiAccount::OpenMailSource(PromptOwner, bool) {
  // Returns null every time, so no MAPI account can be checked.
  LogError("Unable to check " + name + ": this version of Tidewatch does not read Simple MAPI mailboxes.");
  return nullptr;
}

bool CMailAccount::SendMessage(PromptOwner, const std::vector<CMailAddress>&, const std::string&,
                               const std::string&, bool, const CReplyThread&) {
  LogError("Unable to send from " + name + ": the account has no way of sending mail.");
  return false;
}

bool CMapiAccount::SendMessage(PromptOwner, const std::vector<CMailAddress>&, const std::string&,
                               const std::string&, bool, const CReplyThread&) {
  LogError("Unable to send from " + name + ": this version of Tidewatch does not send through Simple MAPI.");
  return false;
}

std::unique_ptr<CMailAccount> CMapiAccount::Clone() const {
  return std::unique_ptr<CMailAccount>(new CMapiAccount(*this));
}

std::unique_ptr<CMailAccount> MakeAccount(std::int32_t mailSystemType) {
  // Any other type gives null, which the list's Load skips.
  switch (mailSystemType) {
    case kMailSystemMapi: return std::make_unique<CMapiAccount>();
    case kMailSystemPop3: return std::make_unique<CPop3Account>();
    case kMailSystemImap4: return std::make_unique<CImap4Account>();
    default: return nullptr;
  }
}

// ---- CAccountList ----

void CAccountList::Append(std::unique_ptr<CMailAccount> account) {
  // A null account is ignored; the list's context, if any, is handed on before the pointer is
  // stored.
  if (!account) return;
  if (context) account->SetContext(context);
  m_items.push_back(account.release());
}

void CAccountList::AppendShared(CMailAccount* account) {
  // Stored like any other entry, so RemoveAt and Clear delete it when ownsAccounts is set.
  if (account) m_items.push_back(account);
}

void CAccountList::RemoveAt(std::size_t i) {
  // An index past the end is ignored; the entry leaves the list before it is deleted.
  if (i >= m_items.size()) return;
  CMailAccount* doomed = m_items[i];
  m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
  if (ownsAccounts) delete doomed;
}

void CAccountList::Clear() {
  std::vector<CMailAccount*> doomed;
  // The list is empty before any account is deleted.
  doomed.swap(m_items);
  if (ownsAccounts)
    for (CMailAccount* a : doomed) delete a;
}

CMailAccount* CAccountList::FindById(const std::string& id) const {
  // The first match wins when IDs repeat; FindByName does the same for names.
  for (CMailAccount* a : m_items)
    if (a->id == id) return a;
  return nullptr;
}

CMailAccount* CAccountList::FindByName(const std::string& name) const {
  for (CMailAccount* a : m_items)
    if (a->name == name) return a;
  return nullptr;
}

void CAccountList::Load(CSettingsStore& store, const std::string& path, std::uint32_t schema,
                        CActivityLog* log) {
  auto key = store.OpenKey(path, false);
  if (!key) return;
  std::int32_t count = 0;
  bool haveCount = key->ReadInt("Count", count);
  // CheckAllOnStart and NextID are read even when Count is missing, in which case no accounts are
  // loaded.
  ReadFlag(*key, "CheckAllOnStart", checkAllOnStart);
  std::uint32_t next = NextAccountId();
  if (key->ReadNumber("NextID", next)) SetNextAccountId(next);
  if (!haveCount) return;
  // The stored count is bounded by BoundedSubkeyCount before the loop.
  count = BoundedSubkeyCount(*key, count, "Account");
  for (std::int32_t i = 0; i < count; ++i) {
    std::string subkey = AccountSubkey(static_cast<std::size_t>(i));
    auto accountKey = key->OpenKey(subkey, false);
    std::int32_t type = 0;
    // A subkey that is missing or has no type is skipped, so the loaded accounts can be fewer than
    // the count, and Save renumbers them from Account0.
    if (!accountKey || !accountKey->ReadInt("MailSystemType", type)) continue;
    std::unique_ptr<CMailAccount> account;
    try {
      account = MakeAccount(type);
    } catch (const std::bad_alloc&) {
    }
    // A null account, from an unknown type or a failed allocation, logs an error line and is
    // skipped.
    if (!account) {
      if (log) log->AddError("Out of memory error");
      continue;
    }
    account->Load(*key, subkey, schema);
    Append(std::move(account));
  }
}

bool CAccountList::Save(CSettingsStore& store, const std::string& path) const {
  // The whole key is deleted first, so subkeys of removed accounts do not linger past the new
  // Count.
  store.DeleteKey(path);
  auto key = store.OpenKey(path, true);
  if (!key) return false;
  bool ok = true;
  // ok accumulates every write, so one failure does not stop the rest from being written.
  for (std::size_t i = 0; i < m_items.size(); ++i) ok &= m_items[i]->Save(*key, AccountSubkey(i));
  ok &= key->WriteInt("Count", static_cast<std::int32_t>(m_items.size()));
  ok &= key->WriteNumber("CheckAllOnStart", checkAllOnStart);
  ok &= key->WriteNumber("NextID", NextAccountId());
  return ok;
}

void CAccountList::CopyFrom(const CAccountList& other) {
  // Copying a list onto itself is a no-op; without the check, Clear would delete the accounts
  // before they are cloned.
  if (&other == this) return;
  Clear();
  // The clones are new objects: whoever the other list's accounts belong to, these belong here.
  ownsAccounts = true;
  for (CMailAccount* a : other.m_items) m_items.push_back(a->Clone().release());
  checkAllOnStart = other.checkAllOnStart;
}

void CAccountList::SortByDialupEntry() {
  // A swap sort, quadratic in the count, ordering by rasEntry from smallest to largest; equal
  // entries may change their order.
  for (std::size_t i = 0; i + 1 < m_items.size(); ++i)
    for (std::size_t j = i; j < m_items.size(); ++j)
      if (m_items[i]->dialup.rasEntry.compare(m_items[j]->dialup.rasEntry) > 0)
        std::swap(m_items[i], m_items[j]);
}

void CAccountList::CollectStayLoggedOnMapi(CAccountList& target) const {
  // The collected entries are added with AppendShared and are the same objects as this list's.
  for (CMailAccount* a : m_items)
    if (a->Kind() == kMailSystemMapi && a->stayLoggedOn) target.AppendShared(a);
}

bool CAccountList::AllLan() const {
  for (CMailAccount* a : m_items)
    if (a->dialOption != kDialLanOnly) return false;
  // An empty list counts as all LAN.
  return true;
}

void CAccountList::CollectCheckOnStart(CAccountList& target) const {
  // checkAllOnStart takes in every account, whatever its own flag says.
  for (CMailAccount* a : m_items)
    if (checkAllOnStart || a->checkOnStart) target.AppendShared(a);
}

void CAccountList::SetDialIfNeededAll(bool flag) {
  for (CMailAccount* a : m_items) a->SetDialIfNeeded(flag);
}

void CAccountList::ActivateAll() {
  for (CMailAccount* a : m_items) a->Activate();
}

void CAccountList::DeactivateAll() {
  for (CMailAccount* a : m_items) a->Deactivate();
}

std::vector<std::string> CAccountList::AllIds() const {
  std::vector<std::string> ids;
  for (CMailAccount* a : m_items) ids.push_back(a->id);
  return ids;
}

std::vector<std::string> CAccountList::CheckOnStartIds() const {
  std::vector<std::string> ids;
  for (CMailAccount* a : m_items)
    if (checkAllOnStart || a->checkOnStart) ids.push_back(a->id);
  return ids;
}

std::vector<std::string> CAccountList::StayLoggedOnMapiIds() const {
  std::vector<std::string> ids;
  for (CMailAccount* a : m_items)
    if (a->Kind() == kMailSystemMapi && a->stayLoggedOn) ids.push_back(a->id);
  return ids;
}

void CAccountList::SetDialIfNeededFor(const std::vector<std::string>& ids) {
  for (const auto& id : ids)
    if (CMailAccount* a = FindById(id)) a->SetDialIfNeeded(true);
}

}  // namespace tw
