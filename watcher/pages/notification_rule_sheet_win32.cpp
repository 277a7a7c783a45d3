/*
 * Edits one notification rule in a modal three-page sheet: Condition, Notification and Action.
 * Each page fills its controls on init from a values struct built by an Open function, re-enables
 * dependent controls on every button click, and on apply reads the controls back into values and
 * hands them to an Accept function. That function either writes into the rule or returns a
 * refusal, which Refuse shows before focusing the named control. All three pages share one copy of
 * the rule, which EditNotificationRule writes back only when the sheet ends with OK.
 */
#include "notification_rule_sheet_win32.h"

#include <commctrl.h>
#include <prsht.h>

#include <iterator>
#include <memory>
#include <string>

#include "dialog_base_win32.h"
#include "mail_account.h"
#include "media_file_dialog_win32.h"
#include "media_player.h"
#include "notification.h"
#include "notification_page_controls_win32.h"
#include "notification_pages.h"
#include "prompts.h"
#include "resource.h"
#include "utf.h"

namespace tw {

namespace {

// One condition's controls: its box, its operator (or account) box and its text.
struct CConditionControls {
  // Control numbers of one line, plus the text capacity that TextLimit turns into the edit box's
  // limit.
  int box, choice, text;
  std::size_t capacity;  // the record's
  ConditionField field;
};
// Entry i here belongs with entry i of kLineMembers, so the two arrays have to keep the same
// order.
const CConditionControls kLines[] = {
    {IDC_CONDITION_AUTHOR_ON, IDC_CONDITION_AUTHOR_OP, IDC_CONDITION_AUTHOR_TEXT,
     CNotificationLimits::kAuthorText, ConditionField::Author},
    {IDC_CONDITION_SUBJECT_ON, IDC_CONDITION_SUBJECT_OP, IDC_CONDITION_SUBJECT_TEXT,
     CNotificationLimits::kSubjectText, ConditionField::Subject},
    {IDC_CONDITION_TEXT_ON, IDC_CONDITION_TEXT_OP, IDC_CONDITION_TEXT_TEXT, CNotificationLimits::kTextText,
     ConditionField::Text},
    {IDC_CONDITION_TO_ON, IDC_CONDITION_TO_OP, IDC_CONDITION_TO_TEXT, CNotificationLimits::kToText,
     ConditionField::To},
    {IDC_CONDITION_CC_ON, IDC_CONDITION_CC_OP, IDC_CONDITION_CC_TEXT, CNotificationLimits::kCCText,
     ConditionField::Cc},
};

CConditionLine CConditionValues::*const kLineMembers[] = {&CConditionValues::author,
                                                          &CConditionValues::subject, &CConditionValues::text,
                                                          &CConditionValues::to, &CConditionValues::cc};

class CConditionPage : public CPropertyPageBase {
 public:
  CConditionPage(CNotification& rule, const CAccountList& accounts, CPageServices& services)
      : CPropertyPageBase(HELP_TOPIC_NOTIFICATION_CONDITION),
        m_rule(rule),
        m_accounts(accounts),
        m_services(services) {}

 protected:
  BOOL OnInit() override {
    // The rule's values are resolved against the account list, which also supplies the names for
    // the account box.
    const CConditionValues v = OpenCondition(m_rule, m_accounts);
    LimitItemText(IDC_CONDITION_NAME, TextLimit(CNotificationLimits::kDisplayName));
    SetItemText(IDC_CONDITION_NAME, v.name);
    SetItemChecked(IDC_CONDITION_ACCOUNT_ON, v.accountChecked);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < m_accounts.Count(); ++i) names.push_back(m_accounts.At(i)->name);
    FillChoices(*this, IDC_CONDITION_ACCOUNT, names, v.accountName);
    for (std::size_t i = 0; i < std::size(kLines); ++i) {
      const CConditionControls& c = kLines[i];
      const CConditionLine& line = v.*kLineMembers[i];
      SetItemChecked(c.box, line.checked);
      // The operators are added in kConditionOperators order, so line.op, a position in that
      // order, selects the matching entry directly.
      for (const char* op : kConditionOperators)
        SendDlgItemMessageW(Handle(), c.choice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(op).c_str()));
      SendDlgItemMessageW(Handle(), c.choice, CB_SETCURSEL, static_cast<WPARAM>(line.op), 0);
      LimitItemText(c.text, TextLimit(c.capacity));
      SetItemText(c.text, line.text);
    }
    // Runs once here so the dependent controls start out matching the boxes just set.
    EnableFollowers();
    return TRUE;
  }

