/*
 * Tests the mail account records and the account list: how they save to and load from an in-memory
 * settings store, how older layouts are upgraded, list queries, validation prompts, starting the
 * mail program, and opening mailboxes, including untrusted TLS certificates and cancelled logins.
 * The fixture builds one log, clock, recording desktop and settings, and ties them into an account
 * context. Fakes in the anonymous namespace stand in for the desktop, prompts, field focus,
 * certificate question and POP3 server, and record what the code under test asked of them. Each
 * test resets the account id counter first, because that counter is reached through free
 * functions.
 */
#include "mail_account.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "activity_log.h"
#include "certificate_trust.h"
#include "desktop.h"
#include "fake_clock.h"
#include "global_settings.h"
#include "message_list.h"
#include "network.h"
#include "password_scrambler.h"
#include "pop3_client.h"
#include "scripted_stream.h"
#include "settings_store_memory.h"

namespace tw {

namespace {

// Root key of the test account list. Each account is a subkey "AccountN". Count and NextID sit on
// the root key itself, which Record("") reaches.
const std::string kAccounts = "Software\\Copperbeck\\Tidewatch 2.0 Tests\\Accounts";

// Records every desktop call as a text event so tests can compare the order. Every window search
// returns outlookWindows, whatever the suffix, and openSucceeds decides what Open reports.
class CRecordingDesktop : public CNullDesktop {
 public:
  std::vector<DesktopWindow> outlookWindows;
  std::vector<std::string> events;
  bool openSucceeds = true;
  std::vector<DesktopWindow> FindWindowsTitledEndingWith(const std::string& suffix) override {
    events.push_back("find " + suffix);
    return outlookWindows;
  }
  void BringForward(DesktopWindow window) override { events.push_back("forward " + std::to_string(window)); }
  bool Open(const std::string& path, const std::string& parameters, const std::string& directory) override {
    events.push_back("open " + path + " | " + parameters + " | " + directory);
    return openSucceeds;
  }
};

// Checks that every validation message uses owner 0, the fixed caption and the information icon.
// Keeps each text and button set for later comparison.
class CScriptedPrompts : public CPrompts {
 public:
  std::vector<PromptAnswer> answers;  // consumed in order; Ok when they run out
  std::vector<std::string> asked;
  std::vector<PromptButtons> buttons;
  PromptAnswer Message(PromptOwner owner, const std::string& text, const std::string& caption,
                       PromptButtons b, PromptIcon icon) override {
    EXPECT_EQ(owner, 0u);
    EXPECT_EQ(caption, "Tidewatch Input Problem");
    EXPECT_EQ(icon, PromptIcon::Information);
    asked.push_back(text);
    buttons.push_back(b);
    if (answers.empty()) return PromptAnswer::Ok;
    PromptAnswer a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
};

// Records each field the validation asks the account sheet to show, in order.
class CRecordingFocus : public CAccountFieldFocus {
 public:
  std::vector<AccountField> focused;
  void FocusField(AccountField field) override { focused.push_back(field); }
};

// Answers every certificate question with answer and keeps each problem it is shown. The owner
// must be 7, the value the certificate test passes to OpenMailSource.
class CRecordingCertificatePrompt : public CCertificatePrompt {
 public:
  bool answer = false;
  std::vector<CCertificateProblem> asked;
  bool TrustCertificate(PromptOwner owner, const CCertificateProblem& problem) override {
    EXPECT_EQ(owner, PromptOwner{7});
    asked.push_back(problem);
    return answer;
  }
};

// A POP3 client whose server is a script that lets anyone in; sent collects what every session
// of the account sent.
class CScriptedLoginPop3 : public CPop3Client {
 public:
  // sent is held by reference, so the string must outlive the client. CCertificateTestAccount
  // passes its own member and closes the client in its destructor.
  CScriptedLoginPop3(CActivityLog& log, std::string& sent) : CPop3Client(log), m_sent(sent) {}
  using CPop3Client::Login;
  // Ignores the server and port and logs in over a scripted stream instead. The using-declaration
  // lets the three-argument call reach the base Login that takes a connection. Replies are
  // consumed in order: greeting +OK, CAPA -ERR, USER +OK, PASS +OK. A successful login therefore
  // writes "CAPA\r\nUSER me\r\nPASS s3cret\r\n" into sent.
  void Login(const std::string&, int, const std::string& user, const std::string& password,
             std::int32_t) override {
    Login(std::make_unique<CSocketConnection>(std::make_unique<CScriptedStream>(
              std::deque<std::string>{"+OK\r\n", "-ERR\r\n", "+OK\r\n", "+OK\r\n"}, &m_sent)),
          user, password);
  }

 private:
  std::string& m_sent;
};

// A POP3 account over TLS whose server shows a certificate that passes only when the account
// trusts it; a server with a changing certificate shows a new one at every handshake. With
// systemTls the client keeps the system's own layer.
class CCertificateTestAccount : public CPop3Account {
 public:
  // When true, each handshake shows a fingerprint built from the handshake count, so a certificate
  // trusted after one handshake no longer matches at the next.
  bool changingCertificate = false;
  // When true, CreateClient installs no tlsStarter and the client keeps its own TLS layer.
  bool systemTls = false;
  std::string sent;
  // The client's logout writes to sent, which goes before the base class's end.
  ~CCertificateTestAccount() override { CloseMailSource(); }
  // Number of times tlsStarter ran; a retried login after acceptance counts 2.
  int handshakes = 0;
  // Options given to the last handshake, so tests can check the server name the account passed.
  CTlsOptions told;

  // Builds the digest shown by the server: every byte 0xab, and the first byte 0, or the handshake
  // count when the certificate changes. After the first handshake of a changing server the text
  // starts "01:AB". After the second it starts "02:AB" and no longer matches a stored "01:AB…".
  std::string Fingerprint() const {
    CCertificateDigest digest{};
    digest.fill(0xab);
    digest[0] = static_cast<std::uint8_t>(changingCertificate ? handshakes : 0);
    return FormatCertificateFingerprint(digest);
  }

