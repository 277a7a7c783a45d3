/*
 * Turns schedule entries, suspend entries and start-check settings into field values for editing,
 * and reads those values back. Open* fills the values, the Click* and ScheduleOptionLine helpers
 * update and display them while the dialog is open, and Accept* writes them into an entry or the
 * account list. A bad value is refused with a prompt, and focus names the field to return to. In
 * the per-account items, value -1 marks an account that never dials, 1 means dial if needed and 0
 * means check only if connected. CSchedulePageModel holds its own copy of the schedule from
 * Activate until Commit, and m_changed records whether a removal altered it.
 */
#include "schedule_page.h"

#include <cctype>
#include <cstdio>
#include <limits>

#include "mail_account.h"
#include "properties_working_copy.h"
#include "text.h"

namespace tw {

namespace {

constexpr const char* kInputErrorCaption = "Tidewatch Input Error";
constexpr const char* kInputWarningCaption = "Tidewatch Input Warning";
constexpr std::size_t kFieldTextLimit = 20;  // the edits hold no more
constexpr std::size_t kOptionNameLimit = 15;

// A decimal number at pos, after blanks and an optional sign; false when there are no digits.
// Numbers past the type's range read as its limits.
bool ReadNumber(const std::string& text, std::size_t& pos, std::int64_t& value) {
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  const std::size_t first = pos;
  std::int64_t n = 0;
  // Digits stop accumulating once n reaches 2^40, so an endless digit string cannot overflow, and
  // the result still exceeds any range the callers accept.
  constexpr std::int64_t kCap = std::int64_t{1} << 40;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    if (n < kCap) n = n * 10 + (text[pos] - '0');
    ++pos;
  }
  // Blanks alone or a lone sign return false and leave value untouched, though pos has moved past
  // them.
  if (pos == first) return false;
  value = negative ? -n : n;
  return true;
}

// "%d:%d": a part that cannot be read keeps what the time held.
void ReadTime(const std::string& text, std::int64_t& hour, std::int64_t& minute) {
  // Text past 20 characters is ignored, so "7:30" followed by trailing junk still reads as 7:30.
  const std::string cut = text.substr(0, kFieldTextLimit);
  std::size_t pos = 0;
  if (!ReadNumber(cut, pos, hour)) return;
  // Without a colon only the hour changes: "7" over an old 9:30 gives 7:30.
  if (pos >= cut.size() || cut[pos] != ':') return;
  ++pos;
  ReadNumber(cut, pos, minute);
}

// The time a field stands for, on the entry's 12-hour clock. The hours 0 and 13 to 23 are read
// as on a 24-hour clock, whatever "AM" / "PM" says; false when the text is no time of day.
bool FieldTime(const CTimeField& field, const CTimeOfDay& old, CTimeOfDay& time) {
  // Starting from the old hour and minute lets an empty or unreadable field keep the old time.
  std::int64_t hour = old.hour, minute = old.minute;
  ReadTime(field.text, hour, minute);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return false;
  bool am = field.am;
  // Example: "0:15" becomes 12:15 AM, and "14:05" becomes 2:05 PM even when the field says AM,
  // while "12:30" keeps the field's AM/PM.
  if (hour == 0) {
    hour = 12;
    am = true;
  } else if (hour > 12) {
    hour -= 12;
    am = false;
  }
  time = CTimeOfDay(static_cast<std::int32_t>(hour), static_cast<std::int32_t>(minute), am);
  return true;
}

// Always returns false, so callers can return its result directly.
bool Refuse(CPrompts& prompts, PromptOwner owner, const std::string& text, ScheduleField field,
            ScheduleField& focus) {
  prompts.Message(owner, text, kInputErrorCaption, PromptButtons::Ok, PromptIcon::Error);
  focus = field;
  return false;
}

// Reads the times a kind of entry uses, refusing one that is no time of day. A time the kind
// does not use is stored only when it reads as one.
struct CTimeToRead {
  const CTimeField* field;
  CTimeOfDay* time;
  ScheduleField where;
  // A used time must read correctly, while an unused time that fails to read is skipped silently.
  bool used;
};
template <std::size_t N>
bool ReadTimes(const CTimeToRead (&times)[N], CPrompts& prompts, PromptOwner owner, ScheduleField& focus) {
  // Every time is read before any is stored, so a refusal writes none of them.
  CTimeOfDay read[N];
  bool valid[N];
  for (std::size_t i = 0; i < N; ++i) {
    valid[i] = FieldTime(*times[i].field, *times[i].time, read[i]);
    if (!valid[i] && times[i].used)
      return Refuse(prompts, owner, "Time must be between 0:00 and 23:59.", times[i].where, focus);
  }
  for (std::size_t i = 0; i < N; ++i)
    if (valid[i]) *times[i].time = read[i];
  return true;
}

std::vector<CScheduleAccountItem> AccountItems(const CAccountList& accounts) {
  std::vector<CScheduleAccountItem> items;
  // Items start unchecked with value -1, and the Open* callers fill in the real values by index.
  for (std::size_t i = 0; i < accounts.Count(); ++i) items.push_back({accounts.At(i)->name, false, -1});
  return items;
}

}  // namespace

