/*
 * Puts the schedule rules on Windows controls: a property page listing the schedule and three
 * modal dialogs for a check entry, a suspend entry and the start check. Each dialog opens its
 * values with the matching Open function, shows them, and on a click reads the controls back into
 * values, runs the matching Click function and writes the result to the controls. On OK it runs
 * the Accept function and closes only when that succeeds, otherwise focusing the refused field.
 * The page reloads its model from the working copy each time it becomes active, edits model
 * entries through the dialogs and marks accepted edits. It commits once on leaving or apply, and
 * asks before the sheet cancels.
 */
#include "schedule_page_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "check_list_win32.h"
#include "global_settings.h"
#include "help_topics.h"
#include "resource.h"
#include "schedule_page.h"
#include "utf.h"

namespace tw {

namespace {

// Character limit of the time and interval edits.
constexpr std::size_t kFieldTextLimit = 20;

struct CDayBox {
  int id;
  std::uint32_t bit;
};
// Each day box with its bit in the days mask, Monday 1 through Sunday 64; ShowDays and ShownDays
// walk this table both ways.
constexpr CDayBox kDayBoxes[] = {
    {IDC_SCHEDULE_MON, 1},  {IDC_SCHEDULE_TUE, 2},  {IDC_SCHEDULE_WED, 4},  {IDC_SCHEDULE_THU, 8},
    {IDC_SCHEDULE_FRI, 16}, {IDC_SCHEDULE_SAT, 32}, {IDC_SCHEDULE_SUN, 64},
};

// A time edit with its "AM" and "PM" buttons.
struct CTimeControls {
  int edit, am, pm;
};
constexpr CTimeControls kOnceTime{IDC_SCHEDULE_ONCE_TIME, IDC_SCHEDULE_ONCE_AM, IDC_SCHEDULE_ONCE_PM};
constexpr CTimeControls kFromTime{IDC_SCHEDULE_FROM_TIME, IDC_SCHEDULE_FROM_AM, IDC_SCHEDULE_FROM_PM};
constexpr CTimeControls kToTime{IDC_SCHEDULE_TO_TIME, IDC_SCHEDULE_TO_AM, IDC_SCHEDULE_TO_PM};

// Maps the field named by a refused OK to its control; None gives 0, which Refused takes as
// nothing to focus.
int ControlOf(ScheduleField field) {
  switch (field) {
    case ScheduleField::TimeOnce: return IDC_SCHEDULE_ONCE_TIME;
    case ScheduleField::TimeStart: return IDC_SCHEDULE_FROM_TIME;
    case ScheduleField::TimeStop: return IDC_SCHEDULE_TO_TIME;
    case ScheduleField::Interval: return IDC_SCHEDULE_INTERVAL;
    case ScheduleField::Accounts: return IDC_SCHEDULE_ACCOUNTS;
    default: return 0;
  }
}

// What the entry dialogs share: times, days and the check list's drawing. Radio buttons are set
// one by one: CheckRadioButton would reach the boxes of a check list too.
class CEntryDialog : public CDialogBase {
 protected:
  CEntryDialog(DWORD helpTopic, CPageServices& services) : CDialogBase(helpTopic), m_services(services) {}

  // The dialog's window owns its message boxes.
  PromptOwner Owner() const { return reinterpret_cast<PromptOwner>(Handle()); }

  void ShowTime(const CTimeControls& controls, const CTimeField& field) {
    LimitItemText(controls.edit, kFieldTextLimit);
    SetItemText(controls.edit, field.text);
    SetItemChecked(controls.am, field.am);
    SetItemChecked(controls.pm, !field.am);
  }
  // Only the AM button is read; with PM checked, am is false.
  CTimeField ShownTime(const CTimeControls& controls) const {
    return {ItemText(controls.edit), IsItemChecked(controls.am)};
  }
  void EnableTime(const CTimeControls& controls, bool enabled) {
    EnableItem(controls.edit, enabled);
    EnableItem(controls.am, enabled);
    EnableItem(controls.pm, enabled);
  }
  void ShowDays(std::uint32_t days) {
    for (const CDayBox& box : kDayBoxes) SetItemChecked(box.id, (days & box.bit) != 0);
  }
  std::uint32_t ShownDays() const {
    std::uint32_t days = 0;
    for (const CDayBox& box : kDayBoxes)
      if (IsItemChecked(box.id)) days |= box.bit;
    return days;
  }
  void Refused(ScheduleField focus) {
    if (const int id = ControlOf(focus)) FocusItem(id);
  }

