// Recovery files of unsaved changes: the edited archive, written every few minutes into the
// settings folder with a note of the level it belongs to, and offered back at the next load of
// that level after a run that did not end normally.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/app.h"
#include "core/safefile.h"
#include "edit/edit.h"
#include "formats/formats.h"
#include "level/level.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMinutesKey = "Editing/RecoveryMinutes";
constexpr double kDefaultMinutes = 2;
constexpr const char* kIntervalVariable = "VELDVIEW_RECOVERY_SECONDS";
constexpr const char* kRestoreTitle = "Restore Unsaved Changes";
constexpr const char* kNoteHeader = "VeldView recovery 1";

// gWritten and gWrittenPath change together; DropRecovery removes files only while gWritten is
// true, so a file of another run that was merely found stays on disk.
bool gWritten = false;         // this run wrote the level's recovery file, or restored it
std::string gWrittenPath;      // that archive
double gUnsavedSince = -1;     // since when changes wait for a recovery file; -1: none wait
double gIntervalSeconds = -1;  // -1 until read

// What the recovery archive belongs to: the level's files (absolute), the stamp of the GRF the
// changes were made on, when it was written and by which process.
class RecoveryNote {
 public:
  std::string level, grf, pid, swp;
  uint64_t baseSize = 0;
  int64_t baseModified = 0;
  long long written = 0;  // seconds since 1970
  long long process = 0;
};

// The whole text has to be the number: "2.5" passes, while "2 min" fails because the reading stops
// at the space, and an empty text fails because there are no digits.
bool ParseNumber(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, out);
  return error == std::errc() && at == end;
}

template <typename Integer>
bool ParseInteger(const std::string& text, Integer& out) {
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, out);
  return error == std::errc() && at == end;
}

// The environment variable in seconds comes before the setting in minutes. Text that is no number
// or is negative falls through to the next source, at last to 2 minutes, that is 120 seconds. Zero
// is a valid value and stops KeepRecovery from writing. The result is kept, so a changed setting
// counts only after ResetRecovery.
double IntervalSeconds() {
  if (gIntervalSeconds >= 0) return gIntervalSeconds;
  double value = 0;
  const char* variable = std::getenv(kIntervalVariable);
  if (variable && ParseNumber(variable, value) && value >= 0) return gIntervalSeconds = value;
  if (ParseNumber(ThePlatform().ReadSetting(kMinutesKey), value) && value >= 0)
    return gIntervalSeconds = value * 60;
  return gIntervalSeconds = kDefaultMinutes * 60;
}

// Gives one spelling of a path: "maps/../a.grf" opened from /games becomes "/games/a.grf".
// RecoveryPath hashes the result and OfferRecovery compares it with the note, so both have to go
// through here.
std::string Absolute(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

// The hash becomes part of a file name that a later run has to find again, so its result must stay
// the same between runs and builds; std::hash does not promise that. The multiplication wraps at
// 64 bits, as the algorithm expects.
uint64_t Fnv1a(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// The level's name as a part of a file name.
std::string FileNamePart(const std::string& name) {
  std::string part;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    // Several names can end up the same, "a b" and "a.b" both as "a_b"; the hash of the paths in
    // RecoveryPath tells their files apart.
    part += plain ? c : '_';
  }
  return part.empty() ? "level" : part;
}

std::string NotePath(const std::string& archive) {
  return fs::path(archive).replace_extension(".info").string();
}

// Values on one line: a backslash and a line feed escaped.
std::string Escaped(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// Reads from left to right and takes each escape as a pair, so an escaped backslash followed by
// the letter n stays a backslash and an n and does not become a line feed. A single backslash at
// the very end is kept.
std::string Unescaped(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    out += value[++i] == 'n' ? '\n' : value[i];
  }
  return out;
}

std::string FormatNote(const RecoveryNote& note) {
  std::string text = std::string(kNoteHeader) + "\n";
  auto line = [&](const char* key, const std::string& value) {
    text += std::string(key) + " " + Escaped(value) + "\n";
  };
  line("level", note.level);
  line("grf", note.grf);
  line("pid", note.pid);
  line("swp", note.swp);
  line("base-size", std::to_string(note.baseSize));
  line("base-modified", std::to_string(note.baseModified));
  line("written", std::to_string(note.written));
  line("process", std::to_string(note.process));
  return text;
}

// Reads what FormatNote writes. Keys it does not know are skipped and missing ones keep their
// defaults, except that a note without a GRF path is refused. One number that does not parse
// refuses the whole note, as does a line without a space; an empty value still has the space after
// its key.
bool ParseNote(const std::string& text, RecoveryNote& note) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kNoteHeader) return false;
  bool numbers = true;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) return false;
    const std::string key = line.substr(0, space), value = Unescaped(line.substr(space + 1));
    if (key == "level") note.level = value;
    if (key == "grf") note.grf = value;
    if (key == "pid") note.pid = value;
    if (key == "swp") note.swp = value;
    if (key == "base-size") numbers &= ParseInteger(value, note.baseSize);
    if (key == "base-modified") numbers &= ParseInteger(value, note.baseModified);
    if (key == "written") numbers &= ParseInteger(value, note.written);
    if (key == "process") numbers &= ParseInteger(value, note.process);
  }
  return numbers && !note.grf.empty();
}

