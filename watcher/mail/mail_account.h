// One watched mailbox and the ordered list of them: the account record kept in the settings,
// the mailbox client that reads it during a check, and the checks of its values that the
// property pages run before they accept them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compose_message.h"
#include "dialup_settings.h"
#include "mail_source.h"
#include "prompts.h"
#include "settings_record.h"
#include "tls_layer.h"

namespace tw {

class CActivityLog;
class CClock;
class CSmtpClient;
class CDesktop;
class CSettingsKey;
class CSettingsStore;
struct CGlobalSettings;

// "MailSystemType": the kind of an account.
constexpr std::int32_t kMailSystemMapi = 1;
constexpr std::int32_t kMailSystemPop3 = 2;
constexpr std::int32_t kMailSystemImap4 = 3;

// "DialOption".
constexpr std::int32_t kDialDefaultConnectionOnly = 0;
constexpr std::int32_t kDialAnyConnection = 1;
constexpr std::int32_t kDialLanOnly = 2;

// The last layout whose "DialOption" used the older numbering.
constexpr std::uint32_t kSchemaWithOldDialOption = 202;

struct CMailVendor {
  const char* name;
  std::int32_t kind;  // a kMailSystem value
};
constexpr std::int32_t kMailVendorCount = 15;
// nullptr for a vendor outside the table (-1 is "unknown").
const CMailVendor* FindMailVendor(std::int32_t vendor);
// The vendor's name and " Mail Account"; "Unknown Mail Account" outside the table.
std::string DefaultAccountName(std::int32_t vendor);

// What accounts use of the running program. Accounts outside a program (working copies
// before they are given one, tests of the record alone) have none: they log nothing, hold
// no networking and open no mailbox.
struct CAccountContext {
  CActivityLog& log;
  CClock& clock;
  CDesktop& desktop;
  const CGlobalSettings& settings;  // the socket time-out
  // The longest a check (or a message action) may talk to one server: a server that trickles
  // its replies or never ends them would otherwise hold the user interface for ever.
  std::chrono::seconds checkDeadline{600};
  // Asks the user whether to trust a server's certificate that did not pass; nullptr where
  // nobody can be asked.
  CCertificatePrompt* certificatePrompt = nullptr;
  // Set while a check the user started runs (Check Now, a tray item): only such a check, and
  // the message actions, which the user always starts, may ask about a certificate. The
  // scheduled check and the check on start-up log the failure instead.
  bool checkStartedByUser = false;
  // Writes the account list to the settings, for a change made during a check (a certificate
  // the user accepted); empty where nothing is stored.
  std::function<void()> saveAccounts = nullptr;
  // What an interactive send shows: its message boxes and the Compose Message dialog; nullptr
  // where nobody can be asked (an interactive send then fails as an automatic one would).
  CPrompts* prompts = nullptr;
  CComposeDialog* composeDialog = nullptr;
  // Shows or hides the wait cursor while a send talks to the server; may be empty.
  std::function<void(bool)> setWaitCursor = nullptr;
};

// New account identities: the decimal text of a process-wide counter, which the account
// list reads from and saves to "NextID".
std::string TakeNewAccountId();
std::uint32_t NextAccountId();
void SetNextAccountId(std::uint32_t next);

// The fields a validation message points at; the property sheet shows the page that holds
// the field and puts the focus on it.
enum class AccountField {
  Name,
  MailProgram,
  IncomingServer,
  OutgoingServer,
  UserName,
  MailboxPassword,
  Profile,
  DialupEntry,
  DialupUser,
  DialupPassword
};

class CAccountFieldFocus {
 public:
  virtual ~CAccountFieldFocus() = default;
  virtual void FocusField(AccountField field) = 0;
};

class CAccountList;

// How a validation is run: who answers, where the fields are, which list the name must be
// unique in, and whether to ask at all (without messages only the unique name is tested).
struct CAccountValidation {
  CPrompts& prompts;
  CAccountFieldFocus* pages = nullptr;
  const CAccountList* workingList = nullptr;
  bool showMessages = true;
  // Whether the mail program can be opened for reading; the real file system when empty.
  bool (*fileIsReadable)(const std::string& path) = nullptr;
  // The sheet that asks: its questions are owned by it, so it stays disabled while one waits
  // and a second OK cannot run the validation again underneath.
  PromptOwner owner = 0;
};

class CMailAccount {
 public:
  static constexpr std::size_t kIdCapacity = 15;
  static constexpr std::size_t kNameCapacity = 61;
  static constexpr std::size_t kProfileCapacity = 129;
  static constexpr std::size_t kPasswordCapacity = 30;
  static constexpr std::size_t kPathCapacity = 260;
  static constexpr std::size_t kServerCapacity = 100;
  static constexpr std::size_t kLastInboxCapacity = 21;

