/*
 * Binds the Notification and Custom Notifications property pages to the plain-value functions of
 * notification_pages.h. On creation the default page fills its controls from
 * OpenDefaultNotification and refills the mail program box on each activation. It re-enables
 * dependent controls after clicks, and on Apply it passes the controls' values to
 * AcceptDefaultNotification, turning a refusal into a prompt and a focus. The custom page opens
 * fresh copies of the rules into a CRuleListEditor on each activation and mirrors them in an
 * owner-drawn check list whose boxes hold the marks. It writes the copies back once when the page
 * is left or applied, or drops them on Reset.
 */
#include "notification_pages_win32.h"

#include <prsht.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "check_list_win32.h"
#include "envelope_options_win32.h"
#include "global_settings.h"
#include "help_topics.h"
#include "media_file_dialog_win32.h"
#include "media_player.h"
#include "notification_page_controls_win32.h"
#include "notification_pages.h"
#include "notification_rule_sheet_win32.h"
#include "prompts.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// Posted to itself by a page that has nothing to edit, since a sheet cannot drop a page while
// creating it.
constexpr UINT kRemoveThisPage = WM_APP + 1;

// Edits the working copy's default record; the envelope and media buttons change the record at
// once, while the rest of the page changes it only on Apply.
class CDefaultNotificationPage : public CPropertyPageBase {
 public:
  CDefaultNotificationPage(CPropertiesWorkingCopy& copy, CPageServices& services)
      : CPropertyPageBase(HELP_TOPIC_DEFAULT_NOTIFICATION), m_copy(copy), m_services(services) {}

 protected:
  BOOL OnInit() override {
    // With nothing to show, removal is posted and the controls stay unfilled.
    if (!m_copy.notifications.Default()) {
      PostMessageW(Handle(), kRemoveThisPage, 0, 0);
      return TRUE;
    }
    const CDefaultNotificationValues v = OpenDefaultNotification(m_copy.notifications, m_copy.accounts);
    SetItemChecked(IDC_NOTIFY_ENVELOPE, v.envelope);
    SetItemChecked(IDC_NOTIFY_BEEP, v.beep);
    SetItemChecked(IDC_NOTIFY_RUN_MAIL, v.runMail);
    SetItemChecked(IDC_NOTIFY_MEDIA_FILE, v.mediaFile);
    SetItemChecked(IDC_NOTIFY_REPEAT, v.repeat);
    SetItemText(IDC_NOTIFY_MEDIA_PATH, v.mediaPath);
    SetItemNumber(IDC_NOTIFY_REPEAT_MINUTES, v.repeatMinutes);
    for (const char* choice : kUseDefaultChoices)
      SendDlgItemMessageW(Handle(), IDC_NOTIFY_USE_DEFAULT, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(Widen(choice).c_str()));
    // A useDefault of -1 is passed as CB_SETCURSEL's -1, which leaves no entry chosen.
    SendDlgItemMessageW(Handle(), IDC_NOTIFY_USE_DEFAULT, CB_SETCURSEL, static_cast<WPARAM>(v.useDefault), 0);
    EnableFollowers();
    return TRUE;
  }

  bool OnSetActive() override {
    m_services.settings.lastPropPage = kNotificationPageIndex;
    // The box is rebuilt on each activation from the working copy's accounts, choosing the
    // record's account name; an identifier that no account has gives an empty name.
    if (const CDefaultNotification* record = m_copy.notifications.Default())
      FillChoices(*this, IDC_NOTIFY_RUN_MAIL_ACCOUNT, MailProgramAccountNames(m_copy.accounts),
                  AccountNameOf(m_copy.accounts, record->RunMailAccountID));
    return true;
  }

  bool OnCommand(int id, int code, HWND) override {
    CDefaultNotification* record = m_copy.notifications.Default();
    // Only button clicks are handled, and none while the record is missing.
    if (code != BN_CLICKED || !record) return false;
    switch (id) {
      case IDC_NOTIFY_ENVELOPE_OPTIONS: RunEnvelopeOptions(m_services.module, Handle(), *record); return true;
      case IDC_NOTIFY_MEDIA_SELECT: {
        CMediaFileDialog dialog(*record, false, m_services);
        // The dialog changes the record; the edit box only shows the record's path after the
        // dialog was accepted.
        if (dialog.Run(Handle())) SetItemText(IDC_NOTIFY_MEDIA_PATH, record->MediaFilePath.value_or(""));
        return true;
      }
      case IDC_NOTIFY_MEDIA_PLAY:
        // Plays what the record holds, not what the edit box shows.
        m_services.media.PlayMediaFile(
            reinterpret_cast<DesktopWindow>(Handle()), record->MediaFilePath.value_or(""),
            record->MediaFileParams.value_or(""), record->MediaFileDir.value_or(""));
        return true;
      // Any other click, such as on a check box, re-derives which controls are enabled and is left
      // unhandled.
      default: EnableFollowers(); return false;
    }
  }

