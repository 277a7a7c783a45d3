// The properties sheet's "General" page. Windows only.
#pragma once

#include <memory>

#include "dialog_base_win32.h"
#include "page_services_win32.h"
#include "properties_working_copy.h"

namespace tw {

// Index of the page in the sheet, which it stores as the page to open on.
constexpr unsigned kGeneralPageIndex = 4;

std::unique_ptr<CPropertyPageBase> MakeGeneralPage(CPropertiesWorkingCopy& copy, CPageServices& services);

}  // namespace tw
