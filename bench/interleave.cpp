// interleave: runs several commands in turns, round after round, and prints
// what each run took, so that commands are compared under the same load.
//
//   interleave ROUNDS WARMUP PLAN
//
// PLAN is a file of one command a line, its fields separated by tabs:
//
//   NAME  FOLDER  OUTPUT  PROGRAM  ARGUMENT...
//
// Each command is started directly (no shell in between) in FOLDER, with its
// standard input from /dev/null and its standard output to OUTPUT (created
// or emptied; "{round}" in it stands for the round's number), standard error
// inherited.  WARMUP rounds go first and are not printed; then every round
// runs every command once, each round starting one command further on, so
// that no command always runs first.  A line per run on standard output:
//
//   NAME ROUND WALL_SECONDS USER_SECONDS SYSTEM_SECONDS PEAK_RESIDENT_KIB MINOR_FAULTS
//
// A command that fails (a status other than 0) ends interleave with status 1.
//
// The peak resident set of a process started by vfork counts the pages of
// its parent it ran on before its exec, so interleave is linked statically
// and kept small: its own resident set (well under a megabyte) stays below
// that of the programs it measures.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::string name;
  std::string folder;
  std::string output;
  std::vector<std::string> argv;
};

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::string with_round(std::string text, int round) {
  const std::string mark = "{round}";
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), std::to_string(round));
  }
  return text;
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
}

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Runs `c` once; prints its line unless `quiet`.  Gives false when it failed.
bool run(const Command& c, int round, bool quiet) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::string output = with_round(c.output, round);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, c.folder.c_str());
  std::vector<char*> argv;
  for (const std::string& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  double start = now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "interleave: cannot start %s: %s\n", argv[0], std::strerror(rc));
    return false;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("interleave: wait4");
      return false;
    }
  }
  double wall = now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "interleave: %s (%s) failed\n", c.name.c_str(), argv[0]);
    return false;
  }
  if (!quiet) {
    std::printf("%s %d %.6f %.6f %.6f %ld %ld\n", c.name.c_str(), round, wall,
                seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss, usage.ru_minflt);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: interleave ROUNDS WARMUP PLAN\n");
    return 2;
  }
  int rounds = std::atoi(argv[1]);
  int warmup = std::atoi(argv[2]);
  FILE* plan = std::fopen(argv[3], "r");
  if (plan == nullptr) {
    std::perror(argv[3]);
    return 2;
  }
  std::vector<Command> commands;
  char* text = nullptr;
  std::size_t room = 0;
  for (ssize_t got; (got = getline(&text, &room, plan)) > 0;) {
    std::string line(text, static_cast<std::size_t>(got));
    if (line.back() == '\n') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> f = split_tabs(line);
    if (f.size() < 4) {
      std::fprintf(stderr, "interleave: a plan line needs NAME, FOLDER, OUTPUT, PROGRAM\n");
      return 2;
    }
    commands.push_back({f[0], f[1], f[2], {f.begin() + 3, f.end()}});
  }
  std::free(text);
  std::fclose(plan);
  if (commands.empty() || rounds < 1 || warmup < 0) {
    std::fprintf(stderr, "interleave: nothing to run\n");
    return 2;
  }
  const std::size_t n = commands.size();
  for (int round = -warmup; round < rounds; ++round) {
    std::size_t first = static_cast<std::size_t>(round + warmup) % n;
    for (std::size_t i = 0; i < n; ++i) {
      if (!run(commands[(first + i) % n], round, round < 0)) return 1;
    }
    std::fflush(stdout);
  }
  return 0;
}