 protected:
  // The starter increments handshakes before it calls Fingerprint. It lets the stream through only
  // on an exact text match with options.trustedCertificate. Otherwise it throws a certificate
  // problem that carries the fingerprint in lower case.
  std::unique_ptr<CMailboxClient> CreateClient() override {
    auto client = std::make_unique<CScriptedLoginPop3>(Context()->log, sent);
    if (systemTls) return client;
    client->tlsStarter = [this](std::unique_ptr<CByteStream> stream, const CTlsOptions& options) {
      ThrowIfNetworkCancelled();  // as the system's streams do at every wait
      ++handshakes;
      told = options;
      if (options.trustedCertificate == Fingerprint()) return stream;
      std::string shown = Fingerprint();
      // Shown in lower case so the test can check that the account stores the upper-case form,
      // whatever case the layer reports.
      for (char& c : shown) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      throw CCertificateException(CCertificateProblem{options.serverName, "The certificate is self-signed.",
                                                      "CN=mail.example.com", "CN=mail.example.com",
                                                      "2026-01-01 00:00 UTC", "2027-01-01 00:00 UTC", shown});
    };
    return client;
  }
};

// Collects the text of each log entry, in order, for whole-log comparisons.
std::vector<std::string> Texts(const CActivityLog& log) {
  std::vector<std::string> t;
  for (const auto& e : log.Entries()) t.push_back(e.text);
  return t;
}

}  // namespace

class Accounts : public ::testing::Test {
 protected:
  // Ids come from a process-wide counter, so every test starts it at 1; TakeNewAccountId then
  // yields "1", "2", "3".
  void SetUp() override { SetNextAccountId(1); }

  std::unique_ptr<CMemorySettingsKey> Record(const std::string& subkey) {
    return store.OpenMemoryKey(kAccounts + "\\" + subkey, true);
  }
  // Loads with the current layout unless a test passes an older schema. The log receives any load
  // error.
  void LoadList(CAccountList& list, std::uint32_t schema = kSchemaWritten) {
    list.Load(store, kAccounts, schema, &log);
  }

  CMemorySettingsStore store;
  CGlobalSettings settings;
  CFakeClock clock;
  // Declared after settings and clock, which it takes. context is declared last because it refers
  // to log, clock, desktop and settings.
  CActivityLog log{settings, clock};
  CRecordingDesktop desktop;
  CAccountContext context{log, clock, desktop, settings};
};

// Vendor numbers outside the table, -1 and 15 here, fall back to the unknown name and have no
// vendor entry, so their kind reads 0.
TEST_F(Accounts, VendorTableNamesAndKinds) {
  struct Case {
    std::int32_t vendor;
    const char* name;
    std::int32_t kind;
  } cases[] = {{-1, "Unknown Mail Account", 0},
               {0, "Windows Messaging Mail Account", kMailSystemMapi},
               {4, "MS Internet Mail & News Mail Account", kMailSystemPop3},
               {9, "POP3 Mail Account", kMailSystemPop3},
               {10, "IMAP Mail Account", kMailSystemImap4},
               {14, "Outlook 2000 Corporate/Workgroup Mail Account", kMailSystemMapi},
               {15, "Unknown Mail Account", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultAccountName(c.vendor), c.name) << c.vendor;
    const CMailVendor* v = FindMailVendor(c.vendor);
    EXPECT_EQ(v ? v->kind : 0, c.kind) << c.vendor;
  }
  CImap4Account imap;
  imap.mailVendor = 10;
  // InitNew takes name, mail system type and default port from the vendor set just before it, here
  // vendor 10 with port 143.
  imap.InitNew();
  EXPECT_EQ(imap.name, "IMAP Mail Account");
  EXPECT_EQ(imap.mailSystemType, kMailSystemImap4);
  EXPECT_EQ(imap.port, 143);
  CMapiAccount mapi;
  EXPECT_TRUE(mapi.stayLoggedOn);
  EXPECT_TRUE(mapi.forceMapiDownload);
  EXPECT_EQ(mapi.mapiDll, "MAPI32.DLL");
  EXPECT_EQ(CPop3Account().port, 110);
  EXPECT_EQ(CPop3Account().smtpPort, 25);
}

TEST_F(Accounts, RecordsRoundTripThroughTheStore) {
  CAccountList list;
  auto pop = std::make_unique<CPop3Account>();
  pop->id = "7";
  pop->name = "Home";
  pop->mailSystemType = kMailSystemPop3;
  pop->mailVendor = 9;
  pop->profile = "jane";
  pop->password = "s3cret";
  pop->mailServer = "pop.example.com";
  pop->mailPath = "C:\\Mail\\mail.exe";
  pop->mailProgramParams = "/inbox";
  pop->mailProgramDir = "C:\\Mail";
  pop->lastInbox = "2026/12/16 10:00:00";
  pop->stayLoggedOn = true;
  pop->checkOnStart = true;
  pop->markPreviewedAsRead = true;
  // Setting a dial option other than LAN only also sets dialup.connectionType; the load below
  // checks it.
  pop->SetDialOption(kDialAnyConnection);
  pop->dialup.rasUser = "dialer";
  pop->dialup.rasPassword = "ras pw";
  pop->dialup.rasDomain = "HOME";
  pop->dialup.rasEntry = "Provider";
  pop->dialup.redialWhenBusy = false;
  pop->dialup.redialTries = 4;
  pop->dialup.redialMinutes = 2;
  pop->dialup.redialSeconds = 5;
  pop->dialup.stayConnectedPromptSecs = 0;
  pop->dialup.stayConnectedOption = 2;
  pop->port = 1110;
  pop->smtpPort = 2525;
  pop->mailSendServer = "smtp.example.com";
  pop->emailAddress = "jane@example.com";
  pop->friendlyUserName = "Jane Doe";
  list.Append(std::move(pop));
  auto mapi = std::make_unique<CMapiAccount>();
  mapi->id = "8";
  mapi->name = "Office";
  mapi->mailSystemType = kMailSystemMapi;
  mapi->forceMapiDownload = false;
  mapi->clickMsnConnect = true;
  mapi->mapiDll = "MAPI64.DLL";
  list.Append(std::move(mapi));
  auto imap = std::make_unique<CImap4Account>();
  imap->id = "9";
  imap->name = "Club";
  imap->mailSystemType = kMailSystemImap4;
  list.Append(std::move(imap));
  list.checkAllOnStart = true;
  // Save stores the counter as NextID. Resetting it to 1 before loading shows that Load restores
  // 10 from the store.
  SetNextAccountId(10);
  ASSERT_TRUE(list.Save(store, kAccounts));

  // Passwords are not kept in clear.
  auto first = Record("Account0");
  // Both passwords are stored as binary values, not strings.
  EXPECT_EQ(first->ValueType("MailPassword"), SettingsValueType::Binary);
  EXPECT_EQ(first->ValueType("RasPassword"), SettingsValueType::Binary);

  SetNextAccountId(1);
  CAccountList loaded;
  LoadList(loaded);
  ASSERT_EQ(loaded.Count(), 3u);
  EXPECT_TRUE(loaded.checkAllOnStart);
  EXPECT_EQ(NextAccountId(), 10u);
  auto* p = dynamic_cast<CPop3Account*>(loaded.At(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->id, "7");
  EXPECT_EQ(p->name, "Home");
  EXPECT_EQ(p->mailVendor, 9);
  EXPECT_EQ(p->profile, "jane");
  EXPECT_EQ(p->password, "s3cret");
  EXPECT_EQ(p->mailServer, "pop.example.com");
  EXPECT_EQ(p->mailPath, "C:\\Mail\\mail.exe");
  EXPECT_EQ(p->mailProgramParams, "/inbox");
  EXPECT_EQ(p->mailProgramDir, "C:\\Mail");
  EXPECT_EQ(p->lastInbox, "2026/12/16 10:00:00");
  EXPECT_TRUE(p->stayLoggedOn && p->checkOnStart && p->markPreviewedAsRead);
  EXPECT_EQ(p->dialOption, kDialAnyConnection);
  EXPECT_TRUE(p->dialup.connectionType);
  EXPECT_EQ(p->dialup.rasUser, "dialer");
  EXPECT_EQ(p->dialup.rasPassword, "ras pw");
  EXPECT_EQ(p->dialup.rasDomain, "HOME");
  EXPECT_EQ(p->dialup.rasEntry, "Provider");
  EXPECT_FALSE(p->dialup.redialWhenBusy);
  EXPECT_EQ(p->dialup.redialTries, 4);
  EXPECT_EQ(p->dialup.redialMinutes, 2);
  EXPECT_EQ(p->dialup.redialSeconds, 5);
  EXPECT_EQ(p->dialup.stayConnectedPromptSecs, 0);
  EXPECT_EQ(p->dialup.stayConnectedOption, 2);
  EXPECT_EQ(p->port, 1110);
  EXPECT_EQ(p->smtpPort, 2525);
  EXPECT_EQ(p->mailSendServer, "smtp.example.com");
  EXPECT_EQ(p->emailAddress, "jane@example.com");
  EXPECT_EQ(p->friendlyUserName, "Jane Doe");
  auto* m = dynamic_cast<CMapiAccount*>(loaded.At(1));
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->forceMapiDownload);
  EXPECT_TRUE(m->clickMsnConnect);
  EXPECT_EQ(m->mapiDll, "MAPI64.DLL");
  ASSERT_NE(dynamic_cast<CImap4Account*>(loaded.At(2)), nullptr);
  EXPECT_EQ(loaded.At(2)->name, "Club");
}

// Older records hold scrambled passwords as string values, and Load still reads them. Name is cut
// to 60 characters and ID to 14, so the 20-digit ID keeps "12345678901234".
TEST_F(Accounts, OlderRecordsKeepTheirScrambledPasswordsAndLongTextsAreCut) {
  auto r = Record("Account0");
  r->WriteNumber("MailSystemType", kMailSystemPop3);
  r->WriteString("MailPassword", ScramblePassword(std::string("old secret")));
  r->WriteString("RasPassword", ScramblePassword(std::string("old ras")));
  r->WriteString("Name", std::string(80, 'n'));
  r->WriteString("ID", "12345678901234567890");
  Record("")->WriteNumber("Count", 1);
  CAccountList list;
  LoadList(list);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.At(0)->password, "old secret");
  EXPECT_EQ(list.At(0)->dialup.rasPassword, "old ras");
  EXPECT_EQ(list.At(0)->name, std::string(60, 'n'));
  EXPECT_EQ(list.At(0)->id, "12345678901234");
}

// Renumbering by schema in the cases below. In schema 202 and 150, stored 0 and 2 become 0, 1 and
// 4 become 1, and 3 becomes 2. From 203 up the stored values load unchanged. A missing value gives
// 2 in every schema tested.
TEST_F(Accounts, DialOptionOfOlderLayoutsIsRenumbered) {
  struct Case {
    std::uint32_t schema;
    int stored;  // -1: missing
    std::int32_t expected;
  } cases[] = {{202, 0, 0}, {202, 2, 0}, {202, 1, 1}, {202, 4, 1},  {202, 3, 2}, {202, -1, 2},
               {150, 4, 1}, {203, 1, 1}, {250, 0, 0}, {250, -1, 2}, {250, 2, 2}};
  for (const auto& c : cases) {
    // Clears the previous case's record so each load sees one fresh account.
    store.DeleteKey(kAccounts);
    auto r = Record("Account0");
    r->WriteNumber("MailSystemType", kMailSystemPop3);
    if (c.stored >= 0) r->WriteNumber("DialOption", static_cast<std::uint32_t>(c.stored));
    Record("")->WriteNumber("Count", 1);
    CAccountList list;
    LoadList(list, c.schema);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.At(0)->dialOption, c.expected) << "schema " << c.schema << " stored " << c.stored;
  }
}

