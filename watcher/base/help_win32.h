// Calls into the help file "Tidewatch.HLP" beside the program. The help file is not shipped
// with the program; when it is missing every call fails quietly and says so by its result.
#pragma once

#include <windows.h>

namespace tw {

// The help file's contents.
bool ShowHelpContents(HWND owner);
// A numbered topic.
bool ShowHelpTopic(HWND owner, DWORD topic);
// The topic of a dialog control (its id plus the per-control offset), for F1 and the
// context menu; on no control the dialog's own topic.
bool ShowControlHelp(HWND control, DWORD dialogTopic);
// Tells the help engine to quit, at shut-down.
void QuitHelp(HWND owner);

}  // namespace tw
