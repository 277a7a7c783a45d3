/*
 * Finds the help file beside the running executable and sends every help request through CallHelp.
 * CallHelp checks that the file exists before calling WinHelpW, so a missing file shows up only as
 * a false result.
 */
#include "help_win32.h"

#include <string>

#include "resource.h"

namespace tw {

namespace {

std::wstring HelpFilePath() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // n is 0 when the call fails; p is then empty, find_last_of gives npos, npos + 1 is 0, and the
  // result is the bare file name.
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L"\\/") + 1) + L"Tidewatch.HLP";
}

bool CallHelp(HWND owner, UINT command, ULONG_PTR data) {
  std::wstring file = HelpFilePath();
  if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  return WinHelpW(owner, file.c_str(), command, data) != FALSE;
}

}  // namespace

bool ShowHelpContents(HWND owner) {
  return CallHelp(owner, HELP_FINDER, 0);
}

bool ShowHelpTopic(HWND owner, DWORD topic) {
  return CallHelp(owner, HELP_CONTEXT, topic);
}

bool ShowControlHelp(HWND control, DWORD dialogTopic) {
  int id = control ? GetDlgCtrlID(control) : 0;
  HWND owner = control ? GetParent(control) : nullptr;
  // An id of zero or less, or 0xFFFF (-1 as a 16-bit id), names no control with its own topic, so
  // the dialog's topic is shown instead.
  if (id <= 0 || id == 0xFFFF) return CallHelp(owner, HELP_CONTEXT, dialogTopic);
  return CallHelp(owner, HELP_CONTEXTPOPUP, static_cast<DWORD>(id) + HELP_CONTROL_OFFSET);
}

void QuitHelp(HWND owner) {
  std::wstring file = HelpFilePath();
  if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
    WinHelpW(owner, file.c_str(), HELP_QUIT, 0);
}

}  // namespace tw
