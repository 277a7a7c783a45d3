// A clock for tests: a settable time, with local time taken as UTC.
#pragma once

#include "clock.h"

namespace tw {

class CFakeClock : public CClock {
 public:
  std::time_t now = 1700000000;  // 2023/11/14 22:13:20 UTC
  std::time_t Now() override { return now; }
  std::tm LocalTime(std::time_t t) override {
    std::tm out{};
#ifdef _WIN32
    gmtime_s(&out, &t);
#else
    gmtime_r(&t, &out);
#endif
    return out;
  }
};

}  // namespace tw
