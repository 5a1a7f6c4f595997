/*
 * Turns paths whose letter case may not match the disk into ones that Linux can open. ResolvePath
 * walks a path component by component, probing the exact name first and scanning the parent
 * directory only when that fails. DirectoryExists and FileExists send their argument through it
 * before asking the system, so each call reads the disk afresh.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "location/location.h"

namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EntryExists(const std::string& path) {
  // lstat does not follow links, so a dangling symbolic link still counts as an exact match.
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The entry of directory whose name equals name apart from letter case; empty when none.
std::string FindEntryIgnoringCase(const std::string& directory, std::string_view name) {
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (!listing) return std::string();
  std::string best;
  while (const dirent* entry = readdir(listing)) {
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    // readdir gives no fixed order; keeping the smallest match makes the choice repeatable, so
    // ALPHA.swp wins over Alpha.swp.
    if (EqualsIgnoringCase(candidate, name) && (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  closedir(listing);
  return best;
}

}  // namespace

std::vector<std::string_view> SplitNonEmpty(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // A piece reaching the end sets start to size + 1, which ends the loop. "a//b" split at "/"
  // gives "a" and "b".
  while (start <= text.size()) {
    size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + '/' + name;
}

std::string ResolvePath(const std::string& path) {
  if (path.empty()) return path;
  std::string resolved = path.front() == '/' ? "/" : "";
  bool searching = true;
  for (std::string_view part : SplitNonEmpty(path, "/")) {
    // Taken before the slash is added; it stays empty for a relative path's first component, which
    // FindEntryIgnoringCase reads as the current directory.
    std::string parent = resolved;
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    std::string exact = resolved + std::string(part);
    if (searching && part != "." && part != ".." && !EntryExists(exact)) {
      std::string match = FindEntryIgnoringCase(parent, part);
      if (match.empty()) {
        // Nothing below a missing component can exist, so further directory scans are skipped.
        searching = false;
      } else {
        exact = resolved + match;
      }
    }
    resolved = exact;
  }
  if (path.back() == '/' && resolved.back() != '/') resolved += '/';
  return resolved;
}

bool DirectoryExists(const std::string& path) {
  if (path.empty()) return false;
  const std::string resolved = ResolvePath(path);
  struct stat info;
  return stat(resolved.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         access(resolved.c_str(), X_OK) == 0;
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  // Non-blocking, so that a named pipe is refused instead of waited on.
  int fd = open(ResolvePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  // Querying the open descriptor ties the answer to the file actually opened, even if the path is
  // replaced meanwhile.
  bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  return regular;
}