  bool OnCommand(int, int code, HWND) override {
    // Any button click re-evaluates the enabling; false leaves the click to the default handling.
    if (code == BN_CLICKED) EnableFollowers();
    return false;
  }

  bool OnApply() override {
    CConditionValues v;
    v.name = ItemText(IDC_CONDITION_NAME);
    v.accountChecked = IsItemChecked(IDC_CONDITION_ACCOUNT_ON);
    v.accountName = ChosenText(*this, IDC_CONDITION_ACCOUNT);
    for (std::size_t i = 0; i < std::size(kLines); ++i) {
      const CConditionControls& c = kLines[i];
      CConditionLine& line = v.*kLineMembers[i];
      line.checked = IsItemChecked(c.box);
      const auto op = SendDlgItemMessageW(Handle(), c.choice, CB_GETCURSEL, 0, 0);
      // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected; any position outside 0 to 3 falls
      // back to kContainsPosition.
      line.op = op >= 0 && op < 4 ? static_cast<int>(op) : kContainsPosition;
      line.text = ItemText(c.text);
    }
    // AcceptCondition either writes the values into m_rule and returns no refusal, or returns the
    // refusal's text, caption, icon and the field to focus.
    const auto refusal = AcceptCondition(v, m_accounts, m_rule);
    if (!refusal.Refused()) return true;
    // The name box is focused unless the refusal names the account, which maps to its box, or a
    // condition line, which maps to that line's text box.
    int focus = IDC_CONDITION_NAME;
    if (refusal.focus == ConditionField::Account) focus = IDC_CONDITION_ACCOUNT;
    for (const CConditionControls& c : kLines)
      if (c.field == refusal.focus) focus = c.text;
    return Refuse(*this, m_services, refusal.text, refusal.caption, refusal.icon, focus);
  }

 private:
  void EnableFollowers() {
    EnableItem(IDC_CONDITION_ACCOUNT, IsItemChecked(IDC_CONDITION_ACCOUNT_ON));
    for (const CConditionControls& c : kLines) {
      const bool on = IsItemChecked(c.box);
      EnableItem(c.choice, on);
      EnableItem(c.text, on);
    }
  }

  CNotification& m_rule;
  const CAccountList& m_accounts;
  CPageServices& m_services;
};

class CRuleNotificationPage : public CPropertyPageBase {
 public:
  CRuleNotificationPage(CNotification& rule, const CAccountList& accounts, CPageServices& services)
      : CPropertyPageBase(HELP_TOPIC_NOTIFICATION_RULE),
        m_rule(rule),
        m_accounts(accounts),
        m_services(services) {}

 protected:
  BOOL OnInit() override {
    // The run-mail choices come from MailProgramAccountNames, not the whole account list, so
    // accounts without a mail program are left out.
    const CRuleNotificationValues v = OpenRuleNotification(m_rule, m_accounts);
    SetItemChecked(IDC_NOTIFY_BEEP, v.beep);
    SetItemChecked(IDC_NOTIFY_NO_NOTIFY, v.noNotify);
    SetItemChecked(IDC_NOTIFY_MEDIA_FILE, v.mediaFile);
    SetItemChecked(IDC_NOTIFY_MESSAGE, v.message);
    SetItemChecked(IDC_NOTIFY_RUN_MAIL, v.runMail);
    SetItemChecked(IDC_NOTIFY_REPEAT, v.repeat);
    SetItemText(IDC_NOTIFY_MEDIA_PATH, v.mediaPath);
    LimitItemText(IDC_NOTIFY_MESSAGE_TEXT, TextLimit(CNotificationLimits::kMediaText));
    SetItemText(IDC_NOTIFY_MESSAGE_TEXT, v.messageText);
    FillChoices(*this, IDC_NOTIFY_RUN_MAIL_ACCOUNT, MailProgramAccountNames(m_accounts), v.runMailName);
    SetItemNumber(IDC_NOTIFY_REPEAT_MINUTES, v.repeatMinutes);
    EnableFollowers();
    return TRUE;
  }