  bool OnMessage(UINT msg, WPARAM, LPARAM) override {
    if (msg != kRemoveThisPage) return false;
    HWND sheet = GetParent(Handle());
    // The page looks up its own index in the parent sheet so that it can be removed by index.
    PropSheet_RemovePage(sheet, PropSheet_HwndToIndex(sheet, Handle()), nullptr);
    return true;
  }

  bool OnApply() override {
    // With no default record there is nothing to check or store.
    if (!m_copy.notifications.Default()) return true;
    const auto refusal =
        AcceptDefaultNotification(Shown(), m_copy.accounts, MediaFileOnDisk, m_copy.notifications);
    if (!refusal.Refused()) return true;
    return Refuse(*this, m_services, refusal.text, refusal.caption, refusal.icon,
                  NotificationControl(refusal.focus));
  }

 private:
  CDefaultNotificationValues Shown() const {
    CDefaultNotificationValues v;
    v.envelope = IsItemChecked(IDC_NOTIFY_ENVELOPE);
    v.beep = IsItemChecked(IDC_NOTIFY_BEEP);
    v.runMail = IsItemChecked(IDC_NOTIFY_RUN_MAIL);
    v.mediaFile = IsItemChecked(IDC_NOTIFY_MEDIA_FILE);
    v.repeat = IsItemChecked(IDC_NOTIFY_REPEAT);
    v.runMailName = ChosenText(*this, IDC_NOTIFY_RUN_MAIL_ACCOUNT);
    v.mediaPath = ItemText(IDC_NOTIFY_MEDIA_PATH);
    // A minutes box that does not parse counts as 0.
    if (!ItemNumber(IDC_NOTIFY_REPEAT_MINUTES, v.repeatMinutes)) v.repeatMinutes = 0;
    const auto chosen = SendDlgItemMessageW(Handle(), IDC_NOTIFY_USE_DEFAULT, CB_GETCURSEL, 0, 0);
    // CB_ERR, which is -1, and any position past the three choices both become -1.
    v.useDefault = chosen >= 0 && chosen < 3 ? static_cast<int>(chosen) : -1;
    return v;
  }

  void EnableFollowers() {
    const CDefaultNotificationEnabling e = DefaultNotificationEnabling(Shown());
    EnableItem(IDC_NOTIFY_ENVELOPE_OPTIONS, e.envelopeOptions);
    EnableItem(IDC_NOTIFY_RUN_MAIL_ACCOUNT, e.runMailChoice);
    for (int id : {IDC_NOTIFY_MEDIA_PATH, IDC_NOTIFY_MEDIA_SELECT, IDC_NOTIFY_MEDIA_PLAY})
      EnableItem(id, e.mediaFields);
    EnableItem(IDC_NOTIFY_REPEAT_MINUTES, e.repeatMinutes);
  }

  CPropertiesWorkingCopy& m_copy;
  CPageServices& m_services;
};

// Edits copies of the working copy's rules; the list control shows them, and its check boxes hold
// the enable marks between operations.
class CCustomNotificationsPage : public CPropertyPageBase {
 public:
  CCustomNotificationsPage(CPropertiesWorkingCopy& copy, CPageServices& services)
      : CPropertyPageBase(HELP_TOPIC_CUSTOM_NOTIFICATIONS), m_copy(copy), m_services(services) {}

 protected:
  BOOL OnInit() override {
    m_list.Create(Handle(), IDC_CUSTOM_LIST);
    return TRUE;
  }

  bool OnSetActive() override {
    m_services.settings.lastPropPage = kCustomNotificationsPageIndex;
    // Copies are taken anew on each activation, so the page starts from the working copy's list as
    // it then stands.
    m_editor.Open(m_copy.notifications);
    m_holdsCopies = true;
    Show();
    return true;
  }

  bool OnKillActive() override {
    WriteBack();
    return true;
  }

  bool OnApply() override {
    WriteBack();
    return true;
  }

  // Reset drops the copies without writing, so the working copy's list keeps what it had.
  void OnReset() override {
    m_editor.Discard();
    m_holdsCopies = false;
  }

