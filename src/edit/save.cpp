// Saving the edited archive: written beside the original, read back and compared before it
// replaces it, the original kept once as NAME.grf.bak.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "core/safefile.h"
#include "edit/internal.h"

namespace {

// The files this run has saved over: only the first save keeps a .bak.
std::set<std::string> gSavedPaths;

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// A hard link keeps the original's bytes under the new name at no cost; where the file system
// has none, a copy through the safe writer. Both take the file a symbolic link names, not the link.
bool KeepBackup(const std::string& path, std::string& error) {
  const std::string backup = path + ".bak";
  if (Exists(backup)) return true;
  if (linkat(AT_FDCWD, path.c_str(), AT_FDCWD, backup.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file) {
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    bool failed = std::ferror(file);
    std::fclose(file);
    if (!failed && WriteFileSafely(backup, bytes, &error)) return true;
  }
  if (error.empty()) error = "cannot read '" + path + "': " + std::strerror(errno);
  error = "cannot keep the original as '" + backup + "': " + error;
  return false;
}

}  // namespace

std::string ArchiveDifference(const GrfFile& a, const GrfFile& b) {
  if (a.blocks.size() != b.blocks.size()) {
    return std::to_string(a.blocks.size()) + " blocks against " + std::to_string(b.blocks.size());
  }
  for (size_t i = 0; i < a.blocks.size(); ++i) {
    const GrfBlock& x = a.blocks[i];
    const GrfBlock& y = b.blocks[i];
    bool same = x.type == y.type && x.handle == y.handle && x.nameSymbol == y.nameSymbol &&
                x.size == y.size && (x.size == 0 || std::memcmp(x.data, y.data, x.size) == 0);
    if (!same) return "block " + std::to_string(i) + " differs";
  }
  if (a.symbols.size() != b.symbols.size()) {
    return std::to_string(a.symbols.size()) + " symbols against " +
           std::to_string(b.symbols.size());
  }
  for (size_t i = 0; i < a.symbols.size(); ++i) {
    const GrfSymbol& x = a.symbols[i];
    const GrfSymbol& y = b.symbols[i];
    if (x.handle != y.handle || x.useCount != y.useCount || x.text != y.text) {
      return "symbol " + std::to_string(i) + " differs";
    }
  }
  return "";
}

bool SaveLevelArchive(const std::string& path, std::string& error) {
  error.clear();
  const bool keepBackup = !gSavedPaths.count(path) && Exists(path);
  auto check = [&](const std::string& tempPath, std::string* why) {
    GrfFile written;
    if (!written.Load(tempPath.c_str())) {
      *why = "the written file does not load again: " + written.loadError;
      return false;
    }
    std::string difference = ArchiveDifference(grf, written);
    if (!difference.empty()) {
      *why = "the written file does not read back as the archive in memory: " + difference;
      return false;
    }
    return !keepBackup || KeepBackup(path, *why);
  };
  if (!grf.WriteTo(path, &error, check)) {
    error = "cannot save '" + path + "': " + error;
    return false;
  }
  std::snprintf(grf.path, sizeof grf.path, "%s", path.c_str());
  gSavedPaths.insert(path);
  return true;
}

void ResetSaveHistory() {
  gSavedPaths.clear();
}
