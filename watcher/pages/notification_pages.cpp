/*
 * Translates between notification records and the plain values of the Condition, Notification,
 * Action and Custom Notifications pages. Each page has an Open that turns the record into values
 * and an Accept that checks them and writes them back. Accept returns a CPageRefusal that carries
 * the message, caption, icon and field to focus, or an empty one on success. The enabling
 * functions decide which controls are active from the current values. CRuleListEditor edits copies
 * of the list's rules and hands them back to the list only in WriteBack.
 */
#include "notification_pages.h"

#include <tuple>
#include <utility>

#include "general_page.h"
#include "mail_account.h"
#include "text_fit.h"

namespace tw {

namespace {

// The Condition and Action pages answer in the program's plain box.
constexpr const char* kPlainCaption = "Tidewatch";

template <typename Field>
CPageRefusal<Field> InputError(std::string text, Field focus) {
  // Refusals of wrong input use the error caption and icon.
  return {std::move(text), kInputErrorCaption, PromptIcon::Error, focus};
}

// A text the record would not keep whole is refused, never cut: a cut condition matches
// other messages than the one meant, and a cut command line runs something else.
template <typename Field>
CPageRefusal<Field> TooLong(const std::string& text, std::size_t capacity, Field focus) {
  // An empty refusal, the same one every Accept returns on success, means the text fits.
  if (TextFits(text, capacity)) return {};
  return InputError(TextTooLongMessage(capacity), focus);
}

template <typename Field>
CPageRefusal<Field> PlainRefusal(const char* text, Field focus) {
  // Uses the program's plain caption and no icon.
  return {text, kPlainCaption, PromptIcon::None, focus};
}

CConditionLine OpenLine(std::int32_t stored, const std::string& text) {
  CConditionLine line;
  // A damaged operator still shows its box checked, with no operator chosen, since the rule it
  // belongs to never matches.
  line.checked = stored != 0;
  // Stored 0 means unchecked; any other n is operator n − 1 of kConditionOperators, so stored 3
  // shows "Contains".
  line.op = line.checked ? stored - 1 : kContainsPosition;
  line.text = text;
  return line;
}

std::int32_t StoredOperator(const CConditionLine& line) {
  // The inverse of OpenLine: op 2 stores 3, while an unchecked line stores 0 whatever operator it
  // shows.
  return line.checked ? line.op + 1 : 0;
}

const CMailAccount* ChosenAccount(const CAccountList& accounts, const std::string& name) {
  // An empty name is never looked up and counts as no account.
  return name.empty() ? nullptr : accounts.FindByName(name);
}

std::int32_t Flag(bool on) {
  return on ? 1 : 0;
}

}  // namespace

std::vector<std::string> MailProgramAccountNames(const CAccountList& accounts) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < accounts.Count(); ++i) {
    const CMailAccount* account = accounts.At(i);
    // Only accounts with both a name and a mail path are offered.
    if (!account->name.empty() && !account->mailPath.empty()) names.push_back(account->name);
  }
  return names;
}

std::string AccountNameOf(const CAccountList& accounts, const std::string& id) {
  // An empty or unknown id gives an empty name, which FillChoices shows with nothing selected.
  const CMailAccount* account = id.empty() ? nullptr : accounts.FindById(id);
  return account ? account->name : std::string();
}

// ----- Condition page

const char* const kConditionOperators[4] = {"Equals", "Starts with", "Contains", "Does not contain"};

CConditionValues OpenCondition(const CNotification& rule, const CAccountList& accounts) {
  const CNotificationCondition& c = rule.condition;
  CConditionValues v;
  v.name = c.DisplayName;
  v.accountChecked = c.AccountCondition != 0;
  v.accountName = AccountNameOf(accounts, c.AccountTextID);
  v.author = OpenLine(c.AuthorCondition, c.AuthorText);
  v.subject = OpenLine(c.SubjectCondition, c.SubjectText);
  v.text = OpenLine(c.TextCondition, c.TextText);
  v.to = OpenLine(c.ToCondition, c.ToText);
  v.cc = OpenLine(c.CCCondition, c.CCText);
  return v;
}