// A record with an empty ID takes NextID 5 and moves the counter to 6. Saving writes ID "5" and
// NextID 6, so a second load keeps "5" and takes no new number.
TEST_F(Accounts, EmptyIdTakesTheNextIdentityAndKeepsIt) {
  auto r = Record("Account0");
  r->WriteNumber("MailSystemType", kMailSystemPop3);
  r->WriteString("ID", "");
  r->WriteString("Name", "Home");
  auto list = Record("");
  list->WriteNumber("Count", 1);
  list->WriteNumber("NextID", 5);
  {
    CAccountList accounts;
    LoadList(accounts);
    ASSERT_EQ(accounts.Count(), 1u);
    EXPECT_EQ(accounts.At(0)->id, "5");
    EXPECT_EQ(NextAccountId(), 6u);
    ASSERT_TRUE(accounts.Save(store, kAccounts));
  }
  std::uint32_t next = 0;
  ASSERT_TRUE(Record("")->ReadNumber("NextID", next));
  EXPECT_EQ(next, 6u);
  CAccountList again;
  LoadList(again);
  EXPECT_EQ(again.At(0)->id, "5");
  EXPECT_EQ(NextAccountId(), 6u);
}

// Account1 has no type, Account2 does not exist and Account3 has unknown type 7, so only the MAPI
// and IMAP4 records load. All three skips together leave exactly one error line and set the error
// flag.
TEST_F(Accounts, LoadSkipsMissingTypelessAndUnknownRecords) {
  Record("Account0")->WriteNumber("MailSystemType", kMailSystemMapi);
  Record("Account1")->WriteString("Name", "no type");
  // Account2 is missing.
  Record("Account3")->WriteNumber("MailSystemType", 7);
  Record("Account4")->WriteNumber("MailSystemType", kMailSystemImap4);
  Record("")->WriteNumber("Count", 5);
  CAccountList list;
  LoadList(list);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.At(0)->Kind(), kMailSystemMapi);
  EXPECT_EQ(list.At(1)->Kind(), kMailSystemImap4);
  EXPECT_EQ(Texts(log), (std::vector<std::string>{"Out of memory error"}));
  EXPECT_TRUE(log.ErrorFlag());
}