  // The check list's texts and boxes.
  void FillList(CCheckList& list, const std::vector<CScheduleAccountItem>& items) {
    for (const CScheduleAccountItem& item : items) {
      const int at = list.Add(Widen(item.name));
      list.SetChecked(at, item.checked);
      list.SetValue(at, item.value);
    }
  }
  std::vector<CScheduleAccountItem> ShownList(const CCheckList& list) const {
    std::vector<CScheduleAccountItem> items;
    for (int i = 0; i < list.Count(); ++i)
      items.push_back({Narrow(list.Text(i)), list.IsChecked(i), list.Value(i)});
    return items;
  }

  CPageServices& m_services;
};

class CScheduleEntryDialog : public CEntryDialog {
 public:
  CScheduleEntryDialog(CScheduleEntry& entry, const CAccountList& accounts, CPageServices& services)
      : CEntryDialog(HELP_TOPIC_SCHEDULE_ENTRY, services), m_entry(entry), m_accounts(accounts) {}

  // True only when the dialog ended through End(IDOK), that is after an accepted OK.
  bool Run(HWND owner) { return RunModal(m_services.module, IDD_SCHEDULE_ENTRY, owner) == IDOK; }

 protected:
  BOOL OnInit() override {
    // m_values keeps what no control holds, such as dialAll and everyNeverDials, for Shown to
    // start from.
    m_values = OpenScheduleEntry(m_entry, m_accounts);
    HWND unit = Item(IDC_SCHEDULE_UNIT);
    // Added in this order so Minutes is 0 and Hours 1, the indexes of unit.
    SendMessageW(unit, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Minutes"));
    SendMessageW(unit, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Hours"));
    SendMessageW(unit, CB_SETCURSEL, static_cast<WPARAM>(m_values.unit), 0);
    // The check list must exist before FillList and SetSelection use it.
    m_list.Create(Handle(), IDC_SCHEDULE_ACCOUNTS);
    FillList(m_list, m_values.accounts);
    SetItemChecked(IDC_SCHEDULE_AT, m_values.once);
    SetItemChecked(IDC_SCHEDULE_EVERY, !m_values.once);
    ShowTime(kOnceTime, m_values.timeOnce);
    ShowTime(kFromTime, m_values.timeStart);
    ShowTime(kToTime, m_values.timeStop);
    LimitItemText(IDC_SCHEDULE_INTERVAL, kFieldTextLimit);
    SetItemText(IDC_SCHEDULE_INTERVAL, m_values.interval);
    ShowDays(m_values.days);
    SetItemChecked(IDC_SCHEDULE_ALL_ACCOUNTS, m_values.checkAll);
    if (m_values.selected >= 0) m_list.SetSelection(m_values.selected);
    // Opening keeps the box's own text for all accounts; this runs after the Check All box and
    // selection are set because it reads them back through Shown.
    ShowOptionLine(true);
    // Enable reads the At / Every buttons, so it follows setting them.
    Enable();
    return TRUE;
  }

  bool OnCommand(int id, int code, HWND) override {
    switch (id) {
      case IDC_SCHEDULE_AT:
      case IDC_SCHEDULE_EVERY:
        if (code == BN_CLICKED) Enable();
        return true;
      case IDC_SCHEDULE_ACCOUNTS:
        // A new selection brings that account's text, box and enabling to the option line.
        if (code == LBN_SELCHANGE) ShowOptionLine(false);
        return true;
      case IDC_SCHEDULE_ALL_ACCOUNTS:
        if (code == BN_CLICKED) ClickCheckAll();
        return true;
      case IDC_SCHEDULE_ONLY_CONNECTED:
        if (code == BN_CLICKED) ClickOption();
        return true;
      case IDOK: Accept(); return true;
      case IDCANCEL: End(IDCANCEL); return true;
      default: return false;
    }
  }

  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // The accounts list is owner-drawn; its WM_DRAWITEM carries the control id in wParam and is
    // handed to the check list.
    if (msg != WM_DRAWITEM || wParam != IDC_SCHEDULE_ACCOUNTS) return false;
    m_list.Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return true;
  }

  void OnDestroyed() override { m_list.Destroy(); }

 private:
  // Starts from m_values to carry dialAll and everyNeverDials, then takes every other value from
  // the controls.
  CScheduleEntryValues Shown() const {
    CScheduleEntryValues values = m_values;
    values.once = IsItemChecked(IDC_SCHEDULE_AT);
    values.timeOnce = ShownTime(kOnceTime);
    values.timeStart = ShownTime(kFromTime);
    values.timeStop = ShownTime(kToTime);
    values.interval = ItemText(IDC_SCHEDULE_INTERVAL);
    values.unit = static_cast<int>(SendDlgItemMessageW(Handle(), IDC_SCHEDULE_UNIT, CB_GETCURSEL, 0, 0));
    values.days = ShownDays();
    values.checkAll = IsItemChecked(IDC_SCHEDULE_ALL_ACCOUNTS);
    values.accounts = ShownList(m_list);
    values.selected = m_list.Selection();
    return values;
  }

  void Enable() {
    const CScheduleEntryEnabling enabling = ScheduleEntryEnabling(Shown());
    EnableTime(kOnceTime, enabling.onceTime);
    EnableItem(IDC_SCHEDULE_INTERVAL, enabling.everyFields);
    EnableItem(IDC_SCHEDULE_UNIT, enabling.everyFields);
    EnableTime(kFromTime, enabling.everyFields);
    EnableTime(kToTime, enabling.everyFields);
    EnableItem(IDC_SCHEDULE_ACCOUNTS, enabling.list);
  }

  void ShowOptionLine(bool opening) {
    const CScheduleOptionLine line = ScheduleOptionLine(Shown(), opening);
    if (!line.text.empty()) SetItemText(IDC_SCHEDULE_ONLY_CONNECTED, line.text);
    SetItemChecked(IDC_SCHEDULE_ONLY_CONNECTED, line.checked);
    EnableItem(IDC_SCHEDULE_ONLY_CONNECTED, line.enabled);
  }

  // ClickScheduleOption changes either dialAll or the selected account's value; dialAll goes back
  // to m_values because Shown reads it from there, and the value goes into the list item so the
  // next Shown sees it.
  void ClickOption() {
    CScheduleEntryValues values = Shown();
    ClickScheduleOption(values, IsItemChecked(IDC_SCHEDULE_ONLY_CONNECTED));
    m_values.dialAll = values.dialAll;
    if (values.selected >= 0)
      m_list.SetValue(values.selected, values.accounts[static_cast<std::size_t>(values.selected)].value);
  }

  // The list's boxes are rewritten from the result; the selection is set before ShowOptionLine
  // because the line names the selected account, which is the first one after turning Check All
  // off.
  void ClickCheckAll() {
    CScheduleEntryValues values = Shown();
    ClickScheduleCheckAll(values, values.checkAll);
    for (std::size_t i = 0; i < values.accounts.size(); ++i)
      m_list.SetChecked(static_cast<int>(i), values.accounts[i].checked);
    if (values.selected >= 0) m_list.SetSelection(values.selected);
    Enable();
    ShowOptionLine(false);
  }

  void Accept() {
    ScheduleField focus = ScheduleField::None;
    // On refusal the entry is untouched and the dialog stays open with focus on the named field.
    if (AcceptScheduleEntry(Shown(), m_accounts, m_entry, m_services.prompts, Owner(), focus))
      End(IDOK);
    else
      Refused(focus);
  }

  CScheduleEntry& m_entry;
  const CAccountList& m_accounts;
  CScheduleEntryValues m_values;  // as opened; the all-accounts dial choice lives here
  CCheckList m_list;
};

class CSuspendEntryDialog : public CEntryDialog {
 public:
  CSuspendEntryDialog(CScheduleEntry& entry, CPageServices& services)
      : CEntryDialog(HELP_TOPIC_SUSPEND_ENTRY, services), m_entry(entry) {}

