/*
 * A Win32 property page that edits an account's dial option and dial-up settings, while the
 * decisions are made by the rule functions it calls (OpenConnectionPage, ChooseDialOption,
 * ChooseStayConnected, ChooseRedialWhenBusy, ChoosePrompt, AcceptConnection). OnInit fills the
 * lists, limits text lengths, loads m_state from the account and copies its fields into the
 * controls. Each handled notification follows the same order: ReadFields copies every control into
 * m_state.fields, a rule updates m_state, and Show writes back the selections, the prompt box, the
 * enabling and any focus. The rules work only on m_state, so skipping ReadFields would hand them
 * stale values. OnApply reads the fields once more and lets AcceptConnection decide whether the
 * sheet may close.
 */
#include "connection_page_win32.h"

#include <cstddef>
#include <string>
#include <utility>

#include "connection_page.h"
#include "help_topics.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// The controls of ConnectionControl, in its order.
constexpr int kControlIds[kConnectionControlCount] = {
    IDC_CONN_DIAL_OPTIONS,   IDC_CONN_ENTRY,          IDC_CONN_USER,           IDC_CONN_PASSWORD,
    IDC_CONN_STAY_CONNECTED, IDC_CONN_PROMPT,         IDC_CONN_PROMPT_SECONDS, IDC_CONN_REDIAL_WHEN_BUSY,
    IDC_CONN_REDIAL_TRIES,   IDC_CONN_REDIAL_MINUTES, IDC_CONN_REDIAL_SECONDS};

// Uses the enum's underlying value as an index into kControlIds, so the enum order and the array
// order must match and the value must be below kConnectionControlCount.
int ControlId(ConnectionControl control) {
  return kControlIds[static_cast<std::size_t>(control)];
}

// Holds references to the account, services and validation, so these must outlive the page;
// m_state is the working copy that the rules read and change.
class CConnectionPage : public CPropertyPageBase {
 public:
  CConnectionPage(CMailAccount& account, CPageServices& services, CAccountValidation& validation,
                  std::function<void(bool)> onDialupChosen)
      : CPropertyPageBase(HELP_TOPIC_CONNECTION),
        m_account(account),
        m_services(services),
        m_validation(validation),
        m_onDialupChosen(std::move(onDialupChosen)) {}

 protected:
  // Sets the validation owner first, so prompts raised during loading or later checks are owned by
  // the sheet.
  BOOL OnInit() override {
    m_validation.owner = Owner();
    FillList(IDC_CONN_DIAL_OPTIONS, kDialOptionChoices, kDialOptionChoiceCount);
    FillList(IDC_CONN_STAY_CONNECTED, kStayConnectedChoices, kStayConnectedChoiceCount);
    for (std::size_t i = 0; i < kConnectionControlCount; ++i) {
      const auto control = static_cast<ConnectionControl>(i);
      const std::size_t limit = ConnectionTextLimit(control);
      // A limit of zero leaves the control unlimited.
      if (!limit) continue;
      // The entry control is a combo box, so it takes CB_LIMITTEXT instead of the edit-control
      // limit.
      if (control == ConnectionControl::Entry)
        SendDlgItemMessageW(Handle(), kControlIds[i], CB_LIMITTEXT, limit, 0);
      else
        LimitItemText(kControlIds[i], limit);
    }

    m_state = OpenConnectionPage(m_account, m_services.dialup, m_services.prompts, Owner());
    const CConnectionFields& fields = m_state.fields;
    // The dial option, entry and prompt box are not set here; Show sets them from m_state once the
    // entry list is filled.
    SetItemText(IDC_CONN_USER, fields.user);
    SetItemText(IDC_CONN_PASSWORD, fields.password);
    SetItemText(IDC_CONN_PROMPT_SECONDS, fields.promptSeconds);
    SetItemText(IDC_CONN_REDIAL_TRIES, fields.redialTries);
    SetItemText(IDC_CONN_REDIAL_MINUTES, fields.redialMinutes);
    SetItemText(IDC_CONN_REDIAL_SECONDS, fields.redialSeconds);
    SetItemChecked(IDC_CONN_REDIAL_WHEN_BUSY, fields.redialWhenBusy);
    Select(IDC_CONN_STAY_CONNECTED, fields.stayConnected);
    // ShowEntries must run before Show, because Show looks up the entry's text in that list.
    ShowEntries();
    Show();
    return TRUE;
  }

  bool OnCommand(int id, int code, HWND) override {
    if (id == IDC_CONN_DIAL_OPTIONS && code == CBN_SELCHANGE) {
      ReadFields();
      // The entry list is refilled only when this choice loaded the entries for the first time.
      const bool wereLoaded = m_state.entriesLoaded;
      const bool dialupChosen = ChooseDialOption(m_state, m_state.fields.dialOption, m_account,
                                                 m_services.dialup, m_services.prompts, Owner());
      if (!wereLoaded && m_state.entriesLoaded) ShowEntries();
      Show();
      // Only MAPI accounts with a listener hear the result; in the tests, choosing a dial-up
      // option without dial-up support reports false.
      if (m_account.Kind() == kMailSystemMapi && m_onDialupChosen) m_onDialupChosen(dialupChosen);
      return true;
    }
    if (id == IDC_CONN_STAY_CONNECTED && code == CBN_SELCHANGE) {
      ReadFields();
      ChooseStayConnected(m_state, m_state.fields.stayConnected);
      Show();
      return true;
    }
    if (id == IDC_CONN_REDIAL_WHEN_BUSY && code == BN_CLICKED) {
      ReadFields();
      ChooseRedialWhenBusy(m_state, m_state.fields.redialWhenBusy);
      Show();
      return true;
    }
    if (id == IDC_CONN_PROMPT && code == BN_CLICKED) {
      ReadFields();
      ChoosePrompt(m_state, m_state.fields.prompt);
      Show();
      return true;
    }
    // Any other command is left unhandled here.
    return false;
  }