CTimeField TimeField(const CTimeOfDay& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", time.hour, time.minute);
  return {text, time.am};
}

CScheduleEntryValues OpenScheduleEntry(const CScheduleEntry& entry, const CAccountList& accounts) {
  CScheduleEntryValues values;
  values.accounts = AccountItems(accounts);
  for (std::size_t i = 0; i < accounts.Count(); ++i)
    values.accounts[i].value = accounts.At(i)->dialOption == kDialLanOnly ? -1 : 1;
  values.everyNeverDials = accounts.AllLan();
  values.dialAll = entry.dialIfNeededAllMailSystems;
  values.checkAll = entry.checkAllMailSystems;
  if (!entry.checkAllMailSystems) {
    for (const CScheduledAccount& scheduled : entry.accounts) {
      // A scheduled account is matched by id and then to its item by name. Accounts that no longer
      // exist are skipped, and duplicate names mark only the first item.
      CMailAccount* account = accounts.FindById(scheduled.id);
      if (!account) continue;
      for (CScheduleAccountItem& item : values.accounts) {
        if (item.name != account->name) continue;
        item.checked = true;
        if (item.value != -1) item.value = scheduled.dialIfNeeded ? 1 : 0;
        break;
      }
    }
    // The first account is selected only when accounts are listed individually.
    if (!values.accounts.empty()) values.selected = 0;
  }
  values.once = entry.eventType == CScheduleEntry::CheckOnce;
  values.timeOnce = TimeField(entry.timeOnce);
  values.timeStart = TimeField(entry.timeStart);
  values.timeStop = TimeField(entry.timeStop);
  // Any nonzero interval type shows as unit 1.
  values.unit = entry.intervalType != 0 ? 1 : 0;
  values.interval = std::to_string(entry.interval);
  values.days = entry.days;
  return values;
}

CScheduleEntryEnabling ScheduleEntryEnabling(const CScheduleEntryValues& values) {
  return {values.once, !values.once, !values.checkAll};
}

CScheduleOptionLine ScheduleOptionLine(const CScheduleEntryValues& values, bool opening) {
  CScheduleOptionLine line;
  // In check-all mode the line is checked when dialling is off. The text is set only after
  // opening, so an opening call leaves it empty.
  if (values.checkAll) {
    if (!opening) line.text = "Check All Accounts Only If Connected";
    line.enabled = !values.everyNeverDials;
    line.checked = !values.dialAll;
    return line;
  }
  // With no valid selection the default line is returned.
  if (values.selected < 0 || static_cast<std::size_t>(values.selected) >= values.accounts.size()) return line;
  const CScheduleAccountItem& item = values.accounts[static_cast<std::size_t>(values.selected)];
  // A long account name is cut to 15 characters, e.g. "Check Personal Account Only If Connected".
  line.text = "Check " + CutChars(item.name, kOptionNameLimit) + " Only If Connected";
  line.enabled = item.value != -1;
  line.checked = item.value == 0;
  return line;
}

