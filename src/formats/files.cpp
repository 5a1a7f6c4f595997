// Opening the level files for reading.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "formats/formats.h"
#include "formats/internal.h"

namespace {

// The file at path opened without blocking (a named pipe returns at once), and its mode; -1 with
// reason set when it cannot be opened.
int OpenWithoutBlocking(const char* path, struct stat& info, std::string& reason) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  if (fstat(fd, &info) != 0) {
    reason = std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

constexpr size_t kHugePage = size_t{2} << 20;
// From the size at which the C library always maps fresh memory (smaller blocks come from its
// heap, where they may reuse pages already touched).
constexpr size_t kHugePagesFrom = size_t{32} << 20;

}  // namespace

void FileBytesRelease::operator()(uint8_t* bytes) const {
  if (mappedLength) {
    munmap(bytes, mappedLength);
  } else {
    delete[] bytes;
  }
}

FileBytes AllocateFileBytes(size_t size) {
  if (size >= kHugePagesFrom && size <= SIZE_MAX - kHugePage) {
    size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* mapped =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) {
      madvise(mapped, length, MADV_HUGEPAGE);  // a hint: without it the pages are small ones
      return FileBytes(static_cast<uint8_t*>(mapped), FileBytesRelease{length});
    }
  }
  return FileBytes(new (std::nothrow) uint8_t[size ? size : 1]);
}

bool IsReadableRegularFile(const std::string& path, std::string& reason) {
  if (path.empty()) {
    reason = "no file name";
    return false;
  }
  struct stat info {};
  int fd = OpenWithoutBlocking(path.c_str(), info, reason);
  if (fd < 0) return false;
  close(fd);
  if (S_ISREG(info.st_mode)) return true;
  reason = NotRegularFileText(info.st_mode);
  return false;
}

bool MayBeSwpFile(const std::string& path, std::string& reason) {
  FILE* file = OpenRegularFile(path.c_str(), reason);
  if (!file) return false;
  uint8_t head[4] = {};
  size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  uint32_t word = 0;
  ByteReader(head, got).U32At(0, word);
  if (word == kGrfMagic) {
    reason = "is a GRF archive, not an SWP texel store";
    return false;
  }
  PidFile directory;
  if (word == kPidVersion && directory.Load(path.c_str())) {
    reason = "is a PID texture directory, not an SWP texel store";
    return false;
  }
  return true;
}

FILE* OpenRegularFile(const char* path, std::string& reason) {
  if (!path || !*path) {
    reason = "no file name";
    return nullptr;
  }
  // Non-blocking, so that opening a named pipe returns at once; its mode then refuses it.
  struct stat info {};
  int fd = OpenWithoutBlocking(path, info, reason);
  if (fd < 0) {
    reason = "cannot open the file: " + reason;
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    reason = NotRegularFileText(info.st_mode);
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* file = fdopen(fd, "rb");
  if (!file) {
    reason = FormatText("cannot open the file: %s", std::strerror(errno));
    close(fd);
    return nullptr;
  }
  reason.clear();
  return file;
}

bool ReadRegularFile(const char* path, std::vector<uint8_t>& bytes, std::string& reason) {
  bytes.clear();
  FILE* file = OpenRegularFile(path, reason);
  if (!file) return false;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError) reason = "cannot read the file";
  return !readError;
}
