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
// On any failure the temporary file is removed, the target is untouched and *error (when not
// null) says why, naming the file.
bool WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string* error);
// The same, with check run on the synced temporary file before the rename.
bool WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error,
                     const SafeFileCheck& check);

// Test seam: once this many bytes have been written by WriteFileSafely, its writes fail as on a
// full disk (ENOSPC). Negative, the start value: no limit.
void SetSafeFileWriteLimit(int64_t bytes);
