// tidestop: ends every running copy of Tidewatch, for instance before an update or from a
// log-off script. Each copy is reached through its hidden main window, whose class is
// "Tidewatch" whatever the instance's name; closing that window ends the copy as Exit does.
#include <windows.h>

#include <set>

namespace {

constexpr wchar_t kMainWindowClass[] = L"Tidewatch";
constexpr DWORD kPauseMs = 100;
// Our own bound: a copy whose window is still there after this many requests (about five
// seconds of asking) is left running, so that one stuck copy cannot keep tidestop, and the
// update or log-off waiting on it, from ending. The exit code then says that one was left.
constexpr int kMaxRequests = 50;

// The first main window not yet given up on.
HWND NextMainWindow(const std::set<HWND>& leftAlone) {
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, kMainWindowClass, nullptr)) != nullptr) {
    if (leftAlone.count(window) == 0) return window;
  }
  return nullptr;
}

}  // namespace

int main() {
  std::set<HWND> leftAlone;
  HWND asked = nullptr;
  int requests = 0;
  for (HWND window; (window = NextMainWindow(leftAlone)) != nullptr;) {
    if (window != asked) {
      asked = window;
      requests = 0;
    }
    if (requests == kMaxRequests) {
      leftAlone.insert(window);
      continue;
    }
    // Synchronous: the copy has handled the request before the pause starts.
    SendMessageW(window, WM_CLOSE, 0, 0);
    ++requests;
    Sleep(kPauseMs);
  }
  return leftAlone.empty() ? 0 : 1;
}
