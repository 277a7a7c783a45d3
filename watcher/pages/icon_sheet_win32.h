// An icon's property sheet ("General", "Security", "Mouse Actions"). Windows only.
#pragma once

#include <windows.h>

#include <vector>

#include "mail_account.h"
#include "mail_icon.h"
#include "page_services_win32.h"

namespace tw {

// Asks the icon's password first when it has one. accounts: the icon's accounts in order, the
// choice of its default. True when the sheet was closed with OK; icon then holds what the pages
// wrote. A refused password or Cancel leaves the icon as it was.
bool EditIconProperties(HWND owner, CMailIcon& icon, const std::vector<CMailAccount*>& accounts,
                        CPageServices& services);

}  // namespace tw
