// Test support: a disk whose medium fails on purpose.
//
// A FaultyMedium is a small file system in user space (FUSE), served by a
// thread of the test over /dev/fuse and mounted on a folder of the board.
// It holds a few files in its root; each may fail as a real drive fails:
// looking it up answers "no medium" (a drive with its disk taken out), or
// reading it answers "no data" or "I/O error" (a sector that cannot be read,
// a device that failed).  The system hands those answers to the program as
// it would a real drive's.  Mounting needs root and /dev/fuse; when the
// machine refuses, refusal() says why, so the test can skip.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace quarveld::test {

class FaultyMedium {
 public:
  struct File {
    std::string name;
    std::string bytes;
    int lookup_error = 0;  // errno that looking the name up answers; 0: found
    int read_error = 0;    // errno that reading answers; 0: the bytes
  };

  FaultyMedium(std::string folder, std::vector<File> files);
  ~FaultyMedium();
  FaultyMedium(const FaultyMedium&) = delete;
  FaultyMedium& operator=(const FaultyMedium&) = delete;

  // "" when the medium is mounted; else why not.
  const std::string& refusal() const { return refusal_; }

 private:
  void serve();
  void answer(unsigned long long unique, int error, const void* data = nullptr,
              std::size_t size = 0);

  std::string folder_;
  std::vector<File> files_;
  int fd_ = -1;
  bool mounted_ = false;
  std::string refusal_;
  std::atomic<bool> stopping_{false};
  std::thread server_;
};

}  // namespace quarveld::test