  virtual ~CMailAccount() = default;
  CMailAccount& operator=(const CMailAccount&) = delete;

  bool dialIfNeeded = false;
  bool markPreviewedAsRead = false;  // "MarkPreviewedAsRead"
  bool stayLoggedOn = false;         // "StayLoggedOn"
  bool checkOnStart = false;         // "CheckOnStart"
  std::int32_t mailSystemType = -1;  // "MailSystemType"
  std::int32_t mailVendor = -1;      // "MailVendor"
  std::int32_t dialOption = kDialLanOnly;
  std::string id;  // "ID": icons and message summaries name accounts by it
  std::string name;
  std::string profile;   // POP3/IMAP4: the login name; MAPI: the profile
  std::string password;  // "MailPassword", in clear in memory only
  std::string mailPath;
  std::string mailProgramParams;
  std::string mailProgramDir;
  std::string mailServer;
  std::string lastInbox;  // "%Y/%m/%d %H:%M:%S" local time the mail program was last run
  CDialupSettings dialup;

  // The kind an account of this class is, whatever its "MailSystemType" says.
  virtual std::int32_t Kind() const = 0;
  bool IsPop3() const { return Kind() == kMailSystemPop3; }

  CAccountContext* Context() const { return m_context; }
  void SetContext(CAccountContext* context) { m_context = context; }

  // Sets the default name and the type of a new account.
  void InitNew();
  // Also keeps the dial-up connection type in step.
  void SetDialOption(std::int32_t option);

  // The record in subkey below parent; a missing subkey leaves the defaults. schema is the
  // stored layout number.
  virtual void Load(CSettingsKey& parent, const std::string& subkey, std::uint32_t schema);
  virtual bool Save(CSettingsKey& parent, const std::string& subkey) const;
  // The values every account stores, each once; the dial-up values are the dial-up record's.
  static CFieldTable<CMailAccount> Fields();

  // Each check stops at the first failure; true when the values may be kept.
  bool Validate(CAccountValidation& validation) const;
  bool ValidateGeneral(CAccountValidation& validation) const;
  virtual bool ValidateMailbox(CAccountValidation& validation) const = 0;
  bool ValidateConnection(CAccountValidation& validation) const;

  // Starts the user's mail program, or brings Outlook forward, and remembers the time.
  void RunMailProgram();

  // Holding networking (or the mail library) while the account is in the program's list.
  // Each is done once however often it is asked for.
  virtual void Activate() { m_active = true; }
  virtual void Deactivate() { m_active = false; }
  bool IsActive() const { return m_active; }

  // The mailbox for a check, logged in; nullptr after the failure has been logged.
  virtual CMailSource* OpenMailSource(PromptOwner owner, bool localCheck) = 0;
  // The mailbox for a message action (preview, delete, reply).
  virtual CMailSource* OpenMailSourceForAction(PromptOwner owner, bool flag) {
    return OpenMailSource(owner, flag);
  }
  // While a check or a message action is using the mailbox, which another cannot open.
  virtual bool Busy() const { return false; }
  // After a check: the client stays only when the account stays logged on.
  virtual void EndCheck() = 0;
  virtual void CloseMailSource() = 0;
  // When a check now would log in sooner after the last login than the server allows: the
  // seconds the server wants between two logins. 0 when a check may go ahead, as it always
  // may on a session kept from an earlier check.
  virtual int LoginDelayInForce() { return 0; }

  // A new account of the same kind with every field copied and no client of its own.
  virtual std::unique_ptr<CMailAccount> Clone() const = 0;

  // Sends a message from the account. Unless automatic, the Compose Message dialog shows it
  // first, and again after a refused recipient or a failed attempt, until it is sent or the
  // user closes the dialog. False only for an automatic send that failed.
  virtual bool SendMessage(PromptOwner owner, const std::vector<CMailAddress>& recipients,
                           const std::string& subject, const std::string& text, bool automatic,
                           const CReplyThread& thread = CReplyThread());

  CDialupSettings& GetDialupSettings() { return dialup; }
  void SetDialIfNeeded(bool flag) { dialIfNeeded = flag; }
  // A check may only use a connection that is already up.
  bool IsOnlyIfConnected() const { return !dialIfNeeded; }
  bool GetMarkPreviewedAsRead() const { return markPreviewedAsRead; }
  void SetMarkPreviewedAsRead(bool flag) { markPreviewedAsRead = flag; }

 protected:
  CMailAccount() = default;
  // Copies the settings; the copy is not active.
  CMailAccount(const CMailAccount& other);

