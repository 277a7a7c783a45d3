// The activity log: the program's diagnostic channel, a bounded list of time-stamped lines,
// newest first, kept in memory for the life of the process.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <string>

namespace tw {

class CClock;
struct CGlobalSettings;

struct CLogEntry {
  std::string text;  // at most 255 characters
  std::time_t time = 0;
};

// The log window as the log sees it.
class CActivityLogView {
 public:
  virtual ~CActivityLogView() = default;
  virtual bool IsOpen() const = 0;
  // The window is open: bring it to the top and put the line first.
  virtual void ShowNewLine(const CLogEntry& entry) = 0;
  // The window is closed and an error wants to be seen: open it with no owner.
  virtual void OpenForError() = 0;
  virtual void ClearText() = 0;
};

class CActivityLog {
 public:
  static constexpr std::size_t kMaxChars = 255;
  static constexpr std::uint32_t kLevelNormal = 0;
  static constexpr std::uint32_t kLevelErrorsOnly = 1;
  static constexpr std::uint32_t kLevelTroubleshooting = 2;

  // The level, "ShowEachError" and the overflow limit are read from settings at each line.
  CActivityLog(const CGlobalSettings& settings, CClock& clock) : m_settings(settings), m_clock(clock) {}

  void AddInformation(const std::string& text);
  void AddError(const std::string& text);
  void Clear();
  // The "C&lear" button: clear, then say so unless only errors are logged.
  void ClearManually();

  bool ErrorFlag() const { return m_errorFlag; }
  void ClearErrorFlag() { m_errorFlag = false; }
  std::size_t Count() const { return m_entries.size(); }
  // Newest first.
  const std::deque<CLogEntry>& Entries() const { return m_entries; }
  bool Troubleshooting() const;

  void SetView(CActivityLogView* view) { m_view = view; }
  // "[%Y/%m/%d %H:%M] text\r\n" in local time.
  std::string FormatLine(const CLogEntry& entry) const;
  // Every line, newest first, as the window shows them.
  std::string FormatAll() const;

 private:
  void Add(const std::string& text, bool show);
  void Insert(const std::string& text, bool show);

  const CGlobalSettings& m_settings;
  CClock& m_clock;
  std::deque<CLogEntry> m_entries;
  bool m_errorFlag = false;
  CActivityLogView* m_view = nullptr;
};

}  // namespace tw
