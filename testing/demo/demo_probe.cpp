// demo_probe: looks at a running Tidewatch from outside for the demo script (./dev demo).
// Runs in the same Wine desktop as the program and prints to standard output.
//   demo_probe wait-main TITLE SECONDS       wait until the main window titled TITLE answers;
//                                            exit 3 if the first-start message about accounts shows
//   demo_probe wait-log TITLE TEXT SECONDS   wait until its activity log window shows TEXT
//   demo_probe log TITLE                     print the activity log window's lines
//   demo_probe log-rect TITLE                print the log window's frame: x y width height
//   demo_probe close-log TITLE               close the log window (as its Close button does)
//   demo_probe tray                          print the task bar's frame and its first tray icon's centre
//   demo_probe close TITLE SECONDS           post WM_CLOSE and wait until the program has ended
//   demo_probe properties TITLE              open the properties sheet; print its frame
//   demo_probe page TITLE CAPTION INDEX      show page INDEX of the sheet CAPTION; print its frame
//   demo_probe select TITLE icon|account     select the first icon, or its first account, in
//                                            the properties sheet's Mailboxes tree
//   demo_probe click TITLE CAPTION PAGE ID NEWCAPTION
//                                            press button ID on page PAGE of the sheet CAPTION
//                                            (PAGE -1: a plain dialog) and wait for the dialog
//                                            NEWCAPTION; print its frame
//   demo_probe dismiss TITLE CAPTION         cancel the sheet or dialog CAPTION
//   demo_probe envelope TITLE                open the Envelope Information window (unless it is
//                                            open); print its frame
//   demo_probe envelope-list TITLE           print the frame of the window's list
//   demo_probe envelope-command TITLE ID     post command ID to the window
//   demo_probe envelope-dialog TITLE ID CAPTION
//                                            post command ID to the window and wait for the
//                                            dialog CAPTION; print its frame
//   demo_probe envelope-close TITLE          close the window and wait until it has gone
//   demo_probe wait-dialog TITLE CAPTION     wait for the dialog CAPTION; print its frame
//   demo_probe wait-titled PART              wait for a window of any program whose title holds
//                                            PART; print its frame
//   demo_probe close-titled PART             close that window and wait until it has gone
// Exit codes: 0 done, 1 not found or timed out, 2 usage.
#include <windows.h>

#include <commctrl.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const wchar_t kLogCaption[] = L"Tidewatch Activity Log";
const wchar_t kNoAccounts[] = L"Tidewatch is unable to initialize any accounts.";
constexpr int kLogTextId = 2153;  // IDC_LOG_TEXT of the log dialog

// UTF-8 with bare line feeds, for the terminal of the script that runs the probe.
void Print(std::wstring text) {
  text.erase(std::remove(text.begin(), text.end(), L'\r'), text.end());
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                 nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], size, nullptr,
                      nullptr);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

// WM_GETTEXT: GetWindowText does not ask the controls of another process.
std::wstring TextOf(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return L"";
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]),
                           SMTO_ABORTIFHUNG, 5000, &copied))
    return L"";
  text.resize(copied);
  return text;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[256] = {};
  GetClassNameW(hwnd, name, 256);
  return name;
}

DWORD ProcessOf(HWND hwnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  return pid;
}

BOOL CALLBACK CollectWindow(HWND h, LPARAM p) {
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
  return TRUE;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> all;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
  return all;
}

HWND MainWindow(const std::wstring& title) {
  return FindWindowW(L"Tidewatch", title.c_str());
}

// A visible dialog of the main window's process whose caption or static text starts with text.
HWND DialogOf(HWND main, const std::wstring& text, bool caption) {
  if (!main) return nullptr;
  DWORD pid = ProcessOf(main);
  for (HWND h : TopLevelWindows()) {
    // Dialogs of the system's class, and the program's own resizable ones.
    const std::wstring cls = ClassOf(h);
    if (ProcessOf(h) != pid || (cls != L"#32770" && cls != L"mydialog") || !IsWindowVisible(h)) continue;
    if (caption) {
      if (TextOf(h) == text) return h;
      continue;
    }
    for (HWND child = GetWindow(h, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (TextOf(child).compare(0, text.size(), text) == 0) return h;
  }
  return nullptr;
}

HWND LogWindow(const std::wstring& title) {
  return DialogOf(MainWindow(title), kLogCaption, true);
}

std::wstring LogText(HWND log) {
  return log ? TextOf(GetDlgItem(log, kLogTextId)) : L"";
}

template <typename F>
bool Poll(int seconds, F done) {
  DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
  for (;;) {
    if (done()) return true;
    if (static_cast<LONG>(GetTickCount() - end) >= 0) return false;
    Sleep(250);
  }
}

int WaitMain(const std::wstring& title, int seconds) {
  bool firstStart = false;
  auto firstStartShows = [&] {
    return firstStart = DialogOf(MainWindow(title), kNoAccounts, false) != nullptr;
  };
  bool up = Poll(seconds, [&] {
    HWND main = MainWindow(title);
    if (!main || firstStartShows()) return main != nullptr;
    DWORD_PTR ignored = 0;
    // Answered once the window's creation has returned and a message loop runs.
    return SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored) != 0;
  });
  // A message box's own loop answers too: give the first-start message time to show.
  if (up && !firstStart) Poll(3, firstStartShows);
  if (firstStart) {
    Print(L"the first-start message about accounts is showing: the account settings were not read\n");
    return 3;
  }
  return up ? 0 : 1;
}

int Close(const std::wstring& title, int seconds) {
  HWND main = MainWindow(title);
  if (!main) return 0;  // nothing runs
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, ProcessOf(main));
  PostMessageW(main, WM_CLOSE, 0, 0);
  bool ended = process ? WaitForSingleObject(process, static_cast<DWORD>(seconds) * 1000) == WAIT_OBJECT_0
                       : Poll(seconds, [&] { return !IsWindow(main); });
  if (process) CloseHandle(process);
  return ended ? 0 : 1;
}

