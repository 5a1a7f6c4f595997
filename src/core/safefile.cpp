// Temporary file beside the target, written, synced and renamed over it.
#include "core/safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

int64_t gWriteLimit = -1;
int64_t gWritten = 0;

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Fail(std::string* error, const std::string& what, const std::string& path, int code) {
  if (error) *error = what + " '" + path + "': " + std::strerror(code);
  return false;
}

// write(2) until every byte is out; the limit of the test seam counts as a full disk.
bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    size_t chunk = count;
    if (gWriteLimit >= 0) {
      if (gWritten >= gWriteLimit) {
        errno = ENOSPC;
        return false;
      }
      chunk = std::min<size_t>(chunk, static_cast<size_t>(gWriteLimit - gWritten));
    }
    ssize_t written = write(fd, bytes, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    gWritten += written;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

// The mode a replacement should have: the target's, else what a new file would get.
mode_t ModeFor(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The folder's entry for the renamed file reaches the disk too; a folder that cannot be opened
// or synced (some file systems) leaves the file itself synced.
void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

void SetSafeFileWriteLimit(int64_t bytes) {
  gWriteLimit = bytes;
  gWritten = 0;
}

bool WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string* error) {
  return WriteFileSafely(path, bytes, error, SafeFileCheck());
}

bool WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error,
                     const SafeFileCheck& check) {
  if (path.empty() || path.back() == '/') {
    if (error) *error = "no file name given";
    return false;
  }
  const std::string folder = FolderOf(path);
  std::string temp = folder + "/." + BaseNameOf(path) + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(error, "cannot create a temporary file in", folder, errno);

  auto abandon = [&](const char* what, int code) {
    close(fd);
    unlink(temp.c_str());
    return Fail(error, what, temp, code);
  };
  if (fchmod(fd, ModeFor(path)) != 0) return abandon("cannot set the permissions of", errno);
  if (!WriteAll(fd, bytes.data(), bytes.size())) return abandon("cannot write", errno);
  if (fsync(fd) != 0) return abandon("cannot sync", errno);
  if (close(fd) != 0) {
    int code = errno;
    unlink(temp.c_str());
    return Fail(error, "cannot write", temp, code);
  }
  if (check && !check(temp, error)) {
    unlink(temp.c_str());
    return false;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    int code = errno;
    unlink(temp.c_str());
    return Fail(error, "cannot replace", path, code);
  }
  SyncFolder(folder);
  return true;
}
