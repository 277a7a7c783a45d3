/*
 * Decides when the watcher checks mail and when it stays quiet: each entry checks once at a time
 * of day, checks every so many minutes or hours between a start and a stop, or suspends over a
 * period, on a mask of weekdays. CTimeOfDay keeps a 12-hour time and converts it to the minute of
 * the day that every due and cover test compares. CSchedule owns its entries, and IsCheckDue
 * merges the accounts of all due entries, each once. Entries load from and save to numbered
 * settings subkeys, their accounts as Account<k> subkeys holding ids.
 */
#include "schedule.h"

#include <cstdio>

#include "mail_account.h"
#include "settings_record.h"
#include "settings_store.h"
#include "text.h"

namespace tw {

namespace {

constexpr std::int64_t kMinutesPerDay = 1440;

// An account comes into a check once however many due entries name it; it may dial when any
// of them lets it.
void AddOnce(CAccountList& out, CMailAccount* account, bool dialIfNeeded) {
  for (std::size_t i = 0; i < out.Count(); ++i)
    if (out.At(i) == account) {
      // Already listed: the flag is only ever turned on, so an entry that dials is not undone by a
      // later one that does not.
      if (dialIfNeeded) account->SetDialIfNeeded(true);
      return;
    }
  // The first entry to name an account sets its flag outright, replacing whatever the account held
  // before this check.
  account->SetDialIfNeeded(dialIfNeeded);
  out.AppendShared(account);
}

}  // namespace

CTimeOfDay::CTimeOfDay(const std::tm& time) {
  SetMinuteOfDay(static_cast<std::int64_t>(time.tm_hour) * 60 + time.tm_min);
}

std::int64_t CTimeOfDay::MinuteOfDay() const {
  // 12 counts as 0 before the pm shift: 12:30 am is minute 30, 12:30 pm is 750, 3:00 pm is 900.
  std::int64_t h = hour == 12 ? 0 : hour;
  if (!am) h += 12;
  return h * 60 + minute;
}

bool CTimeOfDay::AddMinutes(std::int64_t minutes) {
  std::int64_t t = MinuteOfDay() + minutes;
  // A sum that reaches midnight leaves the time as it was: 11:50 pm plus 10 gives 1440 and returns
  // true.
  if (t >= kMinutesPerDay) return true;
  SetMinuteOfDay(t);
  return false;
}

void CTimeOfDay::SetMinuteOfDay(std::int64_t t) {
  std::int64_t h = t / 60;
  // Expects t within 0 to 1439: hour 0 shows as 12 am, hour 12 as 12 pm, hour 13 as 1 pm.
  hour = static_cast<std::int32_t>(h > 12 ? h - 12 : (h == 12 || h == 0) ? 12 : h);
  minute = static_cast<std::int32_t>(t % 60);
  am = h < 12;
}

std::string CTimeOfDay::Text() const {
  char text[40];
  // %.2d pads the minute to two digits: hour 9 and minute 5 give 9:05am.
  std::snprintf(text, sizeof text, "%d:%.2d%s", hour, minute, am ? "am" : "pm");
  return text;
}

std::uint32_t WeekdayBit(const std::tm& time) {
  if (time.tm_wday < 0 || time.tm_wday > 6) return 0;
  // Sunday is tm_wday 0 but bit 6 of the mask, and Monday is bit 0, the order Describe names days
  // in; an out-of-range day gives 0, matching nothing.
  return time.tm_wday == 0 ? 1u << 6 : 1u << (time.tm_wday - 1);
}

CScheduleEntry::CScheduleEntry(std::int32_t type) : eventType(type) {
  if (type == SuspendPeriod) timeStop = CTimeOfDay(5, 59, false);
}

bool CScheduleEntry::Equals(const CScheduleEntry& other) const {
  if (eventType != other.eventType || days != other.days) return false;
  // A once-only entry compares just its one time; the others compare interval, start and stop,
  // never timeOnce.
  if (eventType == CheckOnce) return timeOnce.IsSameTime(other.timeOnce);
  return intervalType == other.intervalType && interval == other.interval &&
         timeStart.IsSameTime(other.timeStart) && timeStop.IsSameTime(other.timeStop);
}

bool CScheduleEntry::IsDueAt(const std::tm& now) const {
  if (!AppliesOn(now)) return false;
  const CTimeOfDay clock(now);
  if (eventType == CheckOnce) return clock.IsSameTime(timeOnce);
  if (eventType != CheckEvery) return false;
  // The first due minute is the start as stored; the others lie on the grid start + k·step,
  // not past the stop time nor midnight. Stepping a cursor along the grid would take as many
  // rounds as a stored start lies minutes before midnight (which may be two thousand million)
  // and never end with a step below one, so the grid is tested arithmetically. A step below
  // one leaves only the start minute.
  if (clock.IsSameTime(timeStart)) return true;
  // The interval counts hours when intervalType is not 0: 2 hours is a step of 120 minutes.
  const std::int64_t step = intervalType != 0 ? static_cast<std::int64_t>(interval) * 60 : interval;
  if (step < 1) return false;
  const std::int64_t since = clock.MinuteOfDay() - timeStart.MinuteOfDay();
  // E.g. start 8:00 am (480), step 120, clock 12:00 pm (720): since is 240, two whole steps, so
  // the entry is due if the stop is 720 or later; since > 0 rules out minutes before the start.
  return since > 0 && since % step == 0 && clock.MinuteOfDay() <= timeStop.MinuteOfDay();
}

bool CScheduleEntry::CoversAt(const std::tm& now) const {
  if (eventType != SuspendPeriod || !AppliesOn(now)) return false;
  const CTimeOfDay clock(now);
  // The start minute is covered and the stop minute is not, which lets IsSuspensionOver end a
  // period at its stop.
  return clock.IsSameTime(timeStart) || (timeStart.IsEarlierThan(clock) && clock.IsEarlierThan(timeStop));
}

bool CScheduleEntry::CollectAccounts(const CAccountList& list, CAccountList& out) const {
  // All accounts: each account in the list is added and true is returned, even for an empty list.
  if (checkAllMailSystems) {
    for (std::size_t i = 0; i < list.Count(); ++i) AddOnce(out, list.At(i), dialIfNeededAllMailSystems);
    return true;
  }
  bool found = false;
  for (const CScheduledAccount& scheduled : accounts) {
    // An empty identity is a reference whose name was not found at load: it names nothing.
    CMailAccount* account = scheduled.id.empty() ? nullptr : list.FindById(scheduled.id);
    if (!account) continue;
    AddOnce(out, account, scheduled.dialIfNeeded);
    found = true;
  }
  // True only if some stored id matched an account; ids that match nothing are passed over.
  return found;
}

std::string CScheduleEntry::DescribeAccounts(const CAccountList& list, std::size_t length) const {
  // length allows for a terminator: the text keeps at most length - 1 characters, and 0 gives
  // empty text.
  if (length == 0) return std::string();
  const std::size_t room = length - 1;
  std::string text;
  if (checkAllMailSystems) {
    text = "All";
  } else if (accounts.empty()) {
    text = "None";
  } else if (accounts.size() == 1) {
    CMailAccount* account = accounts[0].id.empty() ? nullptr : list.FindById(accounts[0].id);
    if (account) text = account->name;
  } else {
    std::size_t needed = 0;
    for (const CScheduledAccount& scheduled : accounts) {
      CMailAccount* account = scheduled.id.empty() ? nullptr : list.FindById(scheduled.id);
      if (!account) continue;
      if (!text.empty()) text += ",";
      text += account->name;
      // Counts characters plus one per name for its comma: names A and BB need 5, so a room of 4
      // gives Multiple, cut to Mult.
      needed += CountChars(account->name) + 1;
    }
    if (needed > room) text = "Multiple";
  }
  return CutChars(text, room);
}

std::string CScheduleEntry::Describe(const CAccountList& list, std::size_t length) const {
  const std::string who = DescribeAccounts(list);
  std::string text;
  switch (eventType) {
    case CheckOnce: text = "Check [" + who + "] Once at " + timeOnce.Text(); break;
    case CheckEvery: {
      const bool hours = intervalType != 0;
      text = "Check [" + who + "] Every ";
      // One unit is spelt hr or min; more are " hrs" or " mins.", so 15 minutes reads "Every 15
      // mins. from".
      if (interval == 1)
        text += hours ? "hr" : "min";
      else
        text += std::to_string(interval) + (hours ? " hrs" : " mins.");
      text += " from " + timeStart.Text() + " to " + timeStop.Text();
      break;
    }
    case SuspendPeriod: text = "Suspend Tidewatch from " + timeStart.Text() + " to " + timeStop.Text(); break;
    default: break;
  }
  // Only an exact kEveryDay or kWeekdays mask has a short form; other masks list their days Monday
  // first, and 0 gives " on []".
  if (days == kEveryDay) {
    text += " every day";
  } else if (days == kWeekdays) {
    text += " weekdays";
  } else {
    static const char* const kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    std::string names;
    for (int d = 0; d < 7; ++d)
      if (days & (1u << d)) names += std::string(kDayNames[d]) + " ";
    if (!names.empty()) names.pop_back();
    text += " on [" + names + "]";
  }
  // Cut first to kDescriptionLimit, then to the caller's length less one for the terminator; a
  // length of 0 gives empty text.
  text = CutChars(text, kDescriptionLimit);
  return length == 0 ? std::string() : CutChars(text, length - 1);
}

namespace {

// The record's numbers, in the order they are written.
struct CEntryValue {
  const char* name;
  std::uint32_t (*get)(const CScheduleEntry&);
  void (*set)(CScheduleEntry&, std::uint32_t);
};

std::int32_t Signed(std::uint32_t v) {
  return static_cast<std::int32_t>(v);
}

// Save writes these in table order and Load reads them from the same table; EventType comes first.
const CEntryValue kEntryValues[] = {
    {"EventType", [](const CScheduleEntry& e) { return static_cast<std::uint32_t>(e.eventType); },
     [](CScheduleEntry& e, std::uint32_t v) { e.eventType = Signed(v); }},
    {"Days", [](const CScheduleEntry& e) { return e.days; },
     [](CScheduleEntry& e, std::uint32_t v) { e.days = v; }},
    {"Interval", [](const CScheduleEntry& e) { return static_cast<std::uint32_t>(e.interval); },
     [](CScheduleEntry& e, std::uint32_t v) { e.interval = Signed(v); }},
    {"IntervalType", [](const CScheduleEntry& e) { return e.intervalType; },
     [](CScheduleEntry& e, std::uint32_t v) { e.intervalType = v; }},
    {"TimeOnceH", [](const CScheduleEntry& e) { return static_cast<std::uint32_t>(e.timeOnce.hour); },
     [](CScheduleEntry& e, std::uint32_t v) { e.timeOnce.hour = Signed(v); }},
    {"TimeOnceM", [](const CScheduleEntry& e) { return static_cast<std::uint32_t>(e.timeOnce.minute); },
     [](CScheduleEntry& e, std::uint32_t v) { e.timeOnce.minute = Signed(v); }},
    {"TimeOnceAM", [](const CScheduleEntry& e) { return e.timeOnce.am ? 1u : 0u; },
     [](CScheduleEntry& e, std::uint32_t v) { e.timeOnce.am = v != 0; }},
    {"TimeStartH", [](const CScheduleEntry& e) { return static_cast<std::uint32_t>(e.timeStart.hour); },
     [](CScheduleEntry& e, std::uint32_t v) { e.timeStart.hour = Signed(v); }},
    {"TimeStartM", [](const CScheduleEntry& e) { return static_cast<std::uint32_t>(e.timeStart.minute); },
     [](CScheduleEntry& e, std::uint32_t v) { e.timeStart.minute = Signed(v); }},
    {"TimeStartAM", [](const CScheduleEntry& e) { return e.timeStart.am ? 1u : 0u; },
     [](CScheduleEntry& e, std::uint32_t v) { e.timeStart.am = v != 0; }},
    {"TimeStopH", [](const CScheduleEntry& e) { return static_cast<std::uint32_t>(e.timeStop.hour); },
     [](CScheduleEntry& e, std::uint32_t v) { e.timeStop.hour = Signed(v); }},
    {"TimeStopM", [](const CScheduleEntry& e) { return static_cast<std::uint32_t>(e.timeStop.minute); },
     [](CScheduleEntry& e, std::uint32_t v) { e.timeStop.minute = Signed(v); }},
    {"TimeStopAM", [](const CScheduleEntry& e) { return e.timeStop.am ? 1u : 0u; },
     [](CScheduleEntry& e, std::uint32_t v) { e.timeStop.am = v != 0; }},
    {"CheckAllMailSystems", [](const CScheduleEntry& e) { return e.checkAllMailSystems ? 1u : 0u; },
     [](CScheduleEntry& e, std::uint32_t v) { e.checkAllMailSystems = v != 0; }},
    {"DialIfNeededAllMailSystems",
     [](const CScheduleEntry& e) { return e.dialIfNeededAllMailSystems ? 1u : 0u; },
     [](CScheduleEntry& e, std::uint32_t v) { e.dialIfNeededAllMailSystems = v != 0; }},
};

// Older versions named the accounts of an entry; a name longer than an account's can match none.
constexpr std::size_t kStoredIdUnits = 60;

std::string AccountKeyName(std::size_t k) {
  // Account keys are numbered from 0, as Account0, Account1 and so on, while entry keys start at
  // 1.
  return "Account" + std::to_string(k);
}

}  // namespace

bool CScheduleEntry::Load(CSettingsKey& parent, const std::string& subkey, const CAccountList& list) {
  auto key = parent.OpenKey(subkey, false);
  if (!key) return false;
  std::uint32_t type = 0;
  // A subkey without EventType is not an entry: Load returns false and CSchedule::Load skips it.
  if (!key->ReadNumber("EventType", type)) return false;
  for (const CEntryValue& value : kEntryValues) {
    // Preset with the current value, so a value missing from the store leaves the field as it was.
    std::uint32_t stored = value.get(*this);
    if (key->ReadNumber(value.name, stored)) value.set(*this, stored);
  }
  accounts.clear();
  if (checkAllMailSystems) return true;
  std::int32_t count = 0;
  key->ReadInt("Accounts", count);
  count = BoundedSubkeyCount(*key, count, "Account");
  for (std::int32_t k = 0; k < count; ++k) {
    auto accountKey = key->OpenKey(AccountKeyName(static_cast<std::size_t>(k)), false);
    if (!accountKey) continue;
    CScheduledAccount scheduled;
    ReadTextValue(*accountKey, "ID", scheduled.id, kStoredIdUnits);
    // With no id, the name is looked up; a name matching no account leaves the id empty, which
    // names nothing.
    if (scheduled.id.empty()) {
      std::string name;
      if (ReadTextValue(*accountKey, "Name", name, CMailAccount::kNameCapacity))
        if (CMailAccount* account = list.FindByName(name)) scheduled.id = account->id;
    }
    scheduled.id = CutChars(scheduled.id, CScheduledAccount::kIdCapacity - 1);
    ReadFlag(*accountKey, "DialIfNeeded", scheduled.dialIfNeeded);
    accounts.push_back(scheduled);
  }
  return true;
}

bool CScheduleEntry::Save(CSettingsKey& key) const {
  bool ok = true;
  for (const CEntryValue& value : kEntryValues) ok &= key.WriteNumber(value.name, value.get(*this));
  if (checkAllMailSystems) return ok;
  ok &= key.WriteInt("Accounts", static_cast<std::int32_t>(accounts.size()));
  for (std::size_t k = 0; k < accounts.size(); ++k) {
    auto accountKey = key.OpenKey(AccountKeyName(k), true);
    // Accounts are written by id only; && skips DialIfNeeded when the key or the ID write fails.
    ok &= accountKey && accountKey->WriteString("ID", accounts[k].id) &&
          accountKey->WriteNumber("DialIfNeeded", accounts[k].dialIfNeeded ? 1 : 0);
  }
  return ok;
}

CScheduleEntry* CSchedule::Add(const CScheduleEntry& entry) {
  // Each entry lives on the heap, so the returned pointer stays valid as the vector grows, until
  // the entry is removed.
  m_entries.push_back(std::make_unique<CScheduleEntry>(entry));
  return m_entries.back().get();
}

void CSchedule::Remove(const CScheduleEntry* entry) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    if (it->get() == entry) {
      m_entries.erase(it);
      return;
    }
}