// Without a Count value nothing is read, even though Account0 exists. A Count of 0x7FFFFFFF still
// yields one account, because Load stops once the records run out.
TEST_F(Accounts, MissingCountLoadsNothingAndAHugeCountStopsAtTheRecords) {
  Record("Account0")->WriteNumber("MailSystemType", kMailSystemPop3);
  CAccountList none;
  LoadList(none);
  EXPECT_EQ(none.Count(), 0u);
  Record("")->WriteNumber("Count", 0x7FFFFFFF);
  CAccountList one;
  LoadList(one);
  EXPECT_EQ(one.Count(), 1u);
}

// Save rewrites the key from the current list. After B is removed, Count is 2, Account2 is gone,
// and C moves to Account1 with its id "3" kept.
TEST_F(Accounts, SaveAfterRemovingAnAccountRewritesTheKey) {
  CAccountList list;
  for (const char* name : {"A", "B", "C"}) {
    auto a = std::make_unique<CPop3Account>();
    a->id = TakeNewAccountId();
    a->name = name;
    a->mailSystemType = kMailSystemPop3;
    list.Append(std::move(a));
  }
  ASSERT_TRUE(list.Save(store, kAccounts));
  list.RemoveAt(1);
  ASSERT_TRUE(list.Save(store, kAccounts));
  std::uint32_t count = 0;
  ASSERT_TRUE(Record("")->ReadNumber("Count", count));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(store.OpenKey(kAccounts + "\\Account2", false), nullptr);
  CAccountList loaded;
  LoadList(loaded);
  ASSERT_EQ(loaded.Count(), 2u);
  EXPECT_EQ(loaded.At(0)->name, "A");
  EXPECT_EQ(loaded.At(1)->name, "C");
  EXPECT_EQ(loaded.At(1)->id, "3");
}

// A missing subkey leaves every default, including the LAN-only dial option and port 110, and
// takes no id: the counter stays at 1.
TEST_F(Accounts, MissingSubkeyLeavesDefaults) {
  CPop3Account a;
  auto parent = store.OpenKey(kAccounts, true);
  a.Load(*parent, "Account9", kSchemaWritten);
  EXPECT_EQ(a.id, "");
  EXPECT_EQ(a.dialOption, kDialLanOnly);
  EXPECT_EQ(a.port, 110);
  EXPECT_EQ(NextAccountId(), 1u);
}

// A stored type above 3 is read as 0, yet Kind still reports POP3, because the kind follows the
// account's class.
TEST_F(Accounts, LoadedTypeAboveThreeBecomesZero) {
  auto parent = store.OpenKey(kAccounts, true);
  Record("Account0")->WriteNumber("MailSystemType", 9);
  CPop3Account a;
  a.Load(*parent, "Account0", kSchemaWritten);
  EXPECT_EQ(a.mailSystemType, 0);
  EXPECT_EQ(a.Kind(), kMailSystemPop3);
}

// Cases below. With no Security value, ports 995 and 993 mean TLS for either kind, any other port
// means none, and a missing port means none. A stored 0, 1 or 2 means none, STARTTLS or TLS
// whatever the port. Any larger stored value reads as TLS.
TEST_F(Accounts, SecurityOfARecordWithoutItFollowsItsPort) {
  const auto none = ConnectionSecurity::None;
  const auto startTls = ConnectionSecurity::StartTls;
  const auto tls = ConnectionSecurity::Tls;
  struct Case {
    std::int32_t type;
    std::int32_t port;    // -1: missing
    std::int64_t stored;  // -1: missing
    ConnectionSecurity expected;
  } cases[] = {
      {kMailSystemPop3, 995, -1, tls},          {kMailSystemImap4, 993, -1, tls},
      {kMailSystemPop3, 993, -1, tls},          {kMailSystemPop3, 110, -1, none},
      {kMailSystemImap4, 143, -1, none},        {kMailSystemPop3, 2995, -1, none},
      {kMailSystemImap4, -1, -1, none},         {kMailSystemPop3, 995, 0, none},
      {kMailSystemImap4, 993, 1, startTls},     {kMailSystemPop3, 110, 1, startTls},
      {kMailSystemImap4, 143, 2, tls},          {kMailSystemPop3, 110, 3, tls},
      {kMailSystemImap4, 143, 0xFFFFFFFF, tls},
  };
  for (const auto& c : cases) {
    store.DeleteKey(kAccounts);
    auto r = Record("Account0");
    r->WriteNumber("MailSystemType", static_cast<std::uint32_t>(c.type));
    if (c.port >= 0) r->WriteNumber("Port", static_cast<std::uint32_t>(c.port));
    if (c.stored >= 0) r->WriteNumber("Security", static_cast<std::uint32_t>(c.stored));
    Record("")->WriteNumber("Count", 1);
    CAccountList list;
    LoadList(list);
    ASSERT_EQ(list.Count(), 1u);
    auto* a = dynamic_cast<CServerAccount*>(list.At(0));
    ASSERT_NE(a, nullptr);
    const std::string what = "port " + std::to_string(c.port) + " stored " + std::to_string(c.stored);
    EXPECT_EQ(a->Security(), c.expected) << what;
    // What is saved again is the reading, so a later port change does not change it.
    EXPECT_EQ(a->security, static_cast<std::uint32_t>(c.expected)) << what;
    ASSERT_TRUE(list.Save(store, kAccounts));
    // Starts at 99 so that a missing value cannot pass for any expected reading.
    std::uint32_t saved = 99;
    EXPECT_TRUE(Record("Account0")->ReadNumber("Security", saved)) << what;
    EXPECT_EQ(saved, static_cast<std::uint32_t>(c.expected)) << what;
  }
  // An in-memory value out of range also reads as TLS, and a new IMAP4 account defaults to no
  // security.
  CPop3Account unknown;
  unknown.security = 7;
  EXPECT_EQ(unknown.Security(), ConnectionSecurity::Tls);
  EXPECT_EQ(CImap4Account().Security(), ConnectionSecurity::None);
}

