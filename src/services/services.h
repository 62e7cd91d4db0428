// Services: everything through which the program's logic reaches the
// console, the text files, the clock and the random generator.
#pragma once

#include <cstddef>
#include <functional>

#include "base/text.h"
#include "base/whole.h"
#include "platform/platform.h"
#include "services/console.h"
#include "services/random.h"
#include "services/text_files.h"

namespace quarveld {

class Services {
 public:
  explicit Services(Platform platform,
                    std::size_t read_buffer_size = LineReader::kDefaultBufferSize);
  // The console holds a callback to this object: it stays where it was made.
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  Console console;
  TextFiles files;

  // Today's date as MM-DD-YYYY, read anew at every call.
  Text today_text();
  // The current directory in the system's form: its root ends with the
  // separator, any other folder does not.
  Text current_directory();
  // The separator the program puts between folders in the system's paths,
  // and whether a character of a path ends a folder name.
  char path_separator() const { return platform_.disk.separator(); }
  bool is_path_separator(char c) const { return platform_.disk.is_separator(c); }

  // Seeds the generator from the seconds since midnight.
  void seed_random();
  // The next random value, 0 <= r < 1.
  double random_unit() { return random_.unit(); }
  // A whole number from 1 to n (n at least 1), each equally likely:
  // floor(random_unit * n) + 1.
  Whole random_whole(Whole n);

  // Closes every open file and leaves the screen as it stands, at the end of
  // a run that ends with `status`; gives `status`.  What at_run_end was
  // given runs first, once, while the run still holds its locks.
  int finish_run(int status);
  // Has finish_run call `last` (a last write the run owes a file of its
  // own), however the run ends; what `last` raises is not looked at.
  void at_run_end(std::function<void()> last) { at_run_end_ = std::move(last); }

 private:
  Platform platform_;
  RandomGenerator random_;
  std::function<void()> at_run_end_;
};

}  // namespace quarveld
