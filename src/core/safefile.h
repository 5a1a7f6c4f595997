// The one safe writer: a file is replaced whole or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Checks the written temporary file (at tempPath) before it replaces the target; false, with
// *error set, keeps the target as it was.
using SafeFileCheck = std::function<bool(const std::string& tempPath, std::string* error)>;

// Writes bytes to a temporary file in the target's folder, flushes and syncs it, and renames it
// over path. An existing target keeps its permission bits; a new one gets 0666 less the umask.
// Only a regular file or a new name is written: a directory, a named pipe, a device, a socket, a
// file kept from writing (SetFileKeptFromWriting) and a file the user may not write (no write
// permission, also for the superuser) are refused. A symbolic link is followed: the file it
// names is replaced, in that file's folder, and the link stays. On any failure the temporary
// file is removed, the target is untouched and *error (when not null) says why, naming the file
// ("'x.grf' is a read-only file").
bool WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string* error);
// The same, with check run on the synced temporary file before the rename.
bool WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error,
                     const SafeFileCheck& check);

// The bytes of a file written in pieces, in order (see the streaming WriteFileSafely). Pieces
// are gathered and written in runs of about a megabyte, each handed to the disk while the next
// is gathered, so a large file is neither copied into one buffer first nor written piece by piece.
class SafeFileOutput {
 public:
  // Copies the bytes: they may change or go once the call returns.
  void Put(const uint8_t* bytes, size_t count);
  // Writes large pieces from where they lie: the bytes must stay as they are until
  // WriteFileSafely returns.
  void PutLasting(const uint8_t* bytes, size_t count);

 private:
  friend class SafeFileWriter;
  explicit SafeFileOutput(class SafeFileWriter& writer) : writer_(writer) {}
  class SafeFileWriter& writer_;
};

// Writes the bytes produce puts, size in all, as the first WriteFileSafely writes a whole buffer;
// after a failed write the further puts do nothing. Producing another number of bytes fails.
using SafeFileProducer = std::function<void(SafeFileOutput& out)>;
bool WriteFileSafely(const std::string& path, uint64_t size, const SafeFileProducer& produce,
                     std::string* error, const SafeFileCheck& check = SafeFileCheck());

// Keeps the file at path from being replaced by any safe write while it is in use, as what
// ("the level's PID file"), which also names it in the refusal. The file is found by its device
// and inode, so another spelling of its name or a link to it is refused too. An empty path
// forgets the file kept as what.
void SetFileKeptFromWriting(const std::string& what, const std::string& path);

// What a file of this stat mode is, when it is not a regular file: "is a directory", "is a named
// pipe", "is a device", "is a socket".
const char* NotRegularFileText(unsigned mode);

// Test seam: once this many bytes have been written by WriteFileSafely, its writes fail as on a
// full disk (ENOSPC). Negative, the start value: no limit.
void SetSafeFileWriteLimit(int64_t bytes);
// Benchmark seam: false skips the syncs of the file and its folder, to tell their share of a
// save's time. True, the start value, is the only setting for real files.
void SetSafeFileSync(bool sync);
