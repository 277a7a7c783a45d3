// Where the movie player's window goes once its movie has opened, and how large the movie is
// shown. Portable, so every size and task-bar position is tested without a screen.
#pragma once

#include "player_options.h"

namespace tw::player {

struct CRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
};
inline bool operator==(const CRect& a, const CRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct CSize {
  int cx = 0;
  int cy = 0;
};
inline bool operator==(const CSize& a, const CSize& b) {
  return a.cx == b.cx && a.cy == b.cy;
}

// base without the part covered by cut, when cut covers base across its whole width or height
// and touches one of its edges; otherwise base unchanged. Empty when cut covers all of base.
CRect SubtractRect(const CRect& base, const CRect& cut);

// The movie's shown size for a window size setting: the native size, double it, or scaled with
// its proportions kept to 1/16, 1/4 or 1/2 of the screen's area (never past the screen), or the
// whole screen.
CSize MovieSize(CSize native, int size, const CRect& screen);

struct CPlayerLayout {
  CRect window;  // screen coordinates
  CRect movie;   // the video inside the window's client area
  bool fullScreen = false;
  bool blackBackground = false;
  bool topmost = false;
};

// The work area is the screen without the task bar (an empty task-bar rectangle when there is
// none). A blank screen covers the work area with the movie centred in it; otherwise the window is
// the movie, centred by the work area's width and height alone, as if it started at the screen's
// corner. Halvings truncate toward zero.
CPlayerLayout LayOutPlayer(const CPlayerOptions& options, CSize native, const CRect& screen,
                           const CRect& taskbar);

}  // namespace tw::player
