// The About sheet: one property page with the values of the program's own version resource and
// the system it runs on. module holds the "ABOUTBOX" page and the page's icon.
#pragma once

#include <windows.h>

namespace tw {

// Returns when the user closes the sheet.
void ShowAboutSheet(HWND owner, HINSTANCE module);

// The same sheet without a message loop of its own: the caller's loop hands it messages
// (PropSheet_IsDialogMessage) and destroys it once PropSheet_GetCurrentPageHwnd returns null.
// Null when the sheet could not be created.
HWND CreateAboutSheetModeless(HWND owner, HINSTANCE module);

}  // namespace tw
