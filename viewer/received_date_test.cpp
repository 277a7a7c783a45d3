#include "received_date.h"

#include <gtest/gtest.h>

#include <ctime>

namespace tw::viewer {
namespace {

// A machine whose zone lies offsetHours east of universal time, without daylight saving.
CDateFormatting FixedZone(int offsetHours) {
  CDateFormatting dates;
  dates.toLocal = [offsetHours](std::time_t utc, std::tm& local) {
    const std::time_t shifted = utc + static_cast<std::time_t>(offsetHours) * 3600;
#ifdef _WIN32
    return gmtime_s(&local, &shifted) == 0;
#else
    return gmtime_r(&shifted, &local) != nullptr;
#endif
  };
  return dates;
}

TEST(FormatReceivedDate, ShowsTheInstantInLocalTime) {
  const struct {
    const char* date;
    int localOffset;
    const char* shown;
  } cases[] = {
      {"Thu, 17 Dec 2026 10:00:00 -0500", 0, "Thursday, December 17, 2026 03:00 PM"},
      {"Thu, 17 Dec 2026 10:00:00 -0500", -5, "Thursday, December 17, 2026 10:00 AM"},
      {"17 Dec 2026 10:00 -0500", 0, "Thursday, December 17, 2026 03:00 PM"},
      {"  Thu, 7 dec 2026 00:05:59 +0130", 0, "Sunday, December 6, 2026 10:35 PM"},
      {"Mon, 1 Jun 2026 12:00:00 GMT", 0, "Monday, June 1, 2026 12:00 PM"},
      {"Mon, 1 Jun 2026 12:00:00 pdt", 0, "Monday, June 1, 2026 07:00 PM"},
      {"Mon, 1 Jun 2026 12:00:00 EST", 0, "Monday, June 1, 2026 05:00 PM"},
      // Military letters with the signs RFC 822 gives them: A is one hour west, N one hour east.
      {"Mon, 1 Jun 2026 12:00:00 A", 0, "Monday, June 1, 2026 01:00 PM"},
      {"Mon, 1 Jun 2026 12:00:00 m", 0, "Tuesday, June 2, 2026 12:00 AM"},
      {"Mon, 1 Jun 2026 12:00:00 N", 0, "Monday, June 1, 2026 11:00 AM"},
      {"Mon, 1 Jun 2026 12:00:00 Y", 0, "Monday, June 1, 2026 12:00 AM"},
      {"Mon, 1 Jun 2026 12:00:00 Z", 0, "Monday, June 1, 2026 12:00 PM"},
      {"Mon, 1 Jun 2026 12:00:00 J", 0, "Monday, June 1, 2026 12:00 PM"},
      // Two-digit years: below 50 in this century, from 50 in the last.
      {"1 Jun 26 12:00 +0000", 0, "Monday, June 1, 2026 12:00 PM"},
      {"1 Jun 99 12:00 +0000", 0, "Tuesday, June 1, 1999 12:00 PM"},
      {"1 Jun 49 12:00 +0000", 0, "Tuesday, June 1, 2049 12:00 PM"},
      {"1 Jun 126 12:00 +0000", 0, "Monday, June 1, 2026 12:00 PM"},
      // A month it cannot read is January; days past the month's end carry over.
      {"1 Xyz 2026 09:30 +0000", 0, "Thursday, January 1, 2026 09:30 AM"},
      {"32 Jan 2026 09:30 +0000", 0, "Sunday, February 1, 2026 09:30 AM"},
      {"1 Jan 2026 00:00 +0000", -1, "Wednesday, December 31, 2025 11:00 PM"},
      // No calendar time: nothing to read, before 1970, after 3000.
      {"garbage", 0, "1970/01/01 00:00:00"},
      {"", 0, "1970/01/01 00:00:00"},
      {"31 Dec 1969 12:00 +0000", 0, "1970/01/01 00:00:00"},
      {"1 Jan 3001 12:00 +0000", 0, "1970/01/01 00:00:00"},
      {"99999999999999999999 Jan 2026 99999999999:99 +99999999999", 0, "1970/01/01 00:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatReceivedDate(c.date, FixedZone(c.localOffset)), c.shown) << c.date;
  }
}

TEST(FormatReceivedDate, FailingZoneConversionShowsNoDate) {
  CDateFormatting dates;
  dates.toLocal = [](std::time_t, std::tm&) { return false; };
  EXPECT_EQ(FormatReceivedDate("1 Jun 2026 12:00 +0000", dates), "1970/01/01 00:00:00");
}

TEST(FormatReceivedDate, OnlyTheFirst255CharactersAreRead) {
  const std::string date = std::string(252, ' ') + "1 Jun 2026 12:00 +0000";
  // Cut at 255 characters, "1 J" remains: a day, January for want of a month, year 0 (2000).
  EXPECT_EQ(FormatReceivedDate(date, FixedZone(0)), "Saturday, January 1, 2000 12:00 AM");
}

}  // namespace
}  // namespace tw::viewer
