/*
 * Creates new mail accounts and runs the three-page property sheet that edits them. NewAccount
 * first offers the mail programs found on the machine and falls back to ChooseNewAccount, which
 * lists every vendor. Both use one vendor list dialog. EditProperties picks the MAPI or the server
 * mailbox page from the account's dynamic type and ties General, Mailbox and Connection to a
 * single CAccountSheet and a single CAccountValidation. The sheet is the shared state: pages
 * record a cancel in it and mark themselves as applying during OK, so that validation prompts can
 * bring them forward and AccountField values can be turned into a page and a control to focus.
 */
#include "account_sheet_win32.h"

#include <utility>
#include <vector>

#include "account_pages.h"
#include "activity_log.h"
#include "connection_page_win32.h"
#include "global_settings.h"
#include "help_topics.h"
#include "icon_ids.h"
#include "mail_program_detection.h"
#include "mailbox_setup.h"
#include "mapi_profiles.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// The Connection page's fields a validation points at (that page's own control numbers).
constexpr int kConnectionEntryControl = 2142;
constexpr int kConnectionUserControl = 2040;
constexpr int kConnectionPasswordControl = 2052;

// "&Other..." in "Mail Programs Detected".
constexpr INT_PTR kChoseOther = 100;

// Reinterprets the window handle as the PromptOwner that prompts and validation take, so their
// questions can be owned by that window.
PromptOwner OwnerOf(HWND hwnd) {
  return reinterpret_cast<PromptOwner>(hwnd);
}

// "Create New Mail Account" and "Mail Programs Detected": a sorted list of vendor names whose
// items carry the vendor number.
class CVendorListDialog : public CDialogBase {
 public:
  // Both vendor dialogs use the first-start help topic. The vendor numbers are taken by value and
  // moved in.
  CVendorListDialog(int listId, std::vector<std::int32_t> vendors)
      : CDialogBase(HELP_TOPIC_FIRST_START), m_listId(listId), m_vendors(std::move(vendors)) {}

  INT_PTR Run(HINSTANCE module, int dialog, HWND owner) { return RunModal(module, dialog, owner); }
  std::int32_t Chosen() const { return m_chosen; }

 protected:
  // The list sorts itself, so LB_ADDSTRING returns the sorted position, or a negative error. The
  // vendor number is attached at that position rather than at the vector index, and a failed add
  // is skipped. OK starts disabled because nothing is selected yet.
  BOOL OnInit() override {
    for (std::int32_t vendor : m_vendors) {
      const std::wstring name = Widen(VendorText(vendor));
      const LRESULT at =
          SendDlgItemMessageW(Handle(), m_listId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      if (at >= 0) SendDlgItemMessageW(Handle(), m_listId, LB_SETITEMDATA, at, vendor);
    }
    EnableItem(IDOK, false);
    return TRUE;
  }

  // Every notification from the list is consumed. A selection change enables OK only when an item
  // is selected, and a double-click acts like OK. Other ends with kChoseOther (100), which is kept
  // apart from IDOK and IDCANCEL.
  bool OnCommand(int id, int code, HWND) override {
    if (id == m_listId) {
      if (code == LBN_SELCHANGE) EnableItem(IDOK, Selected() >= 0);
      if (code == LBN_DBLCLK) Choose();
      return true;
    }
    switch (id) {
      case IDOK: Choose(); return true;
      case IDCANCEL: End(IDCANCEL); return true;
      case IDC_ACCOUNT_OTHER: End(kChoseOther); return true;
      default: return false;
    }
  }

 private:
  // Negative when no item is selected.
  LRESULT Selected() const { return SendDlgItemMessageW(Handle(), m_listId, LB_GETCURSEL, 0, 0); }

  // With no selection the dialog stays open. The result is the vendor number stored on the item,
  // not the item's position in the sorted list.
  void Choose() {
    const LRESULT at = Selected();
    if (at < 0) return;
    m_chosen = static_cast<std::int32_t>(SendDlgItemMessageW(Handle(), m_listId, LB_GETITEMDATA, at, 0));
    End(IDOK);
  }

  int m_listId;
  std::vector<std::int32_t> m_vendors;
  // Stays -1 unless Choose ended the dialog with IDOK.
  std::int32_t m_chosen = -1;
};

// What the pages of one sheet share: whether it was cancelled, the way to a field, and the
// prompts of their checks, which bring the page whose OK runs forward before they show: OK
// reaches every page, so that page may be hidden.
class CAccountSheet : public CAccountFieldFocus, public CPrompts {
 public:
  // mapi decides which password control ControlOf returns for MailboxPassword.
  CAccountSheet(bool mapi, CPrompts& prompts) : m_mapi(mapi), m_prompts(prompts) {}

