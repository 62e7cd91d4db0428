#include "support/faulty_medium.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace quarveld::test {

namespace {

// The root folder is node 1; file i of the list is node i + 2.
constexpr std::uint64_t kRoot = FUSE_ROOT_ID;

fuse_attr folder_attributes() {
  fuse_attr a{};
  a.ino = kRoot;
  a.mode = S_IFDIR | 0755;
  a.nlink = 2;
  return a;
}

fuse_attr file_attributes(std::uint64_t node, std::size_t size) {
  fuse_attr a{};
  a.ino = node;
  a.size = size;
  a.blocks = (size + 511) / 512;
  a.mode = S_IFREG | 0644;
  a.nlink = 1;
  a.blksize = 4096;
  return a;
}

}  // namespace

FaultyMedium::FaultyMedium(std::string folder, std::vector<File> files)
    : folder_(std::move(folder)), files_(std::move(files)) {
  fd_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    refusal_ = std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
    return;
  }
  std::string options = "fd=" + std::to_string(fd_) +
                        ",rootmode=40000,user_id=" + std::to_string(::getuid()) +
                        ",group_id=" + std::to_string(::getgid());
  if (::mount("quarveld-medium", folder_.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) !=
      0) {
    refusal_ = std::string("mounting a FUSE file system was refused: ") + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return;
  }
  mounted_ = true;
  server_ = std::thread([this] { serve(); });
}

FaultyMedium::~FaultyMedium() {
  if (mounted_ && ::umount2(folder_.c_str(), 0) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
  stopping_ = true;
  if (server_.joinable()) server_.join();
  if (fd_ >= 0) ::close(fd_);
}

void FaultyMedium::answer(unsigned long long unique, int error, const void* data,
                          std::size_t size) {
  fuse_out_header header{};
  header.len = static_cast<std::uint32_t>(sizeof header + (error == 0 ? size : 0));
  header.error = -error;
  header.unique = unique;
  iovec parts[2] = {{&header, sizeof header}, {const_cast<void*>(data), size}};
  if (::writev(fd_, parts, error == 0 && size > 0 ? 2 : 1) < 0) {
    // The request was taken back (the caller was interrupted): nothing to do.
  }
}

void FaultyMedium::serve() {
  std::vector<char> request(FUSE_MIN_READ_BUFFER + (1 << 20));
  while (!stopping_) {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 50) <= 0) continue;
    ssize_t n = ::read(fd_, request.data(), request.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == ENOENT) continue;
      return;  // ENODEV: unmounted
    }
    if (static_cast<std::size_t>(n) < sizeof(fuse_in_header)) continue;
    const auto* in = reinterpret_cast<const fuse_in_header*>(request.data());
    const char* argument = request.data() + sizeof(fuse_in_header);
    std::uint64_t node = in->nodeid;
    File* file = node >= 2 && node - 2 < files_.size() ? &files_[node - 2] : nullptr;
    switch (in->opcode) {
      case FUSE_INIT: {
        const auto* init = reinterpret_cast<const fuse_init_in*>(argument);
        fuse_init_out out{};
        out.major = FUSE_KERNEL_VERSION;
        out.minor = std::min<std::uint32_t>(init->minor, FUSE_KERNEL_MINOR_VERSION);
        out.max_readahead = init->max_readahead;
        out.max_write = 65536;
        answer(in->unique, 0, &out, sizeof out);
        break;
      }
      case FUSE_LOOKUP: {
        std::string_view name(argument);
        auto it = std::find_if(files_.begin(), files_.end(),
                               [&](const File& f) { return f.name == name; });
        if (node != kRoot || it == files_.end()) {
          answer(in->unique, ENOENT);
        } else if (it->lookup_error != 0) {
          answer(in->unique, it->lookup_error);
        } else {
          fuse_entry_out out{};
          out.nodeid = static_cast<std::uint64_t>(it - files_.begin()) + 2;
          out.generation = 1;
          out.attr = file_attributes(out.nodeid, it->bytes.size());
          answer(in->unique, 0, &out, sizeof out);
        }
        break;
      }
      case FUSE_GETATTR: {
        fuse_attr_out out{};
        out.attr = node == kRoot ? folder_attributes()
                   : file        ? file_attributes(node, file->bytes.size())
                                 : fuse_attr{};
        answer(in->unique, node == kRoot || file ? 0 : ENOENT, &out, sizeof out);
        break;
      }
      case FUSE_OPEN:
      case FUSE_OPENDIR: {
        fuse_open_out out{};
        out.fh = node;
        out.open_flags = FOPEN_DIRECT_IO;  // every read comes here
        answer(in->unique, 0, &out, sizeof out);
        break;
      }
      case FUSE_READ: {
        const auto* read = reinterpret_cast<const fuse_read_in*>(argument);
        if (file == nullptr) {
          answer(in->unique, EBADF);
        } else if (file->read_error != 0) {
          answer(in->unique, file->read_error);
        } else {
          std::size_t from = std::min<std::size_t>(read->offset, file->bytes.size());
          std::size_t size = std::min<std::size_t>(read->size, file->bytes.size() - from);
          answer(in->unique, 0, file->bytes.data() + from, size);
        }
        break;
      }
      case FUSE_WRITE: {
        const auto* write = reinterpret_cast<const fuse_write_in*>(argument);
        if (file == nullptr) {
          answer(in->unique, EBADF);
          break;
        }
        const char* data = argument + sizeof(fuse_write_in);
        std::size_t at = static_cast<std::size_t>(write->offset);
        std::size_t size = write->size;
        if (file->write_error != 0 && at + size > file->write_room) {
          if (at >= file->write_room) {
            answer(in->unique, file->write_error);
            break;
          }
          size = file->write_room - at;
        }
        if (file->bytes.size() < at + size) file->bytes.resize(at + size);
        file->bytes.replace(at, size, data, size);
        ++writes_;
        fuse_write_out out{};
        out.size = static_cast<std::uint32_t>(size);
        answer(in->unique, 0, &out, sizeof out);
        break;
      }
      case FUSE_SETATTR: {
        const auto* set = reinterpret_cast<const fuse_setattr_in*>(argument);
        if (file == nullptr) {
          answer(in->unique, node == kRoot ? EPERM : ENOENT);
          break;
        }
        if (set->valid & FATTR_SIZE) file->bytes.resize(static_cast<std::size_t>(set->size));
        fuse_attr_out out{};
        out.attr = file_attributes(node, file->bytes.size());
        answer(in->unique, 0, &out, sizeof out);
        break;
      }
      case FUSE_FLUSH:
        answer(in->unique, file != nullptr ? file->close_error : 0);
        break;
      case FUSE_READDIR:
        answer(in->unique, 0);  // no entries: the lookup names them
        break;
      case FUSE_RELEASE:
      case FUSE_RELEASEDIR:
        answer(in->unique, 0);
        break;
      case FUSE_FORGET:
      case FUSE_BATCH_FORGET:
        break;  // never answered
      case FUSE_DESTROY:
        answer(in->unique, 0);
        return;
      default:
        answer(in->unique, ENOSYS);
        break;
    }
  }
}

}  // namespace quarveld::test
