// The properties sheet's "Notification" (the default notification) and "Custom Notifications"
// (the rules) pages, and the "Notification Properties" sheet of one rule. Windows only.
#pragma once

#include <memory>

#include "dialog_base_win32.h"
#include "page_services_win32.h"
#include "properties_working_copy.h"

namespace tw {

// Indexes of the pages in the sheet, which they store as the page to open on.
constexpr unsigned kNotificationPageIndex = 2;
constexpr unsigned kCustomNotificationsPageIndex = 3;

std::unique_ptr<CPropertyPageBase> MakeNotificationPage(CPropertiesWorkingCopy& copy,
                                                        CPageServices& services);
std::unique_ptr<CPropertyPageBase> MakeCustomNotificationsPage(CPropertiesWorkingCopy& copy,
                                                               CPageServices& services);

}  // namespace tw