void ClickScheduleOption(CScheduleEntryValues& values, bool checked) {
  if (values.checkAll) {
    values.dialAll = !checked;
    return;
  }
  if (values.selected < 0 || static_cast<std::size_t>(values.selected) >= values.accounts.size()) return;
  CScheduleAccountItem& item = values.accounts[static_cast<std::size_t>(values.selected)];
  // Clicks on a LAN-only account (-1) change nothing.
  if (item.value != -1) item.value = checked ? 0 : 1;
}

void ClickScheduleCheckAll(CScheduleEntryValues& values, bool checked) {
  values.checkAll = checked;
  if (checked) {
    // Checking all clears the per-account checks. Unchecking it selects the first account, or -1
    // if the list is empty.
    for (CScheduleAccountItem& item : values.accounts) item.checked = false;
  } else {
    values.selected = values.accounts.empty() ? -1 : 0;
  }
}

bool AcceptScheduleEntry(const CScheduleEntryValues& values, const CAccountList& accounts,
                         CScheduleEntry& entry, CPrompts& prompts, PromptOwner owner, ScheduleField& focus) {
  focus = ScheduleField::None;
  std::size_t pos = 0;
  std::int64_t interval = 0;
  const std::string intervalText = values.interval.substr(0, kFieldTextLimit);
  // The interval must have digits and be positive: "-5" and "abc" are refused, while "12 min"
  // reads as 12 because trailing text is ignored.
  if (!ReadNumber(intervalText, pos, interval) || interval <= 0)
    return Refuse(prompts, owner, "Interval must be > 0.", ScheduleField::Interval, focus);
  // For example, "99999999999" exceeds 2147483647 and is refused here rather than truncated by the
  // cast below.
  if (interval > std::numeric_limits<std::int32_t>::max())
    return Refuse(prompts, owner, "Interval is too large.", ScheduleField::Interval, focus);

  // Read into a copy, so that a refusal leaves the entry as it was.
  CScheduleEntry result = entry;
  const CTimeToRead times[] = {
      {&values.timeOnce, &result.timeOnce, ScheduleField::TimeOnce, values.once},
      {&values.timeStart, &result.timeStart, ScheduleField::TimeStart, !values.once},
      {&values.timeStop, &result.timeStop, ScheduleField::TimeStop, !values.once},
  };
  // Times are checked before the empty-accounts warning, so a bad time is reported first.
  if (!ReadTimes(times, prompts, owner, focus)) return false;

  if (!values.checkAll) {
    bool any = false;
    for (const CScheduleAccountItem& item : values.accounts) any = any || item.checked;
    // OK here accepts an entry with no accounts. Any other answer refuses the entry and sends
    // focus to the account list.
    if (!any &&
        prompts.Message(owner, "No accounts are selected. Choose OK to continue.", kInputWarningCaption,
                        PromptButtons::OkCancel, PromptIcon::Error) != PromptAnswer::Ok) {
      focus = ScheduleField::Accounts;
      return false;
    }
  }

  result.eventType = values.once ? CScheduleEntry::CheckOnce : CScheduleEntry::CheckEvery;
  result.interval = static_cast<std::int32_t>(interval);
  result.intervalType = values.unit == 1 ? 1 : 0;
  result.days = values.days;
  result.accounts.clear();
  result.checkAllMailSystems = values.checkAll;
  if (values.checkAll) {
    result.dialIfNeededAllMailSystems = values.dialAll;
  } else {
    for (const CScheduleAccountItem& item : values.accounts) {
      if (!item.checked) continue;
      // Items are looked up by name, and a name no longer in the list is dropped.
      const CMailAccount* account = accounts.FindByName(item.name);
      if (!account) continue;
      CScheduledAccount scheduled;
      scheduled.id = account->id;
      // Both 1 and -1 store dialIfNeeded as true, and only 0 stores false.
      scheduled.dialIfNeeded = item.value != 0;
      result.accounts.push_back(scheduled);
    }
  }
  // The entry is assigned only after every check has passed.
  entry = result;
  return true;
}

CSuspendEntryValues OpenSuspendEntry(const CScheduleEntry& entry) {
  return {TimeField(entry.timeStart), TimeField(entry.timeStop), entry.days};
}

