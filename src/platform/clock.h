// Clock: the time of day and today's date from the system calendar.
//
// The random generator is seeded from the time of day, and the date stamp
// reads today's date anew for every pass.
#pragma once

#include <memory>

namespace quarveld {

struct CalendarDate {
  int year;   // four digits
  int month;  // 1 to 12
  int day;    // 1 to 31
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Local time of day in seconds since midnight, with the system's resolution.
  virtual double seconds_since_midnight() = 0;
  // Today's local date.
  virtual CalendarDate today() = 0;
};

// The system's local clock.
std::unique_ptr<Clock> make_system_clock();

}  // namespace quarveld