  bool OnCommand(int id, int code, HWND) override {
    if (code != BN_CLICKED) return false;
    switch (id) {
      case IDC_NOTIFY_MEDIA_SELECT: {
        CMediaFileDialog dialog(m_rule, true, m_services);
        // The dialog edits m_rule, the sheet's copy, directly; the path box is updated only when
        // the dialog reports success.
        if (dialog.Run(Handle())) SetItemText(IDC_NOTIFY_MEDIA_PATH, m_rule.MediaFilePath.value_or(""));
        return true;
      }
      case IDC_NOTIFY_MEDIA_PLAY:
        // Plays the path, parameters and folder stored in the rule, not the text currently in the
        // path box.
        m_services.media.PlayMediaFile(reinterpret_cast<DesktopWindow>(Handle()),
                                       m_rule.MediaFilePath.value_or(""), m_rule.MediaFileParams.value_or(""),
                                       m_rule.MediaFileDir.value_or(""));
        return true;
      case IDC_NOTIFY_SPECIAL: InsertSpecialParameter(*this, IDC_NOTIFY_MESSAGE_TEXT); return true;
      // Every other button, check boxes included, re-evaluates the enabling and leaves the click
      // to the default handling.
      default: EnableFollowers(); return false;
    }
  }

  bool OnApply() override {
    const CRuleNotificationValues v = Shown();
    // MediaFileOnDisk is handed to AcceptRuleNotification for its check of the media path; the
    // refusal's field is turned into a control by NotificationControl.
    const auto refusal = AcceptRuleNotification(v, m_accounts, MediaFileOnDisk, m_rule);
    if (!refusal.Refused()) return true;
    return Refuse(*this, m_services, refusal.text, refusal.caption, refusal.icon,
                  NotificationControl(refusal.focus));
  }

 private:
  CRuleNotificationValues Shown() const {
    CRuleNotificationValues v;
    v.beep = IsItemChecked(IDC_NOTIFY_BEEP);
    v.noNotify = IsItemChecked(IDC_NOTIFY_NO_NOTIFY);
    v.mediaFile = IsItemChecked(IDC_NOTIFY_MEDIA_FILE);
    v.message = IsItemChecked(IDC_NOTIFY_MESSAGE);
    v.runMail = IsItemChecked(IDC_NOTIFY_RUN_MAIL);
    v.repeat = IsItemChecked(IDC_NOTIFY_REPEAT);
    v.mediaPath = ItemText(IDC_NOTIFY_MEDIA_PATH);
    v.messageText = ItemText(IDC_NOTIFY_MESSAGE_TEXT);
    v.runMailName = ChosenText(*this, IDC_NOTIFY_RUN_MAIL_ACCOUNT);
    // A repeat time that can't be read as a number is taken as 0.
    if (!ItemNumber(IDC_NOTIFY_REPEAT_MINUTES, v.repeatMinutes)) v.repeatMinutes = 0;
    return v;
  }

  void EnableFollowers() {
    // The enabling is derived from the controls as shown rather than from the rule, so each click
    // counts before anything is applied.
    const CRuleNotificationEnabling e = RuleNotificationEnabling(Shown());
    EnableItem(IDC_NOTIFY_BEEP, e.beep);
    EnableItem(IDC_NOTIFY_MEDIA_FILE, e.mediaFile);
    for (int id : {IDC_NOTIFY_MEDIA_PATH, IDC_NOTIFY_MEDIA_SELECT, IDC_NOTIFY_MEDIA_PLAY})
      EnableItem(id, e.mediaFields);
    EnableItem(IDC_NOTIFY_MESSAGE, e.message);
    EnableItem(IDC_NOTIFY_MESSAGE_TEXT, e.messageFields);
    EnableItem(IDC_NOTIFY_SPECIAL, e.messageFields);
    EnableItem(IDC_NOTIFY_RUN_MAIL, e.runMail);
    EnableItem(IDC_NOTIFY_RUN_MAIL_ACCOUNT, e.runMailChoice);
    EnableItem(IDC_NOTIFY_REPEAT, e.repeat);
    EnableItem(IDC_NOTIFY_REPEAT_MINUTES, e.repeatMinutes);
  }

  CNotification& m_rule;
  const CAccountList& m_accounts;
  CPageServices& m_services;
};

struct CActionButton {
  int id;
  NotificationActionType type;
};
// ChosenType returns the first checked entry in this order.
const CActionButton kActionButtons[] = {
    {IDC_ACTION_FORWARD, NotificationActionType::Forward},
    {IDC_ACTION_REPLY, NotificationActionType::Reply},
    {IDC_ACTION_PRINT, NotificationActionType::Print},
    {IDC_ACTION_DELETE, NotificationActionType::Delete},
    {IDC_ACTION_NONE, NotificationActionType::None},
};

class CActionPage : public CPropertyPageBase {
 public:
  CActionPage(CNotification& rule, CPageServices& services)
      : CPropertyPageBase(HELP_TOPIC_NOTIFICATION_ACTION), m_rule(rule), m_services(services) {}

