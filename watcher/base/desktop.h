// The desktop seam: starting programs, playing sounds and finding and messaging the windows of
// other programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

// A top-level window as a number.
using DesktopWindow = std::uintptr_t;

class CDesktop {
 public:
  virtual ~CDesktop() = default;
  // Visible or not, every top-level window whose title ends with suffix (compared exactly).
  virtual std::vector<DesktopWindow> FindWindowsTitledEndingWith(const std::string& suffix) = 0;
  // Restores the window when it is minimised and brings it to the foreground.
  virtual void BringForward(DesktopWindow window) = 0;
  // Opens a program or document with the shell's default verb, shown normally.
  virtual bool Open(const std::string& path, const std::string& parameters, const std::string& directory) = 0;
  // Opens path with the shell verb ("" for the default verb), shown normally; owner (0 for none)
  // owns any window the shell shows. Empty parameters or directory are passed as none.
  virtual bool OpenWithVerb(DesktopWindow owner, const std::string& verb, const std::string& path,
                            const std::string& parameters, const std::string& directory) = 0;
  // Plays a sound file to its end; false when it cannot be played.
  virtual bool PlaySoundFile(const std::string& path) = 0;
  // The simple beep of the sound scheme.
  virtual void Beep() = 0;
  // A top-level window whose whole title is title, of any class; 0 when there is none.
  virtual DesktopWindow FindWindowTitled(const std::string& title) = 0;
  // Sends a message and waits for the window to handle it.
  virtual std::intptr_t SendWindowMessage(DesktopWindow window, unsigned message, std::uintptr_t wParam,
                                          std::intptr_t lParam) = 0;
  // Blocks the calling thread.
  virtual void Wait(unsigned milliseconds) = 0;
  // The folder of the running program's file, ending with its separator.
  virtual std::string ProgramFolder() = 0;
};

// A desktop with no other programs and nothing to start: for checks that run without one.
class CNullDesktop : public CDesktop {
 public:
  std::vector<DesktopWindow> FindWindowsTitledEndingWith(const std::string&) override { return {}; }
  void BringForward(DesktopWindow) override {}
  bool Open(const std::string&, const std::string&, const std::string&) override { return false; }
  bool OpenWithVerb(DesktopWindow, const std::string&, const std::string&, const std::string&,
                    const std::string&) override {
    return false;
  }
  bool PlaySoundFile(const std::string&) override { return false; }
  void Beep() override {}
  DesktopWindow FindWindowTitled(const std::string&) override { return 0; }
  std::intptr_t SendWindowMessage(DesktopWindow, unsigned, std::uintptr_t, std::intptr_t) override {
    return 0;
  }
  void Wait(unsigned) override {}
  std::string ProgramFolder() override { return {}; }
};

}  // namespace tw