RecoveryNote NoteOfLevel() {
  RecoveryNote note;
  note.level = gLevelName;
  note.grf = Absolute(gGrfPath);
  note.pid = Absolute(gPidPath);
  note.swp = Absolute(gSwpPath);
  // The stamp recorded for the loaded level, not that of the file as it is now: AskToRestore
  // compares it with the disk to see whether the GRF changed after that.
  const FileStamp base = LoadedGrfStamp();
  note.baseSize = base.size;
  note.baseModified = base.modified;
  note.written = static_cast<long long>(std::time(nullptr));
  note.process = static_cast<long long>(getpid());
  return note;
}

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string ProcessName(long long process) {
  std::string name;
  ReadText("/proc/" + (process ? std::to_string(process) : std::string("self")) + "/comm", name);
  return name;
}

// Another viewer that is still running wrote it (it keeps it up to date itself).
bool WrittenByARunningViewer(long long process) {
  if (process <= 0 || process == static_cast<long long>(getpid())) return false;
  // Signal 0 is not delivered and only tests whether the process exists. EPERM means that it does
  // exist but belongs to another user.
  if (kill(static_cast<pid_t>(process), 0) != 0 && errno != EPERM) return false;
  // The system gives process numbers out again, so after a crash the number may belong to some
  // other program; the names tell them apart. Process 0 stands for this one.
  return ProcessName(process) == ProcessName(0);
}

void RemoveRecoveryFiles(const std::string& archive) {
  std::error_code ignored;
  fs::remove(archive, ignored);
  fs::remove(NotePath(archive), ignored);
}

std::string LocalTimeText(long long seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

bool AskToRestore(const RecoveryNote& note) {
  const FileStamp grfNow = StampOfFile(gGrfPath);
  const bool stale = grfNow.size != note.baseSize || grfNow.modified != note.baseModified;
  std::string text = "VeldView did not end normally while the level '" + gLevelName +
                     "' had changes that were not saved. They were kept in a recovery file at " +
                     LocalTimeText(note.written) + ".\n";
  if (stale)
    text +=
        "The level's GRF file has changed on disk since; saving the restored changes would "
        "replace that change.\n";
  text += "Restore them? The level's files stay as they are until you save.";
  const int answer = ThePlatform().MessageBox(
      text, kRestoreTitle, kBoxYesNo | kBoxIconExclamation | kBoxOwnedByMainWindow);
  // A key let go while the box is open may never be reported to the main window, so no key is left
  // marked as held.
  std::fill(std::begin(gKeys), std::end(gKeys), false);
  return answer == kIdYes;
}

void Restore(const std::string& archive, const RecoveryNote& note) {
  GrfFile recovered;
  // Tried in a side object first, because LoadLevelAgain releases the level in memory before it
  // loads.
  if (!recovered.Load(archive.c_str())) {
    const std::string why = "The recovery file '" + archive + "' cannot be loaded (" +
                            recovered.loadError + "); it is removed.";
    LogMessage("\n *** %s ***", why.c_str());
    RemoveRecoveryFiles(archive);
    ThePlatform().MessageBox(why, kRestoreTitle, kBoxOk | kBoxIconStop | kBoxOwnedByMainWindow);
    return;
  }
  LogMessage("\nRestoring the unsaved changes from '%s'", archive.c_str());
  // LoadLevelAgain sets gGrfPath to the archive only during the load and then puts the level's own
  // path back, so the level does not take on the recovery file's path.
  if (!LoadLevelAgain(archive)) {
    // The level's own files loaded a moment ago; the file stays for a later try.
    LoadLevelAgain("");
    ShowStatus("The recovered changes could not be restored (see debuglog.txt)");
    return;
  }
  // Has to follow the load. A level that counts as unchanged would make the next KeepRecovery call
  // DropRecovery, which would delete the file just restored.
  ThePlatform().History().MarkUnsaved();
  // Ours from now on: written again with the next changes, removed with them.
  gWritten = true;
  gWrittenPath = archive;
  ShowLevelTitle();
  ShowStatus("Restored the unsaved changes of " + LocalTimeText(note.written));
}

}  // namespace

