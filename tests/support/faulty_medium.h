// Test support: a disk whose medium fails on purpose.
//
// A FaultyMedium is a small file system in user space (FUSE), served by a
// thread of the test over /dev/fuse and mounted on a folder of the board.
// It holds a few files in its root; each may fail as a real drive fails:
// looking it up answers "no medium" (a drive with its disk taken out),
// reading it answers "no data" or "I/O error" (a sector that cannot be read,
// a device that failed), writing past a point answers an error (a device
// that fails, a file-size limit), or closing it answers "no room" or "I/O
// error" (a disk that writes late and finds only then that it cannot).  Writes are
// taken into the file's bytes in memory.  The system hands those answers to the program as
// it would a real drive's.  Mounting needs root and /dev/fuse; when the
// machine refuses, refusal() says why, so the test can skip.
#pragma once

#include <atomic>
#include <cstddef>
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
    int close_error = 0;   // errno that closing a descriptor of it answers
    // errno that a write answers once the file would grow past
    // `write_room` bytes; the part of a write that fits is taken first, so
    // the system reports a short write and then the error.  0: none.
    int write_error = 0;
    std::size_t write_room = 0;
  };

  FaultyMedium(std::string folder, std::vector<File> files);
  ~FaultyMedium();
  FaultyMedium(const FaultyMedium&) = delete;
  FaultyMedium& operator=(const FaultyMedium&) = delete;

  // "" when the medium is mounted; else why not.
  const std::string& refusal() const { return refusal_; }
  // How many writes its files took.
  int writes() const { return writes_; }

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
  std::atomic<int> writes_{0};
  std::thread server_;
};

}  // namespace quarveld::test
