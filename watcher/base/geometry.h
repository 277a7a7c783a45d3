// Screen rectangles and points for portable rules about where windows go.
#pragma once

namespace tw {

struct CRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct CPoint {
  int x = 0;
  int y = 0;
};

inline bool operator==(const CPoint& a, const CPoint& b) {
  return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const CPoint& a, const CPoint& b) {
  return !(a == b);
}

}  // namespace tw