CPageRefusal<ConditionField> AcceptCondition(const CConditionValues& v, const CAccountList& accounts,
                                             CNotification& rule) {
  // Checks run in order and the first failure is returned before anything is written, so a refused
  // OK leaves the condition untouched.
  if (v.name.empty()) return PlainRefusal("You must enter a display name.", ConditionField::Name);
  const CMailAccount* account = ChosenAccount(accounts, v.accountName);
  // Refused both when no name is chosen and when the chosen name matches no account.
  if (v.accountChecked && !account) return PlainRefusal("No Account selected", ConditionField::Account);
  if (v.author.checked && v.author.text.empty())
    return PlainRefusal("No author specified", ConditionField::Author);
  if (v.subject.checked && v.subject.text.empty())
    return PlainRefusal("No subject specified", ConditionField::Subject);
  const std::pair<const CConditionLine*, ConditionField> textLines[] = {
      {&v.text, ConditionField::Text}, {&v.to, ConditionField::To}, {&v.cc, ConditionField::Cc}};
  // These three lines share one message and differ only in the field focused.
  for (const auto& [line, field] : textLines)
    if (line->checked && line->text.empty()) return PlainRefusal("No text specified", field);
  using L = CNotificationLimits;
  const std::tuple<const std::string*, std::size_t, ConditionField> texts[] = {
      {&v.name, L::kDisplayName, ConditionField::Name},
      {&v.author.text, L::kAuthorText, ConditionField::Author},
      {&v.subject.text, L::kSubjectText, ConditionField::Subject},
      {&v.text.text, L::kTextText, ConditionField::Text},
      {&v.to.text, L::kToText, ConditionField::To},
      {&v.cc.text, L::kCCText, ConditionField::Cc}};
  // Lengths are checked only after every emptiness check passed, in the order above.
  for (const auto& [text, capacity, field] : texts)
    if (auto refusal = TooLong(*text, capacity, field); refusal.Refused()) return refusal;

  CNotificationCondition& c = rule.condition;
  c.DisplayName = v.name;
  c.AccountCondition = Flag(v.accountChecked);
  // The account id changes only when a known account is chosen, even with the box unchecked; with
  // no account the old id is kept.
  if (account) c.AccountTextID = account->id;
  c.AuthorCondition = StoredOperator(v.author);
  c.AuthorText = v.author.text;
  c.SubjectCondition = StoredOperator(v.subject);
  c.SubjectText = v.subject.text;
  c.TextCondition = StoredOperator(v.text);
  c.TextText = v.text.text;
  c.ToCondition = StoredOperator(v.to);
  c.ToText = v.to.text;
  c.CCCondition = StoredOperator(v.cc);
  c.CCText = v.cc.text;
  return {};
}

// ----- Notification pages

CRuleNotificationEnabling RuleNotificationEnabling(const CRuleNotificationValues& v) {
  // With noNotify set every flag is false. Otherwise the controls paired with mediaFile, message,
  // runMail and repeat follow those boxes, and the rest are true.
  const bool on = !v.noNotify;
  return {on, on, on && v.mediaFile, on, on && v.message, on, on && v.runMail, on, on && v.repeat};
}

CRuleNotificationValues OpenRuleNotification(const CNotification& rule, const CAccountList& accounts) {
  CRuleNotificationValues v;
  v.beep = rule.Beep != 0;
  v.noNotify = rule.NoNotify != 0;
  v.mediaFile = rule.MediaFile != 0;
  v.message = rule.Message != 0;
  v.runMail = rule.RunMail != 0;
  v.repeat = rule.Repeat != 0;
  v.mediaPath = rule.MediaFilePath.value_or("");
  v.messageText = rule.MessageBoxText.value_or("");
  v.runMailName = AccountNameOf(accounts, rule.RunMailAccountID);
  v.repeatMinutes = rule.RepeatMinutes;
  return v;
}

