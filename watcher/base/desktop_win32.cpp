/*
 * Carries out the desktop seam with Win32 calls, turning strings into wide strings with Widen and
 * window numbers back into HWNDs. The title search walks the top-level windows through
 * EnumWindows, with a struct passed as the callback's parameter to carry the suffix and the
 * matches. Open goes through OpenWithVerb to ShellExecuteW, and ProgramFolder asks for the module
 * path with a buffer that grows until the whole path fits.
 */
#include <windows.h>

#include "desktop_win32.h"

#include <mmsystem.h>
#include <shellapi.h>

#include "utf.h"

namespace tw {

namespace {
struct CTitleSearch {
  std::wstring suffix;
  std::vector<DesktopWindow> found;
};

// Titles are read into 512 characters, so a longer one is cut; windows with empty titles are
// skipped, and a match compares the last suffix.size() characters exactly. Returning TRUE keeps
// the walk going over every window.
BOOL CALLBACK CollectTitled(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<CTitleSearch*>(param);
  wchar_t title[512];
  int length = GetWindowTextW(window, title, 512);
  if (length > 0 && static_cast<std::size_t>(length) >= search->suffix.size() &&
      std::wstring(title + length - search->suffix.size(), title + length) == search->suffix)
    search->found.push_back(reinterpret_cast<DesktopWindow>(window));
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
  return OpenWithVerb(0, "", path, parameters, directory);
}

bool CWin32Desktop::OpenWithVerb(DesktopWindow owner, const std::string& verb, const std::string& path,
                                 const std::string& parameters, const std::string& directory) {
  std::wstring wideVerb = Widen(verb);
  std::wstring widePath = Widen(path);
  std::wstring wideParameters = Widen(parameters);
  std::wstring wideDirectory = Widen(directory);
  // Empty strings become null pointers, which ShellExecuteW takes as the default verb and as no
  // parameters or directory.
  HINSTANCE result = ShellExecuteW(reinterpret_cast<HWND>(owner), verb.empty() ? nullptr : wideVerb.c_str(),
                                   widePath.c_str(), parameters.empty() ? nullptr : wideParameters.c_str(),
                                   directory.empty() ? nullptr : wideDirectory.c_str(), SW_SHOWNORMAL);
  // ShellExecuteW reports success with a value above 32; smaller values are error codes.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool CWin32Desktop::PlaySoundFile(const std::string& path) {
  // Synchronous on purpose: the caller goes on once the sound is over.
  return PlaySoundW(Widen(path).c_str(), nullptr, SND_FILENAME) != FALSE;
}

void CWin32Desktop::Beep() {
  MessageBeep(MB_OK);
}

DesktopWindow CWin32Desktop::FindWindowTitled(const std::string& title) {
  return reinterpret_cast<DesktopWindow>(FindWindowW(nullptr, Widen(title).c_str()));
}

std::intptr_t CWin32Desktop::SendWindowMessage(DesktopWindow window, unsigned message, std::uintptr_t wParam,
                                               std::intptr_t lParam) {
  return SendMessageW(reinterpret_cast<HWND>(window), message, wParam, lParam);
}

void CWin32Desktop::Wait(unsigned milliseconds) {
  Sleep(milliseconds);
}

std::string CWin32Desktop::ProgramFolder() {
  // Long paths are grown into rather than cut: a cut path would name another folder.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A cut path comes back with n equal to the buffer size: a 300-character path into 260 gives
    // 260, the buffer grows to 520, and the next call gives 300.
    DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  // Keeps everything up to and including the last backslash or slash; with no separator, npos plus
  // one is 0 and the result is empty.
  return Narrow(path.substr(0, path.find_last_of(L"\\/") + 1));
}

}  // namespace tw
