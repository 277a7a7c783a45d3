#include "viewer_settings_win32.h"