CPageRefusal<NotificationField> AcceptRuleNotification(const CRuleNotificationValues& v,
                                                       const CAccountList& accounts,
                                                       const MediaFileExists& exists, CNotification& rule) {
  // The six flags are stored before any check, so they are already written when a later check
  // refuses.
  rule.Beep = Flag(v.beep);
  rule.NoNotify = Flag(v.noNotify);
  rule.MediaFile = Flag(v.mediaFile);
  rule.Message = Flag(v.message);
  rule.RunMail = Flag(v.runMail);
  rule.Repeat = Flag(v.repeat);
  const CMailAccount* account = ChosenAccount(accounts, v.runMailName);
  // Checked whether or not noNotify is set.
  if (v.runMail && !account) return InputError("You must choose a mailsystem.", NotificationField::RunMail);
  if (v.runMail) rule.RunMailAccountID = account->id;
  // The media file and message checks apply only while notifying.
  if (!v.noNotify) {
    if (v.mediaFile && v.mediaPath.empty())
      return InputError("You must specify a media file.", NotificationField::MediaFile);
    if (v.mediaFile && !exists(v.mediaPath))
      return InputError("Can't find specified media file.", NotificationField::MediaFile);
    if (v.message && v.messageText.empty())
      return InputError("You must specify a message.", NotificationField::Message);
  }
  // The message text is length-checked and stored even when the message box is off.
  if (auto refusal = TooLong(v.messageText, CNotificationLimits::kMediaText, NotificationField::Message);
      refusal.Refused())
    return refusal;
  rule.MessageBoxText = v.messageText;
  rule.RepeatMinutes = v.repeatMinutes;
  return {};
}

// A position in this list is the value stored in the list's UseDefault.
const char* const kUseDefaultChoices[3] = {"Always", "When no custom notification matches", "Never"};

CDefaultNotificationEnabling DefaultNotificationEnabling(const CDefaultNotificationValues& v) {
  // Each detail control follows its own box alone.
  return {v.envelope, v.runMail, v.mediaFile, v.repeat};
}

CDefaultNotificationValues OpenDefaultNotification(const CNotificationList& list,
                                                   const CAccountList& accounts) {
  CDefaultNotificationValues v;
  // Without a default notification the values stay at their defaults.
  if (const CDefaultNotification* d = list.Default()) {
    v.envelope = d->Envelope != 0;
    v.beep = d->Beep != 0;
    v.runMail = d->RunMail != 0;
    v.mediaFile = d->MediaFile != 0;
    v.repeat = d->Repeat != 0;
    v.runMailName = AccountNameOf(accounts, d->RunMailAccountID);
    v.mediaPath = d->MediaFilePath.value_or("");
    v.repeatMinutes = d->RepeatMinutes;
  }
  // A stored value outside 0 to 2 shows as −1, with nothing chosen.
  v.useDefault = list.UseDefault >= 0 && list.UseDefault < 3 ? list.UseDefault : -1;
  return v;
}

CPageRefusal<NotificationField> AcceptDefaultNotification(const CDefaultNotificationValues& v,
                                                          const CAccountList& accounts,
                                                          const MediaFileExists& exists,
                                                          CNotificationList& list) {
  CDefaultNotification* d = list.Default();
  // With no default notification there is nothing to store and nothing is refused.
  if (!d) return {};
  d->Envelope = Flag(v.envelope);
  d->Beep = Flag(v.beep);
  d->RunMail = Flag(v.runMail);
  d->MediaFile = Flag(v.mediaFile);
  d->Repeat = Flag(v.repeat);
  if (v.runMail) {
    // An empty choice and a name that no longer matches an account get different messages.
    if (v.runMailName.empty())
      return InputError("You must choose a mail system.", NotificationField::RunMail);
    const CMailAccount* account = accounts.FindByName(v.runMailName);
    if (!account) return InputError("Mail System selected no longer valid.", NotificationField::RunMail);
    d->RunMailAccountID = account->id;
  }
  if (v.mediaFile && v.mediaPath.empty())
    return InputError("You must specify a media file.", NotificationField::MediaFile);
  if (v.mediaFile && !exists(v.mediaPath))
    return InputError("Can't find specified media file.", NotificationField::MediaFile);
  // −1, with nothing chosen, keeps the stored value.
  if (v.useDefault >= 0) list.UseDefault = v.useDefault;
  d->RepeatMinutes = v.repeatMinutes;
  return {};
}