  // Set by any page on a cancel query or a reset. EditProperties then returns false even if the
  // sheet itself reports acceptance.
  bool cancelled = false;
  // Indexed in the sheet's page order: 0 General, 1 Mailbox, 2 Connection. PageOfField's result is
  // used directly as this index, so the two orders must agree.
  CPropertyPageBase* pages[kAccountPageCount] = {};
  // Non-null only inside a page's OnApply, set and cleared by CApplying.
  CPropertyPageBase* applying = nullptr;  // the page whose OK runs

  // When a page is applying, it is brought forward first so the question appears over the page it
  // concerns. Otherwise the call passes straight through to the real prompts.
  PromptAnswer Message(PromptOwner owner, const std::string& text, const std::string& caption,
                       PromptButtons buttons, PromptIcon icon) override {
    if (applying) applying->BringForward();
    return m_prompts.Message(owner, text, caption, buttons, icon);
  }

  // A page whose window has not been created is left alone. Otherwise the sheet, which is the
  // page's parent, is switched to that page, and the focus move is posted after the switch.
  void FocusField(AccountField field) override {
    const int index = static_cast<int>(PageOfField(field));
    HWND page = pages[index] ? pages[index]->Handle() : nullptr;
    if (!page) return;
    PropSheet_SetCurSel(GetParent(page), nullptr, index);
    FocusLater(page, ControlOf(field));
  }

  // After the sheet has finished choosing its page, which moves the focus itself.
  static void FocusLater(HWND page, int control) {
    // An unmapped field (control 0) or a missing control does nothing. Posting lets the sheet
    // finish its own focus change first. A TRUE lParam makes WM_NEXTDLGCTL treat wParam as the
    // control's handle.
    HWND item = control ? GetDlgItem(page, control) : nullptr;
    if (item) PostMessageW(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
  }

 private:
  // The dial-up fields map to the Connection page's own control numbers. Any value not listed maps
  // to 0, which FocusLater ignores.
  int ControlOf(AccountField field) const {
    switch (field) {
      case AccountField::Name: return IDC_ACCOUNT_NAME;
      case AccountField::MailProgram: return IDC_ACCOUNT_MAIL_PROGRAM;
      case AccountField::IncomingServer: return IDC_ACCOUNT_INCOMING_SERVER;
      case AccountField::OutgoingServer: return IDC_ACCOUNT_OUTGOING_SERVER;
      case AccountField::UserName: return IDC_ACCOUNT_USER_NAME;
      // A MAPI mailbox page has its own password box.
      case AccountField::MailboxPassword: return m_mapi ? IDC_ACCOUNT_MAPI_PASSWORD : IDC_ACCOUNT_PASSWORD;
      case AccountField::Profile: return IDC_ACCOUNT_PROFILE;
      case AccountField::DialupEntry: return kConnectionEntryControl;
      case AccountField::DialupUser: return kConnectionUserControl;
      case AccountField::DialupPassword: return kConnectionPasswordControl;
    }
    return 0;
  }

  bool m_mapi;
  CPrompts& m_prompts;
};

class CAccountPageBase : public CPropertyPageBase {
 public:
  CAccountPageBase(DWORD helpTopic, CAccountSheet& sheet, CAccountValidation& validation)
      : CPropertyPageBase(helpTopic), m_sheet(sheet), m_validation(validation) {}

