// The rules of the "Schedule" page and its three dialogs apart from their controls: the page's
// lines and its edits on a page-local schedule, the "Schedule Entry", "Suspend Entry" and "Check
// on Tidewatch Start" dialogs as plain values, what each enables, what OK refuses and what it
// stores. The Windows page and dialogs move these values to and from their controls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prompts.h"
#include "schedule.h"

namespace tw {

class CAccountList;
struct CPropertiesWorkingCopy;

// A time edit with its "AM" / "PM" pair.
struct CTimeField {
  std::string text;  // "%d:%0.2d"
  bool am = true;
};
CTimeField TimeField(const CTimeOfDay& time);

// Where a refused OK puts the focus.
enum class ScheduleField { None, TimeOnce, TimeStart, TimeStop, Interval, Accounts };

// An entry of an account check list: its text, box and value.
struct CScheduleAccountItem {
  std::string name;
  bool checked = false;
  std::int32_t value = -1;  // Schedule Entry: -1 never dials, 0 only if connected, 1 may dial
};

// "Schedule Entry" (check entries).
struct CScheduleEntryValues {
  bool once = false;  // "at " rather than "Every"
  CTimeField timeOnce, timeStart, timeStop;
  std::string interval;
  int unit = 0;  // the unit combo: 0 "Minutes", 1 "Hours"
  std::uint32_t days = kEveryDay;
  bool checkAll = true;  // "Check All Accounts"
  bool dialAll = true;   // the all-accounts dial choice
  std::vector<CScheduleAccountItem> accounts;
  int selected = -1;            // the check list's selection
  bool everyNeverDials = true;  // every account of the working copy never dials (or there is none)
};

// The "Check Only If Connected" box.
struct CScheduleOptionLine {
  std::string text;  // empty: the box keeps the text it has
  bool enabled = false;
  bool checked = false;
};

// The controls of the dialog and what they enable.
struct CScheduleEntryEnabling {
  bool onceTime = false;     // the once time and its AM / PM
  bool everyFields = false;  // interval, unit, From, To and their AM / PM
  bool list = false;
};

CScheduleEntryValues OpenScheduleEntry(const CScheduleEntry& entry, const CAccountList& accounts);
CScheduleEntryEnabling ScheduleEntryEnabling(const CScheduleEntryValues& values);
// The option line for the selected account or, with "Check All Accounts", for all of them;
// opening keeps the box's own text for all accounts.
CScheduleOptionLine ScheduleOptionLine(const CScheduleEntryValues& values, bool opening = false);
// The user set "Check Only If Connected" to checked.
void ClickScheduleOption(CScheduleEntryValues& values, bool checked);
// The user set "Check All Accounts" to checked.
void ClickScheduleCheckAll(CScheduleEntryValues& values, bool checked);

// OK: refuses with a message and the field to focus, leaving the entry untouched; otherwise
// stores the values. A check list with nothing checked is only a warning the user may accept.
bool AcceptScheduleEntry(const CScheduleEntryValues& values, const CAccountList& accounts,
                         CScheduleEntry& entry, CPrompts& prompts, PromptOwner owner, ScheduleField& focus);

// "Suspend Entry".
struct CSuspendEntryValues {
  CTimeField timeStart, timeStop;
  std::uint32_t days = kEveryDay;
};
CSuspendEntryValues OpenSuspendEntry(const CScheduleEntry& entry);
bool AcceptSuspendEntry(const CSuspendEntryValues& values, CScheduleEntry& entry, CPrompts& prompts,
                        PromptOwner owner, ScheduleField& focus);

// "Check on Tidewatch Start".
struct CStartCheckValues {
  bool checkAll = false;  // "Check All Accounts"
  std::vector<CScheduleAccountItem> accounts;
};
CStartCheckValues OpenStartCheck(const CAccountList& accounts);
// The list is enabled exactly when "Check All Accounts" is not checked.
void ClickStartCheckAll(CStartCheckValues& values, bool checked);
void AcceptStartCheck(const CStartCheckValues& values, CAccountList& accounts);

// The page's own copy of the schedule, its lines and its edits; the working copy changes only
// when the page is left or the sheet applied.
class CSchedulePageModel {
 public:
  void Activate(const CPropertiesWorkingCopy& copy);
  void Commit(CPropertiesWorkingCopy& copy);

  std::size_t Count() const { return m_schedule.Count(); }
  CScheduleEntry* Entry(std::size_t i) const { return m_schedule.At(i); }
  std::string Line(std::size_t i, const CAccountList& accounts) const;
  std::vector<std::string> Lines(const CAccountList& accounts) const;

  // A new entry of the type with its defaults at the end; its index.
  std::size_t Add(std::int32_t eventType);
  // Asks first; the selection after the removal (-1 for none), or selected itself when the
  // user declined.
  int Remove(int selected, CPrompts& prompts, PromptOwner owner);

  bool Changed() const { return m_changed; }
  void MarkChanged() { m_changed = true; }
  // Cancel of the sheet: false when the user wants to keep the changes.
  bool ConfirmCancel(CPrompts& prompts, PromptOwner owner) const;

 private:
  CSchedule m_schedule;
  bool m_changed = false;
};

}  // namespace tw
