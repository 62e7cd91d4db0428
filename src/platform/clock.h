// Clock: the time of day and today's date from the system calendar.
//
// The random generator is seeded from the time of day, and the date stamp
// reads today's date anew for every pass.  Tests use FixedClock.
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

// A clock that always gives the same moment.
class FixedClock : public Clock {
 public:
  FixedClock(CalendarDate date, double seconds) : date_(date), seconds_(seconds) {}
  double seconds_since_midnight() override { return seconds_; }
  CalendarDate today() override { return date_; }
  void set_today(CalendarDate date) { date_ = date; }

 private:
  CalendarDate date_;
  double seconds_;
};

// The system's local clock.
std::unique_ptr<Clock> make_system_clock();

}  // namespace quarveld