  void LogInformation(const std::string& text) const;
  void LogError(const std::string& text) const;
  // Asks one question of a validation: true when the value is accepted.
  static bool Accept(CAccountValidation& validation, const std::string& text, AccountField field);

 private:
  CAccountContext* m_context = nullptr;
  bool m_active = false;
};

// POP3 and IMAP4 accounts: the same fields, a server login and an SMTP server for sending.
class CServerAccount : public CMailAccount {
 public:
  ~CServerAccount() override;

  std::string mailSendServer;    // "MailSendServer"
  std::string emailAddress;      // "EMailAddress"
  std::string friendlyUserName;  // "FriendlyUserName"
  std::int32_t port = 0;         // "Port"
  std::int32_t smtpPort = 25;    // "SMTPPort"
  // "Security": a ConnectionSecurity as stored; read it through Security().
  std::uint32_t security = 0;
  // "TrustedCertificate": the fingerprint of the one certificate the user accepted for this
  // account (certificate_trust.h), or empty.
  std::string trustedCertificate;
  // "TrustedSendCertificate": the same for the outgoing (SMTP) server, which may be another
  // host with another certificate: trusting one never untrusts the other.
  std::string trustedSendCertificate;

  // A number no ConnectionSecurity has reads as Tls, never as None.
  ConnectionSecurity Security() const;
  void SetSecurity(ConnectionSecurity value) { security = static_cast<std::uint32_t>(value); }

  void Load(CSettingsKey& parent, const std::string& subkey, std::uint32_t schema) override;
  bool Save(CSettingsKey& parent, const std::string& subkey) const override;
  // The values a server account stores beside those of every account.
  static CFieldTable<CServerAccount> Fields();
  bool ValidateMailbox(CAccountValidation& validation) const override;

  void Activate() override;
  void Deactivate() override;
  CMailSource* OpenMailSource(PromptOwner owner, bool localCheck) override;
  CMailSource* OpenMailSourceForAction(PromptOwner owner, bool flag) override;
  bool Busy() const override { return m_inUse; }
  void EndCheck() override;
  void CloseMailSource() override;
  int LoginDelayInForce() override;
  bool SendMessage(PromptOwner owner, const std::vector<CMailAddress>& recipients, const std::string& subject,
                   const std::string& text, bool automatic,
                   const CReplyThread& thread = CReplyThread()) override;

  // The logged-in client while there is one.
  CMailboxClient* Client() const { return m_client.get(); }

 protected:
  explicit CServerAccount(std::int32_t defaultPort) : port(defaultPort) {}
  CServerAccount(const CServerAccount& other);
  // A new client of the account's protocol, or nullptr (with the reason logged) when there
  // is none.
  virtual std::unique_ptr<CMailboxClient> CreateClient() = 0;
  // The client one attempt of SendMessage sends through (tests put a scripted one here).
  virtual std::unique_ptr<CSmtpClient> CreateSmtpClient();

 private:
  // One attempt of SendMessage on the message as the user left it. mayAsk: a certificate
  // that does not pass is put to the user, and kTrusted tells that it is trusted now.
  enum class SendOutcome { kSent, kRefusedRecipient, kFailed, kTrusted };
  SendOutcome SendOnce(const CComposeMessage& message, bool automatic, bool mayAsk);
  // Logs in; a check's session may ask the walk's listings in the login's flight. mayAsk: a
  // certificate that does not pass may be put to the user (once), who may trust it.
  CMailSource* Open(bool forCheck, PromptOwner owner, bool mayAsk);
  // A new client set up for this account's session; false after the failure was logged.
  bool NewClient(bool forCheck, CDeadline deadline);
  // Whether the user, asked, trusts the certificate; it is then stored in trusted (one of the
  // account's two) and the accounts are saved.
  bool AcceptCertificate(PromptOwner owner, const CCertificateProblem& problem, std::string& trusted);

  // Set from a successful open until EndCheck or CloseMailSource; a failed open leaves it clear.
  class CInUse {
   public:
    explicit CInUse(bool& flag) : m_flag(flag) { m_flag = true; }
    ~CInUse() {
      if (!m_kept) m_flag = false;
    }
    CInUse(const CInUse&) = delete;
    CInUse& operator=(const CInUse&) = delete;
    void Keep() { m_kept = true; }

   private:
    bool& m_flag;
    bool m_kept = false;
  };

