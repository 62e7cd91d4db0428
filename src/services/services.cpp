#include "services/services.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "base/run_error.h"

namespace quarveld {

Services::Services(Platform platform, std::size_t read_buffer_size)
    : console(platform.display, platform.break_key),
      files(platform.disk, read_buffer_size),
      platform_(platform) {}

Text Services::today_text() {
  CalendarDate d = platform_.clock.today();
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", d.month % 100, d.day % 100,
                d.year % 10000);
  return Text(buffer);
}

Text Services::current_directory() {
  return Text(platform_.disk.current_directory());
}

void Services::seed_random() {
  double seconds = platform_.clock.seconds_since_midnight();
  // Rounded to the nearest microsecond; the time of day is never negative.
  // (Rounded here rather than by the maths library, which the program then
  // does not load at all.)
  random_.seed_with(static_cast<std::uint64_t>(seconds * 1e6 + 0.5));
}

Whole Services::random_whole(Whole n) {
  return Whole::from_floating(std::floor(random_unit() * n.value()) + 1);
}

int Services::finish_run(int status) {
  if (std::function<void()> last = std::move(at_run_end_)) {
    at_run_end_ = nullptr;
    // The run is over: a failure here, memory running out too, has no
    // one left to report it to, and changes nothing of the run's status.
    try {
      last();
    } catch (const RunError&) {
    } catch (const std::bad_alloc&) {
    }
  }
  files.close_all();
  try {
    console.finish();
  } catch (const std::bad_alloc&) {
    // Memory ran out for the last lines: the display gives the console
    // back when it goes.
  }
  return status;
}

}  // namespace quarveld
