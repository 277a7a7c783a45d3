/*
 * Places notification windows in a cascade: the first at a quarter of the screen, each next one
 * step lower and further right, with each axis going back to 0 when the window would overflow that
 * edge.
 */
#include "notification_cascade.h"

namespace tw {

CPoint FirstNotificationPosition(int screenWidth, int screenHeight) {
  return {screenWidth / 4, screenHeight / 4};
}

CPoint NextNotificationPosition(CPoint at, int width, int height, int step, int screenWidth,
                                int screenHeight) {
  CPoint next{at.x + step, at.y + step};
  if (next.x + width > screenWidth) next.x = 0;
  if (next.y + height > screenHeight) next.y = 0;
  return next;
}

}  // namespace tw
