// Test support: the real program in a real terminal, under tmux.
//
// A TmuxPane is a tmux server of the test's own (its socket in a scratch
// folder of its own, so no two tests share a server) with one detached pane
// of a given size, without a status line.  Tests start a command in it, type
// into it, resize it, read its title and other formats, and capture what it
// shows, with each cell's glyph and colours.  The server goes when the
// TmuxPane does.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"
#include "support/test_board.h"

namespace quarveld::test {

// One cell of a captured pane: its glyph and its look.  Colours are PC
// colour numbers (0 to 15); -1 is the terminal's default colour, -2 one
// outside the 16.
struct PaneCell {
  std::string glyph = " ";
  int colour = -1;
  int background = -1;
  bool blink = false;
};

struct PaneCapture {
  std::vector<std::vector<PaneCell>> rows;  // one per row of the pane, 80 cells each at least
  std::vector<std::string> raw;             // the captured lines as they came

  // Row `row` (from 1) as text, without trailing blanks.
  std::string text(int row) const;
  const PaneCell& at(int row, int column) const;
};

// Turns the output of `capture-pane -p -e` into cells.  tmux carries the
// look from one line to the next and writes only its changes.
PaneCapture parse_pane_capture(const std::string& captured);

// Whether tmux is installed; tests that need it skip without it.
bool tmux_available();

class TmuxPane {
 public:
  TmuxPane();
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Starts `command_line` with /bin/sh -c in `folder`, in a pane of
  // `columns` x `rows`.  A failure to start is a test failure (false).
  bool start(const std::string& folder, const std::string& command_line, int columns = 80,
             int rows = 25);

  // Starts `command_line` as start() does and waits until it has ended;
  // gives its exit status, or -1 (a test failure, with what the pane shows)
  // when it did not end within 10 seconds.  The cursor is hidden first, so
  // that a cursor shown afterwards is the program's doing.  The shell then
  // reports the status through the pane's title: tmux handles the pane's
  // output in order, so once the title is there every byte the program
  // wrote is on the pane.  The shell stays a while for the test's looks at
  // the pane, and not much longer, so a server left by a killed test goes by
  // itself.
  int run_to_end(const std::string& folder, const std::string& command_line, int columns = 80,
                 int rows = 25);

  // The value of a tmux format for the pane ("#{pane_title}"), without its
  // line end.
  std::string display(const std::string& format);
  std::string title() { return display("#{pane_title}"); }
  std::string size() { return display("#{pane_width}x#{pane_height}"); }
  std::string cursor_flag() { return display("#{cursor_flag}"); }
  std::string tty() { return display("#{pane_tty}"); }

  // Waits until the pane's title starts with `prefix`; gives the title, or
  // "" when it did not within `limit`.
  std::string wait_for_title(std::string_view prefix, std::chrono::milliseconds limit);

  // What the pane shows: as plain text, and with its looks.
  std::string capture_text();
  std::string capture_with_looks();
  PaneCapture capture() { return parse_pane_capture(capture_with_looks()); }

  // Keys: tmux key names ("C-c", "Enter"), or letters typed as they are.
  void press(const std::string& key);
  void type(const std::string& letters);
  // Makes the window `columns` x `rows`; the program in it gets SIGWINCH.
  void resize(int columns, int rows);
  // Closes the pane as a closed terminal window does: its terminal goes
  // away, and the programs on it get SIGHUP.
  void close_pane();

  // Waits until at least `bytes` bytes of typed input wait to be read on the
  // pane's terminal; false when they did not within `limit`.
  bool wait_for_typed_input(int bytes, std::chrono::milliseconds limit);
  // Writes `bytes` to the pane's terminal, as another program would.
  bool write_to_terminal(std::string_view bytes);

 private:
  ProcessResult tmux(std::vector<std::string> arguments);

  TestBoard scratch_;
  std::string socket_;
  bool started_ = false;
};

}  // namespace quarveld::test
