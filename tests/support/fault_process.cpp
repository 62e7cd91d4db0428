#include "support/fault_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quarveld::testing {

namespace {

// A scratch file for one of the child's outputs, removed when done with.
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
  std::string contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

 private:
  std::string path_;
};

// In the child: puts `path` on descriptor `fd`, or leaves the child at once.
void redirect(int fd, const char* path, int flags) {
  int opened = ::open(path, flags, 0644);
  if (opened < 0 || ::dup2(opened, fd) < 0) ::_exit(126);
  if (opened != fd) ::close(opened);
}

ChildRun run(const std::vector<std::string>& argv, const ChildOptions& options,
             ChildOutput output) {
  ScratchFile out;
  ScratchFile err;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Its own process group, so that a hung run is killed with its children.
    ::setpgid(0, 0);
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
    redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
    redirect(STDERR_FILENO, err.path().c_str(), O_WRONLY | O_TRUNC);
    switch (output) {
      case ChildOutput::kTranscript:
        redirect(STDOUT_FILENO, out.path().c_str(), O_WRONLY | O_TRUNC);
        break;
      case ChildOutput::kNull:
        redirect(STDOUT_FILENO, "/dev/null", O_WRONLY);
        break;
      case ChildOutput::kClosed:
        ::close(STDOUT_FILENO);
        break;
    }
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);

  ChildRun result;
  auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(options.timeout_seconds));
  int wait_status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) break;
    if (done < 0) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() > deadline) {
      result.hung = true;
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &wait_status, 0);
      break;
    }
    timespec pause{0, 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) result.status = 128 + WTERMSIG(wait_status);
  result.output = out.contents();
  result.errors = err.contents();
  return result;
}

}  // namespace

std::vector<std::string> ChildRun::lines() const {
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

ChildRun run_child(const std::string& program, const ChildOptions& options) {
  return run({program}, options, options.output);
}

ChildRun run_child_shell(const std::string& script, const ChildOptions& options) {
  return run({"/bin/bash", "--norc", "--noprofile", "-c", script}, options,
             ChildOutput::kTranscript);
}

std::string bash_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace quarveld::testing