bool AcceptSuspendEntry(const CSuspendEntryValues& values, CScheduleEntry& entry, CPrompts& prompts,
                        PromptOwner owner, ScheduleField& focus) {
  focus = ScheduleField::None;
  CScheduleEntry result = entry;
  // Both suspend times are always required.
  const CTimeToRead times[] = {
      {&values.timeStart, &result.timeStart, ScheduleField::TimeStart, true},
      {&values.timeStop, &result.timeStop, ScheduleField::TimeStop, true},
  };
  if (!ReadTimes(times, prompts, owner, focus)) return false;
  result.days = values.days;
  entry = result;
  return true;
}

CStartCheckValues OpenStartCheck(const CAccountList& accounts) {
  CStartCheckValues values;
  values.checkAll = accounts.checkAllOnStart;
  values.accounts = AccountItems(accounts);
  for (std::size_t i = 0; i < accounts.Count(); ++i)
    values.accounts[i].checked = accounts.At(i)->checkOnStart;
  return values;
}

void ClickStartCheckAll(CStartCheckValues& values, bool checked) {
  values.checkAll = checked;
  if (checked)
    for (CScheduleAccountItem& item : values.accounts) item.checked = false;
}

void AcceptStartCheck(const CStartCheckValues& values, CAccountList& accounts) {
  accounts.checkAllOnStart = values.checkAll;
  // With check-all on, the per-account flags are left as they were, even though ClickStartCheckAll
  // cleared the checkboxes.
  if (values.checkAll) return;
  for (const CScheduleAccountItem& item : values.accounts)
    if (CMailAccount* account = accounts.FindByName(item.name)) account->checkOnStart = item.checked;
}

void CSchedulePageModel::Activate(const CPropertiesWorkingCopy& copy) {
  // Edits go to the model's own copy until Commit.
  m_schedule.CopyFrom(copy.schedule);
}

void CSchedulePageModel::Commit(CPropertiesWorkingCopy& copy) {
  copy.schedule.CopyFrom(m_schedule);
  // After Commit the model is empty and unchanged until the next Activate, so Line returns empty
  // strings meanwhile.
  m_schedule.Clear();
  m_changed = false;
}

std::string CSchedulePageModel::Line(std::size_t i, const CAccountList& accounts) const {
  const CScheduleEntry* entry = m_schedule.At(i);
  return entry ? entry->Describe(accounts) : std::string();
}

std::vector<std::string> CSchedulePageModel::Lines(const CAccountList& accounts) const {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < m_schedule.Count(); ++i) lines.push_back(Line(i, accounts));
  return lines;
}

std::size_t CSchedulePageModel::Add(std::int32_t eventType) {
  // The entry stays even when its first edit is cancelled; only an accepted edit marks the page
  // changed.
  m_schedule.Add(CScheduleEntry(eventType));
  return m_schedule.Count() - 1;
}

int CSchedulePageModel::Remove(int selected, CPrompts& prompts, PromptOwner owner) {
  // An out-of-range selection is returned unchanged, with no prompt.
  if (selected < 0 || static_cast<std::size_t>(selected) >= m_schedule.Count()) return selected;
  if (prompts.Message(owner, "Delete selected schedule entry?", "Tide Watch", PromptButtons::OkCancel,
                      PromptIcon::Question) != PromptAnswer::Ok)
    return selected;
  m_schedule.Remove(m_schedule.At(static_cast<std::size_t>(selected)));
  m_changed = true;
  // The same index now points at the following entry. For example, with 3 entries, removing index
  // 2 returns -1, and removing index 0 returns 0.
  return static_cast<std::size_t>(selected) < m_schedule.Count() ? selected : -1;
}

bool CSchedulePageModel::ConfirmCancel(CPrompts& prompts, PromptOwner owner) const {
  // Returns true without asking when no removal marked the page changed.
  return !m_changed || prompts.Message(owner, "Discard changes?.", "Tidewatch", PromptButtons::OkCancel,
                                       PromptIcon::Question) == PromptAnswer::Ok;
}

}  // namespace tw
