// Opening the level files for reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "formats/internal.h"

FILE* OpenRegularFile(const char* path, std::string& reason) {
  if (!path || !*path) {
    reason = "no file name";
    return nullptr;
  }
  // Non-blocking, so that opening a named pipe returns at once; fstat then refuses it.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = FormatText("cannot open the file: %s", std::strerror(errno));
    return nullptr;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    bool directory = S_ISDIR(info.st_mode);
    close(fd);
    reason = directory ? "is a directory" : "is not a regular file";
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
