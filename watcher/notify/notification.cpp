/*
 * Gives notification records their stored form as field tables and builds load, save and copy on
 * those tables. It also keeps the ordered rule list with its default record and stay-connected
 * record, together with the repeat timer's bookkeeping. The list reads the numbered subkeys of
 * root\Notifications plus "Default" and "StayConnected", writes them back, and deep-copies itself
 * for editing. CDefaultNotification extends each base operation with its envelope table on the
 * same subkey, always after the base call. The list also decides whether checks must fetch message
 * bodies and makes rules from a message.
 */
#include "notification.h"

#include <new>

#include "activity_log.h"
#include "mail_account.h"
#include "message_summary.h"
#include "text.h"

namespace tw {

namespace {

using L = CNotificationLimits;

using N = CNotification;
using Condition = CNotificationCondition;
using Action = CNotificationAction;

// Texts are taken whole or not at all: a cut condition text would match other messages than
// the one the user meant.
constexpr unsigned kWhole = kFieldWholeOrNothing;

// LoadFields, SaveFields and CopyFields all walk this one table, so a value added here is stored,
// read and copied at once; repeatCounter is not listed, so it is never stored or copied.
constexpr CSettingsField<N> kFields[] = {
    Field<&N::MediaFile>("MediaFile"),
    Field<&N::NoNotify>("NoNotify"),
    Field<&N::Beep>("Beep"),
    Field<&N::Message>("Message"),
    Field<&N::OneForEach>("OneForEach"),
    Field<&N::RunMail>("RunMail"),
    Field<&N::Repeat>("Repeat"),
    Field<&N::RepeatMinutes>("RepeatMinutes"),
    Field<&N::action, &Action::ActionType>("ActionType"),
    Field<&N::action, &Action::Hide>("Hide"),
    Field<&N::action, &Action::IncludeOrigText>("IncludeOrigText"),
    Field<&N::condition, &Condition::Enabled>("Enabled"),
    Field<&N::condition, &Condition::AccountCondition>("AccountCondition"),
    Field<&N::condition, &Condition::AuthorCondition>("AuthorCondition"),
    Field<&N::condition, &Condition::SubjectCondition>("SubjectCondition"),
    Field<&N::condition, &Condition::TextCondition>("TextCondition"),
    Field<&N::condition, &Condition::ToCondition>("ToCondition"),
    Field<&N::condition, &Condition::CCCondition>("CCCondition"),
    // Present after a load, empty when the record has none.
    Field<&N::MessageBoxText>("MessageBoxText").Capacity(L::kMediaText).With(kWhole | kFieldResetOnLoad),
    Field<&N::MediaFilePath>("MediaFilePath").Capacity(L::kMediaText).With(kWhole | kFieldResetOnLoad),
    Field<&N::MediaFileParams>("MediaFileParams").Capacity(L::kMediaText).With(kWhole | kFieldResetOnLoad),
    Field<&N::MediaFileDir>("MediaFileDir").Capacity(L::kMediaText).With(kWhole | kFieldResetOnLoad),
    Field<&N::action, &Action::ActionText>("ActionText")
        .Capacity(L::kActionText)
        .With(kWhole | kFieldResetOnLoad),
    Field<&N::action, &Action::ActionTo>("ActionTo")
        .Capacity(L::kActionText)
        .With(kWhole | kFieldResetOnLoad),
    Field<&N::condition, &Condition::DisplayName>("DisplayName").Capacity(L::kDisplayName).With(kWhole),
    // A reload must not keep an identifier that the record no longer names.
    Field<&N::condition, &Condition::AccountTextID>("AccountTextID")
        .Capacity(L::kStoredAccountId)
        .With(kWhole | kFieldResetOnLoad),
    Field<&N::condition, &Condition::AuthorText>("AuthorText").Capacity(L::kAuthorText).With(kWhole),
    Field<&N::condition, &Condition::SubjectText>("SubjectText").Capacity(L::kSubjectText).With(kWhole),
    Field<&N::condition, &Condition::TextText>("TextText").Capacity(L::kTextText).With(kWhole),
    Field<&N::condition, &Condition::ToText>("ToText").Capacity(L::kToText).With(kWhole),
    Field<&N::condition, &Condition::CCText>("CCText").Capacity(L::kCCText).With(kWhole),
    Field<&N::RunMailAccountID>("RunMailAccountID")
        .Capacity(L::kStoredAccountId)
        .With(kWhole | kFieldResetOnLoad),
};

using D = CDefaultNotification;
// Each array below has its five slots written out by hand, so changing the slot count must change
// these entries too.
static_assert(kEnvelopeColumnSlots == 5, "one field per slot below");

// Only CDefaultNotification's own members are here; its base values come from kFields through the
// base Load, Save and CopyFrom, and both tables use the same subkey.
constexpr CSettingsField<D> kEnvelopeFields[] = {
    Field<&D::Envelope>("Envelope"),
    Field<&D::EnvelopeOnTop>("EnvelopeOnTop"),
    Field<&D::EIShowUnread>("EIShowUnread"),
    Field<&D::HideIcon>("HideIcon"),
    Field<&D::ShowEnvelopePane>("ShowEnvelopePane"),
    Field<&D::EnvelopeColumn, 0>("EnvelopeColumn0"),
    Field<&D::EnvelopeColumn, 1>("EnvelopeColumn1"),
    Field<&D::EnvelopeColumn, 2>("EnvelopeColumn2"),
    Field<&D::EnvelopeColumn, 3>("EnvelopeColumn3"),
    Field<&D::EnvelopeColumn, 4>("EnvelopeColumn4"),
    Field<&D::EnvelopeColumnVisible, 0>("EnvelopeColumnVisible0"),
    Field<&D::EnvelopeColumnVisible, 1>("EnvelopeColumnVisible1"),
    Field<&D::EnvelopeColumnVisible, 2>("EnvelopeColumnVisible2"),
    Field<&D::EnvelopeColumnVisible, 3>("EnvelopeColumnVisible3"),
    Field<&D::EnvelopeColumnVisible, 4>("EnvelopeColumnVisible4"),
    Field<&D::EnvelopeWidth, 0>("EnvelopeWidth0"),
    Field<&D::EnvelopeWidth, 1>("EnvelopeWidth1"),
    Field<&D::EnvelopeWidth, 2>("EnvelopeWidth2"),
    Field<&D::EnvelopeWidth, 3>("EnvelopeWidth3"),
    Field<&D::EnvelopeWidth, 4>("EnvelopeWidth4"),
    Field<&D::SortColumn>("SortColumn"),
    Field<&D::SortAscending>("SortAscending"),
    Field<&D::EnvelopeX>("EnvelopeX"),
    Field<&D::EnvelopeY>("EnvelopeY"),
    Field<&D::EnvelopeW>("EnvelopeW"),
    Field<&D::EnvelopeH>("EnvelopeH"),
    // In a subkey; a record without one keeps the dialog's own font.
    Field<&D::envelopeFont>("EnvelopeFont"),
};

// An older record named the account by its display name; an identifier already there wins.
void ResolveAccountName(CSettingsKey& key, const char* nameValue, std::string& accountId,
                        const CAccountList& accounts) {
  if (!accountId.empty()) return;
  std::string name;
  // A missing or empty name leaves the identifier empty, and so does a name that no account
  // carries.
  if (!ReadTextValue(key, nameValue, name, L::kAccountName, true) || name.empty()) return;
  if (const CMailAccount* account = accounts.FindByName(name)) accountId = account->id;
}

// For a root "R" the records live under "R\Notifications".
std::string NotificationsPath(const std::string& root) {
  return root + "\\Notifications";
}

// An absent text contains nothing, so a rule without a message box text or parameters never counts
// as reading the body.
bool ContainsNoCase(const std::optional<std::string>& text, const char* needle) {
  return text && FindNoCase(*text, needle) != std::string::npos;
}

}  // namespace

// Returns the static table, which outlives every caller.
CFieldTable<CNotification> CNotification::Fields() {
  return kFields;
}

CFieldTable<CDefaultNotification> CDefaultNotification::Fields() {
  return kEnvelopeFields;
}

// The subkey is created when missing, so false comes only from a key that cannot be opened. Fields
// load before the names are resolved, so an identifier read from the record is kept and a name
// fills only an empty one.
bool CNotification::Load(CSettingsKey& parent, const std::string& subkey, const CAccountList& accounts) {
  auto key = parent.OpenKey(subkey, true);
  if (!key) return false;
  LoadFields(Fields(), *key, *this);
  ResolveAccountName(*key, "AccountText", condition.AccountTextID, accounts);
  ResolveAccountName(*key, "RunMailAccount", RunMailAccountID, accounts);
  return true;
}

// False when the key cannot be opened or SaveFields reports a failed write.
bool CNotification::Save(CSettingsKey& parent, const std::string& subkey) const {
  auto key = parent.OpenKey(subkey, true);
  return key && SaveFields(Fields(), *key, *this);
}

// Only table fields travel; the target's repeatCounter keeps its value.
void CNotification::CopyFrom(const CNotification& other) {
  CopyFields(Fields(), other, *this);
}

bool CDefaultNotification::Load(CSettingsKey& parent, const std::string& subkey,
                                const CAccountList& accounts) {
  // A record whose base part fails to load reads no envelope values either.
  if (!CNotification::Load(parent, subkey, accounts)) return false;
  auto key = parent.OpenKey(subkey, true);
  if (!key) return false;
  LoadFields(Fields(), *key, *this);
  return true;
}

bool CDefaultNotification::Save(CSettingsKey& parent, const std::string& subkey) const {
  // The base result is held while the envelope values are still written; "&& ok" after the call
  // keeps SaveFields from being skipped, and either failure makes the result false.
  bool ok = CNotification::Save(parent, subkey);
  auto key = parent.OpenKey(subkey, true);
  if (!key) return false;
  return SaveFields(Fields(), *key, *this) && ok;
}

void CDefaultNotification::CopyFrom(const CDefaultNotification& other) {
  // Base fields first, then the envelope ones; the two tables share no member.
  CNotification::CopyFrom(other);
  CopyFields(Fields(), other, *this);
}

// The returned reference stays valid until the rule is removed or the list is cleared, reloaded or
// copied over.
CNotification& CNotificationList::Append(std::unique_ptr<CNotification> rule) {
  m_rules.push_back(std::move(rule));
  return *m_rules.back();
}

void CNotificationList::RemoveAt(std::size_t i) {
  // An index past the end is ignored; later rules move up one place and are saved under numbers
  // one lower.
  if (i < m_rules.size()) m_rules.erase(m_rules.begin() + static_cast<std::ptrdiff_t>(i));
}

void CNotificationList::Load(CSettingsStore& store, const std::string& root, const CAccountList& accounts,
                             CActivityLog* log) {
  // When the key cannot be opened, the rules, default and counts in memory stay as they were.
  auto key = store.OpenKey(NotificationsPath(root), true);
  if (!key) return;
  m_rules.clear();
  // Reset first so a record without the value means 0, UseDefaultMode::Always.
  UseDefault = 0;
  key->ReadInt("UseDefault", UseDefault);
  std::int32_t count = -1;
  key->ReadInt("Count", count);
  try {
    // The record is loaded fully before it replaces m_default; a failed allocation leaves any
    // earlier default in place.
    auto record = std::make_unique<CDefaultNotification>();
    record->Load(*key, "Default", accounts);
    m_default = std::move(record);
  } catch (const std::bad_alloc&) {
    if (log) log->AddError("Out of memory error");
  }
  stayConnected.Load(*key, "StayConnected", accounts);
  // The other subkeys ("Default", "StayConnected") are not numbers and never bound the count.
  count = BoundedSubkeyCount(*key, count, "");
  // Rules load in subkey order 0, 1, 2, ..., which is their matching order.
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string name = std::to_string(i);
    // A gap is skipped without being created; with subkeys 0 and 2 and a count of 3, two rules
    // load and are saved next time as 0 and 1.
    if (!key->OpenKey(name, false)) continue;
    try {
      auto rule = std::make_unique<CNotification>();
      rule->Load(*key, name, accounts);
      m_rules.push_back(std::move(rule));
    } catch (const std::bad_alloc&) {
      if (log) log->AddError("Out of memory error");
    }
  }
}

