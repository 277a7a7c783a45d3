// The desktop seam: starting programs and finding the windows of other programs.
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
};

// A desktop with no other programs and nothing to start: for checks that run without one.
class CNullDesktop : public CDesktop {
 public:
  std::vector<DesktopWindow> FindWindowsTitledEndingWith(const std::string&) override { return {}; }
  void BringForward(DesktopWindow) override {}
  bool Open(const std::string&, const std::string&, const std::string&) override { return false; }
};

}  // namespace tw
