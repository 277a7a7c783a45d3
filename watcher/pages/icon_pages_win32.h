// The icon property sheet's "Security" and "Mouse Actions" pages. Each works on its own copy
// of the icon and writes its values into the icon when the sheet's OK is pressed; a page that
// refuses keeps the sheet open on itself. Windows only.
#pragma once

#include <memory>

#include "dialog_base_win32.h"
#include "mail_icon.h"
#include "page_services_win32.h"

namespace tw {

std::unique_ptr<CPropertyPageBase> MakeIconSecurityPage(CMailIcon& icon, CPageServices& services);
std::unique_ptr<CPropertyPageBase> MakeIconMouseActionsPage(CMailIcon& icon, CPageServices& services);

}  // namespace tw