// Every write is tried even after one has failed, and rules are numbered by their current
// position.
bool CNotificationList::Save(CSettingsStore& store, const std::string& root) const {
  auto key = store.OpenKey(NotificationsPath(root), true);
  if (!key) return false;
  bool ok = true;
  for (std::size_t i = 0; i < m_rules.size(); ++i) ok = m_rules[i]->Save(*key, std::to_string(i)) && ok;
  ok = key->WriteInt("Count", static_cast<std::int32_t>(m_rules.size())) && ok;
  ok = key->WriteInt("UseDefault", UseDefault) && ok;
  // Without a default record nothing is written under "Default".
  if (m_default) ok = m_default->Save(*key, "Default") && ok;
  ok = stayConnected.Save(*key, "StayConnected") && ok;
  return ok;
}

void CNotificationList::CopyFrom(const CNotificationList& other) {
  // Copying onto itself would clear the source before reading it.
  if (this == &other) return;
  m_rules.clear();
  // Rules or a default that cannot be allocated are left out of the copy without a log entry.
  m_default.reset();
  for (const auto& rule : other.m_rules) {
    try {
      auto copy = std::make_unique<CNotification>();
      copy->CopyFrom(*rule);
      m_rules.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
    }
  }
  UseDefault = other.UseDefault;
  if (other.m_default) {
    try {
      auto copy = std::make_unique<CDefaultNotification>();
      copy->CopyFrom(*other.m_default);
      m_default = std::move(copy);
    } catch (const std::bad_alloc&) {
    }
  }
  // Timer state travels with the copy, so copying an edited list back keeps a running timer's flag
  // and stamp.
  m_timerActive = other.m_timerActive;
  m_repeatStamp = other.m_repeatStamp;
  stayConnected.CopyFrom(other.stayConnected);
}