 protected:
  // A cancel query is recorded and answered FALSE, so the sheet is allowed to close. All other
  // notifications go to the base class.
  bool OnNotify(const NMHDR& header, LRESULT& result) override {
    if (header.code == PSN_QUERYCANCEL) {
      m_sheet.cancelled = true;
      result = FALSE;  // the sheet may close
      return true;
    }
    return CPropertyPageBase::OnNotify(header, result);
  }
  // A reset also counts as a cancel, covering closes that do not arrive as a cancel query.
  void OnReset() override { m_sheet.cancelled = true; }

  // Marks the page whose OK runs for as long as it runs.
  class CApplying {
   public:
    // Sets applying for one scope, and the destructor clears it on every return path. It clears to
    // nullptr rather than restoring an earlier page, so two markers must not overlap. Copying is
    // deleted so the clearing happens once.
    CApplying(CAccountSheet& sheet, CPropertyPageBase& page) : m_sheet(sheet) { m_sheet.applying = &page; }
    ~CApplying() { m_sheet.applying = nullptr; }
    CApplying(const CApplying&) = delete;
    CApplying& operator=(const CApplying&) = delete;

   private:
    CAccountSheet& m_sheet;
  };

  // OK runs under the wait cursor; a validation message box puts back its own.
  class CWaitCursor {
   public:
    // Keeps the cursor that was current before the wait cursor and puts it back when the scope
    // ends.
    CWaitCursor() : m_old(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~CWaitCursor() { SetCursor(m_old); }

   private:
    HCURSOR m_old;
  };

  // A limit of 0 leaves the control's default limit in place.
  void LimitText(int id, std::size_t limit) {
    if (limit) LimitItemText(id, limit);
  }

  // The validation's questions belong to the sheet, the parent of every page.
  void OwnQuestionsBySheet() { m_validation.owner = OwnerOf(GetParent(Handle())); }

  CAccountSheet& m_sheet;
  CAccountValidation& m_validation;
};

class CGeneralSetupPage : public CAccountPageBase {
 public:
  CGeneralSetupPage(CMailAccount& account, CAccountSheet& sheet, CAccountValidation& validation)
      : CAccountPageBase(HELP_TOPIC_ACCOUNT_GENERAL_SETUP, sheet, validation), m_account(account) {}

 protected:
  // Limits are set before the texts are filled in. The vendor is only shown here; OnApply never
  // reads it back.
  BOOL OnInit() override {
    OwnQuestionsBySheet();
    LimitText(IDC_ACCOUNT_NAME, GeneralSetupTextLimit(GeneralSetupField::Name));
    LimitText(IDC_ACCOUNT_MAIL_PROGRAM, GeneralSetupTextLimit(GeneralSetupField::MailProgram));
    LimitText(IDC_ACCOUNT_PARAMETERS, GeneralSetupTextLimit(GeneralSetupField::Parameters));
    LimitText(IDC_ACCOUNT_DIRECTORY, GeneralSetupTextLimit(GeneralSetupField::Directory));
    const CGeneralSetupFields fields = OpenGeneralSetup(m_account);
    SetItemText(IDC_ACCOUNT_NAME, fields.name);
    SetItemText(IDC_ACCOUNT_VENDOR, fields.vendor);
    SetItemText(IDC_ACCOUNT_MAIL_PROGRAM, fields.mailProgram);
    SetItemText(IDC_ACCOUNT_PARAMETERS, fields.parameters);
    SetItemText(IDC_ACCOUNT_DIRECTORY, fields.directory);
    return TRUE;
  }

  bool OnCommand(int id, int code, HWND) override {
    if (id != IDC_ACCOUNT_BROWSE || code != BN_CLICKED) return false;
    Browse();
    return true;
  }

  // The four editable texts are gathered into a fresh set of fields. AcceptGeneralSetup's answer
  // decides whether this page lets OK go through, and its prompts come forward on this page
  // through CApplying.
  bool OnApply() override {
    CWaitCursor wait;
    CApplying applying(m_sheet, *this);
    CGeneralSetupFields fields;
    fields.name = ItemText(IDC_ACCOUNT_NAME);
    fields.mailProgram = ItemText(IDC_ACCOUNT_MAIL_PROGRAM);
    fields.parameters = ItemText(IDC_ACCOUNT_PARAMETERS);
    fields.directory = ItemText(IDC_ACCOUNT_DIRECTORY);
    return AcceptGeneralSetup(fields, m_account, m_validation);
  }

