// Helpers for Windows tests that drive real program windows: start a program beside the
// test, wait for its windows and message boxes, read their texts. Windows only.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "win_handles.h"

namespace tw::testing {

// The folder of the running test program, where the programs under test are built too.
std::wstring ProgramFolder();

struct CStartedProgram {
  CUniqueKernelHandle process;
  DWORD processId = 0;
  bool WaitForExit(DWORD timeoutMs, DWORD* exitCode = nullptr) const;
  // Ends the program if it still runs, so that a failed test leaves nothing behind.
  void Kill() const;
};

// Starts file (relative to ProgramFolder) with the given argument text.
CStartedProgram StartProgram(const std::wstring& file, const std::wstring& arguments);

// Polls until predicate returns a window or the time is up.
HWND WaitForWindow(const std::function<HWND()>& find, DWORD timeoutMs);

std::wstring WindowText(HWND hwnd);
// Bytes in the system's ANSI code page as text, as older versions stored scrambled passwords.
std::wstring AnsiText(const std::string& bytes);
std::wstring ClassName(HWND hwnd);
std::vector<HWND> TopLevelWindows();
// The texts of a window's children, in order.
std::vector<std::wstring> ChildTexts(HWND hwnd);
// A top-level message box (dialog class) that shows text and satisfies accept.
HWND FindMessageBox(const std::wstring& text, const std::function<bool(HWND)>& accept);

// Trusts the certificate in the PEM file as a root for the current user: under Wine that is
// the test's own prefix, never the machine. True when it is trusted (also when it already was).
bool TrustTestAuthority(const std::string& pemPath);

}  // namespace tw::testing
