// The desktop seam on Windows.
#pragma once

#include "desktop.h"

namespace tw {

// Turns window numbers back into HWNDs and widens strings before each Win32 call.
class CWin32Desktop : public CDesktop {
 public:
  std::vector<DesktopWindow> FindWindowsTitledEndingWith(const std::string& suffix) override;
  void BringForward(DesktopWindow window) override;
  bool Open(const std::string& path, const std::string& parameters, const std::string& directory) override;
};

}  // namespace tw