// Only enabled rules count. A rule needs the body when it has any text condition, or when its
// parameters or message box text hold "%T" without "%%T". Forwarding or replying with the original
// text also needs it, and so does printing.
bool CNotificationList::NeedsMessageText() const {
  auto usesText = [](const std::optional<std::string>& text) {
    return ContainsNoCase(text, "%T") && !ContainsNoCase(text, "%%T");
  };
  for (const auto& rule : m_rules) {
    if (!rule->condition.Enabled) continue;
    const auto type = static_cast<NotificationActionType>(rule->action.ActionType);
    if (rule->condition.TextCondition > 0 || usesText(rule->MediaFileParams) ||
        usesText(rule->MessageBoxText) ||
        ((type == NotificationActionType::Forward || type == NotificationActionType::Reply) &&
         rule->action.IncludeOrigText) ||
        type == NotificationActionType::Print)
      return true;
  }
  return false;
}

// Does nothing while the timer runs, so the stamp stays that of the batch that started it. The
// timer starts only when the default record repeats or some enabled rule repeats; the default's
// Repeat counts even though its condition is not checked.
void CNotificationList::StartRepeatTimer(CRepeatTimerHost& host, const std::string& stamp) {
  if (m_timerActive) return;
  bool repeats = m_default && m_default->Repeat;
  for (const auto& rule : m_rules) repeats = repeats || (rule->condition.Enabled && rule->Repeat);
  if (!repeats) return;
  host.SetRepeatTimer(kRepeatTimerId, kRepeatTimerPeriodMs);
  m_repeatStamp = stamp;
  m_timerActive = true;
}

