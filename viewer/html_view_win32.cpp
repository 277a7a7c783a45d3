#include "html_view_win32.h"
