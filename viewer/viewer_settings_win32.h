// The viewer's "Settings" under HKEY_CURRENT_USER\Software\Copperbeck\Tidewatch Message Viewer.
#pragma once

#include <windows.h>
