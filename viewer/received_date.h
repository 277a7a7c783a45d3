// The "Received:" text of the header pane from a message's Date field.
#pragma once

#include <string>

#include "tideread_doc.h"

namespace tw::viewer {

// The date in the field's zone, shown in local time as "%#x %I:%M %p"; "1970/01/01 00:00:00" when
// it makes no calendar time.
std::string FormatReceivedDate(const std::string& dateField,
                               const CDateFormatting& dates = CDateFormatting());

}  // namespace tw::viewer
