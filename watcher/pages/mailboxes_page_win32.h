// The "Mailboxes" page of the properties sheet: the icons and the accounts each watches, with
// the icons' own property sheet. Windows only.
#pragma once

#include <memory>

#include "dialog_base_win32.h"
#include "page_services_win32.h"
#include "properties_working_copy.h"

namespace tw {

// The page over the sheet's working copy, whose icon and account lists it replaces when the
// page is left with valid changes.
std::unique_ptr<CPropertyPageBase> MakeMailboxesPage(CPropertiesWorkingCopy& copy, CPageServices& services);

}  // namespace tw