void PrintRect(const RECT& r) {
  Print(std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) +
        L" " + std::to_wstring(r.bottom - r.top) + L"\n");
}

// The task bar's frame, then "slot X Y": the centre of the rightmost place of its notification
// area, where Wine's task bar draws the first icon (a small icon with a 2-pixel border each side).
int Tray() {
  HWND bar = FindWindowW(L"Shell_TrayWnd", nullptr);
  RECT r{};
  if (!bar || !IsWindowVisible(bar) || !GetWindowRect(bar, &r)) return 1;
  Print(L"taskbar ");
  PrintRect(r);
  int slot = GetSystemMetrics(SM_CXSMICON) + 4;
  Print(L"slot " + std::to_wstring(r.right - slot / 2) + L" " + std::to_wstring((r.top + r.bottom) / 2) +
        L"\n");
  return 0;
}

constexpr UINT kPropertiesCommand = 40005;  // ID_PROPERTIES
constexpr int kMailboxesTree = 2247;
const wchar_t kPropertiesCaption[] = L"Tidewatch Properties";

int PrintFrameOf(HWND dialog) {
  RECT r{};
  if (!dialog || !GetWindowRect(dialog, &r)) return 1;
  PrintRect(r);
  return 0;
}

HWND WaitDialog(const std::wstring& title, const std::wstring& caption, int seconds) {
  HWND found = nullptr;
  Poll(seconds, [&] { return (found = DialogOf(MainWindow(title), caption, true)) != nullptr; });
  return found;
}

// A visible top-level window of any program whose title holds part (another program's window,
// such as the message viewer's).
HWND WindowTitled(const std::wstring& part) {
  for (HWND h : TopLevelWindows())
    if (IsWindowVisible(h) && TextOf(h).find(part) != std::wstring::npos) return h;
  return nullptr;
}

int WaitTitled(const std::wstring& part, int seconds) {
  HWND found = nullptr;
  Poll(seconds, [&] { return (found = WindowTitled(part)) != nullptr; });
  return PrintFrameOf(found);
}

int CloseTitled(const std::wstring& part) {
  HWND window = WindowTitled(part);
  if (!window) return 1;
  PostMessageW(window, WM_CLOSE, 0, 0);
  return Poll(10, [&] { return !IsWindow(window) || !IsWindowVisible(window); }) ? 0 : 1;
}

HWND PageOf(HWND sheet, int index) {
  DWORD_PTR page = 0;
  SendMessageTimeoutW(sheet, PSM_INDEXTOHWND, static_cast<WPARAM>(index), 0, SMTO_ABORTIFHUNG, 5000, &page);
  return reinterpret_cast<HWND>(page);
}

int OpenProperties(const std::wstring& title) {
  HWND main = MainWindow(title);
  if (!main) return 1;
  PostMessageW(main, WM_COMMAND, kPropertiesCommand, 0);
  return PrintFrameOf(WaitDialog(title, kPropertiesCaption, 20));
}

int ShowPage(const std::wstring& title, const std::wstring& caption, int index) {
  HWND sheet = WaitDialog(title, caption, 10);
  if (!sheet) return 1;
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  Sleep(700);  // painted
  return PrintFrameOf(sheet);
}

int Select(const std::wstring& title, bool account) {
  HWND sheet = WaitDialog(title, kPropertiesCaption, 10);
  HWND tree = sheet ? GetDlgItem(PageOf(sheet, 0), kMailboxesTree) : nullptr;
  if (!tree) return 1;
  DWORD_PTR item = 0;
  SendMessageTimeoutW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0, SMTO_ABORTIFHUNG, 5000, &item);
  if (account && item)
    SendMessageTimeoutW(tree, TVM_GETNEXTITEM, TVGN_CHILD, static_cast<LPARAM>(item), SMTO_ABORTIFHUNG, 5000,
                        &item);
  if (!item) return 1;
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(tree, TVM_SELECTITEM, TVGN_CARET, static_cast<LPARAM>(item), SMTO_ABORTIFHUNG, 5000,
                      &ignored);
  return 0;
}

int Click(const std::wstring& title, const std::wstring& caption, int page, int id,
          const std::wstring& next) {
  HWND dialog = WaitDialog(title, caption, 10);
  if (!dialog) return 1;
  HWND target = page < 0 ? dialog : PageOf(dialog, page);
  if (!target) return 1;
  PostMessageW(target, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(target, id)));
  return PrintFrameOf(WaitDialog(title, next, 20));
}