  // Returns the rule's verdict; in the tests, a false verdict keeps the sheet open after OK.
  bool OnApply() override {
    ReadFields();
    const CConnectionOutcome outcome =
        AcceptConnection(m_state.fields, m_account, m_services.dialup, m_validation, Owner());
    // The sheet is raised only when the page refuses and the outcome names a control, so the user
    // sees the field to correct.
    if (!outcome.accepted && outcome.focus) BringForward();
    // Focus moves to the named control whether or not the page accepted.
    if (outcome.focus) FocusItem(ControlId(*outcome.focus));
    return outcome.accepted;
  }

 private:
  // The sheet owns every question, so it stays disabled while one waits.
  PromptOwner Owner() const { return reinterpret_cast<PromptOwner>(GetParent(Handle())); }

  // The widened string is a temporary that lasts to the end of the full expression, so its c_str()
  // stays valid for the synchronous send.
  void FillList(int id, const char* const* texts, int count) {
    for (int i = 0; i < count; ++i)
      SendDlgItemMessageW(Handle(), id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(texts[i]).c_str()));
  }

  void Select(int id, int index) {
    SendDlgItemMessageW(Handle(), id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }

  // Returns CB_ERR (-1) when nothing is selected, so the fields can hold -1.
  int Selection(int id) const {
    return static_cast<int>(SendDlgItemMessageW(Handle(), id, CB_GETCURSEL, 0, 0));
  }

  // Clears the list first, so calling this again never duplicates entries.
  void ShowEntries() {
    SendDlgItemMessageW(Handle(), IDC_CONN_ENTRY, CB_RESETCONTENT, 0, 0);
    for (const std::string& entry : m_state.entries)
      SendDlgItemMessageW(Handle(), IDC_CONN_ENTRY, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(Widen(entry).c_str()));
  }

  void ReadFields() {
    CConnectionFields& fields = m_state.fields;
    fields.dialOption = Selection(IDC_CONN_DIAL_OPTIONS);
    fields.entry = ItemText(IDC_CONN_ENTRY);
    fields.user = ItemText(IDC_CONN_USER);
    fields.password = SecretItemText(IDC_CONN_PASSWORD);
    fields.stayConnected = Selection(IDC_CONN_STAY_CONNECTED);
    fields.prompt = IsItemChecked(IDC_CONN_PROMPT);
    fields.promptSeconds = ItemText(IDC_CONN_PROMPT_SECONDS);
    fields.redialWhenBusy = IsItemChecked(IDC_CONN_REDIAL_WHEN_BUSY);
    fields.redialTries = ItemText(IDC_CONN_REDIAL_TRIES);
    fields.redialMinutes = ItemText(IDC_CONN_REDIAL_MINUTES);
    fields.redialSeconds = ItemText(IDC_CONN_REDIAL_SECONDS);
  }

  // What the rules may have changed: the selections, the prompt box and the enabling.
  void Show() {
    Select(IDC_CONN_DIAL_OPTIONS, m_state.fields.dialOption);
    // An empty entry skips the lookup and clears the selection. Otherwise the search starts at
    // index -1, which covers the whole list; with entries {"Office"} and entry "Office" it selects
    // index 0.
    const LRESULT entry =
        m_state.fields.entry.empty()
            ? CB_ERR
            : SendDlgItemMessageW(Handle(), IDC_CONN_ENTRY, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(Widen(m_state.fields.entry).c_str()));
    Select(IDC_CONN_ENTRY, entry == CB_ERR ? -1 : static_cast<int>(entry));
    SetItemChecked(IDC_CONN_PROMPT, m_state.fields.prompt);
    // m_state.enabled is indexed in the same order as kControlIds.
    for (std::size_t i = 0; i < kConnectionControlCount; ++i) EnableItem(kControlIds[i], m_state.enabled[i]);
    if (m_state.focus) FocusItem(ControlId(*m_state.focus));
    // A requested focus is used once and then cleared, so later Show calls leave focus where the
    // user put it.
    m_state.focus.reset();
  }

  CMailAccount& m_account;
  CPageServices& m_services;
  CAccountValidation& m_validation;
  std::function<void(bool)> m_onDialupChosen;
  CConnectionPageState m_state;
};

}  // namespace

// The only way to create the page; the concrete class stays private to this file.
std::unique_ptr<CPropertyPageBase> MakeConnectionPage(CMailAccount& account, CPageServices& services,
                                                      CAccountValidation& validation,
                                                      std::function<void(bool dialupChosen)> onDialupChosen) {
  return std::make_unique<CConnectionPage>(account, services, validation, std::move(onDialupChosen));
}

}  // namespace tw