  bool Run(HWND owner) { return RunModal(m_services.module, IDD_SCHEDULE_SUSPEND_ENTRY, owner) == IDOK; }

 protected:
  BOOL OnInit() override {
    const CSuspendEntryValues values = OpenSuspendEntry(m_entry);
    ShowTime(kFromTime, values.timeStart);
    ShowTime(kToTime, values.timeStop);
    ShowDays(values.days);
    return TRUE;
  }

  bool OnCommand(int id, int, HWND) override {
    switch (id) {
      case IDOK: {
        ScheduleField focus = ScheduleField::None;
        // Read from the controls only at OK; this dialog keeps no values of its own.
        const CSuspendEntryValues values{ShownTime(kFromTime), ShownTime(kToTime), ShownDays()};
        if (AcceptSuspendEntry(values, m_entry, m_services.prompts, Owner(), focus))
          End(IDOK);
        else
          Refused(focus);
        return true;
      }
      case IDCANCEL: End(IDCANCEL); return true;
      default: return false;
    }
  }

 private:
  CScheduleEntry& m_entry;
};

class CStartCheckDialog : public CEntryDialog {
 public:
  CStartCheckDialog(CAccountList& accounts, CPageServices& services)
      : CEntryDialog(HELP_TOPIC_START_CHECK, services), m_accounts(accounts) {}

