/*
 * Exercises the schedule page's rules without any window, against a working copy holding three
 * accounts and prompts that record each message and answer as told. Each test opens dialog values
 * from an entry or the account list, changes them the way the controls would, then runs the click
 * and accept functions and checks what they store, which message they show and which field they
 * focus. The page model tests check the page's lines and its add, remove, cancel and commit steps.
 * They also check that the working copy changes only when the model commits.
 */
#include "schedule_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "properties_working_copy.h"
#include "recording_prompts.h"

namespace tw {

namespace {

using testing::CRecordingPrompts;

// A POP3 account whose dial option defaults to any connection, so only accounts given kDialLanOnly
// count as never dialling below.
std::unique_ptr<CMailAccount> Account(const std::string& id, const std::string& name,
                                      std::int32_t dialOption = kDialAnyConnection) {
  auto account = std::make_unique<CPop3Account>();
  account->id = id;
  account->name = name;
  account->dialOption = dialOption;
  return account;
}

// A repeating check entry limited to the listed accounts; each pair is an account id and its
// dial-if-needed flag, so {"1", true} names Home and lets it dial.
CScheduleEntry NamedEntry(std::vector<CScheduledAccount> accounts) {
  CScheduleEntry entry(CScheduleEntry::CheckEvery);
  entry.checkAllMailSystems = false;
  entry.accounts = std::move(accounts);
  return entry;
}

// "Home" may dial, "Office at the harbour" too, "Lan" never dials.
class SchedulePage : public ::testing::Test {
 protected:
  // The order fixes the dialog's list indexes used below: 0 Home, 1 Office at the harbour, 2 Lan.
  void SetUp() override {
    copy.accounts.Append(Account("1", "Home"));
    copy.accounts.Append(Account("2", "Office at the harbour"));
    copy.accounts.Append(Account("3", "Lan", kDialLanOnly));
  }