 private:
  void Browse() {
    // The filter string is pipe-separated pairs of description and pattern. The current text is
    // passed as the starting choice, and the box is left unchanged when nothing is chosen.
    if (auto chosen =
            ChooseFileToOpen(Handle(), "Find Mail Program", "Programs|*.exe;*.com;*.bat;*.cmd|All Files|*.*|",
                             ItemText(IDC_ACCOUNT_MAIL_PROGRAM)))
      SetItemText(IDC_ACCOUNT_MAIL_PROGRAM, *chosen);
  }

  CMailAccount& m_account;
};

class CServerSetupPage : public CAccountPageBase {
 public:
  CServerSetupPage(CServerAccount& account, const CGlobalSettings& settings, CAccountSheet& sheet,
                   CAccountValidation& validation)
      : CAccountPageBase(HELP_TOPIC_MAILBOX_SETUP, sheet, validation),
        m_account(account),
        m_settings(settings) {}

 protected:
  // m_fields stays as the page's working copy between calls. Each control in Controls() gets its
  // limit, and when the page's texts are locked the fields covered by the mailbox lock are
  // disabled. The security choices are added in kSecurityChoices order and selected by
  // securityIndex.
  BOOL OnInit() override {
    OwnQuestionsBySheet();
    const CMailboxSetupPage page = OpenMailboxSetup(m_account, m_settings);
    m_fields = page.fields;
    SetItemText(IDC_ACCOUNT_INCOMING_LABEL, page.incomingServerLabel);
    for (const auto& c : Controls()) {
      LimitText(c.id, MailboxSetupTextLimit(c.field));
      if (page.textsLocked && LockedByMailboxSetupLock(c.field)) EnableItem(c.id, false);
    }
    SetItemText(IDC_ACCOUNT_INCOMING_SERVER, m_fields.incomingServer);
    SetItemText(IDC_ACCOUNT_INCOMING_PORT, m_fields.incomingPort);
    SetItemText(IDC_ACCOUNT_OUTGOING_SERVER, m_fields.outgoingServer);
    SetItemText(IDC_ACCOUNT_OUTGOING_PORT, m_fields.outgoingPort);
    SetItemText(IDC_ACCOUNT_USER_NAME, m_fields.userName);
    SetItemText(IDC_ACCOUNT_PASSWORD, m_fields.password);
    SetItemText(IDC_ACCOUNT_EMAIL_ADDRESS, m_fields.emailAddress);
    SetItemText(IDC_ACCOUNT_FRIENDLY_NAME, m_fields.friendlyName);
    for (const char* choice : kSecurityChoices)
      SendDlgItemMessageW(Handle(), IDC_ACCOUNT_SECURITY, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(Widen(choice).c_str()));
    SendDlgItemMessageW(Handle(), IDC_ACCOUNT_SECURITY, CB_SETCURSEL, m_fields.securityIndex, 0);
    SetItemChecked(IDC_ACCOUNT_MARK_PREVIEWED, m_fields.markPreviewedAsRead);
    // The mark-previewed box is enabled and shown only for accounts whose page offers it.
    EnableItem(IDC_ACCOUNT_MARK_PREVIEWED, page.markPreviewedShown);
    ShowItem(IDC_ACCOUNT_MARK_PREVIEWED, page.markPreviewedShown);
    return TRUE;
  }

  // The port the user typed is read before ChooseSecurity runs, so it works from the current text.
  // The port it may change is then written back to the box.
  bool OnCommand(int id, int code, HWND) override {
    if (id != IDC_ACCOUNT_SECURITY || code != CBN_SELCHANGE) return false;
    m_fields.incomingPort = ItemText(IDC_ACCOUNT_INCOMING_PORT);
    ChooseSecurity(m_fields, m_account.Kind(), SelectedSecurity());
    SetItemText(IDC_ACCOUNT_INCOMING_PORT, m_fields.incomingPort);
    return true;
  }

