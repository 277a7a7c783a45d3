// The hidden main window: the program's switchboard. Its creation performs the start-up
// and its destruction ends the message loop.
#include "resource.h"
#include "utf.h"
#include "watcher_process.h"

namespace tw {

namespace {

// Reads the settings from the store under the registry root that the process identity names.
void LoadAllSettings(CWatcherProcess& process) {
  process.settings.Load(process.store, process.identity.registryRoot);
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // State lives in the process-wide Watcher() object, not in per-window data.
  CWatcherProcess& process = Watcher();
  switch (msg) {
    case WM_CREATE:
      // Set during WM_CREATE, before CreateWindowExW returns, so code run while the settings load
      // can already reach the window.
      process.mainWindow = hwnd;
      LoadAllSettings(process);
      return 0;
    case WM_DESTROY:
      process.mainWindow = nullptr;
      // Posts the quit message with exit code 0, which ends the message loop.
      PostQuitMessage(0);
      return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

bool RegisterMainWindowClass(HINSTANCE module) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = module;
  wc.hIcon = LoadIconW(module, MAKEINTRESOURCEW(IDI_TIDEWATCH));
  wc.hIconSm = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDI_TIDEWATCH_SMALL), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                             LR_DEFAULTCOLOR));
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the standard arrow
  // A system colour index must be given as colour + 1 to serve as a class brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszMenuName = nullptr;
  // CreateMainWindow creates its window by this same class name, so the two must match.
  wc.lpszClassName = L"Tidewatch";
  return RegisterClassExW(&wc) != 0;
}

HWND CreateMainWindow(CWatcherProcess& process) {
  std::wstring title = Widen(process.identity.windowTitle);
  // No WS_VISIBLE is given, so the window stays hidden when it is created.
  return CreateWindowExW(0, L"Tidewatch", title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, process.module, nullptr);
}

}  // namespace tw