  // Each prompt is recorded in shown and answered OK until a test sets answer; the record grows
  // across one test.
  CRecordingPrompts prompts{PromptAnswer::Ok};
  CPropertiesWorkingCopy copy;
  ScheduleField focus = ScheduleField::None;
};

TEST_F(SchedulePage, ListsEachEntryInItsOwnWords) {
  CScheduleEntry once(CScheduleEntry::CheckOnce);
  once.timeOnce = CTimeOfDay(9, 5, true);
  // Days form a mask from Monday = 1 to Sunday = 64, so 1 | 4 | 64 reads Mon Wed Sun.
  once.days = 1 | 4 | 64;
  CScheduleEntry hourly = NamedEntry({{"1", true}, {"3", false}});
  hourly.interval = 1;
  hourly.intervalType = 1;
  hourly.timeStart = CTimeOfDay(8, 0, true);
  hourly.timeStop = CTimeOfDay(5, 0, false);
  hourly.days = kWeekdays;
  CScheduleEntry suspend(CScheduleEntry::SuspendPeriod);
  // No days gives "on []"; a suspend entry's default period runs from 12:00am to 5:59pm.
  suspend.days = 0;
  // Id 9 matches no account, so the line shows empty brackets, while an entry naming no accounts
  // at all shows [None]; both keep the 10-minute default interval.
  CScheduleEntry gone = NamedEntry({{"9", true}});
  CScheduleEntry none = NamedEntry({});
  none.interval = 3;
  none.intervalType = 1;
  for (const CScheduleEntry* entry : {&once, &hourly, &suspend, &gone, &none}) copy.schedule.Add(*entry);

  CSchedulePageModel model;
  model.Activate(copy);
  EXPECT_EQ(model.Lines(copy.accounts),
            (std::vector<std::string>{"Check [All] Once at 9:05am on [Mon Wed Sun]",
                                      "Check [Home,Lan] Every hr from 8:00am to 5:00pm weekdays",
                                      "Suspend Tidewatch from 12:00am to 5:59pm on []",
                                      "Check [] Every 10 mins. from 12:00am to 11:59pm every day",
                                      "Check [None] Every 3 hrs from 12:00am to 11:59pm every day"}));
}

TEST_F(SchedulePage, OpensAnEntryWithItsAccountsAndDialChoices) {
  // The dialog lists the working copy's accounts in their order, not the entry's: Home is absent
  // from the entry, so unchecked with value 1 because it may dial; Office is named with
  // dialIfNeeded false, so value 0; id 9 has no account and drops out.
  const CScheduleEntry entry = NamedEntry({{"2", false}, {"3", true}, {"9", true}});
  const CScheduleEntryValues values = OpenScheduleEntry(entry, copy.accounts);
  ASSERT_EQ(values.accounts.size(), 3u);
  EXPECT_FALSE(values.accounts[0].checked);
  EXPECT_EQ(values.accounts[0].value, 1);
  EXPECT_TRUE(values.accounts[1].checked);
  EXPECT_EQ(values.accounts[1].value, 0);
  EXPECT_TRUE(values.accounts[2].checked);
  EXPECT_EQ(values.accounts[2].value, -1);  // never dials, whatever the record says
  EXPECT_EQ(values.selected, 0);
  EXPECT_EQ(values.timeStop.text, "11:59");
  EXPECT_FALSE(values.timeStop.am);
  EXPECT_EQ(values.interval, "10");
  EXPECT_FALSE(ScheduleEntryEnabling(values).onceTime);
  EXPECT_TRUE(ScheduleEntryEnabling(values).everyFields);
  EXPECT_TRUE(ScheduleEntryEnabling(values).list);
}

TEST_F(SchedulePage, OptionLineFollowsTheSelectedAccountOrAllAccounts) {
  CScheduleEntryValues values = OpenScheduleEntry(NamedEntry({{"2", false}}), copy.accounts);
  values.selected = 1;
  CScheduleOptionLine line = ScheduleOptionLine(values);
  // The option text carries only the first 15 characters of the name.
  EXPECT_EQ(line.text, "Check Office at the h Only If Connected");
  EXPECT_TRUE(line.enabled);
  EXPECT_TRUE(line.checked);
  // Unchecking the box for an account that may dial sets its value to 1; for Lan, at -1, the box
  // is disabled and a click leaves -1.
  ClickScheduleOption(values, false);
  EXPECT_EQ(values.accounts[1].value, 1);

  values.selected = 2;
  line = ScheduleOptionLine(values);
  EXPECT_FALSE(line.enabled);
  EXPECT_FALSE(line.checked);
  ClickScheduleOption(values, true);
  EXPECT_EQ(values.accounts[2].value, -1);

  // Turning Check All on clears the list's boxes and disables the list; the option box then sets
  // dialAll rather than an account's value.
  ClickScheduleCheckAll(values, true);
  EXPECT_FALSE(values.accounts[1].checked);
  EXPECT_FALSE(ScheduleEntryEnabling(values).list);
  ClickScheduleOption(values, true);
  line = ScheduleOptionLine(values);
  EXPECT_EQ(line.text, "Check All Accounts Only If Connected");
  EXPECT_TRUE(line.enabled);
  EXPECT_TRUE(line.checked);
  EXPECT_FALSE(values.dialAll);
  EXPECT_EQ(ScheduleOptionLine(values, true).text, "");  // the box keeps its own words

  // Turning Check All off selects the first account, so the line names Home.
  ClickScheduleCheckAll(values, false);
  EXPECT_EQ(values.selected, 0);
  EXPECT_EQ(ScheduleOptionLine(values).text, "Check Home Only If Connected");
}

// With every account LAN-only the all-accounts box opens disabled; a single account that may dial
// enables it.
TEST_F(SchedulePage, AllAccountsLineIsDisabledWhenNoAccountDials) {
  CAccountList lan;
  lan.Append(Account("1", "A", kDialLanOnly));
  lan.Append(Account("2", "B", kDialLanOnly));
  const CScheduleEntryValues values = OpenScheduleEntry(CScheduleEntry(), lan);
  EXPECT_FALSE(ScheduleOptionLine(values, true).enabled);
  copy.accounts.RemoveAt(0);
  EXPECT_TRUE(ScheduleOptionLine(OpenScheduleEntry(CScheduleEntry(), copy.accounts), true).enabled);
}

// One refused OK: a label for the trace, the edit made to freshly opened values, the expected
// message and the field to focus.
struct CRefusal {
  const char* what;
  std::function<void(CScheduleEntryValues&)> change;
  const char* message;
  ScheduleField focus;
};

TEST_F(SchedulePage, EntryDialogRefusesBadValuesAndKeepsTheEntry) {
  const auto once = [](CScheduleEntryValues& v) { v.once = true; };
  const CRefusal cases[] = {
      {"zero interval", [](auto& v) { v.interval = "0"; }, "Interval must be > 0.", ScheduleField::Interval},
      {"negative interval", [](auto& v) { v.interval = "-5"; }, "Interval must be > 0.",
       ScheduleField::Interval},
      {"no number", [](auto& v) { v.interval = "ten"; }, "Interval must be > 0.", ScheduleField::Interval},
      {"empty interval", [](auto& v) { v.interval = ""; }, "Interval must be > 0.", ScheduleField::Interval},
      {"interval of a once entry",
       [&](auto& v) {
         // The interval is checked even when the entry checks once.
         once(v);
         v.interval = "0";
       },
       "Interval must be > 0.", ScheduleField::Interval},
      {"huge interval", [](auto& v) { v.interval = "99999999999"; }, "Interval is too large.",
       ScheduleField::Interval},
      {"hour 24",
       [&](auto& v) {
         // Once mode checks the once time and focuses TimeOnce; the From and To cases below keep
         // the default Every mode.
         once(v);
         v.timeOnce.text = "24:00";
       },
       "Time must be between 0:00 and 23:59.", ScheduleField::TimeOnce},
      {"minute 60", [](auto& v) { v.timeStart.text = "9:60"; }, "Time must be between 0:00 and 23:59.",
       ScheduleField::TimeStart},
      {"negative hour", [](auto& v) { v.timeStop.text = "-1:00"; }, "Time must be between 0:00 and 23:59.",
       ScheduleField::TimeStop},
  };
  // Each case starts from a default entry (CheckEvery, interval 10, start 12:00am) and clears
  // earlier prompts, so exactly one error is expected and the entry must still hold those defaults
  // after the refusal.
  for (const CRefusal& c : cases) {
    SCOPED_TRACE(c.what);
    CScheduleEntry entry;
    CScheduleEntryValues values = OpenScheduleEntry(entry, copy.accounts);
    c.change(values);
    prompts.shown.clear();
    EXPECT_FALSE(AcceptScheduleEntry(values, copy.accounts, entry, prompts, 0, focus));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, c.message);
    EXPECT_EQ(prompts.shown[0].caption, "Tidewatch Input Error");
    EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
    EXPECT_EQ(focus, c.focus);
    EXPECT_EQ(entry.eventType, CScheduleEntry::CheckEvery);
    EXPECT_EQ(entry.interval, 10);
    EXPECT_TRUE(entry.timeStart.IsSameTime(CTimeOfDay()));
  }
}

TEST_F(SchedulePage, EntryWithNoAccountCheckedIsOnlyAWarning) {
  CScheduleEntry entry;
  CScheduleEntryValues values = OpenScheduleEntry(entry, copy.accounts);
  ClickScheduleCheckAll(values, false);
  // Cancel on the warning refuses OK and focuses the list; the entry keeps checkAllMailSystems.
  prompts.answer = PromptAnswer::Cancel;
  EXPECT_FALSE(AcceptScheduleEntry(values, copy.accounts, entry, prompts, 0, focus));
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, "No accounts are selected. Choose OK to continue.");
  EXPECT_EQ(prompts.shown[0].caption, "Tidewatch Input Warning");
  EXPECT_EQ(prompts.shown[0].buttons, PromptButtons::OkCancel);
  EXPECT_EQ(focus, ScheduleField::Accounts);
  EXPECT_TRUE(entry.checkAllMailSystems);

