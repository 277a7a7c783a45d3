// The "Tidewatch Properties" sheet. Windows only.
#pragma once

#include <windows.h>

#include "page_services_win32.h"
#include "properties_working_copy.h"

namespace tw {

// Runs the sheet modally over the working copy, opening on the page last shown; true when it
// was closed with OK, so that the copy is to be put into force.
bool RunPropertiesSheet(HWND owner, CPropertiesWorkingCopy& copy, CPageServices& services);

}  // namespace tw
