// Printing through the system's text editor: the page goes to a private temporary file, which the
// editor prints with its "/p" switch, hidden; the file is removed when the editor has ended.
// Windows only.
#pragma once

#include <string>

#include "message_actions.h"

namespace tw {

class CWin32PrintSpooler : public CPrintSpooler {
 public:
  // The command that prints the file; "%s" stands for the file's path, which is quoted there.
  // Nothing but that path is put into it.
  std::wstring commandFormat = L"notepad.exe /p \"%s\"";
  // How long to wait for the editor; one that hangs must not hold the program for ever.
  unsigned waitMilliseconds = 2 * 60 * 1000;

  // The temporary folder and "Tidewatch Message Print".
  static std::wstring PrintFilePath();
  std::unique_ptr<CPrintJob> Begin() override;
};

}  // namespace tw
