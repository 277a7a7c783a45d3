#include "notification.h"

#include <limits>
#include <new>

#include "activity_log.h"
#include "mail_account.h"
#include "message_summary.h"
#include "text.h"

namespace tw {

namespace {

using L = CNotificationLimits;

// Every value of the record once: loader and saver walk the same tables, so a value cannot be
// read under one name and written under another.
struct CNumberField {
  const char* name;
  std::int32_t& (*field)(CNotification&);
};

const CNumberField kNumberFields[] = {
    {"MediaFile", [](CNotification& n) -> std::int32_t& { return n.MediaFile; }},
    {"NoNotify", [](CNotification& n) -> std::int32_t& { return n.NoNotify; }},
    {"Beep", [](CNotification& n) -> std::int32_t& { return n.Beep; }},
    {"Message", [](CNotification& n) -> std::int32_t& { return n.Message; }},
    {"OneForEach", [](CNotification& n) -> std::int32_t& { return n.OneForEach; }},
    {"RunMail", [](CNotification& n) -> std::int32_t& { return n.RunMail; }},
    {"Repeat", [](CNotification& n) -> std::int32_t& { return n.Repeat; }},
    {"RepeatMinutes", [](CNotification& n) -> std::int32_t& { return n.RepeatMinutes; }},
    {"ActionType", [](CNotification& n) -> std::int32_t& { return n.action.ActionType; }},
    {"Hide", [](CNotification& n) -> std::int32_t& { return n.action.Hide; }},
    {"IncludeOrigText", [](CNotification& n) -> std::int32_t& { return n.action.IncludeOrigText; }},
    {"Enabled", [](CNotification& n) -> std::int32_t& { return n.condition.Enabled; }},
    {"AccountCondition", [](CNotification& n) -> std::int32_t& { return n.condition.AccountCondition; }},
    {"AuthorCondition", [](CNotification& n) -> std::int32_t& { return n.condition.AuthorCondition; }},
    {"SubjectCondition", [](CNotification& n) -> std::int32_t& { return n.condition.SubjectCondition; }},
    {"TextCondition", [](CNotification& n) -> std::int32_t& { return n.condition.TextCondition; }},
    {"ToCondition", [](CNotification& n) -> std::int32_t& { return n.condition.ToCondition; }},
    {"CCCondition", [](CNotification& n) -> std::int32_t& { return n.condition.CCCondition; }},
};

struct COwnedTextField {
  const char* name;
  std::size_t limit;
  std::optional<std::string>& (*field)(CNotification&);
};

const COwnedTextField kOwnedTextFields[] = {
    {"MessageBoxText", L::kMediaText,
     [](CNotification& n) -> std::optional<std::string>& { return n.MessageBoxText; }},
    {"MediaFilePath", L::kMediaText,
     [](CNotification& n) -> std::optional<std::string>& { return n.MediaFilePath; }},
    {"MediaFileParams", L::kMediaText,
     [](CNotification& n) -> std::optional<std::string>& { return n.MediaFileParams; }},
    {"MediaFileDir", L::kMediaText,
     [](CNotification& n) -> std::optional<std::string>& { return n.MediaFileDir; }},
    {"ActionText", L::kActionText,
     [](CNotification& n) -> std::optional<std::string>& { return n.action.ActionText; }},
    {"ActionTo", L::kActionText,
     [](CNotification& n) -> std::optional<std::string>& { return n.action.ActionTo; }},
};

struct CFixedTextField {
  const char* name;
  std::size_t limit;
  std::string& (*field)(CNotification&);
};

const CFixedTextField kFixedTextFields[] = {
    {"DisplayName", L::kDisplayName,
     [](CNotification& n) -> std::string& { return n.condition.DisplayName; }},
    {"AccountTextID", L::kStoredAccountId,
     [](CNotification& n) -> std::string& { return n.condition.AccountTextID; }},
    {"AuthorText", L::kAuthorText, [](CNotification& n) -> std::string& { return n.condition.AuthorText; }},
    {"SubjectText", L::kSubjectText,
     [](CNotification& n) -> std::string& { return n.condition.SubjectText; }},
    {"TextText", L::kTextText, [](CNotification& n) -> std::string& { return n.condition.TextText; }},
    {"ToText", L::kToText, [](CNotification& n) -> std::string& { return n.condition.ToText; }},
    {"CCText", L::kCCText, [](CNotification& n) -> std::string& { return n.condition.CCText; }},
    {"RunMailAccountID", L::kStoredAccountId,
     [](CNotification& n) -> std::string& { return n.RunMailAccountID; }},
};

// A stored text longer than its limit (terminator included) is not taken at all: a cut
// condition text would match other messages than the one the user meant.
bool ReadLimited(CSettingsKey& key, const std::string& name, std::string& value, std::size_t limit) {
  std::string read;
  if (!key.ReadString(name, read, std::numeric_limits<std::size_t>::max())) return false;
  if (read.size() >= limit) return false;
  value = std::move(read);
  return true;
}

// An older record named the account by its display name; an identifier already there wins.
void ResolveAccountName(CSettingsKey& key, const char* nameValue, std::string& accountId,
                        const CAccountList& accounts) {
  if (!accountId.empty()) return;
  std::string name;
  if (!ReadLimited(key, nameValue, name, L::kAccountName) || name.empty()) return;
  if (const CMailAccount* account = accounts.FindByName(name)) accountId = account->id;
}

std::string Indexed(const char* name, int i) {
  return name + std::to_string(i);
}

std::string NotificationsPath(const std::string& root) {
  return root + "\\Notifications";
}

bool ContainsNoCase(const std::optional<std::string>& text, const char* needle) {
  return text && FindNoCase(*text, needle) != std::string::npos;
}

}  // namespace

bool CNotification::Load(CSettingsKey& parent, const std::string& subkey, const CAccountList& accounts) {
  auto key = parent.OpenKey(subkey, true);
  if (!key) return false;
  for (const auto& f : kNumberFields) key->ReadInt(f.name, f.field(*this));
  for (const auto& f : kOwnedTextFields) {
    std::string text;
    ReadLimited(*key, f.name, text, f.limit);
    f.field(*this) = std::move(text);
  }
  // A reload must not keep an identifier that the record no longer names.
  condition.AccountTextID.clear();
  RunMailAccountID.clear();
  for (const auto& f : kFixedTextFields) ReadLimited(*key, f.name, f.field(*this), f.limit);
  ResolveAccountName(*key, "AccountText", condition.AccountTextID, accounts);
  ResolveAccountName(*key, "RunMailAccount", RunMailAccountID, accounts);
  return true;
}

bool CNotification::Save(CSettingsKey& parent, const std::string& subkey) const {
  auto key = parent.OpenKey(subkey, true);
  if (!key) return false;
  // The tables hand out writable fields; saving only reads them.
  CNotification& self = const_cast<CNotification&>(*this);
  bool ok = true;
  for (const auto& f : kOwnedTextFields)
    if (const auto& text = f.field(self)) ok = key->WriteString(f.name, *text) && ok;
  for (const auto& f : kFixedTextFields) ok = key->WriteString(f.name, f.field(self)) && ok;
  for (const auto& f : kNumberFields) ok = key->WriteInt(f.name, f.field(self)) && ok;
  return ok;
}

void CNotification::CopyFrom(const CNotification& other) {
  if (this == &other) return;
  condition = other.condition;
  action = other.action;
  NoNotify = other.NoNotify;
  Beep = other.Beep;
  Message = other.Message;
  MediaFile = other.MediaFile;
  OneForEach = other.OneForEach;
  RunMail = other.RunMail;
  Repeat = other.Repeat;
  RepeatMinutes = other.RepeatMinutes;
  RunMailAccountID = other.RunMailAccountID;
  MessageBoxText = other.MessageBoxText;
  MediaFilePath = other.MediaFilePath;
  MediaFileParams = other.MediaFileParams;
  MediaFileDir = other.MediaFileDir;
}

bool CDefaultNotification::Load(CSettingsKey& parent, const std::string& subkey,
                                const CAccountList& accounts) {
  if (!CNotification::Load(parent, subkey, accounts)) return false;
  auto key = parent.OpenKey(subkey, true);
  if (!key) return false;
  key->ReadInt("Envelope", Envelope);
  key->ReadInt("EnvelopeOnTop", EnvelopeOnTop);
  key->ReadInt("EIShowUnread", EIShowUnread);
  key->ReadInt("HideIcon", HideIcon);
  key->ReadInt("ShowEnvelopePane", ShowEnvelopePane);
  for (int i = 0; i < kEnvelopeColumnSlots; ++i) {
    key->ReadInt(Indexed("EnvelopeColumn", i), EnvelopeColumn[i]);
    key->ReadInt(Indexed("EnvelopeColumnVisible", i), EnvelopeColumnVisible[i]);
    key->ReadInt(Indexed("EnvelopeWidth", i), EnvelopeWidth[i]);
  }
  key->ReadInt("SortColumn", SortColumn);
  key->ReadInt("SortAscending", SortAscending);
  key->ReadInt("EnvelopeX", EnvelopeX);
  key->ReadInt("EnvelopeY", EnvelopeY);
  key->ReadInt("EnvelopeW", EnvelopeW);
  key->ReadInt("EnvelopeH", EnvelopeH);
  if (auto font = key->OpenKey("EnvelopeFont", false)) ReadFont(*font, envelopeFont);
  return true;
}

bool CDefaultNotification::Save(CSettingsKey& parent, const std::string& subkey) const {
  bool ok = CNotification::Save(parent, subkey);
  auto key = parent.OpenKey(subkey, true);
  if (!key) return false;
  ok = key->WriteInt("Envelope", Envelope) && ok;
  ok = key->WriteInt("EnvelopeOnTop", EnvelopeOnTop) && ok;
  ok = key->WriteInt("EIShowUnread", EIShowUnread) && ok;
  ok = key->WriteInt("HideIcon", HideIcon) && ok;
  ok = key->WriteInt("ShowEnvelopePane", ShowEnvelopePane) && ok;
  for (int i = 0; i < kEnvelopeColumnSlots; ++i) {
    ok = key->WriteInt(Indexed("EnvelopeColumn", i), EnvelopeColumn[i]) && ok;
    ok = key->WriteInt(Indexed("EnvelopeColumnVisible", i), EnvelopeColumnVisible[i]) && ok;
    ok = key->WriteInt(Indexed("EnvelopeWidth", i), EnvelopeWidth[i]) && ok;
  }
  ok = key->WriteInt("SortColumn", SortColumn) && ok;
  ok = key->WriteInt("SortAscending", SortAscending) && ok;
  ok = key->WriteInt("EnvelopeX", EnvelopeX) && ok;
  ok = key->WriteInt("EnvelopeY", EnvelopeY) && ok;
  ok = key->WriteInt("EnvelopeW", EnvelopeW) && ok;
  ok = key->WriteInt("EnvelopeH", EnvelopeH) && ok;
  auto font = key->OpenKey("EnvelopeFont", true);
  ok = font && WriteFont(*font, envelopeFont) && ok;
  return ok;
}

void CDefaultNotification::CopyFrom(const CDefaultNotification& other) {
  if (this == &other) return;
  CNotification::CopyFrom(other);
  Envelope = other.Envelope;
  EnvelopeOnTop = other.EnvelopeOnTop;
  envelopeFont = other.envelopeFont;
  EIShowUnread = other.EIShowUnread;
  HideIcon = other.HideIcon;
  ShowEnvelopePane = other.ShowEnvelopePane;
  for (int i = 0; i < kEnvelopeColumnSlots; ++i) {
    EnvelopeColumn[i] = other.EnvelopeColumn[i];
    EnvelopeColumnVisible[i] = other.EnvelopeColumnVisible[i];
    EnvelopeWidth[i] = other.EnvelopeWidth[i];
  }
  SortColumn = other.SortColumn;
  SortAscending = other.SortAscending;
  EnvelopeX = other.EnvelopeX;
  EnvelopeY = other.EnvelopeY;
  EnvelopeW = other.EnvelopeW;
  EnvelopeH = other.EnvelopeH;
}

CNotification& CNotificationList::Append(std::unique_ptr<CNotification> rule) {
  m_rules.push_back(std::move(rule));
  return *m_rules.back();
}

void CNotificationList::RemoveAt(std::size_t i) {
  if (i < m_rules.size()) m_rules.erase(m_rules.begin() + static_cast<std::ptrdiff_t>(i));
}

void CNotificationList::Load(CSettingsStore& store, const std::string& root, const CAccountList& accounts,
                             CActivityLog* log) {
  auto key = store.OpenKey(NotificationsPath(root), true);
  if (!key) return;
  m_rules.clear();
  UseDefault = 0;
  key->ReadInt("UseDefault", UseDefault);
  std::int32_t count = -1;
  key->ReadInt("Count", count);
  try {
    auto record = std::make_unique<CDefaultNotification>();
    record->Load(*key, "Default", accounts);
    m_default = std::move(record);
  } catch (const std::bad_alloc&) {
    if (log) log->AddError("Out of memory error");
  }
  stayConnected.Load(*key, "StayConnected", accounts);
  // The other subkeys ("Default", "StayConnected") are not numbers and never bound the count.
  count = BoundedSubkeyCount(*key, count, "");
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string name = std::to_string(i);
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

bool CNotificationList::Save(CSettingsStore& store, const std::string& root) const {
  auto key = store.OpenKey(NotificationsPath(root), true);
  if (!key) return false;
  bool ok = true;
  for (std::size_t i = 0; i < m_rules.size(); ++i) ok = m_rules[i]->Save(*key, std::to_string(i)) && ok;
  ok = key->WriteInt("Count", static_cast<std::int32_t>(m_rules.size())) && ok;
  ok = key->WriteInt("UseDefault", UseDefault) && ok;
  if (m_default) ok = m_default->Save(*key, "Default") && ok;
  ok = stayConnected.Save(*key, "StayConnected") && ok;
  return ok;
}

void CNotificationList::CopyFrom(const CNotificationList& other) {
  if (this == &other) return;
  m_rules.clear();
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
  m_timerActive = other.m_timerActive;
  m_repeatStamp = other.m_repeatStamp;
  stayConnected.CopyFrom(other.stayConnected);
}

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

void CNotificationList::StartRepeatTimer(CRepeatTimerHost& host, const std::string& stamp) {
  if (m_timerActive) return;
  bool repeats = m_default && m_default->Repeat;
  for (const auto& rule : m_rules) repeats = repeats || (rule->condition.Enabled && rule->Repeat);
  if (!repeats) return;
  host.SetRepeatTimer(kRepeatTimerId, kRepeatTimerPeriodMs);
  m_repeatStamp = stamp;
  m_timerActive = true;
}

void CNotificationList::StopRepeatTimer(CRepeatTimerHost& host) {
  if (!m_timerActive) return;
  host.KillRepeatTimer(kRepeatTimerId);
  m_timerActive = false;
}

void CNotificationList::ResetRepeatCounters() {
  for (auto& rule : m_rules) rule->repeatCounter = 0;
}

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

CNotification& CNotificationList::AddRuleFromMessage(RuleFromMessage kind, const CMessageSummary& message) {
  CNotification& rule = Append(std::make_unique<CNotification>());
  rule.Beep = 0;
  CNotificationCondition& c = rule.condition;
  const auto equals = static_cast<std::int32_t>(ConditionOperator::Equals);
  switch (kind) {
    case RuleFromMessage::IgnoreAuthor:
      rule.NoNotify = 1;
      c.AuthorCondition = equals;
      c.AuthorText = message.from.address;
      c.DisplayName = "Ignore Author: " + message.from.address;
      break;
    case RuleFromMessage::IgnoreSubject:
      rule.NoNotify = 1;
      c.SubjectCondition = equals;
      c.SubjectText = message.subject;
      c.DisplayName = "Ignore Subject: " + message.subject;
      break;
    case RuleFromMessage::NotifyAuthorAndSubject:
      c.AuthorCondition = equals;
      c.AuthorText = message.from.address;
      c.SubjectCondition = equals;
      c.SubjectText = message.subject;
      c.DisplayName = "Notify when Author=" + message.from.address + ", Subject=" + message.subject;
      break;
  }
  c.DisplayName = CutChars(c.DisplayName, L::kDisplayName - 1);
  return rule;
}

}  // namespace tw
