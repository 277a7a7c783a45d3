#include "received_date.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace tw::viewer {
namespace {

constexpr std::size_t kMaxDateChars = 255;
constexpr char kNoDate[] = "1970/01/01 00:00:00";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Reads text from at on: white space, then a run of digits. Large runs stop growing rather than
// overflow: such a date is out of range anyway.
long ReadNumber(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  long value = 0;
  while (at < text.size() && IsDigit(text[at])) {
    if (value < 100000000) value = value * 10 + (text[at] - '0');
    ++at;
  }
  return value;
}

// RFC 822 section 5 zones in hours east of universal time, the military letters with the signs
// that RFC gives them.
bool ZoneHours(std::string_view word, long& hours) {
  static constexpr struct {
    std::string_view name;
    long hours;
  } kZones[] = {{"UT", 0},   {"GMT", 0},  {"EST", -5}, {"EDT", -4}, {"CST", -6},
                {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
  for (const auto& zone : kZones) {
    if (EqualsNoCase(word, zone.name)) {
      hours = zone.hours;
      return true;
    }
  }
  if (word.size() != 1) return false;
  const char c = Upper(word[0]);
  if (c >= 'A' && c <= 'I')
    hours = -(c - 'A' + 1);
  else if (c >= 'K' && c <= 'M')
    hours = -(c - 'K' + 10);
  else if (c >= 'N' && c <= 'Y')
    hours = c - 'N' + 1;
  else if (c == 'Z')
    hours = 0;
  else
    return false;
  return true;
}

long ZoneMinutes(std::string_view word) {
  long hours = 0;
  if (ZoneHours(word, hours)) return hours * 60;
  std::size_t at = 0;
  long sign = 1;
  if (at < word.size() && (word[at] == '+' || word[at] == '-')) {
    if (word[at] == '-') sign = -1;
    ++at;
  }
  long number = 0;
  while (at < word.size() && IsDigit(word[at]) && number < 100000000)
    number = number * 10 + (word[at++] - '0');
  return sign * ((number / 100) * 60 + number % 100);
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12), as the standard calendar
// counts them.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yoe = year - era * 400;
  const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool MachineLocalTime(std::time_t utc, std::tm& local) {
#ifdef _WIN32
  return localtime_s(&local, &utc) == 0;
#else
  return localtime_r(&utc, &local) != nullptr;
#endif
}

// "%#x %I:%M %p" as the C locale writes it, the same on every platform.
std::string LongDateTime(const std::tm& t) {
  static constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  static constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
  if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour < 0 || t.tm_hour > 23 ||
      t.tm_min < 0 || t.tm_min > 59) {
    return kNoDate;
  }
  // The weekday from the date itself, so that a zone function need not fill it in.
  const std::int64_t days = DaysFromCivil(std::int64_t{t.tm_year} + 1900, t.tm_mon + 1, t.tm_mday);
  const std::int64_t weekday = ((days % 7) + 11) % 7;  // 1970-01-01 was a Thursday
  const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  char text[80];
  std::snprintf(text, sizeof text, "%s, %s %d, %d %02d:%02d %s", kDays[weekday], kMonths[t.tm_mon], t.tm_mday,
                t.tm_year + 1900, hour12, t.tm_min, t.tm_hour < 12 ? "AM" : "PM");
  return text;
}

}  // namespace

std::string FormatReceivedDate(const std::string& dateField, const CDateFormatting& dates) {
  const std::string_view text = std::string_view(dateField).substr(0, kMaxDateChars);
  std::size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  if (text.size() - at > 3 && text[at + 3] == ',') at += 4;

  const std::size_t dayStart = at;
  const long day = ReadNumber(text, at);
  // A text without even a day in it makes no calendar time.
  if (at == dayStart || !IsDigit(text[at - 1])) return kNoDate;

  while (at < text.size() && IsSpace(text[at])) ++at;
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  long month = 0;
  const std::string_view monthWord = text.substr(at, 3);
  for (long m = 0; m < 12; ++m) {
    if (EqualsNoCase(monthWord, kMonths[m])) month = m;
  }
  at += monthWord.size();

  long year = ReadNumber(text, at);
  if (year < 50)
    year += 100;
  else if (year > 1900)
    year -= 1900;

  const long hour = ReadNumber(text, at);
  if (at < text.size()) ++at;  // the separator
  const long minute = ReadNumber(text, at);
  long second = 0;
  if (at < text.size() && text[at] == ':') {
    ++at;
    second = ReadNumber(text, at);
  }

  while (at < text.size() && IsSpace(text[at])) ++at;
  const std::size_t zoneStart = at;
  while (at < text.size() && !IsSpace(text[at])) ++at;
  const long zone = ZoneMinutes(text.substr(zoneStart, at - zoneStart));

  // Out-of-range fields carry over as the standard calendar functions carry them.
  const std::int64_t totalMonths = std::int64_t{year} + 1900;
  const std::int64_t days = DaysFromCivil(totalMonths, month + 1, 1) + day - 1;
  const std::int64_t utc =
      days * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second - std::int64_t{zone} * 60;
  // Before 1970 or past the year 3000 the calendar functions of Windows make no time of it.
  constexpr std::int64_t kLastTime = 32535215999;  // 3000-12-31 23:59:59
  if (utc < 0 || utc > kLastTime || (sizeof(std::time_t) < 8 && utc > 0x7FFFFFFF)) return kNoDate;
  std::tm local{};
  const bool made = dates.toLocal ? dates.toLocal(static_cast<std::time_t>(utc), local)
                                  : MachineLocalTime(static_cast<std::time_t>(utc), local);
  return made ? LongDateTime(local) : std::string(kNoDate);
}

}  // namespace tw::viewer
