// Calendar time and local time, replaceable in tests.
#pragma once

#include <ctime>
#include <string>

namespace tw {

class CClock {
 public:
  virtual ~CClock() = default;
  virtual std::time_t Now() = 0;
  virtual std::tm LocalTime(std::time_t t) = 0;
};

class CSystemClock : public CClock {
 public:
  std::time_t Now() override;
  std::tm LocalTime(std::time_t t) override;
};

// strftime into a std::string.
std::string FormatTime(const std::tm& tm, const char* format);

}  // namespace tw