// ----- Action page

CActionEnabling ActionEnabling(NotificationActionType type) {
  // Forward enables all three controls and Reply the last two; any other type enables none.
  const bool forward = type == NotificationActionType::Forward;
  const bool quoting = forward || type == NotificationActionType::Reply;
  return {forward, quoting, quoting};
}

CActionValues OpenAction(const CNotification& rule) {
  const CNotificationAction& a = rule.action;
  CActionValues v;
  // A stored type outside 0 to 4 opens as None.
  v.type = a.ActionType >= 0 && a.ActionType <= 4 ? static_cast<NotificationActionType>(a.ActionType)
                                                  : NotificationActionType::None;
  v.to = a.ActionTo.value_or("");
  v.text = a.ActionText.value_or("");
  v.includeOriginal = a.IncludeOrigText != 0;
  v.hide = a.Hide != 0;
  return v;
}

CPageRefusal<ActionField> AcceptAction(const CActionValues& v, CNotification& rule) {
  // A To address is required only for Forward; the length checks follow, and the action is written
  // only when all pass.
  if (v.type == NotificationActionType::Forward && v.to.empty())
    return PlainRefusal("You must enter a To Address.", ActionField::To);
  if (auto refusal = TooLong(v.to, CNotificationLimits::kActionText, ActionField::To); refusal.Refused())
    return refusal;
  if (auto refusal = TooLong(v.text, CNotificationLimits::kActionText, ActionField::Text); refusal.Refused())
    return refusal;
  CNotificationAction& a = rule.action;
  a.Hide = Flag(v.hide);
  a.IncludeOrigText = Flag(v.includeOriginal);
  a.ActionType = static_cast<std::int32_t>(v.type);
  a.ActionTo = v.to;
  a.ActionText = v.text;
  return {};
}

// ----- Custom Notifications page

const char* const kDeleteRuleQuestion = "Delete selected Notification?";

void CRuleListEditor::Open(const CNotificationList& list) {
  m_entries.clear();
  for (std::size_t i = 0; i < list.Count(); ++i) {
    // Each rule is copied, so edits on the page touch the list only in WriteBack. The enabled box
    // is held beside each copy and stored into condition.Enabled only then.
    auto copy = std::make_unique<CNotification>();
    copy->CopyFrom(*list.At(i));
    const bool enabled = copy->condition.Enabled != 0;
    m_entries.push_back({std::move(copy), enabled});
  }
  // The first rule starts selected, or −1 when there are none.
  m_selected = m_entries.empty() ? -1 : 0;
}

void CRuleListEditor::WriteBack(CNotificationList& list) {
  list.Clear();
  for (CEntry& entry : m_entries) {
    // Enabled must be written before the rule is moved into the list.
    entry.rule->condition.Enabled = Flag(entry.enabled);
    list.Append(std::move(entry.rule));
  }
  Discard();
}

int CRuleListEditor::Add() {
  // A new rule starts enabled and selected, and its index is returned.
  m_entries.push_back({std::make_unique<CNotification>(), true});
  m_selected = Count() - 1;
  return m_selected;
}

void CRuleListEditor::RemoveSelected() {
  if (m_selected < 0) return;
  m_entries.erase(m_entries.begin() + m_selected);
  // The selection stays at the same index, or steps back at the end. With 3 rules, removing index
  // 2 selects 1, and removing the only rule gives −1.
  if (m_selected >= Count()) m_selected = Count() - 1;
}

bool CRuleListEditor::MoveUp() {
  if (!CanMoveUp()) return false;
  std::swap(m_entries[static_cast<std::size_t>(m_selected)],
            m_entries[static_cast<std::size_t>(m_selected - 1)]);
  // The selection follows the moved rule.
  --m_selected;
  return true;
}

bool CRuleListEditor::MoveDown() {
  if (!CanMoveDown()) return false;
  std::swap(m_entries[static_cast<std::size_t>(m_selected)],
            m_entries[static_cast<std::size_t>(m_selected + 1)]);
  // The selection follows the moved rule.
  ++m_selected;
  return true;
}

}  // namespace tw
