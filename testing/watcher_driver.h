// Drives a real Tidewatch.exe from a test program: starts it, gets it past its first-start
// message, finds its windows, and ends it. Windows only.
#pragma once

#include <string>
#include <vector>

#include "win_test_support.h"

namespace tw::testing {

constexpr DWORD kStartTimeout = 30000;
constexpr DWORD kExitTimeout = 20000;

HWND FindMainWindow(const std::wstring& title);
int CountMainWindows(const std::wstring& title);
// A dialog or message box of the given process that shows text somewhere in it.
HWND FindProcessDialog(DWORD processId, const std::wstring& caption);
// Every such dialog.
std::vector<HWND> FindProcessDialogs(DWORD processId, const std::wstring& caption);

// The settings of a test instance, below HKEY_CURRENT_USER like every path here: the root of
// the instance a "mailbox=" argument names (the unnamed one for an empty name).
std::wstring InstanceRoot(const std::wstring& instance);
bool KeyExists(const std::wstring& path);
// Removes the key and everything below it, so that a test starts (or leaves) no settings.
void DeleteTree(const std::wstring& path);
// Gives the instance at root an empty schedule, so that no check of the default schedule adds
// lines to a log that a test reads.
void SetEmptySchedule(const std::wstring& root);
// False when the registry refused the value.
bool SetNumber(const std::wstring& path, const wchar_t* name, DWORD value);
bool SetText(const std::wstring& path, const wchar_t* name, const std::wstring& value);
// A number as stored, -1 when there is none.
long ReadNumber(const std::wstring& path, const wchar_t* name);
// A text as stored (at most 255 characters), "<missing>" when there is none.
std::wstring ReadText(const std::wstring& path, const wchar_t* name);
// The type of a value, REG_NONE when there is none.
DWORD ReadValueType(const std::wstring& path, const wchar_t* name);
// A password as the program stores it: scrambled, as "MailPassword" holds it.
std::wstring StoredPassword(const std::string& password);

// One mail account as the program stores it.
struct CStoredAccount {
  DWORD mailSystemType = 2;  // 2 POP3, 3 IMAP4
  DWORD mailVendor = 0;      // 0: not written
  std::wstring name;
  std::string host;
  int port = 0;
  std::string user;
  std::wstring storedPassword;  // the "MailPassword" text as stored (scrambled)
};
// Makes the instance at root anew: the current layout, an empty schedule and the one account
// (identity "1"). False when the registry refused a value.
bool WriteInstanceWithAccount(const std::wstring& root, const CStoredAccount& account);

// Asks the running copy of the instance to check every account, from a second copy, as a
// user's shortcut would; true when the second copy passed the request on and ended.
bool RequestCheckNow(const std::wstring& instance);

// The activity log window's lines, newest first, each as "[yyyy/mm/dd hh:mm] text".
std::vector<std::wstring> LogLines(HWND logWindow);
// A log line without its time stamp.
std::wstring WithoutStamp(const std::wstring& line);
// The log window of a running copy, once it shows.
HWND FindLogWindow(DWORD processId);
// Waits until the newest line of the log window, without its stamp, is line.
bool WaitForNewestLogLine(HWND logWindow, const std::wstring& line, DWORD timeoutMs);
// The log window's lines as UTF-8, one a line, for a failure's message.
std::string LogText(HWND logWindow);

// A visible top-level window of a running copy by its class and whole title; nullptr when none.
HWND FindProcessWindow(DWORD processId, const std::wstring& className, const std::wstring& caption);
// The Envelope Information window of a running copy, once it shows.
HWND FindEnvelopeWindow(DWORD processId);

// A list view (and its header) of another process, read and driven through that process's
// memory.
int RemoteItemCount(HWND list);
std::wstring RemoteCellText(HWND list, int item, int subItem);
// One column of every item.
std::vector<std::wstring> RemoteColumn(HWND list, int subItem);
// A header item's rectangle in the header's client coordinates; false when it cannot be read.
bool RemoteHeaderItemRect(HWND header, int index, RECT& rect);
// Selects only that item.
bool RemoteSelectItem(HWND list, int item);

class CRunningWatcher {
 public:
  // Starts the program with arguments and waits until its main window titled title has
  // finished starting. A start without accounts shows a message about them, which is
  // answered here; with accounts stored, pass firstStartMessage false.
  CRunningWatcher(const std::wstring& arguments, const std::wstring& title, bool firstStartMessage = true);
  ~CRunningWatcher();
  CRunningWatcher(const CRunningWatcher&) = delete;
  CRunningWatcher& operator=(const CRunningWatcher&) = delete;

  HWND Window() const { return m_window; }
  const CStartedProgram& Program() const { return m_program; }
  // Posts a command as the tray menu does (lParam 0) or as another program does.
  void Post(unsigned command, LPARAM lParam = 0) const;
  // Opens the activity log window as "View &Log" does and returns it once it shows.
  HWND OpenLogWindow() const;
  // Closes the copy as the instance closer does and returns its exit code (12345 when it
  // did not end in time).
  DWORD Close();

 private:
  CStartedProgram m_program;
  std::wstring m_title;
  HWND m_window = nullptr;
};

}  // namespace tw::testing
