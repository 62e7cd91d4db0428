#include <time.h>

#include "platform/clock.h"

namespace quarveld {

namespace {

class SystemClock : public Clock {
 public:
  double seconds_since_midnight() override {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(now.tv_nsec) / 1e9;
  }

  CalendarDate today() override {
    time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() {
  return std::make_unique<SystemClock>();
}

}  // namespace quarveld
