// The properties sheet's "Schedule" page and its entry dialogs. Windows only.
#pragma once

#include <memory>

#include "dialog_base_win32.h"
#include "page_services_win32.h"
#include "properties_working_copy.h"

namespace tw {

// Index of the page in the sheet, which it stores as the page to open on.
constexpr unsigned kSchedulePageIndex = 1;

std::unique_ptr<CPropertyPageBase> MakeSchedulePage(CPropertiesWorkingCopy& copy, CPageServices& services);

}  // namespace tw