  // Every box is read into m_fields before acceptance, including the security index and the secret
  // password.
  bool OnApply() override {
    CWaitCursor wait;
    CApplying applying(m_sheet, *this);
    m_fields.incomingServer = ItemText(IDC_ACCOUNT_INCOMING_SERVER);
    m_fields.incomingPort = ItemText(IDC_ACCOUNT_INCOMING_PORT);
    m_fields.outgoingServer = ItemText(IDC_ACCOUNT_OUTGOING_SERVER);
    m_fields.outgoingPort = ItemText(IDC_ACCOUNT_OUTGOING_PORT);
    m_fields.userName = ItemText(IDC_ACCOUNT_USER_NAME);
    m_fields.password = SecretItemText(IDC_ACCOUNT_PASSWORD);
    m_fields.emailAddress = ItemText(IDC_ACCOUNT_EMAIL_ADDRESS);
    m_fields.friendlyName = ItemText(IDC_ACCOUNT_FRIENDLY_NAME);
    m_fields.markPreviewedAsRead = IsItemChecked(IDC_ACCOUNT_MARK_PREVIEWED);
    m_fields.securityIndex = SelectedSecurity();
    const CMailboxSetupOutcome outcome = AcceptMailboxSetup(m_fields, m_account, m_validation);
    // The password copy is overwritten with zeros in place, keeping its length, once acceptance no
    // longer needs it.
    m_fields.password.assign(m_fields.password.size(), '\0');
    // When a port was rejected, focus is posted to that port's box so it lands after OK's
    // processing returns.
    if (outcome.invalidPort)
      CAccountSheet::FocusLater(Handle(), *outcome.invalidPort == MailboxSetupField::IncomingPort
                                              ? IDC_ACCOUNT_INCOMING_PORT
                                              : IDC_ACCOUNT_OUTGOING_PORT);
    return outcome.accepted;
  }

 private:
  struct CControl {
    int id;
    MailboxSetupField field;
  };
  // Built once on first use. It pairs each limited or lockable control with its field, and the
  // security combo is included so that it can be locked.
  static const std::vector<CControl>& Controls() {
    static const std::vector<CControl> controls = {
        {IDC_ACCOUNT_INCOMING_SERVER, MailboxSetupField::IncomingServer},
        {IDC_ACCOUNT_INCOMING_PORT, MailboxSetupField::IncomingPort},
        {IDC_ACCOUNT_OUTGOING_SERVER, MailboxSetupField::OutgoingServer},
        {IDC_ACCOUNT_OUTGOING_PORT, MailboxSetupField::OutgoingPort},
        {IDC_ACCOUNT_USER_NAME, MailboxSetupField::UserName},
        {IDC_ACCOUNT_PASSWORD, MailboxSetupField::Password},
        {IDC_ACCOUNT_EMAIL_ADDRESS, MailboxSetupField::EmailAddress},
        {IDC_ACCOUNT_FRIENDLY_NAME, MailboxSetupField::FriendlyName},
        {IDC_ACCOUNT_SECURITY, MailboxSetupField::Security},
    };
    return controls;
  }

  // CB_ERR (-1) when nothing is selected.
  int SelectedSecurity() const {
    return static_cast<int>(SendDlgItemMessageW(Handle(), IDC_ACCOUNT_SECURITY, CB_GETCURSEL, 0, 0));
  }

  CServerAccount& m_account;
  const CGlobalSettings& m_settings;
  CMailboxSetupFields m_fields;
};

class CMapiSetupPage : public CAccountPageBase {
 public:
  CMapiSetupPage(CMapiAccount& account, CMapiProfiles& profiles, CAccountSheet& sheet,
                 CAccountValidation& validation)
      : CAccountPageBase(HELP_TOPIC_MAPI_MAILBOX_SETUP, sheet, validation),
        m_account(account),
        m_profiles(profiles) {}