  // OK on the same warning stores an entry that names no accounts.
  prompts.answer = PromptAnswer::Ok;
  EXPECT_TRUE(AcceptScheduleEntry(values, copy.accounts, entry, prompts, 0, focus));
  EXPECT_FALSE(entry.checkAllMailSystems);
  EXPECT_TRUE(entry.accounts.empty());
}

TEST_F(SchedulePage, EntryOkStoresWhatTheDialogShows) {
  CScheduleEntry entry;
  CScheduleEntryValues values = OpenScheduleEntry(entry, copy.accounts);
  values.once = true;
  values.timeOnce = {"13:05", true};  // a 24-hour time is taken as such
  // Hour 0 is taken as midnight, so "0:30" with PM still stores 12:30am.
  values.timeStart = {"0:30", false};
  values.timeStop = {"7", true};  // the minute cannot be read and stays
  // Only the leading number is read, so "2 hours" stores 2.
  values.interval = "2 hours";
  values.unit = 1;
  // Tue = 2 and Sat = 32, stored as 34.
  values.days = 2 | 32;
  ClickScheduleCheckAll(values, false);
  values.accounts[1].checked = true;
  values.accounts[1].value = 0;
  values.accounts[2].checked = true;  // never dials: stored as may dial
  // An item with no matching account is dropped, so only ids 2 and 3 are stored, in list order.
  values.accounts.push_back({"Deleted meanwhile", true, 1});
  ASSERT_TRUE(AcceptScheduleEntry(values, copy.accounts, entry, prompts, 0, focus));
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(entry.eventType, CScheduleEntry::CheckOnce);
  EXPECT_EQ(entry.timeOnce.Text(), "1:05pm");
  EXPECT_EQ(entry.timeStart.Text(), "12:30am");
  // Hour 7 AM takes the default stop's minute 59 from 11:59pm.
  EXPECT_EQ(entry.timeStop.Text(), "7:59am");
  EXPECT_EQ(entry.interval, 2);
  EXPECT_EQ(entry.intervalType, 1u);
  EXPECT_EQ(entry.days, 34u);
  EXPECT_FALSE(entry.checkAllMailSystems);
  ASSERT_EQ(entry.accounts.size(), 2u);
  EXPECT_EQ(entry.accounts[0].id, "2");
  EXPECT_FALSE(entry.accounts[0].dialIfNeeded);
  EXPECT_EQ(entry.accounts[1].id, "3");
  EXPECT_TRUE(entry.accounts[1].dialIfNeeded);
}

