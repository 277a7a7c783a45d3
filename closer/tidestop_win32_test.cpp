// The real tidestop.exe against stand-in main windows of class "Tidewatch", made and served by
// a thread of this test so that the closer's synchronous requests are answered.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "win_test_support.h"

namespace tw {

using namespace tw::testing;

namespace {

// Well above the closer's own bound: 50 requests, 100 ms apart, about five seconds for a stuck
// window.
constexpr DWORD kExitWait = 30000;

struct CStandInSpec {
  const wchar_t* title;
  bool ignoresClose;
};

// Reached by StandInProc through GWLP_USERDATA. It is written on the window thread and read by the
// test only after Stop has joined that thread.
struct CStandInState {
  bool ignoresClose = false;
  int closeRequests = 0;
};

// Counts every WM_CLOSE. Windows that ignore it return 0 so DefWindowProcW never destroys them;
// the others fall through, and DefWindowProcW destroys them.
LRESULT CALLBACK StandInProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    auto* state = reinterpret_cast<CStandInState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    ++state->closeRequests;
    if (state->ignoresClose) return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Hidden top-level windows of class "Tidewatch", as running copies have, served by a thread of
// their own until the object goes. The counts may be read once Stop has returned.
class CStandIns {
 public:
  // Both vectors are sized before the thread starts and never resized, so the state pointers
  // stored in the windows stay valid for the windows' lifetime.
  explicit CStandIns(const std::vector<CStandInSpec>& specs)
      : m_states(specs.size()), m_windows(specs.size()) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // specs is read only before ready is signalled, and the constructor waits for that signal, so
    // the reference is never used after the caller's vector could go.
    m_thread = std::thread([this, &specs, ready] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = StandInProc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"Tidewatch";
      // Windows are created on this thread, so the closer's synchronous WM_CLOSE is answered by
      // this thread's message loop.
      RegisterClassW(&wc);
      for (std::size_t i = 0; i < specs.size(); ++i) {
        m_states[i].ignoresClose = specs[i].ignoresClose;
        m_windows[i] = CreateWindowExW(0, L"Tidewatch", specs[i].title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                       nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(m_windows[i], GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_states[i]));
      }
      // Set before the event is signalled, so Stop always has a thread to post WM_QUIT to.
      m_threadId = GetCurrentThreadId();
      SetEvent(ready);
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
      // Windows that survived are destroyed here because only the creating thread may destroy
      // them.
      for (HWND window : m_windows) {
        if (IsWindow(window)) DestroyWindow(window);
      }
      // Unregistering lets the next case register the class again on a new thread.
      UnregisterClassW(L"Tidewatch", wc.hInstance);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
  ~CStandIns() { Stop(); }

  // Records which windows still exist, then ends the thread.
  void Stop() {
    // A second call returns at once, so the destructor after an explicit Stop does nothing.
    if (!m_thread.joinable()) return;
    // Liveness is recorded before the quit, because the thread destroys the remaining windows as
    // it ends.
    for (HWND window : m_windows) m_alive.push_back(IsWindow(window) != FALSE);
    PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
    m_thread.join();
  }
  int CloseRequests(std::size_t i) const { return m_states[i].closeRequests; }
  // at throws if Stop has not run yet, since m_alive is filled only there.
  bool Alive(std::size_t i) const { return m_alive.at(i); }

 private:
  std::vector<CStandInState> m_states;
  std::vector<HWND> m_windows;
  std::vector<bool> m_alive;
  std::thread m_thread;
  DWORD m_threadId = 0;
};

struct CCloserCase {
  const char* name;
  std::vector<CStandInSpec> windows;
  DWORD exitCode;
  std::vector<int> closeRequests;  // per window
};

}  // namespace

// With no window the closer exits 0 at once. A stuck window gets 50 requests and is left, giving
// exit code 1, while every other window gets one request and is destroyed.
TEST(InstanceCloser, ClosesEveryMainWindowAndGivesUpOnOneThatStays) {
  const CCloserCase cases[] = {
      {"no copy running", {}, 0, {}},
      {"an unnamed and a named copy", {{L"Tidewatch", false}, {L"Tidewatch - Home", false}}, 0, {1, 1}},
      // The stuck one is asked 50 times and left; the other still gets its turn.
      {"a copy that ignores the request", {{L"Tidewatch - Stuck", true}, {L"Tidewatch", false}}, 1, {50, 1}},
  };
  for (const CCloserCase& c : cases) {
    SCOPED_TRACE(c.name);
    CStandIns standIns(c.windows);
    // Arguments are passed to show that tidestop ignores them.
    CStartedProgram closer = StartProgram(L"tidestop.exe", L"ignored /arguments");
    ASSERT_TRUE(closer.process);
    DWORD code = 12345;
    bool ended = closer.WaitForExit(kExitWait, &code);
    closer.Kill();
    // Stopped only after the closer has ended, so the counts and liveness are final.
    standIns.Stop();
    EXPECT_TRUE(ended);
    EXPECT_EQ(code, c.exitCode);
    for (std::size_t i = 0; i < c.windows.size(); ++i) {
      EXPECT_EQ(standIns.CloseRequests(i), c.closeRequests[i]) << "window " << i;
      // A window survives exactly when it ignores the close request.
      EXPECT_EQ(standIns.Alive(i), c.windows[i].ignoresClose) << "window " << i;
    }
  }
}

TEST(InstanceCloser, CarriesItsVersionResource) {
  std::wstring path = ProgramFolder() + L"tidestop.exe";
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
  const struct {
    const wchar_t* name;
    const wchar_t* value;
  } values[] = {
      {L"OriginalFilename", L"tidestop.exe"}, {L"ProductName", L"Tidewatch"}, {L"FileVersion", L"2.0.0"}};
  for (const auto& v : values) {
    wchar_t* text = nullptr;
    UINT length = 0;
    // Looks up each value in the string table block named in the key.
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904E4\\") + v.name;
    ASSERT_TRUE(VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&text), &length))
        << v.value;
    EXPECT_EQ(std::wstring(text), v.value);
  }
}

}  // namespace tw
