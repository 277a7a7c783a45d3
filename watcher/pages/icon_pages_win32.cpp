#include "icon_pages_win32.h"

namespace tw {

namespace {
// Placeholders until the icon pages land.
class CPlaceholderPage : public CPropertyPageBase {};
}  // namespace

std::unique_ptr<CPropertyPageBase> MakeIconSecurityPage(CMailIcon&, CPageServices&) {
  return std::make_unique<CPlaceholderPage>();
}
std::unique_ptr<CPropertyPageBase> MakeIconMouseActionsPage(CMailIcon&, CPageServices&) {
  return std::make_unique<CPlaceholderPage>();
}

}  // namespace tw