TEST_F(SchedulePage, SuspendDialogRefusesABadTimeAndStoresAGoodOne) {
  CScheduleEntry entry(CScheduleEntry::SuspendPeriod);
  CSuspendEntryValues values = OpenSuspendEntry(entry);
  EXPECT_EQ(values.timeStop.text, "5:59");
  values.timeStart = {"10:00", false};
  // Minute 75 refuses OK with focus on TimeStop and leaves the stored start at 12:00am although
  // the From field already holds 10:00pm.
  values.timeStop = {"6:75", true};
  EXPECT_FALSE(AcceptSuspendEntry(values, entry, prompts, 0, focus));
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"Time must be between 0:00 and 23:59."});
  EXPECT_EQ(focus, ScheduleField::TimeStop);
  EXPECT_EQ(entry.timeStart.Text(), "12:00am");

  values.timeStop.text = "6:00";
  values.days = kWeekdays;
  ASSERT_TRUE(AcceptSuspendEntry(values, entry, prompts, 0, focus));
  EXPECT_EQ(entry.Describe(copy.accounts), "Suspend Tidewatch from 10:00pm to 6:00am weekdays");
}

TEST_F(SchedulePage, StartCheckChoosesAllOrSomeAccounts) {
  copy.accounts.At(1)->checkOnStart = true;
  CStartCheckValues values = OpenStartCheck(copy.accounts);
  // checkAll follows the list's checkAllOnStart, off by default, while each box follows its
  // account's checkOnStart.
  EXPECT_FALSE(values.checkAll);
  EXPECT_TRUE(values.accounts[1].checked);
  values.accounts[0].checked = true;
  values.accounts[1].checked = false;
  AcceptStartCheck(values, copy.accounts);
  EXPECT_TRUE(copy.accounts.At(0)->checkOnStart);
  EXPECT_FALSE(copy.accounts.At(1)->checkOnStart);

  values = OpenStartCheck(copy.accounts);
  // Check All clears the boxes in values, yet AcceptStartCheck then writes only checkAllOnStart.
  ClickStartCheckAll(values, true);
  EXPECT_FALSE(values.accounts[0].checked);
  AcceptStartCheck(values, copy.accounts);
  EXPECT_TRUE(copy.accounts.checkAllOnStart);
  EXPECT_TRUE(copy.accounts.At(0)->checkOnStart);  // the accounts' own flags stay
}