std::string RecoveryPath() {
  const std::string folder = ThePlatform().SettingsFolder();
  if (folder.empty() || gGrfPath.empty()) return "";
  char hash[17];
  // The line feeds keep the paths apart in the hash, so moving characters from the end of one path
  // to the start of the next gives another text.
  const std::string level =
      Absolute(gGrfPath) + "\n" + Absolute(gPidPath) + "\n" + Absolute(gSwpPath);
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(level)));
  return (fs::path(folder) / ("recovery-" + FileNamePart(gLevelName) + "-" + hash + ".grf"))
      .string();
}

bool WriteRecovery() {
  const std::string archive = RecoveryPath();
  if (archive.empty()) return false;
  std::error_code ignored;
  fs::create_directories(fs::path(archive).parent_path(), ignored);
  // Loads the temporary file again and compares it with the archive in memory; any text in why
  // counts as a failure.
  auto check = [](const std::string& tempPath, std::string* why) {
    GrfFile written;
    if (!written.Load(tempPath.c_str())) {
      *why = "the written file does not load again: " + written.loadError;
      return false;
    }
    *why = ArchiveDifference(grf, written);
    return why->empty();
  };
  std::string error;
  const std::string note = FormatNote(NoteOfLevel());
  // The archive goes first and the note is written only when that succeeded. OfferRecovery needs
  // both, so a first archive without its note is not offered. On failure gWritten and gWrittenPath
  // stay as they were.
  if (!grf.WriteTo(archive, &error, check) ||
      !WriteFileSafely(NotePath(archive), std::vector<uint8_t>(note.begin(), note.end()), &error)) {
    LogMessage("\n *** The recovery file '%s' could not be written: %s ***", archive.c_str(),
               error.c_str());
    ShowStatus("Recovery file not written (see debuglog.txt)");
    return false;
  }
  // A level saved under another name leaves the file of its old name.
  if (gWritten && gWrittenPath != archive) RemoveRecoveryFiles(gWrittenPath);
  gWritten = true;
  gWrittenPath = archive;
  LogMessage("\nRecovery file written: '%s'", archive.c_str());
  return true;
}

// The first call that finds changes only starts the clock. With 120 seconds and changes first seen
// at 10, calls before 130 return, the one at 130 writes, and the next file is due at 250 if
// changes are still unsaved.
void KeepRecovery(double now) {
  if (!HasUnsavedChanges()) {
    // Undone back to the files on disk: nothing to recover.
    DropRecovery();
    return;
  }
  const double interval = IntervalSeconds();
  if (interval <= 0) return;
  if (gUnsavedSince < 0) gUnsavedSince = now;
  if (now - gUnsavedSince < interval) return;
  // Set before the outcome is known, so a write that fails is tried again after a full interval
  // and not at every call.
  gUnsavedSince = now;
  WriteRecovery();
}

void DropRecovery() {
  gUnsavedSince = -1;
  if (!gWritten) return;
  RemoveRecoveryFiles(gWrittenPath);
  LogMessage("\nRecovery file removed: '%s'", gWrittenPath.c_str());
  gWritten = false;
  gWrittenPath.clear();
}

void OfferRecovery() {
  const std::string archive = RecoveryPath();
  // The file this run wrote or restored is its own and is not offered back, for instance after a
  // reload.
  if (archive.empty() || !gLevelLoaded || (gWritten && archive == gWrittenPath)) return;
  std::string text;
  if (!ReadText(NotePath(archive), text) || !fs::exists(archive)) return;
  RecoveryNote note;
  if (!ParseNote(text, note)) {
    LogMessage("\nWARNING: the recovery note '%s' cannot be read; it is ignored.",
               NotePath(archive).c_str());
    return;
  }
  // Another level whose paths share the name's hash, or a viewer that still edits it.
  if (note.grf != Absolute(gGrfPath) || note.pid != Absolute(gPidPath) ||
      note.swp != Absolute(gSwpPath) || WrittenByARunningViewer(note.process))
    return;
  // A run with a set number of frames gets no question; both files stay for a later start.
  if (gRunOptions.frames > 0) {
    LogMessage("\nA recovery file of unsaved changes is kept for the next start: '%s'",
               archive.c_str());
    std::fprintf(stderr,
                 "veldview: unsaved changes of '%s' are kept in '%s'; start without "
                 "--frames to restore them\n",
                 gLevelName.c_str(), archive.c_str());
    return;
  }
  // Any answer but Yes deletes the archive and its note for good.
  if (!AskToRestore(note)) {
    RemoveRecoveryFiles(archive);
    LogMessage("\nRecovery file discarded: '%s'", archive.c_str());
    return;
  }
  Restore(archive, note);
}

// Forgets the state but leaves the files on disk, unlike DropRecovery.
void ResetRecovery() {
  gWritten = false;
  gWrittenPath.clear();
  gUnsavedSince = -1;
  gIntervalSeconds = -1;
}
