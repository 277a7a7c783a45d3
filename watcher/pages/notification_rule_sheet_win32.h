// "Notification Properties": the "Condition", "Notification" and "Action" pages of one custom
// notification. Windows only.
#pragma once

#include <windows.h>

#include "page_services_win32.h"

namespace tw {

class CAccountList;
class CNotification;

// Runs the sheet modally on a copy of the rule, which replaces the rule when the sheet closes
// with OK (true); Cancel, also after a refused OK, leaves the rule as it was. accounts are the
// ones the Condition and Run Mail choices offer.
bool EditNotificationRule(HWND owner, CNotification& rule, const CAccountList& accounts,
                          CPageServices& services);

}  // namespace tw
