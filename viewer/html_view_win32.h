// The page view: the system's web browser control in a small OLE container of our own, with
// scripts, ActiveX, Java and downloads off and clicked links handed to the shell; a read-only
// rich edit of the shown text where no browser control can be made.
#pragma once

#include <windows.h>