 protected:
  BOOL OnInit() override {
    const CActionValues v = OpenAction(m_rule);
    // Only the button whose type matches the rule's action is checked.
    for (const CActionButton& b : kActionButtons) SetItemChecked(b.id, b.type == v.type);
    LimitItemText(IDC_ACTION_TO, TextLimit(CNotificationLimits::kActionText));
    LimitItemText(IDC_ACTION_TEXT, TextLimit(CNotificationLimits::kActionText));
    SetItemText(IDC_ACTION_TO, v.to);
    SetItemText(IDC_ACTION_TEXT, v.text);
    SetItemChecked(IDC_ACTION_INCLUDE_ORIGINAL, v.includeOriginal);
    SetItemChecked(IDC_ACTION_HIDE, v.hide);
    EnableFollowers();
    return TRUE;
  }

  bool OnCommand(int, int code, HWND) override {
    if (code == BN_CLICKED) EnableFollowers();
    return false;
  }

  bool OnApply() override {
    CActionValues v;
    v.type = ChosenType();
    v.to = ItemText(IDC_ACTION_TO);
    v.text = ItemText(IDC_ACTION_TEXT);
    v.includeOriginal = IsItemChecked(IDC_ACTION_INCLUDE_ORIGINAL);
    v.hide = IsItemChecked(IDC_ACTION_HIDE);
    const auto refusal = AcceptAction(v, m_rule);
    if (!refusal.Refused()) return true;
    return Refuse(*this, m_services, refusal.text, refusal.caption, refusal.icon,
                  refusal.focus == ActionField::Text ? IDC_ACTION_TEXT : IDC_ACTION_TO);
  }

 private:
  NotificationActionType ChosenType() const {
    for (const CActionButton& b : kActionButtons)
      if (IsItemChecked(b.id)) return b.type;
    // With no button checked the action is taken as None.
    return NotificationActionType::None;
  }

  void EnableFollowers() {
    const CActionEnabling e = ActionEnabling(ChosenType());
    EnableItem(IDC_ACTION_TO, e.to);
    EnableItem(IDC_ACTION_TEXT, e.text);
    EnableItem(IDC_ACTION_INCLUDE_ORIGINAL, e.includeOriginal);
  }

  CNotification& m_rule;
  CPageServices& m_services;
};

PROPSHEETPAGEW SheetPage(std::unique_ptr<CPropertyPageBase> page, HINSTANCE module, int dialog, int icon,
                         const wchar_t* title = nullptr) {
  // The page object's ownership moves into HandOver along with its description.
  PROPSHEETPAGEW described = CPropertyPageBase::HandOver(std::move(page), module, dialog);
  // Every page gets its icon from the resources and a Help button; the title is replaced only when
  // one is given.
  described.dwFlags |= PSP_USEICONID | PSP_HASHELP;
  described.pszIcon = MAKEINTRESOURCEW(icon);
  if (title) {
    described.dwFlags |= PSP_USETITLE;
    described.pszTitle = title;
  }
  return described;
}

}  // namespace

bool EditNotificationRule(HWND owner, CNotification& rule, const CAccountList& accounts,
                          CPageServices& services) {
  // The pages write into a copy, which replaces the rule only on OK: what a page stored before
  // another one refused is dropped when the sheet is then cancelled.
  CNotification edited;
  edited.CopyFrom(rule);
  PROPSHEETPAGEW pages[] = {
      SheetPage(std::make_unique<CConditionPage>(edited, accounts, services), services.module,
                IDD_NOTIFICATION_CONDITION, IDI_PAGE_CONDITION),
      // The template keeps the rule's own caption; the tab says what the page is.
      SheetPage(std::make_unique<CRuleNotificationPage>(edited, accounts, services), services.module,
                IDD_NOTIFICATION_RULE, IDI_PAGE_NOTIFICATION, L"Notification"),
      SheetPage(std::make_unique<CActionPage>(edited, services), services.module, IDD_NOTIFICATION_ACTION,
                IDI_PAGE_ACTION),
  };
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP;
  header.hwndParent = owner;
  header.hInstance = services.module;
  header.pszCaption = L"Notification Properties";
  header.nPages = static_cast<UINT>(std::size(pages));
  header.ppsp = pages;
  // A false result leaves the caller's rule untouched.
  if (!RunModalPropertySheet(header)) return false;
  // Reached only after the sheet ended with OK, so every page's apply has accepted its values into
  // edited.
  rule.CopyFrom(edited);
  return true;
}

}  // namespace tw