void CSchedule::CopyFrom(const CSchedule& other) {
  if (&other == this) return;
  Clear();
  for (const auto& entry : other.m_entries) Add(*entry);
}

void CSchedule::Load(CSettingsStore& store, const std::string& path, const CAccountList& accounts) {
  auto key = store.OpenKey(path, true);
  std::int32_t count = 0;
  // A path without Count, such as a fresh store, gets one default CheckEvery entry, saved at once.
  if (!key || !key->ReadInt("Count", count)) {
    Clear();
    Add(CScheduleEntry(CScheduleEntry::CheckEvery));
    Save(store, path);
    return;
  }
  Clear();
  count = BoundedSubkeyCount(*key, count, "");
  // Keys run from 1 to count; an entry that fails to load is left out and the rest close up.
  for (std::int32_t n = 1; n <= count; ++n) {
    CScheduleEntry entry(CScheduleEntry::CheckEvery);
    if (entry.Load(*key, std::to_string(n), accounts)) Add(entry);
  }
}

bool CSchedule::Save(CSettingsStore& store, const std::string& path) const {
  // The whole path is deleted first, so no numbered key beyond the new count survives.
  store.DeleteKey(path);
  auto key = store.OpenKey(path, true);
  if (!key) return false;
  std::int32_t number = 0;
  bool ok = true;
  for (const auto& entry : m_entries) {
    // A number whose key cannot be made is left as a gap and the entry tries the next; a
    // store that refuses every key must not keep the save going.
    bool saved = false;
    for (int attempt = 0; attempt < kSaveAttemptsPerEntry && !saved; ++attempt) {
      // A number is used up even when its key fails: with key 2 refused once, two entries land at
      // 1 and 3, Count is 3, and Load skips the gap.
      auto entryKey = key->OpenKey(std::to_string(++number), true);
      if (entryKey) {
        saved = true;
        ok &= entry->Save(*entryKey);
      }
    }
    if (!saved) {
      ok = false;
      break;
    }
  }
  return key->WriteInt("Count", number) && ok;
}

bool CSchedule::IsCheckDue(const std::tm& now, const CAccountList& accounts, CAccountList& out) const {
  bool due = false;
  // Accounts are collected only from due entries, and a due entry that finds no account does not
  // make the check due; out gains accounts and is never cleared here.
  for (const auto& entry : m_entries)
    if (entry->IsDueAt(now) && entry->CollectAccounts(accounts, out)) due = true;
  return due;
}

bool CSchedule::IsSuspendedAt(const std::tm& now) const {
  for (const auto& entry : m_entries)
    if (entry->CoversAt(now)) return true;
  return false;
}

bool CSchedule::IsSuspensionOver(const std::tm& now) const {
  const CTimeOfDay clock(now);
  // At a suspend period's stop minute the suspension ends only if no entry still covers now; the
  // first such period decides.
  for (const auto& entry : m_entries)
    if (entry->eventType == CScheduleEntry::SuspendPeriod && entry->AppliesOn(now) &&
        entry->timeStop.IsSameTime(clock))
      return !IsSuspendedAt(now);
  return false;
}

}  // namespace tw