  bool Run(HWND owner) { return RunModal(m_services.module, IDD_SCHEDULE_START_CHECK, owner) == IDOK; }

 protected:
  BOOL OnInit() override {
    const CStartCheckValues values = OpenStartCheck(m_accounts);
    m_list.Create(Handle(), IDC_START_CHECK_ACCOUNTS);
    FillList(m_list, values.accounts);
    SetItemChecked(IDC_START_CHECK_ALL, values.checkAll);
    EnableItem(IDC_START_CHECK_ACCOUNTS, !values.checkAll);
    return TRUE;
  }

  bool OnCommand(int id, int code, HWND) override {
    switch (id) {
      case IDC_START_CHECK_ALL:
        if (code == BN_CLICKED) ClickCheckAll();
        return true;
      case IDOK:
        // Nothing is checked here: OK always writes the choices and closes.
        AcceptStartCheck(Shown(), m_accounts);
        End(IDOK);
        return true;
      case IDCANCEL: End(IDCANCEL); return true;
      default: return false;
    }
  }

  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != WM_DRAWITEM || wParam != IDC_START_CHECK_ACCOUNTS) return false;
    m_list.Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return true;
  }

  void OnDestroyed() override { m_list.Destroy(); }

 private:
  CStartCheckValues Shown() const { return {IsItemChecked(IDC_START_CHECK_ALL), ShownList(m_list)}; }

  void ClickCheckAll() {
    CStartCheckValues values = Shown();
    ClickStartCheckAll(values, values.checkAll);
    for (std::size_t i = 0; i < values.accounts.size(); ++i)
      m_list.SetChecked(static_cast<int>(i), values.accounts[i].checked);
    // With Check All on, every item is also deselected (LB_SETSEL with index -1).
    if (values.checkAll) SendMessageW(m_list.List(), LB_SETSEL, FALSE, -1);
    EnableItem(IDC_START_CHECK_ACCOUNTS, !values.checkAll);
  }

  CAccountList& m_accounts;
  CCheckList m_list;
};

class CSchedulePage : public CPropertyPageBase {
 public:
  CSchedulePage(CPropertiesWorkingCopy& copy, CPageServices& services)
      : CPropertyPageBase(HELP_TOPIC_SCHEDULE), m_copy(copy), m_services(services) {}

 protected:
  BOOL OnInit() override {
    // Subclass id 1 with this page as reference data, so ListKeys can reach the page.
    SetWindowSubclass(List(), ListKeys, 1, reinterpret_cast<DWORD_PTR>(this));
    return TRUE;
  }