  // Called from the Connection page's dial-option callback, which may run before this page's
  // window exists. In that case nothing happens. The check boxes are read first so the user's
  // edits survive, then the dial rule is applied and the boxes are redrawn.
  void FollowDialOption(bool dialupChosen) {
    if (!Handle()) return;
    ReadBoxes();
    tw::FollowDialOption(m_fields, dialupChosen);
    ShowBoxes();
  }

 protected:
  BOOL OnInit() override {
    OwnQuestionsBySheet();
    // The profiles offered come from the profile list at open time.
    m_fields = OpenMapiSetup(m_account, m_profiles.ListProfiles());
    LimitItemText(IDC_ACCOUNT_MAPI_PASSWORD, kMapiPasswordLimit);
    // The list sorts itself, so each entry carries its choice's position, and the stored
    // profile is selected by that, never by the list's own search, which takes a prefix.
    const int chosen = MapiProfileChoice(m_fields);
    // If chosen matches no listed index, no profile ends up selected.
    for (std::size_t i = 0; i < m_fields.profiles.size(); ++i) {
      const LRESULT at = SendDlgItemMessageW(Handle(), IDC_ACCOUNT_PROFILE, CB_ADDSTRING, 0,
                                             reinterpret_cast<LPARAM>(Widen(m_fields.profiles[i]).c_str()));
      // An entry that failed to add gets no data, so it can never be selected.
      if (at < 0) continue;
      SendDlgItemMessageW(Handle(), IDC_ACCOUNT_PROFILE, CB_SETITEMDATA, at, static_cast<LPARAM>(i));
      if (static_cast<int>(i) == chosen)
        SendDlgItemMessageW(Handle(), IDC_ACCOUNT_PROFILE, CB_SETCURSEL, at, 0);
    }
    SetItemText(IDC_ACCOUNT_MAPI_PASSWORD, m_fields.password);
    SetItemChecked(IDC_ACCOUNT_MSN_CONNECT, m_fields.clickMsnConnect);
    SetItemChecked(IDC_ACCOUNT_MARK_PREVIEWED, m_fields.markPreviewedAsRead);
    ShowBoxes();
    return TRUE;
  }

  // Only clicks on stay-logged-in are handled. The new value is applied through SetStayLoggedIn,
  // and redrawing can then change and enable or disable force-download.
  bool OnCommand(int id, int code, HWND) override {
    if (id != IDC_ACCOUNT_STAY_LOGGED_IN || code != BN_CLICKED) return false;
    ReadBoxes();
    SetStayLoggedIn(m_fields, m_fields.stayLoggedIn);
    ShowBoxes();
    return true;
  }

  // The profile is cleared first and then set only from a valid stored index. No selection, or an
  // index beyond the list, leaves the profile empty for AcceptMapiSetup to judge.
  bool OnApply() override {
    CWaitCursor wait;
    CApplying applying(m_sheet, *this);
    const LRESULT at = SendDlgItemMessageW(Handle(), IDC_ACCOUNT_PROFILE, CB_GETCURSEL, 0, 0);
    m_fields.profile.clear();
    if (at >= 0) {
      const auto choice =
          static_cast<std::size_t>(SendDlgItemMessageW(Handle(), IDC_ACCOUNT_PROFILE, CB_GETITEMDATA, at, 0));
      if (choice < m_fields.profiles.size()) m_fields.profile = m_fields.profiles[choice];
    }
    m_fields.password = SecretItemText(IDC_ACCOUNT_MAPI_PASSWORD);
    m_fields.clickMsnConnect = IsItemChecked(IDC_ACCOUNT_MSN_CONNECT);
    m_fields.markPreviewedAsRead = IsItemChecked(IDC_ACCOUNT_MARK_PREVIEWED);
    ReadBoxes();
    const bool accepted = AcceptMapiSetup(m_fields, m_account, m_validation);
    // The password copy is zeroed in place after acceptance, as on the server page.
    m_fields.password.assign(m_fields.password.size(), '\0');
    return accepted;
  }

