/*
 * Starts the program for one instance name taken from the command line. The main window of that
 * instance is looked up by class and title; if it exists, the request is posted to it and this
 * copy ends with 0. Otherwise only an Activate request starts a new copy: common controls and the
 * window classes are set up, modeless dialogs are given first claim on messages, and a hidden main
 * window runs the message loop. Watcher holds the process state that RunWatcher and the dialog
 * filter share.
 */
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "message_wait_win32.h"
#include "resource.h"
#include "utf.h"
#include "watcher_process.h"

namespace tw {

namespace {

const char kCaption[] = "Tidewatch";

// Dialogs built on this class carry the program's icon in the task bar.
bool RegisterDialogClass(HINSTANCE module) {
  // Copies the standard dialog class, including its window procedure, and registers it again under
  // a new name with this module and the program icon. cbSize is set again after the copy.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (!GetClassInfoExW(nullptr, L"#32770", &wc)) return false;
  wc.cbSize = sizeof wc;
  wc.hInstance = module;
  wc.lpszClassName = L"mydialog";
  wc.hIcon = LoadIconW(module, MAKEINTRESOURCEW(IDI_TIDEWATCH));
  wc.hIconSm = nullptr;
  return RegisterClassExW(&wc) != 0;
}

// PostFor maps the request to a command and lParam. For Activate, the message box is owned by the
// running window and blocks until it is dismissed, and only then is the command posted.
void PostToRunningCopy(CWatcherProcess& process, HWND running, StartupRequest request) {
  CRequestPost post = PostFor(request);
  if (post.bringToForeground) SetForegroundWindow(running);
  if (request == StartupRequest::Activate) {
    process.prompts.Message(reinterpret_cast<PromptOwner>(running),
                            "Activating previously running copy of Tidewatch.", kCaption, PromptButtons::Ok,
                            PromptIcon::Information);
  }
  PostMessageW(running, WM_COMMAND, post.command, post.lParam);
}

// Holds a single-threaded COM apartment for as long as it lives. It uninitializes only after a
// successful start, and it cannot be copied, so this happens at most once.
class CComApartment {
 public:
  CComApartment() : m_ok(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~CComApartment() {
    if (m_ok) CoUninitialize();
  }
  CComApartment(const CComApartment&) = delete;
  CComApartment& operator=(const CComApartment&) = delete;

 private:
  bool m_ok;
};

bool OfferToModelessDialogs(MSG& msg) {
  return Watcher().modeless.Offer(msg);
}

}  // namespace

// The three dialogs are tried in a fixed order, skipping any that is null or already destroyed.
// The first dialog that takes the message ends the search.
bool CModelessDialogs::Offer(MSG& msg) const {
  for (HWND dialog : {envelope, notification, activityLog})
    if (dialog && IsWindow(dialog) && IsDialogMessageW(dialog, &msg)) return true;
  return false;
}

// Created on first use and shared by every caller for the rest of the run.
CWatcherProcess& Watcher() {
  static CWatcherProcess process;
  return process;
}

int RunWatcher(HINSTANCE module, const std::wstring& commandLine) {
  CWatcherProcess& process = Watcher();
  CCommandLine cl = ParseCommandLine(Narrow(commandLine));
  process.identity = CInstanceIdentity::For(cl.instanceName);
  process.module = module;

  CComApartment com;

  std::wstring title = Widen(process.identity.windowTitle);
  // The title comes from the instance identity, so each instance name finds only its own copy.
  if (HWND running = FindWindowW(L"Tidewatch", title.c_str())) {
    PostToRunningCopy(process, running, cl.request);
    return 0;
  }
  // Any other request, such as one for a running copy, has nothing to act on and ends with 0.
  if (cl.request != StartupRequest::Activate) {
    process.prompts.Message(0, "Running copy of Tidewatch not found.", kCaption, PromptButtons::Ok,
                            PromptIcon::Information);
    return 0;
  }

  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES};
  InitCommonControlsEx(&icc);
  if (!RegisterDialogClass(module) || !RegisterMainWindowClass(module)) return 0;

  // The network waits of a check handle messages as this loop does.
  SetDialogMessageFilter(OfferToModelessDialogs);
  HWND main = CreateMainWindow(process);
  if (!main) return 0;
  ShowWindow(main, SW_HIDE);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) HandleThreadMessage(msg);
  return static_cast<int>(msg.wParam);
}

}  // namespace tw