// Stopping an idle timer does nothing, so calls may repeat.
void CNotificationList::StopRepeatTimer(CRepeatTimerHost& host) {
  if (!m_timerActive) return;
  host.KillRepeatTimer(kRepeatTimerId);
  m_timerActive = false;
}

// Only the custom rules are reset; the default record's counter keeps counting.
void CNotificationList::ResetRepeatCounters() {
  for (auto& rule : m_rules) rule->repeatCounter = 0;
}

// Each call stands for one minute. With RepeatMinutes 5 a counter goes 1, 2, 3, 4, 5, is reset to
// 0 and makes the tick due; the engine then notifies only records whose counter is 0.
bool CNotificationList::RepeatTick() {
  bool due = false;
  // Equality, not "at least": a period of 0 or less never comes round.
  auto tick = [&due](CNotification& record) {
    if (++record.repeatCounter == record.RepeatMinutes) {
      record.repeatCounter = 0;
      due = true;
    }
  };
  for (auto& rule : m_rules)
    if (rule->condition.Enabled && rule->Repeat) tick(*rule);
  if (m_default && m_default->Repeat) tick(*m_default);
  return due;
}

// The rule ranks after every existing rule, so an earlier matching rule still wins; it is made
// silent (Beep 0), and the ignore kinds also set NoNotify.
CNotification& CNotificationList::AddRuleFromMessage(RuleFromMessage kind, const CMessageSummary& message) {
  CNotification& rule = Append(std::make_unique<CNotification>());
  rule.Beep = 0;
  CNotificationCondition& c = rule.condition;
  // The condition is "equals" the message's text. A text too long for its stored field (a
  // decoded subject of 80 characters above U+FFFF takes 160 units) would not be loaded again,
  // and the rule would come back matching something else: such a rule keeps what fits, on a
  // character boundary, as "starts with", which still meets the message it was made from.
  const auto condition = [](const std::string& text, std::size_t capacity, std::int32_t& op,
                            std::string& kept) {
    // A 100-character ASCII subject does not fit the 80-unit subject capacity, so its rule becomes
    // StartsWith with the leading part CutToCapacity keeps.
    const bool fits = TextFits(text, capacity);
    op = static_cast<std::int32_t>(fits ? ConditionOperator::Equals : ConditionOperator::StartsWith);
    kept = CutToCapacity(text, capacity);
  };
  switch (kind) {
    case RuleFromMessage::IgnoreAuthor:
      rule.NoNotify = 1;
      condition(message.from.address, L::kAuthorText, c.AuthorCondition, c.AuthorText);
      c.DisplayName = "Ignore Author: " + message.from.address;
      break;
    case RuleFromMessage::IgnoreSubject:
      rule.NoNotify = 1;
      condition(message.subject, L::kSubjectText, c.SubjectCondition, c.SubjectText);
      c.DisplayName = "Ignore Subject: " + message.subject;
      break;
    case RuleFromMessage::NotifyAuthorAndSubject:
      condition(message.from.address, L::kAuthorText, c.AuthorCondition, c.AuthorText);
      condition(message.subject, L::kSubjectText, c.SubjectCondition, c.SubjectText);
      c.DisplayName = "Notify when Author=" + message.from.address + ", Subject=" + message.subject;
      break;
  }
  // The label is built from the uncut texts, so it is cut once here to its own capacity.
  c.DisplayName = CutToCapacity(c.DisplayName, L::kDisplayName);
  return rule;
}

}  // namespace tw
