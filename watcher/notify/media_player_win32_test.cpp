// Media files with the real desktop: a test window stands in for a running movie player.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "desktop_win32.h"
#include "global_settings.h"
#include "media_player.h"
#include "prompts.h"
#include "utf.h"
#include "win_handles.h"

namespace tw {

namespace {

struct CReceived {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const CReceived& o) const {
    return message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};

// Global because the window procedure is a plain function that cannot reach the test object. It is
// cleared before each use.
std::vector<CReceived> g_received;

LRESULT CALLBACK StandInPlayerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Records only WM_USER+1 to +7, the player's messages. Everything else, such as creation and
  // painting, goes to the default procedure.
  if (msg > WM_USER && msg <= WM_USER + 7) {
    g_received.push_back({msg, wParam, lParam});
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class CRecordingPrompts : public CPrompts {
 public:
  std::vector<std::string> shown;
  // Ignores the owner and the buttons. An error icon appends " (error)", which kErrorBox expects.
  PromptAnswer Message(PromptOwner, const std::string& text, const std::string& caption, PromptButtons,
                       PromptIcon icon) override {
    shown.push_back(caption + ": " + text + (icon == PromptIcon::Error ? " (error)" : ""));
    return PromptAnswer::Ok;
  }
};

// Gives CUniqueHandle null as the empty window and DestroyWindow as the way to release one.
struct CWindowTraits {
  static HWND Invalid() { return nullptr; }
  static void Close(HWND h) { DestroyWindow(h); }
};
using CUniqueWindow = CUniqueHandle<HWND, CWindowTraits>;

const std::vector<std::string> kErrorBox{"Tidewatch Error: Error running media file. (error)"};

}  // namespace

class MediaPlayerWin32 : public ::testing::Test {
 protected:
  // The real desktop, so searches look at real top-level windows and the waits really pass.
  CWin32Desktop desktop;
  CRecordingPrompts prompts;
  CGlobalSettings settings;
  CMediaPlayer player{desktop, prompts, settings};
};

TEST_F(MediaPlayerWin32, ARunningPlayerReceivesTheSevenMessagesInOrder) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = StandInPlayerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TidewatchStandInPlayer";
  // Registering again in the same process fails with ERROR_CLASS_ALREADY_EXISTS, which the test
  // accepts.
  ASSERT_TRUE(RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  // Gone at the end of the test whatever fails, so that later tests find no player.
  CUniqueWindow stand(CreateWindowW(L"TidewatchStandInPlayer", L"Vivevaduva", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                    100, nullptr, nullptr, wc.hInstance, nullptr));
  ASSERT_TRUE(stand);
  // Cleared after the window exists, so only this play's messages are compared.
  g_received.clear();

  settings.moviePlayer = {3, 1, 0, 2, 1.5};
  // The upper-case ".AVI" is still a video, and default settings send it to the movie player.
  EXPECT_EQ(player.PlayMediaFile(0, "C:\\Movies\\tide.AVI", "", ""), 1);

  std::vector<CReceived> expected{{WM_USER + 1, 0, 0}, {WM_USER + 2, 3, 0}, {WM_USER + 3, 1500, 0},
                                  {WM_USER + 4, 2, 0}, {WM_USER + 5, 1, 0}, {WM_USER + 6, 0, 0},
                                  {WM_USER + 7, 0, 0}};
  EXPECT_EQ(g_received, expected);
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(MediaPlayerWin32, NoRunningPlayerAndNoneBesideTheProgramIsReportedAfterThreeSearches) {
  // A real window with this title would be found and sent the restart messages instead.
  ASSERT_EQ(FindWindowW(nullptr, L"Vivevaduva"), nullptr);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(player.PlayMediaFile(0, "C:\\Movies\\tide.mpg", "", ""), 1);
  auto waited = std::chrono::steady_clock::now() - start;
  // Three waits of 100 ms each; the bound sits 10 ms below their sum.
  EXPECT_GE(waited, std::chrono::milliseconds(290));
  // Also requires that no Tidereel.exe sits beside the test program, so the launch fails and the
  // box appears.
  EXPECT_EQ(prompts.shown, kErrorBox);
}

TEST_F(MediaPlayerWin32, AVideoTheSystemCannotPlayIsReported) {
  settings.useTidereel = 0;
  // The missing folder makes the play verb fail, which produces the error box.
  EXPECT_EQ(player.PlayMediaFile(0, "C:\\no such folder\\tide.mov", "", ""), 1);
  EXPECT_EQ(prompts.shown, kErrorBox);
}

TEST_F(MediaPlayerWin32, TheProgramFolderHoldsTheRunningProgram) {
  std::string folder = desktop.ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::string own = Narrow(std::wstring(path, n));
  EXPECT_EQ(own.substr(0, folder.size()), folder);
  // No further backslash after the folder means the folder is exactly the one holding the running
  // program.
  EXPECT_EQ(own.find('\\', folder.size()), std::string::npos);
}

}  // namespace tw
