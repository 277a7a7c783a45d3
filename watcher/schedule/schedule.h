// The schedule: when the program checks mail by itself and when it suspends itself. An
// ordered list of entries, each applying on a set of weekdays: check once at a time of day,
// check every N minutes or hours between two times, or suspend between two times. The main
// window asks it once a minute; the Schedule page edits a working copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace tw {

class CAccountList;
class CSettingsKey;
class CSettingsStore;

// A time of day on the 12-hour clock, as the entry dialogs store it: Hour 12 is the first
// hour after midnight (am) or noon (pm). Stored values are not validated, so every
// operation tolerates any Hour and Minute.
class CTimeOfDay {
 public:
  CTimeOfDay() = default;  // 12:00am
  CTimeOfDay(std::int32_t h, std::int32_t m, bool isAm) : hour(h), minute(m), am(isAm) {}
  // The local time's hour and minute; seconds are dropped.
  explicit CTimeOfDay(const std::tm& time);
  CTimeOfDay(const CTimeOfDay&) = default;
  CTimeOfDay& operator=(const CTimeOfDay&) = default;
  virtual ~CTimeOfDay() = default;

  std::int32_t hour = 12;
  std::int32_t minute = 0;
  bool am = true;

  // Minutes since midnight; wide, since stored hours may be anything.
  std::int64_t MinuteOfDay() const;
  // True when the sum passes midnight, which leaves the time unchanged.
  bool AddMinutes(std::int64_t minutes);
  bool IsEarlierThan(const CTimeOfDay& other) const { return MinuteOfDay() < other.MinuteOfDay(); }
  bool IsLaterThan(const CTimeOfDay& other) const { return MinuteOfDay() > other.MinuteOfDay(); }
  // Field by field, so a stored Hour 0 never matches a clock time.
  bool IsSameTime(const CTimeOfDay& other) const {
    return hour == other.hour && minute == other.minute && am == other.am;
  }
  // "9:05am", "12:00pm".
  std::string Text() const;

 private:
  void SetMinuteOfDay(std::int64_t t);
};

// One account a check entry names, by identity.
struct CScheduledAccount {
  static constexpr std::size_t kIdCapacity = 16;  // 15 characters and the terminator
  std::string id;
  bool dialIfNeeded = true;
};

// Weekday bits of "Days".
constexpr std::uint32_t kEveryDay = 127;
constexpr std::uint32_t kWeekdays = 31;
// The bit of the time's local weekday: Monday bit 0 ... Sunday bit 6.
std::uint32_t WeekdayBit(const std::tm& time);

class CScheduleEntry {
 public:
  static constexpr std::int32_t CheckOnce = 0;
  static constexpr std::int32_t CheckEvery = 1;
  static constexpr std::int32_t SuspendPeriod = 2;
  // The Schedule page's list text is at most this long.
  static constexpr std::size_t kDescriptionLimit = 100;
  // The account part of that text comes from a buffer of this size.
  static constexpr std::size_t kAccountsTextCapacity = 30;

  // The defaults of a new entry of the type.
  explicit CScheduleEntry(std::int32_t type = CheckEvery);
  CScheduleEntry(const CScheduleEntry& other) = default;
  CScheduleEntry& operator=(const CScheduleEntry& other) = default;
  virtual ~CScheduleEntry() = default;

  std::int32_t eventType = CheckEvery;  // "EventType"
  std::uint32_t days = kEveryDay;       // "Days"
  CTimeOfDay timeOnce;                  // "TimeOnceH", "TimeOnceM", "TimeOnceAM"
  CTimeOfDay timeStart;                 // "TimeStartH", ...
  CTimeOfDay timeStop{11, 59, false};   // "TimeStopH", ...
  std::int32_t interval = 10;           // "Interval"
  std::uint32_t intervalType = 0;       // "IntervalType": 0 minutes, otherwise hours
  bool checkAllMailSystems = true;      // "CheckAllMailSystems"
  bool dialIfNeededAllMailSystems = true;
  std::vector<CScheduledAccount> accounts;  // only when checkAllMailSystems is clear

  // Same kind, days and times; the account choice is not compared.
  bool Equals(const CScheduleEntry& other) const;
  bool operator==(const CScheduleEntry& other) const { return Equals(other); }

  bool AppliesOn(const std::tm& now) const { return (days & WeekdayBit(now)) != 0; }
  // Whether a check entry is due at now's minute; suspend entries never are.
  bool IsDueAt(const std::tm& now) const;
  // Whether a suspend entry covers now's minute.
  bool CoversAt(const std::tm& now) const;

  // Appends the accounts the entry checks to out, setting each one's dial-if-needed flag;
  // true when it names anything to act on (every account counts even when there is none).
  // An account already in out is not appended again: its flag is only raised, never lowered.
  bool CollectAccounts(const CAccountList& accounts, CAccountList& out) const;

  // The Schedule page's line, at most length - 1 characters (a caller's buffer with its
  // terminator). Account names come from the given list.
  std::string Describe(const CAccountList& accounts, std::size_t length = kDescriptionLimit + 1) const;
  std::string DescribeAccounts(const CAccountList& accounts,
                               std::size_t length = kAccountsTextCapacity) const;

  // The record below parent at subkey; false (nothing read) when the key or its
  // "EventType" is missing. Account references stored by "Name" are found in accounts.
  bool Load(CSettingsKey& parent, const std::string& subkey, const CAccountList& accounts);
  // Writes the record into the entry's own key.
  bool Save(CSettingsKey& key) const;
};

class CSchedule {
 public:
  CSchedule() = default;
  CSchedule(const CSchedule&) = delete;
  CSchedule& operator=(const CSchedule&) = delete;

  // How many numbers one entry may try when its key cannot be created, before Save gives up.
  static constexpr int kSaveAttemptsPerEntry = 4;

  std::size_t Count() const { return m_entries.size(); }
  CScheduleEntry* At(std::size_t i) const { return i < m_entries.size() ? m_entries[i].get() : nullptr; }

  // Appends a copy; returns the schedule's own entry.
  CScheduleEntry* Add(const CScheduleEntry& entry);
  // Removes and destroys that very entry (not an equal one).
  void Remove(const CScheduleEntry* entry);
  void Clear() { m_entries.clear(); }
  void CopyFrom(const CSchedule& other);

  // path is the root's "\Schedule". Without "Count" the schedule is the default entry,
  // written back at once; accounts resolve references stored by name.
  void Load(CSettingsStore& store, const std::string& path, const CAccountList& accounts);
  bool Save(CSettingsStore& store, const std::string& path) const;

  // True when some check entry is due at now's minute and names accounts; they are appended
  // to out (a list that does not own them) with their dial-if-needed flags set. An account
  // named by several due entries comes once, and may dial when any of them lets it.
  bool IsCheckDue(const std::tm& now, const CAccountList& accounts, CAccountList& out) const;
  bool IsSuspendedAt(const std::tm& now) const;
  // True when a scheduled suspension ends at now's minute and no other one covers it.
  bool IsSuspensionOver(const std::tm& now) const;

 private:
  std::vector<std::unique_ptr<CScheduleEntry>> m_entries;
};

}  // namespace tw