  bool OnSetActive() override {
    // Records this page as the last shown, then reloads the model from the working copy on each
    // visit so changes made on other pages appear.
    m_services.settings.lastPropPage = kSchedulePageIndex;
    m_model.Activate(m_copy);
    m_active = true;
    Fill();
    return true;
  }
  bool OnKillActive() override {
    // Leaving and applying both commit; m_active makes whichever comes second do nothing.
    Leave();
    return true;
  }
  bool OnApply() override {
    Leave();
    return true;
  }

  bool OnNotify(const NMHDR& header, LRESULT& result) override {
    if (header.code == PSN_QUERYCANCEL) {
      // TRUE for PSN_QUERYCANCEL keeps the sheet open, which is what happens when ConfirmCancel
      // reports that the user wants the changes kept.
      result = m_model.ConfirmCancel(m_services.prompts, Owner()) ? FALSE : TRUE;
      return true;
    }
    return CPropertyPageBase::OnNotify(header, result);
  }

  bool OnCommand(int id, int code, HWND) override {
    switch (id) {
      case IDC_SCHEDULE_LIST:
        if (code == LBN_SELCHANGE) UpdateButtons();
        if (code == LBN_DBLCLK) Edit();
        // Regaining focus redraws the selected line from its entry and the current accounts.
        if (code == LBN_SETFOCUS && Selection() >= 0) Rebuild(Selection());
        return true;
      // The menu's choice arrives back here as ID_SCHEDULE_ADD_CHECK or ID_SCHEDULE_ADD_SUSPEND.
      case IDC_SCHEDULE_ADD: ShowAddMenu(); return true;
      case ID_SCHEDULE_ADD_CHECK: Add(CScheduleEntry::CheckEvery); return true;
      case ID_SCHEDULE_ADD_SUSPEND: Add(CScheduleEntry::SuspendPeriod); return true;
      case IDC_SCHEDULE_EDIT: Edit(); return true;
      case IDC_SCHEDULE_REMOVE: Remove(); return true;
      case IDC_SCHEDULE_START_CHECK:
        // The start-check dialog edits the working copy's accounts directly, not the model; an OK
        // still marks the page changed so Cancel asks.
        if (CStartCheckDialog(m_copy.accounts, m_services).Run(Sheet())) m_model.MarkChanged();
        return true;
      default: return false;
    }
  }

  // Afterwards Add does nothing and Leave commits nothing.
  void OnDestroyed() override { m_active = false; }

 private:
  static LRESULT CALLBACK ListKeys(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR self) {
    // Delete removes the selected entry, asking first, and is not passed on to the list.
    if (msg == WM_KEYDOWN && wParam == VK_DELETE) {
      reinterpret_cast<CSchedulePage*>(self)->Remove();
      return 0;
    }
    // The subclass is removed on the window's last message.
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, ListKeys, 1);
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }

  HWND List() const { return Item(IDC_SCHEDULE_LIST); }
  HWND Sheet() const { return GetParent(Handle()); }
  PromptOwner Owner() const { return reinterpret_cast<PromptOwner>(Handle()); }
  // LB_GETCURSEL gives LB_ERR, -1, when nothing is selected, so a negative value means no
  // selection.
  int Selection() const { return static_cast<int>(SendMessageW(List(), LB_GETCURSEL, 0, 0)); }

  // The page-local schedule goes into the working copy once per visit.
  void Leave() {
    if (!m_active) return;
    m_model.Commit(m_copy);
    m_active = false;
  }

  void Fill() {
    SendMessageW(List(), LB_RESETCONTENT, 0, 0);
    for (const std::string& line : m_model.Lines(m_copy.accounts))
      SendMessageW(List(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(line).c_str()));
    // Selects the first line; an empty list has none, leaving Edit and Remove disabled.
    SendMessageW(List(), LB_SETCURSEL, 0, 0);
    FitWidth();
    UpdateButtons();
  }

