/*
 * Process and window helpers for tests that drive another Windows program: starting it from the
 * test executable's folder, waiting for it or killing it, polling for windows, and reading titles,
 * class names and child texts across processes. The window searches build on TopLevelWindows and
 * WindowText, and FindMessageBox combines them with a caller's filter. AnsiText converts bytes
 * from the system code page, and TrustTestAuthority installs a PEM certificate in the current
 * user's root store.
 */
#include "win_test_support.h"

#include <wincrypt.h>

#include <fstream>
#include <iterator>

namespace tw::testing {

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  // Keeps the trailing separator so StartProgram can append a file name; with no separator,
  // find_last_of gives npos and npos + 1 wraps to 0, giving an empty string.
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

bool CStartedProgram::WaitForExit(DWORD timeoutMs, DWORD* exitCode) const {
  // False both without a process and on timeout; the exit code is written only after the process
  // has ended.
  if (!process || WaitForSingleObject(process.Get(), timeoutMs) != WAIT_OBJECT_0) return false;
  if (exitCode) GetExitCodeProcess(process.Get(), exitCode);
  return true;
}

void CStartedProgram::Kill() const {
  // A zero wait that returns WAIT_TIMEOUT means the process is still running; only then is it
  // terminated with exit code 99 and given up to 5 s to finish.
  if (process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process.Get(), 99);
    WaitForSingleObject(process.Get(), 5000);
  }
}

CStartedProgram StartProgram(const std::wstring& file, const std::wstring& arguments) {
  std::wstring path = ProgramFolder() + file;
  // The path is quoted so that a folder containing blanks stays one argument.
  std::wstring commandLine = L"\"" + path + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  CStartedProgram started;
  // CreateProcessW may write into the command line, hence the writable buffer; on failure the
  // result has no process, so WaitForExit returns false.
  if (CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    started.process.Reset(pi.hProcess);
    started.processId = pi.dwProcessId;
  }
  return started;
}

HWND WaitForWindow(const std::function<HWND()>& find, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (HWND h = find()) return h;
    // Unsigned subtraction keeps the elapsed time right across a wrap of the tick count; find runs
    // at least once even with a timeout of 0.
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(50);
  }
}

std::wstring WindowText(HWND hwnd) {
  // WM_GETTEXT rather than GetWindowText: the latter does not ask controls of another
  // process for their text.
  DWORD_PTR length = 0;
  // A hung window or one that takes over 5 s gives an empty text instead of blocking the test.
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return L"";
  // One extra character for the terminator that WM_GETTEXT writes; the text is then cut to the
  // count reported as copied.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]),
                           SMTO_ABORTIFHUNG, 5000, &copied))
    return L"";
  text.resize(copied);
  return text;
}

std::wstring ClassName(HWND hwnd) {
  wchar_t buf[256];
  int n = GetClassNameW(hwnd, buf, 256);
  // A failed call returns 0, giving an empty name.
  return std::wstring(buf, n > 0 ? n : 0);
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> all;
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        // LPARAM carries the vector's address, and returning TRUE continues the enumeration.
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

std::vector<std::wstring> ChildTexts(HWND hwnd) {
  std::vector<std::wstring> texts;
  // Visits descendants at every depth, not only direct children.
  EnumChildWindows(
      hwnd,
      [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<std::wstring>*>(p)->push_back(WindowText(h));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

HWND FindMessageBox(const std::wstring& text, const std::function<bool(HWND)>& accept) {
  for (HWND h : TopLevelWindows()) {
    // The caller's filter runs before the child texts are read, so a rejected window costs no
    // cross-process text queries.
    if (ClassName(h) != L"#32770" || !IsWindowVisible(h) || !accept(h)) continue;
    for (const std::wstring& t : ChildTexts(h))
      if (t == text) return h;
  }
  return nullptr;
}

std::wstring AnsiText(const std::string& bytes) {
  if (bytes.empty()) return std::wstring();
  // The first call sizes the result in wide characters and the second fills it.
  int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return wide;
}

bool TrustTestAuthority(const std::string& pemPath) {
  std::ifstream file(pemPath, std::ios::binary);
  const std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (pem.empty()) return false;
  DWORD size = 0;
  // The first call only reports the DER size; the second decodes into a buffer of that size.
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                            &size, nullptr, nullptr))
    return false;
  std::string der(size, '\0');
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr))
    return false;
  // The current user's Root store; adding with CERT_STORE_ADD_REPLACE_EXISTING replaces a copy of
  // the same certificate already there.
  HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  if (!root) return false;
  const BOOL added =
      CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                       size, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertCloseStore(root, 0);
  return added != FALSE;
}

}  // namespace tw::testing
