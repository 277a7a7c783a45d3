#include "received_date.h"

namespace tw::viewer {

std::string FormatReceivedDate(const std::string&, const CDateFormatting&) {
  return "1970/01/01 00:00:00";
}

}  // namespace tw::viewer