TEST_F(Accounts, SecurityAndTrustedCertificateRoundTripAndAreCopied) {
  const std::string fingerprint =
      "0A:13:1C:25:2E:37:40:49:52:5B:64:6D:76:7F:88:91:9A:A3:AC:B5:BE:C7:D0:D9:E2:EB:F4:FD:06:0F:18:21";
  const std::string sendFingerprint =
      "FF:13:1C:25:2E:37:40:49:52:5B:64:6D:76:7F:88:91:9A:A3:AC:B5:BE:C7:D0:D9:E2:EB:F4:FD:06:0F:18:21";
  CAccountList list;
  auto pop = std::make_unique<CPop3Account>();
  pop->InitNew();
  pop->SetSecurity(ConnectionSecurity::StartTls);
  pop->trustedCertificate = fingerprint;
  pop->trustedSendCertificate = sendFingerprint;
  list.Append(std::move(pop));
  auto imap = std::make_unique<CImap4Account>();
  imap->InitNew();
  imap->name = "Second";
  imap->SetSecurity(ConnectionSecurity::Tls);
  list.Append(std::move(imap));
  ASSERT_TRUE(list.Save(store, kAccounts));
  // Security is saved as a number and both trusted fingerprints as strings.
  EXPECT_EQ(Record("Account0")->ValueType("Security"), SettingsValueType::Number);
  EXPECT_EQ(Record("Account0")->ValueType("TrustedCertificate"), SettingsValueType::String);
  EXPECT_EQ(Record("Account0")->ValueType("TrustedSendCertificate"), SettingsValueType::String);

  CAccountList loaded;
  LoadList(loaded);
  ASSERT_EQ(loaded.Count(), 2u);
  auto* p = dynamic_cast<CServerAccount*>(loaded.At(0));
  auto* i = dynamic_cast<CServerAccount*>(loaded.At(1));
  ASSERT_TRUE(p && i);
  EXPECT_EQ(p->Security(), ConnectionSecurity::StartTls);
  EXPECT_EQ(p->trustedCertificate, fingerprint);
  EXPECT_EQ(p->trustedSendCertificate, sendFingerprint);
  EXPECT_EQ(i->Security(), ConnectionSecurity::Tls);  // on port 143: the stored value wins
  EXPECT_EQ(i->trustedCertificate, "");

  // CopyFrom carries security and both trusted fingerprints into the copies.
  CAccountList copy;
  copy.CopyFrom(loaded);
  auto* c = dynamic_cast<CServerAccount*>(copy.At(0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Security(), ConnectionSecurity::StartTls);
  EXPECT_EQ(c->trustedCertificate, fingerprint);
  EXPECT_EQ(c->trustedSendCertificate, sendFingerprint);
  EXPECT_EQ(dynamic_cast<CServerAccount*>(copy.At(1))->Security(), ConnectionSecurity::Tls);
}

// A stored fingerprint is accepted only at full length. Lower-case text is stored in upper case,
// and anything one character short, longer, or not a fingerprint loads as empty.
TEST_F(Accounts, StoredTrustedCertificateIsNormalisedOrDropped) {
  const std::string fingerprint =
      "0A:13:1C:25:2E:37:40:49:52:5B:64:6D:76:7F:88:91:9A:A3:AC:B5:BE:C7:D0:D9:E2:EB:F4:FD:06:0F:18:21";
  std::string lower = fingerprint;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  struct Case {
    std::string stored;
    std::string loaded;
  } cases[] = {
      {fingerprint, fingerprint},
      {lower, fingerprint},
      // Cut to the length of a fingerprint this would name one: it is not taken at all.
      {fingerprint + ":00", ""},
      {fingerprint.substr(0, 94), ""},
      {"trust me", ""},
  };
  for (const auto& c : cases) {
    store.DeleteKey(kAccounts);
    auto r = Record("Account0");
    r->WriteNumber("MailSystemType", kMailSystemImap4);
    r->WriteString("TrustedCertificate", c.stored);
    Record("")->WriteNumber("Count", 1);
    CAccountList list;
    LoadList(list);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(dynamic_cast<CServerAccount*>(list.At(0))->trustedCertificate, c.loaded) << c.stored;
  }
}

TEST_F(Accounts, ListOperations) {
  CAccountList list;
  // Appended accounts take the list's context; At(0)->Context() checks this below.
  list.context = &context;
  struct Setup {
    std::int32_t kind;
    const char* entry;
    std::int32_t dialOption;
    bool checkOnStart;
    bool stayLoggedOn;
  } setups[] = {{kMailSystemPop3, "Zeta", kDialLanOnly, true, true},
                {kMailSystemMapi, "Alpha", kDialLanOnly, false, true},
                {kMailSystemImap4, "", kDialLanOnly, false, false},
                {kMailSystemMapi, "Alpha", kDialLanOnly, true, false}};
  int n = 0;
  for (const auto& s : setups) {
    auto a = MakeAccount(s.kind);
    a->id = std::to_string(++n);
    a->name = "Account " + a->id;
    a->dialup.rasEntry = s.entry;
    a->dialOption = s.dialOption;
    a->checkOnStart = s.checkOnStart;
    a->stayLoggedOn = s.stayLoggedOn;
    list.Append(std::move(a));
  }
  EXPECT_EQ(list.At(0)->Context(), &context);
  // FindById compares ids as exact strings, so "03" finds nothing. FindByName is case-sensitive.
  EXPECT_EQ(list.FindById("3"), list.At(2));
  EXPECT_EQ(list.FindById("03"), nullptr);
  EXPECT_EQ(list.FindByName("Account 4"), list.At(3));
  EXPECT_EQ(list.FindByName("account 4"), nullptr);

  // Lists built with false do not own their accounts. The Collect calls fill them with pointers
  // into list.
  CAccountList mapi(false);
  // Only MAPI accounts that stay logged on are collected: id 2. The POP3 id 1 also stays logged on
  // but is left out.
  list.CollectStayLoggedOnMapi(mapi);
  ASSERT_EQ(mapi.Count(), 1u);
  EXPECT_EQ(mapi.At(0)->id, "2");
  EXPECT_EQ(list.StayLoggedOnMapiIds(), (std::vector<std::string>{"2"}));

  CAccountList onStart(false);
  list.CollectCheckOnStart(onStart);
  EXPECT_EQ(onStart.Count(), 2u);
  EXPECT_EQ(list.CheckOnStartIds(), (std::vector<std::string>{"1", "4"}));
  // With checkAllOnStart, every account is collected whatever its own checkOnStart.
  list.checkAllOnStart = true;
  CAccountList all(false);
  list.CollectCheckOnStart(all);
  EXPECT_EQ(all.Count(), 4u);

  EXPECT_TRUE(list.AllLan());
  list.At(3)->dialOption = kDialDefaultConnectionOnly;
  EXPECT_FALSE(list.AllLan());

  list.SetDialIfNeededAll(true);
  EXPECT_FALSE(list.At(2)->IsOnlyIfConnected());
  list.SetDialIfNeededAll(false);
  // Unknown id "99" is ignored; only account "2" gets dialIfNeeded.
  list.SetDialIfNeededFor({"2", "99"});
  EXPECT_TRUE(list.At(1)->dialIfNeeded);
  EXPECT_FALSE(list.At(0)->dialIfNeeded);

  // Dial-up entries are "Zeta", "Alpha", "", "Alpha" for ids 1–4. Sorted, the empty entry comes
  // first and Zeta last, with the two Alpha entries in their list order: 3, 2, 4, 1.
  list.SortByDialupEntry();
  std::vector<std::string> order;
  for (std::size_t i = 0; i < list.Count(); ++i) order.push_back(list.At(i)->id);
  EXPECT_EQ(order, (std::vector<std::string>{"3", "2", "4", "1"}));
}

// CopyFrom makes the target own its accounts even when it was built non-owning. Each account is
// cloned with its data and context, but without the source's client or active state. A change to a
// clone leaves the source unchanged.
TEST_F(Accounts, CopyFromClonesEveryAccountWithoutItsClient) {
  CAccountList list;
  list.context = &context;
  auto pop = std::make_unique<CPop3Account>();
  pop->id = "1";
  pop->name = "Home";
  pop->mailSendServer = "smtp";
  pop->dialup.rasEntry = "Dial";
  list.Append(std::move(pop));
  auto mapi = std::make_unique<CMapiAccount>();
  mapi->id = "2";
  mapi->mapiDll = "X.DLL";
  list.Append(std::move(mapi));
  list.checkAllOnStart = true;
  list.At(0)->Activate();

  CAccountList copy(false);
  copy.CopyFrom(list);
  EXPECT_TRUE(copy.ownsAccounts);
  EXPECT_TRUE(copy.checkAllOnStart);
  ASSERT_EQ(copy.Count(), 2u);
  EXPECT_NE(copy.At(0), list.At(0));
  auto* p = dynamic_cast<CPop3Account*>(copy.At(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->mailSendServer, "smtp");
  EXPECT_EQ(p->dialup.rasEntry, "Dial");
  EXPECT_EQ(p->Client(), nullptr);
  EXPECT_FALSE(p->IsActive());
  EXPECT_EQ(p->Context(), &context);
  EXPECT_EQ(dynamic_cast<CMapiAccount*>(copy.At(1))->mapiDll, "X.DLL");
  p->name = "Changed";
  EXPECT_EQ(list.At(0)->name, "Home");
  // Releases the networking hold taken by Activate above.
  list.At(0)->Deactivate();
}

// Activating holds networking once per POP3 or IMAP4 account; the MAPI account adds nothing, hence
// +2. A second ActivateAll or DeactivateAll changes nothing.
TEST_F(Accounts, ActivateHoldsNetworkingOnceUntilDeactivated) {
  const int before = NetworkingUsers();
  {
    CAccountList list;
    list.context = &context;
    list.Append(std::make_unique<CPop3Account>());
    list.Append(std::make_unique<CImap4Account>());
    list.Append(std::make_unique<CMapiAccount>());
    list.ActivateAll();
    list.ActivateAll();
    EXPECT_EQ(NetworkingUsers(), before + 2);
    list.DeactivateAll();
    list.DeactivateAll();
    EXPECT_EQ(NetworkingUsers(), before);
    list.ActivateAll();
    EXPECT_EQ(NetworkingUsers(), before + 2);
  }
  // Deleting active accounts lets go of networking too.
  EXPECT_EQ(NetworkingUsers(), before);
}

// With no mail path, only the log line is written: no desktop call and no lastInbox update. With a
// path, vendor 9 opens it directly with its parameters and directory, and lastInbox takes the
// clock's formatted time.
TEST_F(Accounts, RunMailProgram) {
  CPop3Account a;
  a.SetContext(&context);
  a.name = "Home";
  a.RunMailProgram();
  EXPECT_EQ(Texts(log), (std::vector<std::string>{"No Mail program set for Home"}));
  EXPECT_EQ(a.lastInbox, "");
  EXPECT_TRUE(desktop.events.empty());

  a.mailPath = "C:\\Mail\\mail.exe";
  a.mailProgramParams = "-new";
  a.mailProgramDir = "C:\\Mail";
  a.mailVendor = 9;
  a.RunMailProgram();
  EXPECT_EQ(desktop.events, (std::vector<std::string>{"open C:\\Mail\\mail.exe | -new | C:\\Mail"}));
  EXPECT_EQ(a.lastInbox, "2023/11/14 22:13:20");

  // An Outlook that is already open is brought forward instead.
  desktop.events.clear();
  desktop.outlookWindows = {11, 12};
  // Vendor 13 looks for windows by title suffix and brings each one forward instead of opening.
  // lastInbox moves 65 seconds on with the clock.
  a.mailVendor = 13;
  clock.now += 65;
  a.RunMailProgram();
  EXPECT_EQ(desktop.events,
            (std::vector<std::string>{"find - Microsoft Outlook", "forward 11", "forward 12"}));
  EXPECT_EQ(a.lastInbox, "2023/11/14 22:14:25");

  // Without an Outlook window, Outlook is started like any program.
  desktop.events.clear();
  desktop.outlookWindows.clear();
  // Vendor 1 also searches first, and finding no window falls back to opening the path.
  a.mailVendor = 1;
  a.RunMailProgram();
  EXPECT_EQ(desktop.events, (std::vector<std::string>{"find - Microsoft Outlook",
                                                      "open C:\\Mail\\mail.exe | -new | C:\\Mail"}));

  desktop.events.clear();
  // A failed open leaves an error line naming the path.
  desktop.openSucceeds = false;
  a.mailVendor = 2;
  a.RunMailProgram();
  EXPECT_EQ(Texts(log).front(), "Unable to start the mail program C:\\Mail\\mail.exe");
}

namespace {
const char kNameMessage[] =
    "There's a problem with the Account Name setting.\n\nIt must not be the same as any other account name.";
const char kUserAtMessage[] =
    "There's a problem with the User Name.\n\nIt should be the first part of your email address -- "
    "everything up "
    "to BUT NOT INCLUDING the '@'.  If this is not corrected, Tidewatch will not be able to find your new "
    "mail.\n\nContinue anyway?";

// Given to the validation as its file check: only these two paths count as readable, so a blank
// path fails.
bool Readable(const std::string& path) {
  return path == "C:\\Mail\\mail.exe" || path == "C:\\Tidewatch\\Tidewatch.exe";
}
}  // namespace

TEST_F(Accounts, ValidationAsksInOrderAndStopsAtTheFirstRefusal) {
  CScriptedPrompts prompts;
  CRecordingFocus focus;
  CAccountList working(false);
  CPop3Account other;
  other.id = "1";
  other.name = "Home";
  working.AppendShared(&other);
  CPop3Account a;
  a.id = "2";
  a.name = "Work";
  working.AppendShared(&a);
  // The working list holds both accounts, so name uniqueness is checked against "Home".
  CAccountValidation v{prompts, &focus, &working, true, Readable};

  // Everything blank: each question answered Yes, so all are asked.
  a.SetDialOption(kDialDefaultConnectionOnly);
  prompts.answers.assign(9, PromptAnswer::Yes);
  EXPECT_TRUE(a.Validate(v));
  ASSERT_EQ(prompts.asked.size(), 8u);
  const char* starts[] = {"There's a problem with the Mail Program setting.\n\nEither it is blank",
                          "There's a problem with the Incoming Mail Server.",
                          "There's a problem with the Outgoing Mail Server.",
                          "There's a problem with the User Name.\n\nIf this setting is blank",
                          "There's a problem with the MailBox Setup Password.",
                          "There's a problem with the dial-up Connection.",
                          "There's a problem with the dial-up User.",
                          "There's a problem with the dial-up Password."};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(prompts.asked[i].rfind(starts[i], 0), 0u) << prompts.asked[i];
    EXPECT_EQ(prompts.buttons[i], PromptButtons::YesNo);
    EXPECT_NE(prompts.asked[i].find("Continue anyway?"), std::string::npos);
  }
  EXPECT_TRUE(focus.focused.empty());

  // No on the outgoing server: the sheet shows that field and nothing more is asked.
  prompts.asked.clear();
  // The third answer is No, so validation stops there, shows the outgoing server field and asks
  // nothing more.
  prompts.answers = {PromptAnswer::Yes, PromptAnswer::Yes, PromptAnswer::No};
  EXPECT_FALSE(a.Validate(v));
  EXPECT_EQ(prompts.asked.size(), 3u);
  EXPECT_EQ(focus.focused, (std::vector<AccountField>{AccountField::OutgoingServer}));

  // A whole address as user name: Yes keeps it, No sends the user back to the field.
  a.mailPath = "C:\\Mail\\mail.exe";
  a.mailServer = "pop";
  a.mailSendServer = "smtp";
  // A user name containing '@' brings one Yes/No question. The other fields are filled and the
  // dial option is LAN only, so no other question comes.
  a.profile = "jane@example.com";
  a.password = "pw";
  a.SetDialOption(kDialLanOnly);
  prompts.asked.clear();
  prompts.answers = {PromptAnswer::Yes};
  EXPECT_TRUE(a.Validate(v));
  EXPECT_EQ(prompts.asked, (std::vector<std::string>{kUserAtMessage}));
  prompts.asked.clear();
  focus.focused.clear();
  prompts.answers = {PromptAnswer::No};
  EXPECT_FALSE(a.Validate(v));
  EXPECT_EQ(focus.focused, (std::vector<AccountField>{AccountField::UserName}));

  // The program itself as mail program.
  a.profile = "jane";
  // Pointing the mail program at the application itself is refused in ValidateGeneral, and the
  // focus goes to the mail program field.
  a.mailPath = "C:\\Tidewatch\\Tidewatch.exe";
  prompts.asked.clear();
  focus.focused.clear();
  prompts.answers = {PromptAnswer::No};
  EXPECT_FALSE(a.ValidateGeneral(v));
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_NE(prompts.asked[0].find("NOT the path to Tidewatch itself"), std::string::npos);
  EXPECT_EQ(focus.focused, (std::vector<AccountField>{AccountField::MailProgram}));
}

// A duplicate name is an Ok-only message, not a question, and validation fails whatever the
// answer.
TEST_F(Accounts, DuplicateNameIsRefusedWithOkOnlyEvenWithoutMessages) {
  CScriptedPrompts prompts;
  CRecordingFocus focus;
  CAccountList working(false);
  CPop3Account first;
  first.id = "1";
  first.name = "Home";
  CPop3Account second;
  second.id = "2";
  second.name = "Home";
  working.AppendShared(&first);
  working.AppendShared(&second);
  CAccountValidation v{prompts, &focus, &working, true, Readable};
  EXPECT_FALSE(second.ValidateGeneral(v));
  EXPECT_EQ(prompts.asked, (std::vector<std::string>{kNameMessage}));
  EXPECT_EQ(prompts.buttons, (std::vector<PromptButtons>{PromptButtons::Ok}));
  EXPECT_EQ(focus.focused, (std::vector<AccountField>{AccountField::Name}));

  // Without messages every other test passes, the name still does not.
  prompts.asked.clear();
  // With showMessages off, nothing is asked and the other checks pass, but the duplicate name
  // still fails until it is renamed.
  v.showMessages = false;
  EXPECT_FALSE(second.Validate(v));
  second.name = "Work";
  EXPECT_TRUE(second.Validate(v));
  EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(Accounts, MapiProfileAndLanConnectionChecks) {
  CScriptedPrompts prompts;
  CRecordingFocus focus;
  // No working list, so no name check is made. A MAPI account is asked about its profile, not
  // servers or user names.
  CAccountValidation v{prompts, &focus, nullptr, true, Readable};
  CMapiAccount m;
  m.mailPath = "C:\\Mail\\mail.exe";
  prompts.answers = {PromptAnswer::No};
  EXPECT_FALSE(m.Validate(v));
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(
      prompts.asked[0],
      "There's a problem with the Profile.\n\nIf this setting is blank, Tidewatch will not be able to find "
      "your new mail.\n\nContinue anyway?");
  EXPECT_EQ(focus.focused, (std::vector<AccountField>{AccountField::Profile}));
  m.profile = "MS Exchange Settings";
  prompts.asked.clear();
  EXPECT_TRUE(m.Validate(v));  // LAN: the empty dial-up fields are never asked about
  EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(Accounts, Pop3MessagesNeverCountAsUnread) {
  CAccountList list;
  auto pop = std::make_unique<CPop3Account>();
  pop->id = "1";
  pop->name = "Home";
  list.Append(std::move(pop));
  auto imap = std::make_unique<CImap4Account>();
  imap->id = "2";
  imap->name = "Work";
  list.Append(std::move(imap));
  // FindName looks up an account name by id and returns null for an unknown id.
  CAccountListFacts facts(list);
  EXPECT_EQ(*facts.FindName("2"), "Work");
  EXPECT_EQ(facts.FindName("3"), nullptr);
  CMessageSummary popMessage;
  popMessage.accountId = "1";
  CMessageSummary imapMessage;
  imapMessage.accountId = "2";
  CMessageSummary orphan;
  orphan.accountId = "3";
  // Messages of POP3 accounts never count as unread. Those of IMAP4 accounts, and those whose
  // account id is unknown, do.
  EXPECT_FALSE(countsAsUnread(popMessage, facts));
  EXPECT_TRUE(countsAsUnread(imapMessage, facts));
  EXPECT_TRUE(countsAsUnread(orphan, facts));
}

// With nothing to connect to, OpenMailSource returns null, keeps no client and logs exactly one
// error line.
TEST_F(Accounts, OpeningWithoutAServerLogsTheFailure) {
  CPop3Account a;
  a.SetContext(&context);
  a.name = "Home";
  a.mailServer = "127.0.0.1";
  a.port = 1;  // nothing listens there
  a.Activate();
  EXPECT_EQ(a.OpenMailSource(0, false), nullptr);
  EXPECT_EQ(a.Client(), nullptr);
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_TRUE(log.ErrorFlag());
  a.Deactivate();

  // An IMAP4 account reads its mailbox too: it tries the server and logs the same failure.
  const std::string pop3Failure = Texts(log).front();
  log.Clear();
  log.ClearErrorFlag();
  CImap4Account imap;
  imap.SetContext(&context);
  imap.name = "Club";
  imap.mailServer = "127.0.0.1";
  imap.port = 1;
  imap.Activate();
  EXPECT_EQ(imap.OpenMailSource(0, false), nullptr);
  EXPECT_EQ(imap.Client(), nullptr);
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_TRUE(log.ErrorFlag());
  // The failure text is the same for both kinds.
  EXPECT_EQ(Texts(log).front(), pop3Failure);
  imap.Deactivate();
}

// Walk of the accepted case: the first handshake fails because nothing is trusted yet. The prompt
// accepts, the fingerprint is stored in upper case and saved once, and a second handshake passes
// and logs in. With a changing certificate, the retry shows "02:AB…" and fails, and nobody is
// asked a second time.
TEST_F(Accounts, ACertificateThatDoesNotPassIsPutToTheUserOnlyInChecksTheUserStarted) {
  // Only a check the user started, or a message action, asks; accepted, the certificate is
  // stored and saved, and the login is tried once more (once only). Otherwise the failure is
  // one error line and nothing is trusted.
  enum class Start { UserCheck, ScheduledCheck, Action };
  struct Case {
    const char* name;
    Start start;
    bool hasPrompt;
    bool answer;
    bool changingCertificate;
    int asked;
    bool opened;
    bool stored;
    int handshakes;
  } cases[] = {
      {"Check Now, accepted", Start::UserCheck, true, true, false, 1, true, true, 2},
      {"Check Now, refused", Start::UserCheck, true, false, false, 1, false, false, 1},
      {"scheduled check", Start::ScheduledCheck, true, true, false, 0, false, false, 1},
      {"message action, accepted", Start::Action, true, true, false, 1, true, true, 2},
      {"nobody to ask", Start::UserCheck, false, true, false, 0, false, false, 1},
      {"accepted, then another certificate", Start::UserCheck, true, true, true, 1, false, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    log.ClearErrorFlag();
    CRecordingCertificatePrompt prompt;
    prompt.answer = c.answer;
    // A fresh context per case keeps each prompt and start flag apart. It is declared before
    // account, which refers to it, so the account is destroyed first.
    CAccountContext caseContext{log, clock, desktop, settings};
    caseContext.certificatePrompt = c.hasPrompt ? &prompt : nullptr;
    caseContext.checkStartedByUser = c.start == Start::UserCheck;
    int saves = 0;
    // Counts calls to saveAccounts, which runs only when an accepted certificate is stored.
    caseContext.saveAccounts = [&saves] { ++saves; };
    CCertificateTestAccount account;
    account.SetContext(&caseContext);
    account.mailServer = "mail.example.com";
    account.port = 995;
    account.SetSecurity(ConnectionSecurity::Tls);
    account.profile = "me";
    account.password = "s3cret";
    account.changingCertificate = c.changingCertificate;

    // OpenMailSourceForAction asks even though checkStartedByUser is false for the action case.
    // The owner 7 reaches the certificate prompt.
    CMailSource* source = c.start == Start::Action ? account.OpenMailSourceForAction(7, false)
                                                   : account.OpenMailSource(7, false);
    EXPECT_EQ(source != nullptr, c.opened);
    EXPECT_EQ(account.handshakes, c.handshakes);
    EXPECT_EQ(account.told.serverName, "mail.example.com");
    ASSERT_EQ(prompt.asked.size(), static_cast<std::size_t>(c.asked));
    if (c.asked) {
      EXPECT_EQ(prompt.asked[0].server, "mail.example.com");
      EXPECT_EQ(prompt.asked[0].problem, "The certificate is self-signed.");
    }
    // Stored in the one form the account keeps, however the layer wrote it.
    const std::string firstShown = c.changingCertificate ? "01:AB" : "00:AB";
    EXPECT_EQ(account.trustedCertificate.substr(0, 5), c.stored ? firstShown : "");
    // A stored fingerprint always has the full formatted length; otherwise the field stays empty.
    EXPECT_EQ(account.trustedCertificate.size(), c.stored ? kFingerprintTextLength : 0u);
    EXPECT_EQ(saves, c.stored ? 1 : 0);
    if (c.opened) {
      EXPECT_FALSE(log.ErrorFlag());
      EXPECT_EQ(account.sent, "CAPA\r\nUSER me\r\nPASS s3cret\r\n");
    } else {
      ASSERT_EQ(log.Count(), 1u);
      EXPECT_TRUE(log.ErrorFlag());
      // The single error line names the server and the problem, and goes on with the SHA-256
      // fingerprint.
      EXPECT_EQ(Texts(log)[0].find("The certificate of mail.example.com is not accepted: The certificate is "
                                   "self-signed. (SHA-256 "),
                0u);
      EXPECT_EQ(account.Client(), nullptr);
      EXPECT_EQ(account.sent, "");
    }
    // Closes before the next case so the client's logout runs while sent and the case context
    // still exist.
    account.CloseMailSource();
  }
}

// A login the user stopped (the layer under it threw, or wrapped, the cancel) is not the
// account's fault: no error line, no error flag; the check says it was cancelled.
TEST_F(Accounts, LoginTheUserStoppedLogsNoError) {
  CCertificateTestAccount account;
  account.SetContext(&context);
  account.mailServer = "mail.example.com";
  account.SetSecurity(ConnectionSecurity::Tls);
  account.profile = "me";
  account.password = "s3cret";
  log.Clear();
  log.ClearErrorFlag();
  // The cancel is raised before the login, so tlsStarter throws at its first step and nothing is
  // written. It is cleared right after, because the cancel is shared with every later network
  // call.
  RequestNetworkCancel();
  EXPECT_EQ(account.OpenMailSource(0, false), nullptr);
  ClearNetworkCancel();
  EXPECT_EQ(Texts(log), std::vector<std::string>{});
  EXPECT_FALSE(log.ErrorFlag());
  EXPECT_EQ(account.sent, "");
}

#ifndef _WIN32
// With systemTls the client uses its own TLS layer. In builds outside Windows that layer logs one
// line and fails before any byte reaches the server.
TEST_F(Accounts, TlsInTheNativeBuildFailsBeforeAnythingIsSent) {
  CCertificateTestAccount account;
  account.SetContext(&context);
  account.mailServer = "mail.example.com";
  account.SetSecurity(ConnectionSecurity::Tls);
  account.profile = "me";
  account.password = "s3cret";
  account.systemTls = true;
  EXPECT_EQ(account.OpenMailSource(0, false), nullptr);
  EXPECT_EQ(Texts(log), std::vector<std::string>{"TLS is not available in this build of Tidewatch."});
  EXPECT_EQ(account.sent, "");
}
#endif

}  // namespace tw
