// "Notification Properties": the "Condition", "Notification" and "Action" pages of one custom
// notification. Windows only.
#pragma once

#include <windows.h>

#include "page_services_win32.h"

namespace tw {

class CAccountList;
class CNotification;

// Runs the sheet modally on the rule; true when it closed with OK. Each page writes the rule when
// OK reaches it and its checks pass (the Notification page stores its boxes even before its
// checks), so Cancel after a refused OK keeps what was written. accounts are the ones the
// Condition and Run Mail choices offer.
bool EditNotificationRule(HWND owner, CNotification& rule, const CAccountList& accounts,
                          CPageServices& services);

}  // namespace tw
