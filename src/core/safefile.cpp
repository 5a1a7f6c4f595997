// Temporary file beside the target, written, synced and renamed over it.
#include "core/safefile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace {

class KeptFile {
 public:
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
};

// By what each file is.
std::map<std::string, KeptFile> gKeptFiles;

int64_t gWriteLimit = -1;
int64_t gWritten = 0;
bool gSync = true;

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

constexpr int kMaxLinks = 40;  // as the kernel follows

// The file path names once its symbolic links are followed, each relative to its own folder; a
// link to a name that does not exist yet gives that name.
bool FollowLinks(const std::string& path, std::string& target, std::string* error) {
  target = path;
  for (int followed = 0; followed < kMaxLinks; ++followed) {
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    std::vector<char> text(PATH_MAX);
    ssize_t length = readlink(target.c_str(), text.data(), text.size());
    if (length < 0) return Fail(error, "cannot read the link", target, errno);
    if (static_cast<size_t>(length) >= text.size()) {
      return Fail(error, "cannot read the link", target, ENAMETOOLONG);
    }
    std::string next(text.data(), static_cast<size_t>(length));
    target = !next.empty() && next.front() == '/' ? next : FolderOf(target) + "/" + next;
  }
  return Fail(error, "cannot follow the links of", path, ELOOP);
}

bool SameFile(const struct stat& a, dev_t device, ino_t inode) {
  return a.st_dev == device && a.st_ino == inode;
}

// Why the file at path may not be replaced; null when it may, or when there is none.
const char* RefusalOf(const std::string& path, std::string& kept) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return nullptr;  // a new name
  if (!S_ISREG(info.st_mode)) return NotRegularFileText(info.st_mode);
  for (const auto& [what, file] : gKeptFiles) {
    struct stat now {};
    bool same = SameFile(info, file.device, file.inode) ||
                (stat(file.path.c_str(), &now) == 0 && SameFile(info, now.st_dev, now.st_ino));
    if (same) {
      kept = "is " + what;
      return kept.c_str();
    }
  }
  // Write permission, not the access check alone: the superuser passes that for any file.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0) {
    return "is a read-only file";
  }
  return nullptr;
}

}  // namespace

const char* NotRegularFileText(unsigned mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  if (S_ISSOCK(mode)) return "is a socket";
  return "is not a regular file";
}

void SetFileKeptFromWriting(const std::string& what, const std::string& path) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) {
    gKeptFiles.erase(what);
    return;
  }
  gKeptFiles[what] = KeptFile{path, info.st_dev, info.st_ino};
}

// Gathers the pieces of a file into runs and writes each with one writev. Each run written is
// handed to the disk at once (sync_file_range), so the final fsync waits only for the last one.
class SafeFileWriter {
 public:
  explicit SafeFileWriter(int fd) : fd_(fd) { staging_.reserve(kRunBytes); }

  void Put(const uint8_t* bytes, size_t count, bool lasting) {
    while (count > 0 && error == 0) {
      size_t take = count;
      if (lasting && count >= kLastingBytes) {
        take = std::min(count, kRunBytes - pending_);
        pieces_.push_back({const_cast<uint8_t*>(bytes), take});
      } else {
        // Never reallocated (its capacity is reserved), so the pieces may point into it.
        take = std::min(count, staging_.capacity() - staging_.size());
        uint8_t* at = staging_.data() + staging_.size();
        staging_.insert(staging_.end(), bytes, bytes + take);
        iovec* last = pieces_.empty() ? nullptr : &pieces_.back();
        if (last && static_cast<uint8_t*>(last->iov_base) + last->iov_len == at) {
          last->iov_len += take;
        } else {
          pieces_.push_back({at, take});
        }
      }
      pending_ += take;
      bytes += take;
      count -= take;
      if (pending_ >= kRunBytes || staging_.size() == staging_.capacity() ||
          pieces_.size() >= IOV_MAX) {
        Flush();
      }
    }
  }

  SafeFileOutput Output() { return SafeFileOutput(*this); }

  bool Finish() {
    Flush();
    return error == 0;
  }

  int error = 0;  // errno of the failed write
  uint64_t written = 0;

 private:
  static constexpr size_t kRunBytes = size_t{1} << 20;
  static constexpr size_t kLastingBytes = 4096;  // smaller lasting pieces are copied all the same

  void Flush() {
    if (pieces_.empty() || error != 0) return;
    if (!WritePieces()) error = errno;
    if (error == 0 && gSync) {
      sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written - started_),
                      SYNC_FILE_RANGE_WRITE);
      started_ = written;
    }
    pieces_.clear();
    staging_.clear();
    pending_ = 0;
  }

  bool WritePieces() {
    if (gWriteLimit >= 0) {  // the test seam counts each byte: one piece at a time
      for (const iovec& piece : pieces_) {
        if (!WriteAll(fd_, static_cast<const uint8_t*>(piece.iov_base), piece.iov_len)) {
          return false;
        }
        written += piece.iov_len;
      }
      return true;
    }
    size_t first = 0;
    while (first < pieces_.size()) {
      int count = static_cast<int>(std::min<size_t>(pieces_.size() - first, IOV_MAX));
      ssize_t done = writev(fd_, &pieces_[first], count);
      if (done < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      written += static_cast<uint64_t>(done);
      // A short write leaves the rest of the run for the next call.
      while (done > 0) {
        iovec& piece = pieces_[first];
        size_t part = std::min(piece.iov_len, static_cast<size_t>(done));
        piece.iov_base = static_cast<uint8_t*>(piece.iov_base) + part;
        piece.iov_len -= part;
        done -= static_cast<ssize_t>(part);
        if (piece.iov_len == 0) ++first;
      }
    }
    return true;
  }

  int fd_;
  std::vector<uint8_t> staging_;  // the copied pieces of the run
  std::vector<iovec> pieces_;
  size_t pending_ = 0;    // bytes in pieces_
  uint64_t started_ = 0;  // bytes already handed to the disk
};

void SafeFileOutput::Put(const uint8_t* bytes, size_t count) {
  writer_.Put(bytes, count, false);
}

void SafeFileOutput::PutLasting(const uint8_t* bytes, size_t count) {
  writer_.Put(bytes, count, true);
}

void SetSafeFileSync(bool sync) {
  gSync = sync;
}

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
  auto produce = [&](SafeFileOutput& out) { out.PutLasting(bytes.data(), bytes.size()); };
  return WriteFileSafely(path, bytes.size(), produce, error, check);
}

bool WriteFileSafely(const std::string& givenPath, uint64_t size, const SafeFileProducer& produce,
                     std::string* error, const SafeFileCheck& check) {
  if (givenPath.empty() || givenPath.back() == '/') {
    if (error) *error = "no file name given";
    return false;
  }
  std::string path;
  if (!FollowLinks(givenPath, path, error)) return false;
  std::string kept;
  if (const char* refusal = RefusalOf(path, kept)) {
    if (error) *error = "'" + path + "' " + refusal;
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
  // The blocks reserved at once: the writes need not allocate, and a full disk shows here.
  if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
      (errno == ENOSPC || errno == EFBIG)) {
    return abandon("cannot write", errno);
  }
  SafeFileWriter writer(fd);
  SafeFileOutput out = writer.Output();
  produce(out);
  if (!writer.Finish()) return abandon("cannot write", writer.error);
  if (writer.written != size) return abandon("cannot write", EIO);
  if (gSync && fsync(fd) != 0) return abandon("cannot sync", errno);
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
  if (gSync) SyncFolder(folder);
  return true;
}
