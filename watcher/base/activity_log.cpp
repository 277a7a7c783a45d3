/*
 * Keeps the log's lines newest first in a deque and rereads the level, the show-each-error switch
 * and the overflow limit from settings on every call. AddInformation and AddError filter by level
 * and pass the line to Add, which clears the log on overflow. Insert stamps the line, cuts it and
 * tells the view, if one is set.
 */
#include "activity_log.h"

#include "clock.h"
#include "global_settings.h"
#include "text.h"

namespace tw {

bool CActivityLog::Troubleshooting() const {
  return m_settings.logOnlyErrors == kLevelTroubleshooting;
}

void CActivityLog::AddInformation(const std::string& text) {
  if (m_settings.logOnlyErrors == kLevelErrorsOnly) return;
  Add(text, false);
}

void CActivityLog::AddError(const std::string& text) {
  Add(text, m_settings.showEachError != 0);
  // Set after the line is in: an overflow clear while adding it must not hide this error.
  m_errorFlag = true;
}

void CActivityLog::Add(const std::string& text, bool show) {
  // A limit of 0 means 20000. The log clears when the new line would bring the count to the limit.
  // With a limit of 3 and two lines held, 2+1>=3 clears, so at most limit-1 lines are ever held,
  // counting the overflow notice.
  std::uint32_t limit = m_settings.errorLogOverflow > 0 ? m_settings.errorLogOverflow : 20000;
  if (m_entries.size() + 1 >= limit) {
    Clear();
    // Inserted directly: going through the limit again would never end with a limit of 1.
    if (m_settings.logOnlyErrors != kLevelErrorsOnly) Insert("Log cleared due to overflow.", false);
  }
  Insert(text, show);
}

void CActivityLog::Insert(const std::string& text, bool show) {
  CLogEntry entry;
  entry.text = CutChars(text, kMaxChars);
  entry.time = m_clock.Now();
  m_entries.push_front(entry);
  // An open window gets every line. A closed one is opened only for a line whose show flag is set,
  // and only AddError passes a true flag.
  if (m_view && m_view->IsOpen()) {
    m_view->ShowNewLine(m_entries.front());
  } else if (m_view && show) {
    m_view->OpenForError();
  }
}

void CActivityLog::Clear() {
  m_entries.clear();
  // Any clear also drops the error flag.
  m_errorFlag = false;
  if (m_view && m_view->IsOpen()) m_view->ClearText();
}

void CActivityLog::ClearManually() {
  Clear();
  AddInformation("Log cleared manually.");
}

// Stamps are to the minute, so lines from the same minute show the same time.
std::string CActivityLog::FormatLine(const CLogEntry& entry) const {
  return "[" + FormatTime(m_clock.LocalTime(entry.time), "%Y/%m/%d %H:%M") + "] " + entry.text + "\r\n";
}

std::string CActivityLog::FormatAll() const {
  std::string all;
  for (const CLogEntry& e : m_entries) all += FormatLine(e);
  return all;
}

}  // namespace tw
