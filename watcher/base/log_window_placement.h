// Where the activity log window opens: in the desktop corner next to the task bar, close to
// the notification area whose icon the user watches.
#pragma once

#include "geometry.h"

namespace tw {

// The top-left corner of a w x h window beside the task bar. A task bar that fills or
// misses the whole desktop (or none at all, passed as the desktop itself) centres the window.
CPoint PlaceBesideTaskbar(const CRect& taskbar, const CRect& desktop, int w, int h);

}  // namespace tw
