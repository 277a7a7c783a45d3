/*
 * Works out where the movie player's window goes and how large its movie is shown. LayOutPlayer
 * scales the movie with MovieSize and then takes one of two paths. Full-screen mode returns the
 * whole screen at once. Any other size takes the work area from SubtractRect and centres the movie
 * by that area's width and height. None of the functions keep state, so each result follows from
 * the arguments alone.
 */
#include "player_layout.h"

#include <algorithm>
#include <cmath>

namespace tw::player {

CRect SubtractRect(const CRect& base, const CRect& cut) {
  // The overlap is the intersection of the two rectangles; it is empty when they do not meet.
  CRect overlap{std::max(base.left, cut.left), std::max(base.top, cut.top), std::min(base.right, cut.right),
                std::min(base.bottom, cut.bottom)};
  if (base.IsEmpty()) return CRect{};
  if (overlap.IsEmpty()) return base;
  if (overlap == base) return CRect{};
  CRect rest = base;
  // The cut is removed only when it spans base's full height and touches its left or right edge,
  // or spans its full width and touches its top or bottom. A bar across the middle, such as
  // {0,400,1280,430}, touches neither edge, so base comes back whole.
  if (overlap.top == base.top && overlap.bottom == base.bottom) {
    if (overlap.left == base.left) {
      rest.left = overlap.right;
    } else if (overlap.right == base.right) {
      rest.right = overlap.left;
    }
  } else if (overlap.left == base.left && overlap.right == base.right) {
    // With a bottom bar {0,994,1280,1024} on a 1280x1024 screen, the overlap's bottom equals
    // base's bottom, so rest.bottom becomes 994.
    if (overlap.top == base.top) {
      rest.top = overlap.bottom;
    } else if (overlap.bottom == base.bottom) {
      rest.bottom = overlap.top;
    }
  }
  return rest;
}

CSize MovieSize(CSize native, int size, const CRect& screen) {
  double share = 0;
  switch (size) {
    case kMovieSizeDouble: return CSize{native.cx * 2, native.cy * 2};
    case kMovieSizeSixteenth: share = 1.0 / 16; break;
    case kMovieSizeQuarter: share = 1.0 / 4; break;
    case kMovieSizeHalf: share = 1.0 / 2; break;
    case kMovieSizeFullScreen: return CSize{screen.Width(), screen.Height()};
    default: return native;
  }
  // A movie without a picture has no proportions to keep.
  if (native.cx <= 0 || native.cy <= 0 || screen.IsEmpty()) return native;
  double width = native.cx, height = native.cy;
  // The scale makes the area share times the screen's area. For 160x120 at a quarter of 1280x1024:
  // sqrt(0.25*1310720/19200) is about 4.131, giving 660x495 after truncation.
  double scale = std::sqrt(share * screen.Width() * screen.Height() / (width * height));
  // This keeps the movie within the screen. For 320x120 at half, the area scale of about 4.131
  // would make it 1322 wide, so 1280/320 = 4 wins and gives 1280x480.
  scale = std::min({scale, screen.Width() / width, screen.Height() / height});
  return CSize{static_cast<int>(width * scale), static_cast<int>(height * scale)};
}

CPlayerLayout LayOutPlayer(const CPlayerOptions& options, CSize native, const CRect& screen,
                           const CRect& taskbar) {
  CPlayerLayout layout;
  layout.topmost = options.onTop;
  CSize movie = MovieSize(native, options.size, screen);
  if (options.size == kMovieSizeFullScreen) {
    // The media component covers the screen itself; the window under it does too, so nothing of
    // the desktop shows when full-screen mode ends before the window does.
    layout.fullScreen = true;
    layout.window = screen;
    layout.movie = CRect{0, 0, screen.Width(), screen.Height()};
    return layout;
  }
  CRect work = SubtractRect(screen, taskbar);
  // A task bar over the whole screen leaves nothing to centre in.
  if (work.IsEmpty()) work = screen;
  // x and y come from the work area's size only, with no offset for its left or top. A 30-pixel
  // top bar and a bottom bar both give y = 994/2 - 120/2 = 437 for a 160x120 movie.
  int x = work.Width() / 2 - movie.cx / 2;
  int y = work.Height() / 2 - movie.cy / 2;
  if (options.blankScreen) {
    layout.blackBackground = true;
    layout.window = work;
    // Here the movie is placed relative to the window, which starts at the work area's corner.
    layout.movie = CRect{x, y, x + movie.cx, y + movie.cy};
  } else {
    // The same x and y are used directly as screen coordinates for the window.
    layout.window = CRect{x, y, x + movie.cx, y + movie.cy};
    layout.movie = CRect{0, 0, movie.cx, movie.cy};
  }
  return layout;
}

}  // namespace tw::player
