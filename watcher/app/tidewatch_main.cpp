/*
 * Passes the instance and command line, empty if null, to RunWatcher.
 */
#include <windows.h>

#include "watcher_process.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  return tw::RunWatcher(instance, commandLine ? commandLine : L"");
}