  // Long lines can be scrolled to.
  void FitWidth() {
    HDC dc = GetDC(List());
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(List(), WM_GETFONT, 0, 0)));
    int widest = 0;
    const int count = static_cast<int>(SendMessageW(List(), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // Room for the terminating null LB_GETTEXT writes; wcslen then measures without it.
      std::wstring text(static_cast<std::size_t>(SendMessageW(List(), LB_GETTEXTLEN, i, 0)) + 1, L'\0');
      SendMessageW(List(), LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
      SIZE size{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(wcslen(text.c_str())), &size);
      widest = std::max(widest, static_cast<int>(size.cx));
    }
    SelectObject(dc, old);
    ReleaseDC(List(), dc);
    // Four pixels beyond the widest line, so the list scrolls sideways to the end of any line.
    SendMessageW(List(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 4), 0);
  }

  void UpdateButtons() {
    const bool selected = Selection() >= 0;
    EnableItem(IDC_SCHEDULE_EDIT, selected);
    EnableItem(IDC_SCHEDULE_REMOVE, selected);
  }

  // The item's line from its entry, selected.
  void Rebuild(int index) {
    // Deleting and reinserting at the same index replaces the text while keeping the list's order
    // in step with the model's.
    SendMessageW(List(), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    const std::wstring line = Widen(m_model.Line(static_cast<std::size_t>(index), m_copy.accounts));
    SendMessageW(List(), LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line.c_str()));
    SendMessageW(List(), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    FitWidth();
  }

  void ShowAddMenu() {
    HMENU menus = LoadMenuW(m_services.module, MAKEINTRESOURCEW(IDR_MENUS));
    if (!menus) return;
    RECT button{};
    GetWindowRect(Item(IDC_SCHEDULE_ADD), &button);
    // The choice comes back as the page's own command.
    TrackPopupMenu(GetSubMenu(menus, MENU_POSITION_SCHEDULE), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON,
                   button.left, button.bottom, 0, Handle(), nullptr);
    DestroyMenu(menus);
  }

  // Only while the model holds the page's schedule.
  void Add(std::int32_t eventType) {
    if (!m_active) return;
    const std::size_t index = m_model.Add(eventType);
    const std::wstring line = Widen(m_model.Line(index, m_copy.accounts));
    SendMessageW(List(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    // The model's new index is used as the list index, so the list must hold the model's lines in
    // the model's order.
    SendMessageW(List(), LB_SETCURSEL, index, 0);
    UpdateButtons();
    // Opens the dialog on the new entry at once; cancelling it keeps the entry with its defaults
    // and marks nothing changed.
    Edit();
  }

  void Edit() {
    const int index = Selection();
    if (index < 0) return;
    Rebuild(index);
    CScheduleEntry* entry = m_model.Entry(static_cast<std::size_t>(index));
    if (!entry) return;
    // Suspend entries get the suspend dialog; every other type gets the schedule entry dialog.
    const bool accepted = entry->eventType == CScheduleEntry::SuspendPeriod
                              ? CSuspendEntryDialog(*entry, m_services).Run(Sheet())
                              : CScheduleEntryDialog(*entry, m_copy.accounts, m_services).Run(Sheet());
    if (accepted) m_model.MarkChanged();
    Rebuild(index);
  }

  void Remove() {
    const int index = Selection();
    if (index < 0) return;
    Rebuild(index);
    const std::size_t before = m_model.Count();
    const int next = m_model.Remove(index, m_services.prompts, Owner());
    // Remove returns the same index when declined and when the next entry moves into place
    // (removing 1 of 3 gives 1), so only the count tells whether anything was removed.
    if (m_model.Count() == before) return;
    SendMessageW(List(), LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    // A next of -1 clears the list's selection.
    SendMessageW(List(), LB_SETCURSEL, static_cast<WPARAM>(next), 0);
    UpdateButtons();
  }

  CPropertiesWorkingCopy& m_copy;
  CPageServices& m_services;
  CSchedulePageModel m_model;
  bool m_active = false;  // between becoming active and leaving: the model holds the page's schedule
};

}  // namespace

// The sheet gets the page through this, sharing the working copy and services it was given.
std::unique_ptr<CPropertyPageBase> MakeSchedulePage(CPropertiesWorkingCopy& copy, CPageServices& services) {
  return std::make_unique<CSchedulePage>(copy, services);
}

}  // namespace tw
