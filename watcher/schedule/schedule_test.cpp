/*
 * Tests for the mail-check schedule: CTimeOfDay's 12-hour arithmetic, when CScheduleEntry is due
 * or covers a minute, how CSchedule gathers accounts and judges suspensions, the Describe text,
 * and saving and loading through an in-memory settings store. Small helpers build std::tm values
 * from a weekday and a time, build entries of each kind, and set up a list of three accounts. The
 * CheckEvery timing is checked two ways: by sweeping every minute of a day, and by comparing with
 * DueByWalking, a step-by-step model of the start-to-stop grid.
 */
#include "schedule.h"

#include <gtest/gtest.h>

#include <climits>

#include "mail_account.h"
#include "settings_store_memory.h"

namespace tw {

namespace {

// These are std::tm's tm_wday numbers, with Sunday 0. WeekdayBit maps them to Monday bit 0 through
// Sunday bit 6, so they are not bit positions.
constexpr int kSunday = 0, kMonday = 1, kWednesday = 3;

// Only the weekday, hour and minute are set, and every other field stays zero. Nothing normalizes
// the value, so tm_wday does not have to agree with the date fields.
std::tm At(int weekday, int hour, int minute) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_wday = weekday;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

// Splits a minute of the day from 0 to 1439 into hour and minute. For example, 1020 becomes 17:00.
std::tm AtMinute(int weekday, int minuteOfDay) {
  return At(weekday, minuteOfDay / 60, minuteOfDay % 60);
}

// intervalType 0 means minutes and any other value means hours. Days keep the default kEveryDay,
// so Wednesday sweeps see every entry built here.
CScheduleEntry Every(std::int32_t interval, std::uint32_t intervalType, CTimeOfDay start, CTimeOfDay stop) {
  CScheduleEntry e(CScheduleEntry::CheckEvery);
  e.interval = interval;
  e.intervalType = intervalType;
  e.timeStart = start;
  e.timeStop = stop;
  return e;
}

CScheduleEntry Suspend(CTimeOfDay start, CTimeOfDay stop) {
  CScheduleEntry e(CScheduleEntry::SuspendPeriod);
  e.timeStart = start;
  e.timeStop = stop;
  return e;
}

// The minutes of a Wednesday at which the entry is due.
std::vector<int> DueMinutes(const CScheduleEntry& e) {
  // Goes through the minutes in ascending order, so the result can be compared directly with lists
  // such as Grid(480, 1020, 10).
  std::vector<int> due;
  for (int m = 0; m < 1440; ++m)
    if (e.IsDueAt(AtMinute(kWednesday, m))) due.push_back(m);
  return due;
}

// The cursor walk along the grid, step by step, for entries whose walk is short.
bool DueByWalking(const CScheduleEntry& e, const std::tm& now) {
  // Works as a reference model. The cursor starts at timeStart and moves by the interval until it
  // matches the clock, passes midnight, passes timeStop, or passes the clock. The round limit
  // stops a step that does not advance the cursor.
  const CTimeOfDay clock(now);
  // The hours are multiplied in 64 bits, so an interval of INT_MAX hours gives a huge step instead
  // of overflowing int.
  const std::int64_t step = e.intervalType ? std::int64_t{e.interval} * 60 : e.interval;
  CTimeOfDay cursor = e.timeStart;
  for (int round = 0; round < 100000; ++round) {
    // The match uses IsSameTime, which compares field by field. A start with a stored Hour 0 or
    // minute 75 can only match after AddMinutes has normalized the cursor.
    if (cursor.IsSameTime(clock)) return true;
    if (cursor.AddMinutes(step)) return false;
    if (e.timeStop.IsEarlierThan(cursor)) return false;
    if (clock.IsEarlierThan(cursor)) return false;
  }
  ADD_FAILURE() << "the walk did not end";
  return false;
}

std::vector<int> Grid(int from, int to, int step) {
  std::vector<int> minutes;
  for (int m = from; m <= to; m += step) minutes.push_back(m);
  return minutes;
}

// Three accounts with ids "1", "2" and "3", named "Box 1" to "Box 3" and appended in that order. A
// check-all entry collects them in this order.
struct Accounts {
  CAccountList list;
  Accounts() {
    for (const char* id : {"1", "2", "3"}) {
      auto a = std::make_unique<CPop3Account>();
      a->id = id;
      a->name = std::string("Box ") + id;
      list.Append(std::move(a));
    }
  }
};

}  // namespace

// Clock hour 0 becomes Hour 12 am, 12 becomes 12 pm, and 13 becomes 1 pm. MinuteOfDay counts on
// the 24-hour clock, so 13:30 gives 810.
TEST(TimeOfDay, FromClockMinuteOfDayAndText) {
  struct Case {
    int hour, minute;
    std::int32_t h, m;
    bool am;
    const char* text;
  } cases[] = {
      {0, 0, 12, 0, true, "12:00am"},     {0, 7, 12, 7, true, "12:07am"},   {9, 5, 9, 5, true, "9:05am"},
      {11, 59, 11, 59, true, "11:59am"},  {12, 0, 12, 0, false, "12:00pm"}, {13, 30, 1, 30, false, "1:30pm"},
      {23, 59, 11, 59, false, "11:59pm"},
  };
  for (const Case& c : cases) {
    CTimeOfDay t(At(kMonday, c.hour, c.minute));
    EXPECT_EQ(t.hour, c.h) << c.text;
    EXPECT_EQ(t.minute, c.m) << c.text;
    EXPECT_EQ(t.am, c.am) << c.text;
    EXPECT_EQ(t.MinuteOfDay(), c.hour * 60 + c.minute) << c.text;
    EXPECT_EQ(t.Text(), c.text);
  }
}

// 11:00pm plus 59 minutes is 1439, which is 11:59pm. One more minute would reach 1440, which is
// midnight, so AddMinutes returns true and keeps 11:59pm. 11:30am plus 30 is noon, which is not a
// rollover.
TEST(TimeOfDay, AddingPastMidnightLeavesTheTime) {
  CTimeOfDay t(11, 0, false);
  EXPECT_FALSE(t.AddMinutes(59));
  EXPECT_EQ(t.Text(), "11:59pm");
  EXPECT_TRUE(t.AddMinutes(1));
  EXPECT_EQ(t.Text(), "11:59pm");
  CTimeOfDay noon(11, 30, true);
  EXPECT_FALSE(noon.AddMinutes(30));
  EXPECT_TRUE(noon.IsSameTime(CTimeOfDay(12, 0, false)));
  // A stored Hour 0 counts as midnight when compared, but is never the same time as a clock.
  CTimeOfDay zero(0, 0, true);
  EXPECT_EQ(zero.MinuteOfDay(), 0);
  EXPECT_FALSE(zero.IsSameTime(CTimeOfDay(At(kMonday, 0, 0))));
  EXPECT_TRUE(CTimeOfDay(9, 0, true).IsEarlierThan(CTimeOfDay(12, 0, false)));
  EXPECT_TRUE(CTimeOfDay(12, 0, true).IsEarlierThan(CTimeOfDay(1, 0, true)));
  EXPECT_TRUE(CTimeOfDay(1, 0, false).IsLaterThan(CTimeOfDay(12, 59, false)));
}

// All three kinds share every default except timeStop: a suspend entry stops at 5:59pm, while
// check entries stop at 11:59pm.
TEST(ScheduleEntry, DefaultsOfEachKind) {
  CScheduleEntry every(CScheduleEntry::CheckEvery), once(CScheduleEntry::CheckOnce),
      suspend(CScheduleEntry::SuspendPeriod);
  for (const CScheduleEntry* e : {&every, &once, &suspend}) {
    EXPECT_EQ(e->days, 127u);
    EXPECT_EQ(e->interval, 10);
    EXPECT_EQ(e->intervalType, 0u);
    EXPECT_EQ(e->timeOnce.Text(), "12:00am");
    EXPECT_EQ(e->timeStart.Text(), "12:00am");
    EXPECT_TRUE(e->checkAllMailSystems);
    EXPECT_TRUE(e->dialIfNeededAllMailSystems);
    EXPECT_TRUE(e->accounts.empty());
  }
  EXPECT_EQ(every.timeStop.Text(), "11:59pm");
  EXPECT_EQ(once.timeStop.Text(), "11:59pm");
  EXPECT_EQ(suspend.timeStop.Text(), "5:59pm");
  CScheduledAccount account;
  EXPECT_TRUE(account.id.empty());
  EXPECT_TRUE(account.dialIfNeeded);
}

TEST(ScheduleEntry, CheckEveryIsDueOnItsGridUpToTheStopAndBeforeMidnight) {
  // Worked cases. Every 45 minutes from 9:00 gives 540 and 585, and 630 lies past the 10:00 stop.
  // Over midnight, only the 10:00pm start is due, because the next step already lies after the
  // 2:00am stop. The stored Hour 0 start is never due itself, but its 12:30am step is. Minute 75
  // at Hour 1 is minute 135 and never matches; 195 and 255 are due, and 315 lies past 5:00am.
  struct Case {
    const char* what;
    CScheduleEntry entry;
    std::vector<int> due;
  } cases[] = {
      {"every 10 minutes 8:00am-5:00pm", Every(10, 0, {8, 0, true}, {5, 0, false}), Grid(480, 1020, 10)},
      {"45 minutes do not divide the hour", Every(45, 0, {9, 0, true}, {10, 0, true}), {540, 585}},
      {"over midnight", Every(10, 0, {10, 0, false}, {2, 0, true}), {1320}},
      {"the next step passes midnight", Every(2, 1, {11, 0, false}, {11, 59, false}), {1380}},
      {"every hour from noon", Every(1, 1, {12, 0, false}, {3, 30, false}), {720, 780, 840, 900}},
      {"the default entry", CScheduleEntry(), Grid(0, 1430, 10)},
      // Stored data is not validated: these must end, and do as the walk would.
      {"interval 0", Every(0, 0, {8, 0, true}, {5, 0, false}), {480}},
      {"negative interval", Every(-5, 0, {8, 0, true}, {5, 0, false}), {480}},
      {"negative hours", Every(-1, 1, {8, 0, true}, {5, 0, false}), {480}},
      {"interval beyond a day in hours", Every(INT_MAX, 1, {8, 0, true}, {5, 0, false}), {480}},
      {"stored Hour 0", Every(30, 0, {0, 0, true}, {2, 0, true}), {30, 60, 90, 120}},
      {"minute out of range", Every(60, 0, {1, 75, true}, {5, 0, true}), {195, 255}},
      {"start after midnight", Every(10, 0, {13, 0, false}, {11, 59, false}), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DueMinutes(c.entry), c.due) << c.what;
    // Probes every fifth minute against the walk. All entries with an interval below 1 start at
    // 8:00am, so they are expected due only at minute 480, because their walk cannot advance.
    for (int m = 0; m < 1440; m += 5)
      EXPECT_EQ(c.entry.IsDueAt(AtMinute(kWednesday, m)),
                c.entry.interval < 1 ? m == 480 : DueByWalking(c.entry, AtMinute(kWednesday, m)))
          << c.what << " at " << m;
  }
  // A start two thousand million minutes before midnight puts every minute on a grid of one.
  CScheduleEntry far = Every(1, 0, {1, INT_MIN, true}, {11, 59, false});
  // The start's MinuteOfDay is 60 plus INT_MIN, so walking there step by step would need far more
  // rounds than DueByWalking allows. That is why this entry is only swept, not compared with the
  // walk.
  EXPECT_EQ(DueMinutes(far), Grid(0, 1439, 1));
}

// The default timeOnce of 12:00am is minute 0, and 12:00pm is minute 720. A suspend entry spanning
// the whole day is still never due.
TEST(ScheduleEntry, CheckOnceAtMidnightAndNoon) {
  CScheduleEntry midnight(CScheduleEntry::CheckOnce), noon(CScheduleEntry::CheckOnce);
  noon.timeOnce = CTimeOfDay(12, 0, false);
  EXPECT_EQ(DueMinutes(midnight), std::vector<int>{0});
  EXPECT_EQ(DueMinutes(noon), std::vector<int>{720});
  CScheduleEntry suspend = Suspend({12, 0, true}, {11, 59, false});
  EXPECT_TRUE(DueMinutes(suspend).empty());
}

// tm_wday 0 (Sunday) maps to 64, 1 (Monday) to 1, and 6 (Saturday) to 32. kWeekdays is 31, bits 0
// to 4, so it covers Wednesday's bit 2 but not Sunday's bit 6.
TEST(ScheduleEntry, DaysSelectTheWeekdaySundayBeingBitSix) {
  EXPECT_EQ(WeekdayBit(At(kSunday, 9, 0)), 64u);
  EXPECT_EQ(WeekdayBit(At(kMonday, 9, 0)), 1u);
  EXPECT_EQ(WeekdayBit(At(6, 9, 0)), 32u);
  CScheduleEntry sunday(CScheduleEntry::CheckOnce), monday(CScheduleEntry::CheckOnce);
  sunday.days = 64;
  monday.days = 1;
  sunday.timeOnce = monday.timeOnce = CTimeOfDay(9, 0, true);
  EXPECT_TRUE(sunday.IsDueAt(At(kSunday, 9, 0)));
  EXPECT_FALSE(sunday.IsDueAt(At(kMonday, 9, 0)));
  EXPECT_TRUE(monday.IsDueAt(At(kMonday, 9, 0)));
  EXPECT_FALSE(monday.IsDueAt(At(kSunday, 9, 0)));
  CScheduleEntry weekdays = Suspend({9, 0, true}, {5, 0, false});
  weekdays.days = kWeekdays;
  EXPECT_TRUE(weekdays.CoversAt(At(kWednesday, 10, 0)));
  EXPECT_FALSE(weekdays.CoversAt(At(kSunday, 10, 0)));
}

// Both entries are due at 9:00 Monday. The first checks every account with its own dial flag, and
// the second names a choice. In the first case, "1", "2" and "3" arrive with false. Then "3" is
// raised to true, the unknown "gone" is skipped, and "1" with false does not lower anything.
TEST(Schedule, DueEntriesCollectEachAccountOnceMayDialWhenAnyEntryLetsIt) {
  struct Case {
    const char* name;
    bool allDials;                            // the first entry checks every account
    std::vector<CScheduledAccount> selected;  // the second entry's choice
    std::vector<bool> dials;                  // accounts "1", "2", "3" afterwards
  } cases[] = {
      {"a later entry raises the flag",
       false,
       {{"3", true}, {"gone", true}, {"1", false}},
       {false, false, true}},
      {"a later entry never lowers it", true, {{"1", false}, {"2", false}}, {true, true, true}},
      {"one entry naming an account twice", false, {{"2", false}, {"2", true}}, {false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Accounts a;
    CSchedule schedule;
    CScheduleEntry all(CScheduleEntry::CheckOnce);
    all.timeOnce = CTimeOfDay(9, 0, true);
    all.dialIfNeededAllMailSystems = c.allDials;
    schedule.Add(all);
    CScheduleEntry some(CScheduleEntry::CheckOnce);
    some.timeOnce = CTimeOfDay(9, 0, true);
    some.checkAllMailSystems = false;
    some.accounts = c.selected;
    schedule.Add(some);

    // The output list does not own the accounts it receives. Its count of 3 shows that accounts
    // named twice are not appended again.
    CAccountList out(false);
    ASSERT_TRUE(schedule.IsCheckDue(At(kMonday, 9, 0), a.list, out));
    ASSERT_EQ(out.Count(), 3u);
    const char* order[] = {"1", "2", "3"};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(out.At(i)->id, order[i]);
      EXPECT_EQ(out.At(i)->dialIfNeeded, c.dials[i]) << order[i];
    }

    // At 9:01 neither entry is due. IsCheckDue returns false and adds nothing.
    CAccountList none(false);
    EXPECT_FALSE(schedule.IsCheckDue(At(kMonday, 9, 1), a.list, none));
    EXPECT_EQ(none.Count(), 0u);
  }
}

// Add stores a copy, so changing once.accounts afterwards leaves the first entry with its false
// flag. The second entry's true flag raises the shared account's flag.
TEST(Schedule, TwoDueEntriesNamingOneAccountCheckItOnce) {
  Accounts a;
  CSchedule schedule;
  CScheduleEntry once(CScheduleEntry::CheckOnce);
  once.timeOnce = CTimeOfDay(9, 0, true);
  once.checkAllMailSystems = false;
  once.accounts = {{"2", false}};
  schedule.Add(once);
  once.accounts = {{"2", true}};
  schedule.Add(once);
  CAccountList out(false);
  ASSERT_TRUE(schedule.IsCheckDue(At(kMonday, 9, 0), a.list, out));
  ASSERT_EQ(out.Count(), 1u);
  EXPECT_EQ(out.At(0)->id, "2");
  EXPECT_TRUE(out.At(0)->dialIfNeeded);
}

// Both entries are due at the default 12:00am. One has check-all cleared and no accounts. The
// other names only id "7", which the list lacks. Neither gives anything to act on, so no check
// starts.
TEST(Schedule, EntriesNamingNothingNeverStartACheck) {
  Accounts a;
  CSchedule schedule;
  CScheduleEntry empty(CScheduleEntry::CheckOnce);
  empty.checkAllMailSystems = false;
  schedule.Add(empty);
  CScheduleEntry vanished = empty;
  vanished.accounts = {{"7", true}};
  schedule.Add(vanished);
  CAccountList out(false);
  EXPECT_FALSE(schedule.IsCheckDue(At(kMonday, 0, 0), a.list, out));
  EXPECT_EQ(out.Count(), 0u);

  // Every account is something to act on even when there is no account.
  CAccountList noAccounts;
  // A check-all entry counts as something to act on even with an empty list. IsCheckDue returns
  // true while out stays empty.
  CSchedule allOfNone;
  allOfNone.Add(CScheduleEntry(CScheduleEntry::CheckOnce));
  EXPECT_TRUE(allOfNone.IsCheckDue(At(kMonday, 0, 0), noAccounts, out));
  EXPECT_EQ(out.Count(), 0u);
}

TEST(Schedule, SuspendPeriods) {
  struct Probe {
    int hour, minute;
    bool suspended, over;
  };
  // The probes trace the rules. A period from 10pm to 6am covers its 22:00 start but not 23:00,
  // and it ends at 6:00. A period from 12:00am to 5:59pm covers minutes up to 17:58 and is over at
  // 17:59. For overlapping periods from 9:00 to 12:00 and from 11:00 to 13:00, 12:00 is still
  // covered by the second one, so the suspension is over only at 13:00.
  struct Case {
    const char* what;
    std::vector<CScheduleEntry> entries;
    std::vector<Probe> probes;
  } cases[] = {
      {"over midnight covers only its start",
       {Suspend({10, 0, false}, {6, 0, true})},
       {{22, 0, true, false}, {23, 0, false, false}, {6, 0, false, true}, {5, 59, false, false}}},
      {"midnight to 5:59pm",
       {Suspend({12, 0, true}, {5, 59, false})},
       {{0, 0, true, false}, {9, 0, true, false}, {17, 58, true, false}, {17, 59, false, true}}},
      {"two overlapping periods",
       {Suspend({9, 0, true}, {12, 0, false}), Suspend({11, 0, true}, {1, 0, false})},
       {{8, 59, false, false},
        {9, 0, true, false},
        {11, 30, true, false},
        {12, 0, true, false},
        {12, 59, true, false},
        {13, 0, false, true}}},
      {"check entries never suspend", {CScheduleEntry()}, {{0, 0, false, false}, {23, 59, false, false}}},
  };
  for (const Case& c : cases) {
    CSchedule schedule;
    for (const auto& e : c.entries) schedule.Add(e);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(schedule.IsSuspendedAt(At(kMonday, p.hour, p.minute)), p.suspended)
          << c.what << " at " << p.hour << ":" << p.minute;
      EXPECT_EQ(schedule.IsSuspensionOver(At(kMonday, p.hour, p.minute)), p.over)
          << c.what << " at " << p.hour << ":" << p.minute;
    }
  }
}

// For CheckEvery, the interval, days and timeStop matter, but the account choice and timeOnce do
// not. For CheckOnce, the interval and timeStart are ignored, but timeOnce is compared.
TEST(ScheduleEntry, EqualityComparesKindDaysAndTimesOnly) {
  CScheduleEntry base = Every(15, 0, {8, 0, true}, {5, 0, false});
  CScheduleEntry otherAccounts = base;
  otherAccounts.checkAllMailSystems = false;
  otherAccounts.dialIfNeededAllMailSystems = false;
  otherAccounts.accounts = {{"1", false}};
  otherAccounts.timeOnce = CTimeOfDay(3, 0, false);
  EXPECT_TRUE(base == otherAccounts);
  CScheduleEntry changed = base;
  changed.interval = 20;
  EXPECT_FALSE(base == changed);
  changed = base;
  changed.days = kWeekdays;
  EXPECT_FALSE(base == changed);
  changed = base;
  changed.timeStop = CTimeOfDay(5, 0, true);
  EXPECT_FALSE(base == changed);
  CScheduleEntry onceA(CScheduleEntry::CheckOnce), onceB(CScheduleEntry::CheckOnce);
  onceB.interval = 99;
  onceB.timeStart = CTimeOfDay(4, 0, true);
  EXPECT_TRUE(onceA == onceB);
  onceB.timeOnce = CTimeOfDay(12, 0, false);
  EXPECT_FALSE(onceA == onceB);
}

TEST(ScheduleEntry, DescribeTexts) {
  Accounts a;
  a.list.FindById("2")->name = "A name well beyond twenty-nine characters";
  // Clears checkAllMailSystems only when accounts are given, so an empty choice still describes as
  // [All].
  auto with = [](CScheduleEntry e, std::vector<CScheduledAccount> accounts, std::uint32_t days = kEveryDay) {
    if (!accounts.empty()) e.checkAllMailSystems = false;
    e.accounts = std::move(accounts);
    e.days = days;
    return e;
  };
  CScheduleEntry once(CScheduleEntry::CheckOnce);
  once.timeOnce = CTimeOfDay(9, 5, true);
  CScheduleEntry none = once;
  none.checkAllMailSystems = false;
  // A name is cut to 29 characters. A choice whose joined names do not fit shows as [Multiple],
  // and unknown ids are skipped, leaving [] when nothing remains. Days 127 read "every day", 31
  // read "weekdays", and 0 gives "on []". A single unit shows as "min" or "hr", three hours as
  // "hrs", and minutes as "mins.".
  struct Case {
    CScheduleEntry entry;
    const char* text;
  } cases[] = {
      {CScheduleEntry(), "Check [All] Every 10 mins. from 12:00am to 11:59pm every day"},
      {once, "Check [All] Once at 9:05am every day"},
      {none, "Check [None] Once at 9:05am every day"},
      {with(Every(1, 0, {8, 0, true}, {5, 0, false}), {{"1", true}}, kWeekdays),
       "Check [Box 1] Every min from 8:00am to 5:00pm weekdays"},
      {with(Every(1, 1, {8, 0, true}, {5, 0, false}), {{"1", true}, {"3", true}}, 64 | 1),
       "Check [Box 1,Box 3] Every hr from 8:00am to 5:00pm on [Mon Sun]"},
      {with(Every(3, 1, {8, 0, true}, {5, 0, false}), {{"1", true}, {"gone", true}}, 4),
       "Check [Box 1] Every 3 hrs from 8:00am to 5:00pm on [Wed]"},
      {with(Every(3, 0, {8, 0, true}, {5, 0, false}), {{"2", true}}, 0),
       "Check [A name well beyond twenty-nin] Every 3 mins. from 8:00am to 5:00pm on []"},
      {with(Every(3, 0, {8, 0, true}, {5, 0, false}), {{"1", true}, {"2", true}}, 126),
       "Check [Multiple] Every 3 mins. from 8:00am to 5:00pm on [Tue Wed Thu Fri Sat Sun]"},
      {with(Every(3, 0, {8, 0, true}, {5, 0, false}), {{"gone", true}}),
       "Check [] Every 3 mins. from 8:00am to 5:00pm every day"},
      {Suspend({10, 0, false}, {6, 0, true}), "Suspend Tidewatch from 10:00pm to 6:00am every day"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.entry.Describe(a.list), c.text);

  // Several names are joined while each with its comma fits in 29 characters.
  CScheduleEntry three = with(CScheduleEntry(), {{"1", true}, {"3", true}, {"1", true}});
  EXPECT_EQ(three.DescribeAccounts(a.list), "Box 1,Box 3,Box 1");
  a.list.FindById("3")->name = "Box 3 and more..";  // 6 + 17 + 6 = 29
  EXPECT_EQ(three.DescribeAccounts(a.list), "Box 1,Box 3 and more..,Box 1");
  a.list.FindById("3")->name = "Box 3 and more...";  // 6 + 18 + 6 = 30
  EXPECT_EQ(three.DescribeAccounts(a.list), "Multiple");

  // The caller's buffer and the 100-character limit.
  EXPECT_EQ(CScheduleEntry().Describe(a.list, 12), "Check [All]");
  // INT_MIN fields make every number as long as possible. Together with six day names, the text
  // runs past the limit and is cut to exactly 100 characters.
  CScheduleEntry wide = Every(INT_MIN, 0, {INT_MIN, INT_MIN, true}, {INT_MIN, INT_MIN, false});
  wide.days = 126;
  EXPECT_EQ(wide.Describe(a.list).size(), 100u);
}

// Save numbers the entries as subkeys "1", "2", "3". Each account reference goes under "Account0",
// "Account1" and so on, stored by "ID" and never by "Name". A check-all entry writes no "Accounts"
// value.
TEST(ScheduleRecord, RoundTripKeepsEveryValueAndNamesBecomeIds) {
  Accounts a;
  CMemorySettingsStore store;
  const std::string path = "Software\\Test\\Schedule";
  CSchedule schedule;
  CScheduleEntry once(CScheduleEntry::CheckOnce);
  once.days = 64 | 2;
  once.timeOnce = CTimeOfDay(12, 30, false);
  once.checkAllMailSystems = false;
  once.accounts = {{"2", false}, {"3", true}};
  schedule.Add(once);
  CScheduleEntry every = Every(2, 1, {7, 15, true}, {9, 45, false});
  every.dialIfNeededAllMailSystems = false;
  schedule.Add(every);
  schedule.Add(Suspend({10, 0, false}, {6, 0, true}));
  ASSERT_TRUE(schedule.Save(store, path));

  // Account1 is the second reference of the first entry, so its ID is "3".
  auto account1 = store.OpenKey(path + "\\1\\Account1", false);
  ASSERT_TRUE(account1);
  std::string id;
  EXPECT_TRUE(account1->ReadString("ID", id, 60));
  EXPECT_EQ(id, "3");
  EXPECT_EQ(account1->ValueType("Name"), SettingsValueType::None);
  auto allKey = store.OpenKey(path + "\\2", false);
  ASSERT_TRUE(allKey);
  EXPECT_EQ(allKey->ValueType("Accounts"), SettingsValueType::None);

  // An older record names its account instead.
  auto older = store.OpenMemoryKey(path + "\\1\\Account0", false);
  ASSERT_TRUE(older);
  older->DeleteValue("ID");
  older->WriteString("Name", "Box 2");

  CSchedule loaded;
  loaded.Load(store, path, a.list);
  ASSERT_EQ(loaded.Count(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(loaded.At(i)->Equals(*schedule.At(i))) << i;
    EXPECT_EQ(loaded.At(i)->checkAllMailSystems, schedule.At(i)->checkAllMailSystems) << i;
    EXPECT_EQ(loaded.At(i)->dialIfNeededAllMailSystems, schedule.At(i)->dialIfNeededAllMailSystems) << i;
    EXPECT_EQ(loaded.At(i)->Describe(a.list), schedule.At(i)->Describe(a.list)) << i;
  }
  ASSERT_EQ(loaded.At(0)->accounts.size(), 2u);
  EXPECT_EQ(loaded.At(0)->accounts[0].id, "2");
  EXPECT_FALSE(loaded.At(0)->accounts[0].dialIfNeeded);
  EXPECT_TRUE(loaded.At(0)->accounts[1].dialIfNeeded);

  // Saving again converts the by-name reference back into an "ID" value and leaves no "Name".
  ASSERT_TRUE(loaded.Save(store, path));
  auto rewritten = store.OpenKey(path + "\\1\\Account0", false);
  ASSERT_TRUE(rewritten);
  EXPECT_TRUE(rewritten->ReadString("ID", id, 60));
  EXPECT_EQ(id, "2");
  EXPECT_EQ(rewritten->ValueType("Name"), SettingsValueType::None);
}

TEST(ScheduleRecord, CountRulesAndDamagedRecords) {
  Accounts a;
  const std::string path = "Root\\Schedule";
  {
    // No "Count" exists, so Load drops the suspend entry added beforehand. It keeps one default
    // CheckEvery entry and writes "Count" 1 and that entry's "EventType" 1 back.
    CMemorySettingsStore store;  // first start: the default entry, written back at once
    CSchedule schedule;
    schedule.Add(Suspend({1, 0, true}, {2, 0, true}));
    schedule.Load(store, path, a.list);
    ASSERT_EQ(schedule.Count(), 1u);
    EXPECT_TRUE(schedule.At(0)->Equals(CScheduleEntry(CScheduleEntry::CheckEvery)));
    std::int32_t count = -1;
    auto key = store.OpenKey(path, false);
    ASSERT_TRUE(key && key->ReadInt("Count", count));
    EXPECT_EQ(count, 1);
    std::int32_t type = -1;
    EXPECT_TRUE(store.OpenKey(path + "\\1", false)->ReadInt("EventType", type));
    EXPECT_EQ(type, 1);
  }
  {
    // "Count" 0 empties the schedule, including the entry added before Load.
    CMemorySettingsStore store;  // "Count" 0: an empty schedule
    store.OpenKey(path, true)->WriteInt("Count", 0);
    CSchedule schedule;
    schedule.Add(CScheduleEntry());
    schedule.Load(store, path, a.list);
    EXPECT_EQ(schedule.Count(), 0u);
  }
  {
    // Key "1" has no "EventType" and is skipped, so its Days 3 never reach the loaded entry. Key
    // "2" is absent. Key "3" loads, with defaults for every missing value: TimeOnceH 7 gives
    // 7:00am. Only Account2 exists, its 20-character ID is cut to 15 to fit kIdCapacity 16, and
    // DialIfNeeded 5 reads as true. Load still ends although "Count" is INT_MAX.
    CMemorySettingsStore store;  // gaps, a key without "EventType", defaults, a huge count
    auto root = store.OpenMemoryKey(path, true);
    root->WriteInt("Count", INT_MAX);
    root->OpenKey("1", true)->WriteInt("Days", 3);
    auto second = root->OpenKey("3", true);
    second->WriteInt("EventType", 0);
    second->WriteInt("TimeOnceH", 7);
    second->WriteInt("CheckAllMailSystems", 0);
    second->WriteInt("Accounts", 3);
    auto ref = second->OpenKey("Account2", true);
    ref->WriteString("ID", "0123456789abcdefghij");
    ref->WriteInt("DialIfNeeded", 5);
    CSchedule schedule;
    schedule.Load(store, path, a.list);
    ASSERT_EQ(schedule.Count(), 1u);
    const CScheduleEntry& e = *schedule.At(0);
    EXPECT_EQ(e.eventType, CScheduleEntry::CheckOnce);
    EXPECT_EQ(e.timeOnce.Text(), "7:00am");
    EXPECT_EQ(e.timeStop.Text(), "11:59pm");
    EXPECT_EQ(e.days, 127u);
    ASSERT_EQ(e.accounts.size(), 1u);
    EXPECT_EQ(e.accounts[0].id, "0123456789abcde");
    EXPECT_TRUE(e.accounts[0].dialIfNeeded);
  }
  {
    // Load still leaves one entry. Save returns false instead of trying key numbers forever.
    CMemorySettingsStore store;  // a store that refuses every key: no entries, no endless save
    store.failOpens = true;
    CSchedule schedule;
    schedule.Load(store, path, a.list);
    EXPECT_EQ(schedule.Count(), 1u);
    EXPECT_FALSE(schedule.Save(store, path));
  }
}

// CopyFrom gives the working copy its own entries, so a live pointer differs from the copy's and
// removing it does nothing. Removing the copy's second entry shifts the CheckEvery entry into
// place. Copying a schedule onto itself keeps its two entries.
TEST(Schedule, CopyAddRemove) {
  CSchedule live, working;
  live.Add(CScheduleEntry(CScheduleEntry::CheckOnce));
  CScheduleEntry* middle = live.Add(Suspend({1, 0, true}, {2, 0, true}));
  live.Add(CScheduleEntry());
  working.CopyFrom(live);
  ASSERT_EQ(working.Count(), 3u);
  EXPECT_NE(working.At(1), middle);
  working.Remove(middle);  // not an entry of the working copy
  EXPECT_EQ(working.Count(), 3u);
  working.Remove(working.At(1));
  ASSERT_EQ(working.Count(), 2u);
  EXPECT_EQ(working.At(1)->eventType, CScheduleEntry::CheckEvery);
  live.CopyFrom(working);
  EXPECT_EQ(live.Count(), 2u);
  live.CopyFrom(live);
  EXPECT_EQ(live.Count(), 2u);
}

}  // namespace tw
