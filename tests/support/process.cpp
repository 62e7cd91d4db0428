#include "support/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quarveld::test {

namespace {

using Clock = std::chrono::steady_clock;

void make_pipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
}

void close_if_open(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void child_fails(const char* what) {
  if (::write(STDERR_FILENO, what, std::strlen(what)) < 0 || ::write(STDERR_FILENO, "\n", 1) < 0) {
  }
  ::_exit(127);
}

// A file for the child's standard output when the caller names none; removed
// when done with.
class ScratchFile {
 public:
  ScratchFile() {
    path_ = (std::filesystem::temp_directory_path() / "quarveld-output-XXXXXX").string();
    int fd = ::mkstemp(path_.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::close(fd);
  }
  ~ScratchFile() { ::unlink(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string contents_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

std::vector<std::string> ProcessResult::lines() const {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    result.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

std::string ProcessResult::describe() const {
  if (timed_out) return "timed out";
  if (exited) return "exit " + std::to_string(status);
  if (signal != 0) return "signal " + std::to_string(signal);
  return "not run";
}

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  if (argv.empty()) throw std::invalid_argument("run_process needs a program");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  std::optional<ScratchFile> scratch;
  if (options.standard_output == StandardOutput::kToFile && options.output_file.empty()) {
    scratch.emplace();
  }
  const std::string& output_file = scratch ? scratch->path() : options.output_file;

  Clock::time_point start = Clock::now();
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  make_pipe(err_pipe);
  if (options.standard_output == StandardOutput::kCaptured ||
      options.standard_output == StandardOutput::kNoReader) {
    make_pipe(out_pipe);
  }
  // Nobody will ever read this pipe: every write to it fails with EPIPE.
  if (options.standard_output == StandardOutput::kNoReader) close_if_open(out_pipe[0]);

  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setpgid(0, 0);
    ::signal(SIGPIPE, SIG_DFL);
    int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, STDIN_FILENO) < 0) child_fails("cannot open /dev/null");
    if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) {
      child_fails("cannot enter the working directory");
    }
    switch (options.standard_output) {
      case StandardOutput::kCaptured:
      case StandardOutput::kNoReader:
        if (::dup2(out_pipe[1], STDOUT_FILENO) < 0) child_fails("dup2 failed");
        break;
      case StandardOutput::kToFile: {
        int fd = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) child_fails("cannot open the output file");
        break;
      }
      case StandardOutput::kNull: {
        int fd = ::open("/dev/null", O_WRONLY);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) child_fails("cannot open /dev/null");
        break;
      }
      case StandardOutput::kClosed:
        ::close(STDOUT_FILENO);
        break;
    }
    if (::dup2(err_pipe[1], STDERR_FILENO) < 0) child_fails("dup2 failed");
    ::execvp(args[0], args.data());
    child_fails("cannot start the program");
  }
  ::setpgid(pid, pid);  // also here, so that a kill below never misses the group
  close_if_open(out_pipe[1]);
  close_if_open(err_pipe[1]);

  ProcessResult result;
  Clock::time_point deadline = start + options.time_limit;
  int readers[2] = {out_pipe[0], err_pipe[0]};
  std::string* sinks[2] = {&result.output, &result.errors};
  while ((readers[0] >= 0 || readers[1] >= 0) && !result.timed_out) {
    pollfd fds[2];
    nfds_t count = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (readers[i] < 0) continue;
      fds[count] = pollfd{readers[i], POLLIN, 0};
      which[count++] = i;
    }
    int ready = ::poll(fds, count, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      result.timed_out = true;
      break;
    }
    for (nfds_t k = 0; k < count; ++k) {
      if (fds[k].revents == 0) continue;
      char buffer[8192];
      ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[which[k]]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close_if_open(readers[which[k]]);
      }
    }
  }
  close_if_open(readers[0]);
  close_if_open(readers[1]);

  if (result.timed_out) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
  }
  int wait_status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &wait_status, result.timed_out ? 0 : WNOHANG);
    if (done == pid) break;
    if (done < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("waitpid failed");
    }
    if (remaining_ms(deadline) == 0) {
      result.timed_out = true;
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (options.standard_output == StandardOutput::kToFile) result.output = contents_of(output_file);
  if (result.timed_out) {
    ::kill(-pid, SIGKILL);  // what is left of its group
    return result;
  }
  if (WIFEXITED(wait_status)) {
    result.exited = true;
    result.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    result.signal = WTERMSIG(wait_status);
  }
  return result;
}

ProcessResult run_bash(const std::string& script, const ProcessOptions& options) {
  return run_process({"/bin/bash", "--norc", "--noprofile", "-c", script}, options);
}

ProcessResult run_bash_acting_when_grown(const std::string& command, const ProcessOptions& options,
                                         const std::filesystem::path& grown, std::uintmax_t bytes,
                                         const std::function<void(pid_t)>& act) {
  namespace fs = std::filesystem;
  const fs::path folder =
      options.working_directory.empty() ? fs::current_path() : fs::path(options.working_directory);
  const fs::path pid_file = folder / "program.pid";
  std::error_code gone;
  fs::remove(pid_file, gone);
  ProcessResult result;
  std::thread runner([&] {
    result =
        run_bash("echo $$ > program.tmp && mv program.tmp program.pid && exec " + command, options);
  });
  auto deadline = Clock::now() + std::chrono::seconds(10);
  pid_t program = 0;
  while (program == 0 && Clock::now() < deadline) {
    std::ifstream in(pid_file);
    if (in) {
      std::string text;
      std::getline(in, text);
      program = std::atoi(text.c_str());
    }
  }
  std::error_code missing;
  while (program > 0 && Clock::now() < deadline &&
         (fs::file_size(grown, missing) < bytes || missing)) {
  }
  act(program);
  runner.join();
  return result;
}

std::string shell_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += "'";
  return quoted;
}

bool program_available(std::string_view name) {
  ProcessOptions options;
  options.time_limit = std::chrono::milliseconds(10000);
  ProcessResult r =
      run_process({"/bin/sh", "-c", "command -v " + shell_quote(name) + " >/dev/null"}, options);
  return r.exited && r.status == 0;
}

std::string as_nobody(const std::string& command) {
  return "exec setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
}

std::string cannot_run_as_nobody(const std::vector<std::string>& needed) {
  if (::geteuid() != 0) return "the tests do not run as root, so they cannot become another user";
  if (!program_available("setpriv")) return "setpriv is not installed";
  ProcessOptions options;
  options.time_limit = std::chrono::milliseconds(10000);
  for (const std::string& path : needed) {
    if (run_bash(as_nobody("test -x " + shell_quote(path)), options).status != 0) {
      return "the user nobody cannot reach " + path +
             " (a folder above it is closed to others: build, and point TMPDIR, in folders "
             "others may enter)";
    }
  }
  return "";
}

}  // namespace quarveld::test