 private:
  // Check boxes to fields. ShowBoxes does the reverse; each change first reads and then shows, so
  // user edits are not lost.
  void ReadBoxes() {
    m_fields.stayLoggedIn = IsItemChecked(IDC_ACCOUNT_STAY_LOGGED_IN);
    m_fields.forceDownload = IsItemChecked(IDC_ACCOUNT_FORCE_DOWNLOAD);
  }
  void ShowBoxes() {
    SetItemChecked(IDC_ACCOUNT_STAY_LOGGED_IN, m_fields.stayLoggedIn);
    SetItemChecked(IDC_ACCOUNT_FORCE_DOWNLOAD, m_fields.forceDownload);
    // Whether force-download may be changed depends on the current fields, so it is re-evaluated
    // on every redraw.
    EnableItem(IDC_ACCOUNT_FORCE_DOWNLOAD, ForceDownloadEditable(m_fields));
  }

  CMapiAccount& m_account;
  CMapiProfiles& m_profiles;
  CMapiSetupFields m_fields;
};

// Adds a Help button, an icon taken from a resource id and a custom title to the page's
// description. The title pointer must outlive the sheet; every caller passes a string literal.
PROPSHEETPAGEW DescribePage(CPropertyPageBase& page, HINSTANCE module, int dialog, const wchar_t* title,
                            int icon) {
  PROPSHEETPAGEW described = page.Describe(module, dialog);
  described.dwFlags |= PSP_HASHELP | PSP_USEICONID | PSP_USETITLE;
  described.pszTitle = title;
  described.pszIcon = MAKEINTRESOURCEW(icon);
  return described;
}

// Every page is made while the sheet opens, before it is shown, so that OK checks each one:
// a page exists once it has been selected.
int CALLBACK MakeEveryPage(HWND sheet, UINT msg, LPARAM) {
  // Other callback messages are ignored. Selecting the pages from last to first creates each one
  // and leaves index 0 current, matching nStartPage.
  if (msg != PSCB_INITIALIZED) return 0;
  for (int index = kAccountPageCount - 1; index >= 0; --index) PropSheet_SetCurSel(sheet, nullptr, index);
  return 0;
}

}  // namespace

std::unique_ptr<CMailAccount> NewAccount(HWND owner, CPageServices& services, bool& imported) {
  // imported stays false unless a detected account is taken below.
  imported = false;
  // With no mail program found, the user goes straight to the full vendor list.
  std::vector<std::unique_ptr<CMailAccount>> found = DetectedAccounts(services.mailPrograms);
  if (found.empty()) return ChooseNewAccount(owner, services);

  std::vector<std::int32_t> vendors;
  // Vendors are listed in detection order; the dialog sorts them by name.
  for (const auto& account : found) vendors.push_back(account->mailVendor);
  CVendorListDialog dialog(IDC_ACCOUNT_DETECTED_LIST, vendors);
  const INT_PTR result = dialog.Run(services.module, IDD_ACCOUNT_DETECTED, owner);
  if (result == kChoseOther) return ChooseNewAccount(owner, services);
  if (result != IDOK) return nullptr;
  for (auto& account : found) {
    // When two detected accounts share a vendor, the first one found is taken.
    if (account->mailVendor != dialog.Chosen()) continue;
    TakeDetectedAccount(*account, services.mailPrograms, services.prompts, OwnerOf(owner));
    imported = true;
    // The chosen account is moved out of the vector, and the other detected accounts are destroyed
    // on return.
    return std::move(account);
  }
  // Reached only if no detected account has the chosen vendor.
  return nullptr;
}

std::unique_ptr<CMailAccount> ChooseNewAccount(HWND owner, CPageServices& services) {
  std::vector<std::int32_t> vendors;
  // Offers every vendor number from 0 up to kMailVendorCount - 1.
  for (std::int32_t vendor = 0; vendor < kMailVendorCount; ++vendor) vendors.push_back(vendor);
  CVendorListDialog dialog(IDC_ACCOUNT_VENDOR_LIST, vendors);
  if (dialog.Run(services.module, IDD_ACCOUNT_CREATE_NEW, owner) != IDOK) return nullptr;
  std::unique_ptr<CMailAccount> account = AccountForVendor(dialog.Chosen());
  // A null account is logged as an error and returned, so callers see nullptr as for a cancel.
  if (!account) services.log.AddError("Out of memory error");
  return account;
}

bool SetUpNew(HWND owner, CMailAccount& account, bool offerImport, CPageServices& services,
              const CAccountList* workingList) {
  // The account is prepared before the sheet opens and stays prepared even if the sheet is
  // cancelled.
  PrepareNewAccount(account, offerImport, services.mailPrograms, services.prompts, OwnerOf(owner));
  return EditProperties(owner, account, services, workingList);
}

bool EditProperties(HWND owner, CMailAccount& account, CPageServices& services,
                    const CAccountList* workingList) {
  // Accounts that are neither MAPI nor server accounts get no sheet and return false. An account
  // that is both is treated as MAPI.
  auto* mapi = dynamic_cast<CMapiAccount*>(&account);
  auto* server = dynamic_cast<CServerAccount*>(&account);
  if (!mapi && !server) return false;

  CAccountSheet sheet(mapi != nullptr, services.prompts);
  // The validation's prompts go through the sheet, so every check's message brings the applying
  // page forward first.
  CAccountValidation validation{sheet};
  validation.pages = &sheet;
  validation.workingList = workingList;

  CGeneralSetupPage general(account, sheet, validation);
  std::unique_ptr<CMapiSetupPage> mapiPage;
  std::unique_ptr<CServerSetupPage> serverPage;
  CPropertyPageBase* mailbox = nullptr;
  if (mapi) {
    mapiPage = std::make_unique<CMapiSetupPage>(*mapi, services.mapiProfiles, sheet, validation);
    mailbox = mapiPage.get();
  } else {
    serverPage = std::make_unique<CServerSetupPage>(*server, services.settings, sheet, validation);
    mailbox = serverPage.get();
  }
  // The pointer is null for server accounts, making dial-option changes a no-op there. connection
  // is declared after mapiPage, so it is destroyed first and its callback never outlives the page
  // it points at.
  CMapiSetupPage* followsDialOption = mapiPage.get();
  std::unique_ptr<CPropertyPageBase> connection =
      MakeConnectionPage(account, services, validation, [followsDialOption](bool dialupChosen) {
        if (followsDialOption) followsDialOption->FollowDialOption(dialupChosen);
      });
  // These slots must follow the same order as the descriptions below and PageOfField's indices.
  sheet.pages[0] = &general;
  sheet.pages[1] = mailbox;
  sheet.pages[2] = connection.get();

  PROPSHEETPAGEW pages[kAccountPageCount] = {
      DescribePage(general, services.module, IDD_ACCOUNT_GENERAL_SETUP, L"General Setup", IDI_PAGE_GENERAL),
      DescribePage(*mailbox, services.module,
                   mapi ? IDD_ACCOUNT_MAPI_MAILBOX_SETUP : IDD_ACCOUNT_MAILBOX_SETUP, L"Mailbox Setup",
                   IDI_PAGE_MAILBOX_SETUP),
      DescribePage(*connection, services.module, IDD_CONNECTION_PAGE, L"Connection", IDI_PAGE_CONNECTION),
  };
  // The caption string lives in this scope, so its pointer stays valid until the modal sheet
  // returns.
  const std::wstring caption = Widen(account.name + " Properties");
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  // Hiding Apply means each page's OnApply runs only from OK. The callback creates every page at
  // start, so OK reaches all of them.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP | PSH_USECALLBACK;
  header.pfnCallback = MakeEveryPage;
  header.hwndParent = owner;
  header.hInstance = services.module;
  header.pszCaption = caption.c_str();
  header.nPages = kAccountPageCount;
  header.nStartPage = 0;
  header.ppsp = pages;
  const bool accepted = RunModalPropertySheet(header);
  // True only when the sheet reports acceptance and no page recorded a cancel.
  return accepted && !sheet.cancelled;
}

}  // namespace tw
