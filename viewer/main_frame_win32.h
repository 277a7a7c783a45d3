// The viewer's frame window: tool bar and header pane in a rebar, the page view, the status bar,
// the menu and accelerators, its settings, and the WM_COPYDATA messages it exchanges with the
// watcher.
#pragma once

#include <windows.h>

namespace tw::viewer {

// The program: starts the frame on the file the command line names (or empty) and runs its
// message loop; the exit code.
int RunTideread(HINSTANCE instance, const wchar_t* commandLine, int show);

}  // namespace tw::viewer
