/*
 * Implements the desktop seam with Win32 calls. A title search walks every top-level window
 * through EnumWindows and collects those whose title ends with a given suffix. The other calls
 * restore and raise a window, or hand a path to the shell's default verb. Callers' narrow strings
 * are widened to UTF-16 before each call.
 */
#include <windows.h>

#include "desktop_win32.h"

#include <shellapi.h>

#include "utf.h"

namespace tw {

namespace {
struct CTitleSearch {
  std::wstring suffix;
  std::vector<DesktopWindow> found;
};

BOOL CALLBACK CollectTitled(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<CTitleSearch*>(param);
  wchar_t title[512];
  // The buffer holds at most 511 characters plus the null, so a longer title is compared by the
  // end of its cut-off text.
  int length = GetWindowTextW(window, title, 512);
  if (length > 0 && static_cast<std::size_t>(length) >= search->suffix.size() &&
      std::wstring(title + length - search->suffix.size(), title + length) == search->suffix)
    search->found.push_back(reinterpret_cast<DesktopWindow>(window));
  // Returning TRUE keeps EnumWindows going, so every match is collected.
  return TRUE;
}
}  // namespace

std::vector<DesktopWindow> CWin32Desktop::FindWindowsTitledEndingWith(const std::string& suffix) {
  CTitleSearch search{Widen(suffix), {}};
  EnumWindows(CollectTitled, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void CWin32Desktop::BringForward(DesktopWindow window) {
  HWND hwnd = reinterpret_cast<HWND>(window);
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  SetForegroundWindow(hwnd);
}

bool CWin32Desktop::Open(const std::string& path, const std::string& parameters,
                         const std::string& directory) {
  std::wstring widePath = Widen(path);
  std::wstring wideParameters = Widen(parameters);
  std::wstring wideDirectory = Widen(directory);
  HINSTANCE result =
      ShellExecuteW(nullptr, nullptr, widePath.c_str(), parameters.empty() ? nullptr : wideParameters.c_str(),
                    directory.empty() ? nullptr : wideDirectory.c_str(), SW_SHOWNORMAL);
  // ShellExecuteW reports success with a value greater than 32; smaller values are error codes.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace tw
