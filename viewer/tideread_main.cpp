// Tideread.exe: the message viewer.
#include <windows.h>

#include "main_frame_win32.h"

// Passes instance, command line and show state on to RunTideread.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show) {
  return tw::viewer::RunTideread(instance, commandLine, show);
}