int Dismiss(const std::wstring& title, const std::wstring& caption) {
  HWND dialog = WaitDialog(title, caption, 10);
  if (!dialog) return 1;
  if (PageOf(dialog, 0))
    PostMessageW(dialog, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  else
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  return Poll(10, [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }) ? 0 : 1;
}

constexpr UINT kEnvelopeCommand = 40003;  // ID_ENVELOPE
constexpr int kEnvelopeList = 2036;
const wchar_t kEnvelopeCaption[] = L"Tidewatch Envelope Information";

HWND EnvelopeWindow(const std::wstring& title) {
  HWND main = MainWindow(title);
  if (!main) return nullptr;
  for (HWND h : TopLevelWindows())
    if (ProcessOf(h) == ProcessOf(main) && ClassOf(h) == L"mydialog" && IsWindowVisible(h) &&
        TextOf(h) == kEnvelopeCaption)
      return h;
  return nullptr;
}

int OpenEnvelope(const std::wstring& title) {
  HWND main = MainWindow(title);
  if (!main) return 1;
  if (!EnvelopeWindow(title)) PostMessageW(main, WM_COMMAND, kEnvelopeCommand, 0);
  HWND window = nullptr;
  Poll(20, [&] { return (window = EnvelopeWindow(title)) != nullptr; });
  Sleep(700);  // painted
  return PrintFrameOf(window);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::wstring> args(argv + 1, argv + argc);
  const std::wstring verb = args.empty() ? L"" : args[0];
  auto seconds = [&](std::size_t i) { return i < args.size() ? _wtoi(args[i].c_str()) : 0; };
  if (verb == L"wait-main" && args.size() == 3) return WaitMain(args[1], seconds(2));
  if (verb == L"wait-log" && args.size() == 4)
    return Poll(seconds(3), [&] { return LogText(LogWindow(args[1])).find(args[2]) != std::wstring::npos; })
               ? 0
               : 1;
  if (verb == L"log" && args.size() == 2) {
    HWND log = LogWindow(args[1]);
    if (!log) return 1;
    std::wstring text = LogText(log);
    Print(text.empty() || text.back() == L'\n' ? text : text + L"\n");
    return 0;
  }
  if (verb == L"log-rect" && args.size() == 2) {
    HWND log = LogWindow(args[1]);
    RECT r{};
    if (!log || !GetWindowRect(log, &r)) return 1;
    PrintRect(r);
    return 0;
  }
  if (verb == L"close-log" && args.size() == 2) {
    HWND log = LogWindow(args[1]);
    if (!log) return 1;
    PostMessageW(log, WM_COMMAND, IDCANCEL, 0);
    return Poll(10, [&] { return !IsWindowVisible(log); }) ? 0 : 1;
  }
  if (verb == L"tray" && args.size() == 1) return Tray();
  if (verb == L"properties" && args.size() == 2) return OpenProperties(args[1]);
  if (verb == L"page" && args.size() == 4) return ShowPage(args[1], args[2], std::stoi(args[3]));
  if (verb == L"select" && args.size() == 3) return Select(args[1], args[2] == L"account");
  if (verb == L"click" && args.size() == 6)
    return Click(args[1], args[2], std::stoi(args[3]), std::stoi(args[4]), args[5]);
  if (verb == L"dismiss" && args.size() == 3) return Dismiss(args[1], args[2]);
  if (verb == L"close" && args.size() == 3) return Close(args[1], seconds(2));
  if (verb == L"envelope" && args.size() == 2) return OpenEnvelope(args[1]);
  if (verb == L"envelope-list" && args.size() == 2) {
    HWND window = EnvelopeWindow(args[1]);
    return PrintFrameOf(window ? GetDlgItem(window, kEnvelopeList) : nullptr);
  }
  if (verb == L"envelope-command" && args.size() == 3) {
    HWND window = EnvelopeWindow(args[1]);
    return window && PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(std::stoi(args[2])), 0) ? 0 : 1;
  }
  if (verb == L"envelope-dialog" && args.size() == 4) {
    HWND window = EnvelopeWindow(args[1]);
    if (!window || !PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(std::stoi(args[2])), 0)) return 1;
    return PrintFrameOf(WaitDialog(args[1], args[3], 20));
  }
  if (verb == L"wait-titled" && args.size() == 2) return WaitTitled(args[1], 30);
  if (verb == L"close-titled" && args.size() == 2) return CloseTitled(args[1]);
  if (verb == L"wait-dialog" && args.size() == 3) return PrintFrameOf(WaitDialog(args[1], args[2], 20));
  if (verb == L"envelope-close" && args.size() == 2) {
    HWND window = EnvelopeWindow(args[1]);
    if (!window) return 0;
    PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    return Poll(10, [&] { return !IsWindow(window); }) ? 0 : 1;
  }
  std::fputs("usage: demo_probe wait-main|wait-log|log|log-rect|close-log|tray|close ...\n", stderr);
  return 2;
}