  bool OnCommand(int id, int code, HWND) override {
    switch (id) {
      case IDC_CUSTOM_LIST:
        if (code == LBN_SELCHANGE) {
          // Select turns a position outside the entries into -1.
          m_editor.Select(m_list.Selection());
          FollowSelection();
        } else if (code == LBN_DBLCLK) {
          EditSelected();
        } else if (code == LBN_SETFOCUS) {
          // When the list regains the focus, for example after the rule sheet closes, a renamed
          // rule shows its new name.
          RefreshSelected();
        }
        return true;
      case IDC_CUSTOM_ADD:
        // Marks are taken before each operation because Show rebuilds the list from the editor's
        // marks and would otherwise undo any check clicks made since.
        TakeMarks();
        m_editor.Add();
        Show();
        EditSelected();
        return true;
      case IDC_CUSTOM_REMOVE:
        // Asks only when something is selected; any answer but OK keeps the rule.
        if (m_editor.CanRemove() &&
            m_services.prompts.Message(reinterpret_cast<PromptOwner>(Handle()), kDeleteRuleQuestion,
                                       "Tidewatch", PromptButtons::OkCancel,
                                       PromptIcon::Question) == PromptAnswer::Ok) {
          TakeMarks();
          m_editor.RemoveSelected();
          Show();
        }
        return true;
      case IDC_CUSTOM_PROPERTIES: EditSelected(); return true;
      case IDC_CUSTOM_UP:
      case IDC_CUSTOM_DOWN:
        TakeMarks();
        // The list is rebuilt only when the entry actually moved.
        if (id == IDC_CUSTOM_UP ? m_editor.MoveUp() : m_editor.MoveDown()) Show();
        return true;
      default: return false;
    }
  }

  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != WM_DRAWITEM || wParam != IDC_CUSTOM_LIST) return false;
    m_list.Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    // Returning TRUE through DWLP_MSGRESULT tells the dialog that the item was drawn.
    SetWindowLongPtrW(Handle(), DWLP_MSGRESULT, TRUE);
    return true;
  }

  void OnDestroyed() override { m_list.Destroy(); }

 private:
  // The entries' marks are the list's own check boxes until an operation needs them.
  void TakeMarks() {
    // Stops at the shorter of the two counts, so entries beyond the list's rows keep their marks.
    for (int i = 0; i < m_editor.Count() && i < m_list.Count(); ++i)
      m_editor.At(i).enabled = m_list.IsChecked(i);
  }

  void WriteBack() {
    // Writes back only once per activation: leaving the page and then pressing Apply write only
    // the first time, and the copies are reopened on the next activation.
    if (!m_holdsCopies) return;
    TakeMarks();
    m_editor.WriteBack(m_copy.notifications);
    m_holdsCopies = false;
  }

  // Fills the list from the copies and selects the editor's selection.
  void Show() {
    m_list.DeleteAll();
    for (int i = 0; i < m_editor.Count(); ++i) {
      const int at = m_list.Add(Widen(m_editor.At(i).rule->condition.DisplayName));
      m_list.SetChecked(at, m_editor.At(i).enabled);
      // Each row carries its entry's index as its value.
      m_list.SetValue(at, i);
    }
    if (m_editor.Selected() >= 0) m_list.SetSelection(m_editor.Selected());
    FollowSelection();
  }

  void FollowSelection() {
    // The focus is read before any button is disabled, because it may move when one is.
    HWND focus = GetFocus();
    const struct {
      int id;
      bool enabled;
    } buttons[] = {{IDC_CUSTOM_PROPERTIES, m_editor.CanEdit()},
                   {IDC_CUSTOM_REMOVE, m_editor.CanRemove()},
                   {IDC_CUSTOM_UP, m_editor.CanMoveUp()},
                   {IDC_CUSTOM_DOWN, m_editor.CanMoveDown()}};
    for (const auto& button : buttons) {
      // A button that loses its use while it has the focus hands it to the list.
      if (!button.enabled && focus == Item(button.id)) FocusItem(IDC_CUSTOM_LIST);
      EnableItem(button.id, button.enabled);
    }
  }

  void EditSelected() {
    // Without a selection there is nothing to edit. The name is refreshed before editing, for a
    // rename not yet shown, and again after, because the rule sheet edits the copy in place.
    if (!m_editor.CanEdit()) return;
    RefreshSelected();
    EditNotificationRule(Handle(), *m_editor.At(m_editor.Selected()).rule, m_copy.accounts, m_services);
    RefreshSelected();
  }

  // The selected entry shows its rule's name again, keeping its mark, value and selection.
  void RefreshSelected() {
    const int at = m_editor.Selected();
    if (at < 0 || at >= m_list.Count()) return;
    const std::wstring name = Widen(m_editor.At(at).rule->condition.DisplayName);
    // An unchanged name leaves the row alone.
    if (m_list.Text(at) == name) return;
    // Marks are taken first in case Show has to rebuild the list below.
    TakeMarks();
    const std::int32_t value = m_list.Value(at);
    m_list.Delete(at);
    // The row goes back at its old position with its old value; if the list puts it elsewhere,
    // rows and editor indices no longer match, so the list is rebuilt.
    if (m_list.Insert(at, name) != at) {
      // The entry could not come back: the list is rebuilt from the copies instead.
      Show();
      return;
    }
    m_list.SetChecked(at, m_editor.At(at).enabled);
    m_list.SetValue(at, value);
    m_list.SetSelection(at);
  }

  CPropertiesWorkingCopy& m_copy;
  CPageServices& m_services;
  CCheckList m_list;
  CRuleListEditor m_editor;
  bool m_holdsCopies = false;
};

}  // namespace

// The Notification page; it removes itself when the working copy has no default record.
std::unique_ptr<CPropertyPageBase> MakeNotificationPage(CPropertiesWorkingCopy& copy,
                                                        CPageServices& services) {
  return std::make_unique<CDefaultNotificationPage>(copy, services);
}

// The Custom Notifications page, which owns its list control and its copies.
std::unique_ptr<CPropertyPageBase> MakeCustomNotificationsPage(CPropertiesWorkingCopy& copy,
                                                               CPageServices& services) {
  return std::make_unique<CCustomNotificationsPage>(copy, services);
}

}  // namespace tw
