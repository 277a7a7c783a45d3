/*
 * Reads calendar time and converts it to local time with each platform's reentrant call;
 * FormatTime runs strftime into a fixed buffer.
 */
#include "clock.h"

namespace tw {

std::time_t CSystemClock::Now() {
  return std::time(nullptr);
}

std::tm CSystemClock::LocalTime(std::time_t t) {
  std::tm out{};
#ifdef _WIN32
  localtime_s(&out, &t);
#else
  localtime_r(&t, &out);
#endif
  return out;
}

std::string FormatTime(const std::tm& tm, const char* format) {
  char buf[128];
  // strftime gives 0 when the text would not fit in 128 bytes, so the result is then an empty
  // string.
  std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

}  // namespace tw
