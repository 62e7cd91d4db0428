// quarveld: pads a PCBoard upload listing with entries copied at random from
// the board's DIR listings.  Takes no arguments; reads QUARVELD.CFG from the
// current directory.

#include <cstdio>
#include <string>

#include "driver/run.h"
#include "platform/break_key.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/file_system.h"
#include "platform/process_setup.h"
#include "services/services.h"

int main() {
  quarveld::prepare_process();

  auto disk = quarveld::make_system_file_system();
  auto clock = quarveld::make_system_clock();
  auto display = quarveld::make_standard_output_display();
  auto break_key = quarveld::make_interrupt_break_key();
  quarveld::Services services({*disk, *clock, *display, *break_key});

  std::string early_error;
  int status = quarveld::run_quarveld(services, &early_error);
  if (!early_error.empty()) std::fprintf(stderr, "%s\n", early_error.c_str());
  return status;
}
