// The desktop seam on Windows.
#pragma once

#include "desktop.h"

namespace tw {

// Implements the CDesktop interface on Windows with one override per desktop action. These cover
// finding windows by exact title or by title suffix, bringing a window forward, and opening a path
// with parameters and a working directory, optionally through a named verb and owner window. They
// also cover playing a sound file or a beep, sending a window message, waiting, and reporting the
// program folder.
class CWin32Desktop : public CDesktop {
 public:
  std::vector<DesktopWindow> FindWindowsTitledEndingWith(const std::string& suffix) override;
  void BringForward(DesktopWindow window) override;
  bool Open(const std::string& path, const std::string& parameters, const std::string& directory) override;
  bool OpenWithVerb(DesktopWindow owner, const std::string& verb, const std::string& path,
                    const std::string& parameters, const std::string& directory) override;
  bool PlaySoundFile(const std::string& path) override;
  void Beep() override;
  DesktopWindow FindWindowTitled(const std::string& title) override;
  std::intptr_t SendWindowMessage(DesktopWindow window, unsigned message, std::uintptr_t wParam,
                                  std::intptr_t lParam) override;
  void Wait(unsigned milliseconds) override;
  std::string ProgramFolder() override;
};

}  // namespace tw
