#include "log_window_placement.h"

namespace tw {

CPoint PlaceBesideTaskbar(const CRect& taskbar, const CRect& desktop, int w, int h) {
  const CRect& t = taskbar;
  const CRect& d = desktop;
  if (d.top < t.top) return {d.right - w, t.top - h};
  if (t.bottom < d.bottom) return {d.right - w, t.bottom};
  if (d.left < t.left) return {t.left - w, d.bottom - h};
  if (t.right < d.right) return {t.right, d.bottom - h};
  // Centred within the desktop's size, not its position: the desktop starts at 0, 0.
  return {(d.right - d.left) / 2 - w / 2, (d.bottom - d.top) / 2 - h / 2};
}

}  // namespace tw