TEST_F(SchedulePage, WorkingCopyChangesOnlyWhenThePageCommits) {
  copy.schedule.Add(CScheduleEntry(CScheduleEntry::CheckOnce));
  copy.schedule.Add(CScheduleEntry(CScheduleEntry::SuspendPeriod));
  CSchedulePageModel model;
  model.Activate(copy);
  // With nothing changed, Cancel is allowed without a question.
  EXPECT_TRUE(model.ConfirmCancel(prompts, 0));
  EXPECT_TRUE(prompts.shown.empty());

  // Declining the removal returns the same index, keeps both entries and leaves the model
  // unchanged.
  prompts.answer = PromptAnswer::Cancel;
  EXPECT_EQ(model.Remove(0, prompts, 0), 0);
  EXPECT_EQ(model.Count(), 2u);
  EXPECT_EQ(prompts.shown.back().text, "Delete selected schedule entry?");
  EXPECT_EQ(prompts.shown.back().caption, "Tide Watch");
  EXPECT_FALSE(model.Changed());

  prompts.answer = PromptAnswer::Ok;
  // Add appends and returns the new entry's index; it alone does not count as a change.
  EXPECT_EQ(model.Add(CScheduleEntry::CheckEvery), 2u);
  EXPECT_FALSE(model.Changed());  // only an accepted edit or a removal asks before Cancel
  ScheduleField focus;
  CScheduleEntryValues values = OpenScheduleEntry(*model.Entry(2), copy.accounts);
  values.interval = "30";
  // The values are accepted straight into the model's entry; the page, not the model, marks such
  // an edit as changed.
  ASSERT_TRUE(AcceptScheduleEntry(values, copy.accounts, *model.Entry(2), prompts, 0, focus));
  // Removing index 1 of three returns 1, now the former third entry; removing the entry at the end
  // returns -1 though one entry remains.
  EXPECT_EQ(model.Remove(1, prompts, 0), 1);
  EXPECT_EQ(model.Remove(1, prompts, 0), -1);  // the last one leaves no selection
  EXPECT_EQ(model.Count(), 1u);

  ASSERT_EQ(copy.schedule.Count(), 2u);  // cancelling now would leave the working copy as it was
  EXPECT_EQ(copy.schedule.At(1)->eventType, CScheduleEntry::SuspendPeriod);
  prompts.answer = PromptAnswer::Cancel;
  EXPECT_FALSE(model.ConfirmCancel(prompts, 0));
  EXPECT_EQ(prompts.shown.back().text, "Discard changes?.");

  // Commit writes the single remaining entry into the working copy and clears Changed.
  model.Commit(copy);
  ASSERT_EQ(copy.schedule.Count(), 1u);
  EXPECT_EQ(copy.schedule.At(0)->eventType, CScheduleEntry::CheckOnce);
  EXPECT_FALSE(model.Changed());
}

}  // namespace

}  // namespace tw
