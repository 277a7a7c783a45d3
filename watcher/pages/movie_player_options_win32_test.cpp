// The movie player options dialog run modally and driven from a timer inside its own message loop.
#include "movie_player_options_win32.h"

#include <gtest/gtest.h>

#include <functional>

#include "global_settings.h"
#include "resource.h"

namespace tw {

namespace {

// Holds the test's actions on the open dialog; the timer callback can reach them only through
// here.
std::function<void(HWND)> g_drive;

// A thread timer with no window fires from the modal dialog's own message loop. The timer keeps
// firing until the dialog is visible, then is killed first so the actions run only once.
void CALLBACK DriveDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindowW(nullptr, L"Continuous Movie Player Options");
  if (!dialog || !IsWindowVisible(dialog)) return;
  KillTimer(nullptr, timer);
  g_drive(dialog);
}

// Run blocks until the actions press OK or Cancel, so the drive must end the dialog.
bool RunDriven(CMoviePlayerOptions& options, std::function<void(HWND)> drive) {
  // ICC_BAR_CLASSES registers the trackbar class the dialog's speed slider needs.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  g_drive = std::move(drive);
  SetTimer(nullptr, 0, 50, DriveDialog);
  CMoviePlayerOptionsDialog dialog(options);
  return dialog.Run(GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

// The options hold size 1, blank screen 0, on top 1, action 2 and speed 2.5, so the slider should
// show 687. Moving the slider to 750 should store speed 3.
TEST(MoviePlayerOptionsWindow, ShowsTheOptionsAndOkStoresTheChangedControls) {
  CMoviePlayerOptions options{1, 0, 1, 2, 2.5};
  int shownSize = -1, shownAction = -1, shownPosition = -1, ticks = 0;
  bool blankShown = true, onTopShown = false;
  EXPECT_TRUE(RunDriven(options, [&](HWND dialog) {
    shownSize = static_cast<int>(SendDlgItemMessageW(dialog, IDC_MOVIE_PLAYER_SIZE, CB_GETCURSEL, 0, 0));
    shownAction = static_cast<int>(SendDlgItemMessageW(dialog, IDC_MOVIE_PLAYER_ACTION, CB_GETCURSEL, 0, 0));
    blankShown = IsDlgButtonChecked(dialog, IDC_MOVIE_PLAYER_BLANK) == BST_CHECKED;
    onTopShown = IsDlgButtonChecked(dialog, IDC_MOVIE_PLAYER_ON_TOP) == BST_CHECKED;
    shownPosition = static_cast<int>(SendDlgItemMessageW(dialog, IDC_MOVIE_PLAYER_SPEED, TBM_GETPOS, 0, 0));
    ticks = static_cast<int>(SendDlgItemMessageW(dialog, IDC_MOVIE_PLAYER_SPEED, TBM_GETNUMTICS, 0, 0));
    SendDlgItemMessageW(dialog, IDC_MOVIE_PLAYER_SIZE, CB_SETCURSEL, 5, 0);
    SendDlgItemMessageW(dialog, IDC_MOVIE_PLAYER_ACTION, CB_SETCURSEL, 0, 0);
    CheckDlgButton(dialog, IDC_MOVIE_PLAYER_BLANK, BST_CHECKED);
    CheckDlgButton(dialog, IDC_MOVIE_PLAYER_ON_TOP, BST_UNCHECKED);
    SendDlgItemMessageW(dialog, IDC_MOVIE_PLAYER_SPEED, TBM_SETPOS, TRUE, 750);
    SendDlgItemMessageW(dialog, IDOK, BM_CLICK, 0, 0);
  }));
  EXPECT_EQ(shownSize, 1);
  EXPECT_EQ(shownAction, 2);
  EXPECT_FALSE(blankShown);
  EXPECT_TRUE(onTopShown);
  EXPECT_EQ(shownPosition, 687);
  EXPECT_EQ(ticks, 6);  // the four set, and the two ends the control always has
  EXPECT_EQ(options.size, 5u);
  EXPECT_EQ(options.action, 0u);
  EXPECT_EQ(options.blankScreen, 1u);
  EXPECT_EQ(options.onTop, 0u);
  EXPECT_DOUBLE_EQ(options.speed, 3.0);
}

// The controls are changed before Cancel, so untouched options prove that Cancel wrote nothing.
TEST(MoviePlayerOptionsWindow, CancelLeavesTheOptionsUntouched) {
  CMoviePlayerOptions options{2, 1, 0, 1, 0.75};
  EXPECT_FALSE(RunDriven(options, [](HWND dialog) {
    SendDlgItemMessageW(dialog, IDC_MOVIE_PLAYER_SIZE, CB_SETCURSEL, 4, 0);
    SendDlgItemMessageW(dialog, IDC_MOVIE_PLAYER_SPEED, TBM_SETPOS, TRUE, 1000);
    SendDlgItemMessageW(dialog, IDCANCEL, BM_CLICK, 0, 0);
  }));
  EXPECT_EQ(options.size, 2u);
  EXPECT_EQ(options.blankScreen, 1u);
  EXPECT_EQ(options.action, 1u);
  EXPECT_DOUBLE_EQ(options.speed, 0.75);
}

}  // namespace tw
