#include "watcher_driver.h"

#include "resource.h"

namespace tw::testing {

namespace {
const wchar_t kNoAccounts[] =
    L"Tidewatch is unable to initialize any accounts. Make sure account settings are correct.";
}

HWND FindMainWindow(const std::wstring& title) {
  return FindWindowW(L"Tidewatch", title.c_str());
}

int CountMainWindows(const std::wstring& title) {
  int n = 0;
  for (HWND h : TopLevelWindows())
    if (ClassName(h) == L"Tidewatch" && WindowText(h) == title) ++n;
  return n;
}

HWND FindProcessDialog(DWORD processId, const std::wstring& caption) {
  for (HWND h : TopLevelWindows()) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == processId && ClassName(h) == L"#32770" && IsWindowVisible(h) && WindowText(h) == caption)
      return h;
  }
  return nullptr;
}

bool KeyExists(const std::wstring& path) {
  CUniqueRegKey key;
  return RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

void SetEmptySchedule(const std::wstring& root) {
  DWORD zero = 0;
  RegSetKeyValueW(HKEY_CURRENT_USER, (root + L"\\Schedule").c_str(), L"Count", REG_DWORD, &zero, sizeof zero);
}

CRunningWatcher::CRunningWatcher(const std::wstring& arguments, const std::wstring& title,
                                 bool firstStartMessage)
    : m_program(StartProgram(L"Tidewatch.exe", arguments)), m_title(title) {
  DWORD pid = m_program.processId;
  if (!firstStartMessage) {
    m_window = WaitForWindow([&] { return FindMainWindow(m_title); }, kStartTimeout);
    // A sent message is handled only once the window's creation has returned and the
    // message loop runs, so the start-up work is done after this.
    DWORD_PTR ignored = 0;
    if (m_window) SendMessageTimeoutW(m_window, WM_NULL, 0, 0, SMTO_NORMAL, kStartTimeout, &ignored);
    return;
  }
  HWND box = WaitForWindow(
      [&] {
        return FindMessageBox(kNoAccounts, [&](HWND h) {
          DWORD p = 0;
          GetWindowThreadProcessId(h, &p);
          return p == pid;
        });
      },
      kStartTimeout);
  if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
  m_window = WaitForWindow([&] { return FindMainWindow(m_title); }, kStartTimeout);
}

CRunningWatcher::~CRunningWatcher() {
  m_program.Kill();
}

void CRunningWatcher::Post(unsigned command, LPARAM lParam) const {
  PostMessageW(m_window, WM_COMMAND, command, lParam);
}

DWORD CRunningWatcher::Close() {
  DWORD code = 12345;
  PostMessageW(m_window, WM_CLOSE, 0, 0);
  m_program.WaitForExit(kExitTimeout, &code);
  return code;
}

std::vector<std::wstring> LogLines(HWND logWindow) {
  std::wstring text = WindowText(GetDlgItem(logWindow, IDC_LOG_TEXT));
  std::vector<std::wstring> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(L"\r\n", at);
    if (end == std::wstring::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::wstring WithoutStamp(const std::wstring& line) {
  return line.size() > 19 && line[0] == L'[' && line[17] == L']' ? line.substr(19) : line;
}

HWND FindLogWindow(DWORD processId) {
  return WaitForWindow([&] { return FindProcessDialog(processId, L"Tidewatch Activity Log"); },
                       kStartTimeout);
}

bool WaitForNewestLogLine(HWND logWindow, const std::wstring& line, DWORD timeoutMs) {
  return WaitForWindow(
             [&]() -> HWND {
               std::vector<std::wstring> lines = LogLines(logWindow);
               return !lines.empty() && WithoutStamp(lines.front()) == line ? logWindow : nullptr;
             },
             timeoutMs) != nullptr;
}

}  // namespace tw::testing
