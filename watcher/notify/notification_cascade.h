// Where notification message windows appear: each one a caption's height below and to the right
// of the one before, starting again at the screen's edge when the next would not fit.
#pragma once

#include "geometry.h"

namespace tw {

// The place of the first window of a notification run.
CPoint FirstNotificationPosition(int screenWidth, int screenHeight);

// The place of the window after one of width by height shown at at; step is the height of a
// window caption.
CPoint NextNotificationPosition(CPoint at, int width, int height, int step, int screenWidth,
                                int screenHeight);

}  // namespace tw