  bool m_inUse = false;  // a check or an action is using the session
  bool m_networking = false;
  bool m_serverPipelines = false;  // what the last login learnt; kept for this run only
  int m_loginDelaySeconds = 0;     // what the server asked at the last successful login
  std::time_t m_lastLogin = 0;     // when that was, by the program's clock
  std::unique_ptr<CMailboxClient> m_client;
};

class CPop3Account : public CServerAccount {
 public:
  CPop3Account() : CServerAccount(110) {}
  std::int32_t Kind() const override { return kMailSystemPop3; }
  std::unique_ptr<CMailAccount> Clone() const override;

 protected:
  CPop3Account(const CPop3Account& other) = default;
  std::unique_ptr<CMailboxClient> CreateClient() override;
};

class CImap4Account : public CServerAccount {
 public:
  CImap4Account() : CServerAccount(143) {}
  std::int32_t Kind() const override { return kMailSystemImap4; }
  std::unique_ptr<CMailAccount> Clone() const override;

 protected:
  CImap4Account(const CImap4Account& other) = default;
  std::unique_ptr<CMailboxClient> CreateClient() override;
};

class CMapiAccount : public CMailAccount {
 public:
  static constexpr std::size_t kMapiDllCapacity = 260;

  CMapiAccount() { stayLoggedOn = true; }

  bool forceMapiDownload = true;  // "ForceMAPIDownload"
  std::string mapiDll = "MAPI32.DLL";
  bool clickMsnConnect = false;  // "ClickMSNConnect"

  std::int32_t Kind() const override { return kMailSystemMapi; }
  void Load(CSettingsKey& parent, const std::string& subkey, std::uint32_t schema) override;
  bool Save(CSettingsKey& parent, const std::string& subkey) const override;
  // The values a MAPI account stores beside those of every account.
  static CFieldTable<CMapiAccount> Fields();
  bool ValidateMailbox(CAccountValidation& validation) const override;
  CMailSource* OpenMailSource(PromptOwner owner, bool localCheck) override;
  void EndCheck() override {}
  void CloseMailSource() override {}
  std::unique_ptr<CMailAccount> Clone() const override;
  bool SendMessage(PromptOwner owner, const std::vector<CMailAddress>& recipients, const std::string& subject,
                   const std::string& text, bool automatic,
                   const CReplyThread& thread = CReplyThread()) override;

 protected:
  CMapiAccount(const CMapiAccount& other) = default;
};

// A new account of a kind; nullptr for a type that names none.
std::unique_ptr<CMailAccount> MakeAccount(std::int32_t mailSystemType);

class CAccountList {
 public:
  // Working copies and filtered lists do not own their accounts.
  explicit CAccountList(bool owns = true) : ownsAccounts(owns) {}
  ~CAccountList() { Clear(); }
  CAccountList(const CAccountList&) = delete;
  CAccountList& operator=(const CAccountList&) = delete;

  bool ownsAccounts;
  bool checkAllOnStart = false;  // "CheckAllOnStart"
  // Given to every account appended from now on.
  CAccountContext* context = nullptr;

  void Append(std::unique_ptr<CMailAccount> account);
  // For lists that do not own their accounts.
  void AppendShared(CMailAccount* account);
  std::size_t Count() const { return m_items.size(); }
  CMailAccount* At(std::size_t i) const { return i < m_items.size() ? m_items[i] : nullptr; }
  // Removes the account at i, deleting it when the list owns it.
  void RemoveAt(std::size_t i);
  void Clear();

  // Compared exactly; nullptr when none.
  CMailAccount* FindById(const std::string& id) const;
  CMailAccount* FindByName(const std::string& name) const;

  // The accounts stored at path ("...\Accounts"); unknown or damaged records are skipped.
  void Load(CSettingsStore& store, const std::string& path, std::uint32_t schema, CActivityLog* log);
  // Replaces what is stored at path with the list.
  bool Save(CSettingsStore& store, const std::string& path) const;
  // The other list's accounts as clones; this list owns the clones.
  void CopyFrom(const CAccountList& other);
  // By dial-up entry name, so that accounts sharing a connection are checked one after another.
  void SortByDialupEntry();

  void CollectStayLoggedOnMapi(CAccountList& target) const;
  bool AllLan() const;
  // Every account when "CheckAllOnStart" is set, otherwise those that ask for it.
  void CollectCheckOnStart(CAccountList& target) const;
  void SetDialIfNeededAll(bool flag);
  void ActivateAll();
  void DeactivateAll();

  // The same selections as identities, for callers that keep accounts by identity.
  std::vector<std::string> AllIds() const;
  std::vector<std::string> CheckOnStartIds() const;
  std::vector<std::string> StayLoggedOnMapiIds() const;
  void SetDialIfNeededFor(const std::vector<std::string>& ids);

 private:
  std::vector<CMailAccount*> m_items;
};

}  // namespace tw
