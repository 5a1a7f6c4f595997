/*
 * Finds the three files of a level, starting from its SWP file. SelectLevelFiles is the
 * interactive way: it reads the registry paths, settles the data directory, takes the SWP path
 * from gCommandLineSwp or a dialog, derives the level name from it, and then settles GRF, PID and
 * SWP in that order. FindLevelFiles makes a similar search without dialogs and writes only to its
 * arguments. Both try the folder of the SWP file when the data directory lacks a file.
 */
#include "location/location.h"

#include "platform/platform.h"
#include "ui/ui.h"

// SelectLevelFiles fills these one after another, so a cancelled selection can leave them partly
// changed; a caller that needs the old values must save them first.
std::string gLevelName;
std::string gGrfPath;
std::string gPidPath;
std::string gSwpPath;
std::string gCommandLineSwp;

namespace {

const char kGameKey[] = "SOFTWARE\\Quellmark\\Veldmoor";

// One of the dialogs that offer a file that was not found.
class FileDialog {
 public:
  // Used in the log lines; the other three strings go to the file chooser.
  const char* kind;
  const char* title;
  const char* filterDescription;
  const char* filterPattern;
};

const FileDialog kGrfDialog{"GRF", "Load .GRF File", "GRF files", "*.grf"};
const FileDialog kPidDialog{"PID", "Load .PID File", "PID files", "*.pid"};
const FileDialog kSwpDialog{"SWP", "Load .SWP File", "SWP files", "*.swp"};

// The data path ("Data Drive" + data/) and the install path of the registry values.
void ReadGamePaths(std::string& dataPath, std::string& installPath) {
  dataPath = ReadRegistryString(kGameKey, "Data Drive");
  // A missing registry value stays empty and is not turned into a bare "data/" path.
  if (!dataPath.empty()) dataPath = ResolvePath(JoinPath(dataPath, "data/"));
  installPath = ResolvePath(ReadRegistryString(kGameKey, "Installed Directory"));
}

// A file missing from where it was looked for but lying beside the SWP file replaces path.
bool TakeFileBesideSwp(const FileDialog& dialog, const std::string& fileName, std::string& path) {
  // A file already at its expected place wins over one beside the SWP file. False means only that
  // path was not replaced, and SettleFile goes on with its normal check. gSwpPath must be set
  // before this is called.
  if (FileExists(path)) return false;
  const std::string beside = FindBesideSwp(gSwpPath, fileName);
  if (beside.empty()) return false;
  path = beside;
  LogMessage("\nChecking for %s file: '%s'... found beside the SWP file.", dialog.kind,
             path.c_str());
  return true;
}

// Keeps path when the file exists (or, with besideSwp, lies beside the SWP file),
// else lets the user choose it. False when cancelled.
bool SettleFile(const FileDialog& dialog, const std::string& initialDirectory,
                const std::string& initialFileName, std::string& path, bool besideSwp) {
  if (besideSwp && TakeFileBesideSwp(dialog, initialFileName, path)) return true;
  LogMessage("\nChecking for %s file: '%s'...", dialog.kind, path.c_str());
  if (FileExists(path)) {
    LogMessage(" found.");
    return true;
  }
  LogMessage(" not found.\n Attempting manual selection");
  path = ChooseFile(initialDirectory, initialFileName, dialog.title, dialog.filterDescription,
                    dialog.filterPattern);
  // An empty result means the dialog was cancelled. path has been overwritten by then, so the
  // earlier value is gone.
  if (path.empty()) {
    LogMessage("\n *** Manual %s select cancelled ***", dialog.kind);
    return false;
  }
  LogMessage("\n Manually selected file: '%s'", path.c_str());
  return true;
}

// Asks for the data directory until it exists or the user gives up; then the install
// directory stands in for it, whether or not that exists.
void WaitForDataDirectory(std::string& dataPath, const std::string& installPath) {
  // Each Retry tests the directory again, so the loop ends when it appears or when the user
  // cancels.
  while (!DirectoryExists(dataPath)) {
    LogMessage("\nData path '%s' not found.\n Attempting manual selection", dataPath.c_str());
    std::string text = "Datapath '" + dataPath +
                       "' not found. Please insert the Veldmoor CD and press RETRY, or press "
                       "CANCEL to select files manually";
    if (ThePlatform().MessageBox(text, "Veldmoor Data Drive Not Found", kBoxRetryCancel) !=
        kIdRetry) {
      LogMessage("\n *** Retry insert CD cancelled ***");
      dataPath = installPath;
      break;
    }
  }
  // The disc may have been inserted since the first look, with its own letter case.
  dataPath = ResolvePath(dataPath);
}

}  // namespace

void ResetLocation() {
  gLevelName.clear();
  gGrfPath.clear();
  gPidPath.clear();
  gSwpPath.clear();
  gCommandLineSwp.clear();
}

bool SelectLevelFiles() {
  LogMessage("\n\n    File Selection\n    ==============");
  std::string dataPath, installPath;
  ReadGamePaths(dataPath, installPath);
  LogMessage("\nRegistry settings:");
  LogMessage("\n Data path:    '%s'", dataPath.c_str());
  LogMessage("\n Install path: '%s'", installPath.c_str());
  LogMessage("\n");

  // A level given by path whose other two files lie beside it needs no data directory.
  std::string grfBeside, pidBeside;
  if (!gCommandLineSwp.empty()) {
    const std::string given = ResolvePath(gCommandLineSwp);
    const std::string name = LevelBaseName(given);
    // For a resolved path "levels/Moor-130.swp" the name is "Moor", and the files looked for are
    // "Moor.grf" and "Moor-130.pid", in levels/ and then in levels/data/.
    grfBeside = FindBesideSwp(given, name + ".grf");
    pidBeside = FindBesideSwp(given, name + "-130.pid");
  }
  // All three conditions are needed: with one file missing the data directory is still asked for,
  // and an existing data directory is used without a question. When the question is skipped,
  // dataPath stays as it was and SettleFile picks up the files beside the SWP file.
  if (!grfBeside.empty() && !pidBeside.empty() && !DirectoryExists(dataPath)) {
    LogMessage("\nData path '%s' not found; the level's files lie beside the SWP file.",
               dataPath.c_str());
  } else {
    WaitForDataDirectory(dataPath, installPath);
  }

  if (!gCommandLineSwp.empty()) {
    gSwpPath = ResolvePath(gCommandLineSwp);
  } else {
    gSwpPath =
        ChooseFile(installPath, "", "Load Veldmoor Level (needs .SWP file created by Veldmoor)",
                   "SWP files", "*.swp");
  }
  if (gSwpPath.empty()) {
    LogMessage("\n *** Initial SWP selection cancelled ***");
    return false;
  }

  // The SWP file alone decides the level name, from which the other two file names are made.
  gLevelName = LevelBaseName(gSwpPath);
  const std::string grfName = gLevelName + ".grf";
  const std::string pidName = gLevelName + "-130.pid";
  gGrfPath = ResolvePath(JoinPath(dataPath, grfName));
  gPidPath = ResolvePath(JoinPath(dataPath, pidName));

  // The GRF file has to be settled first, because the PID dialog opens in the folder where the GRF
  // file was found or chosen.
  if (!SettleFile(kGrfDialog, dataPath, grfName, gGrfPath, true)) return false;
  // DirectoryOf returns lower-case text, so its result goes through ResolvePath before it is used
  // as a folder.
  if (!SettleFile(kPidDialog, ResolvePath(DirectoryOf(gGrfPath)), pidName, gPidPath, true)) {
    return false;
  }
  // No search beside the SWP file here, as this is that file. The name with "-130.swp" is only
  // what the dialog suggests if gSwpPath does not exist.
  if (!SettleFile(kSwpDialog, installPath, gLevelName + "-130.swp", gSwpPath, false)) {
    return false;
  }

  // Names can differ after a manual choice. This only warns, and the selection still counts as
  // successful.
  if (!LevelNamesMatch(gGrfPath, gPidPath, gSwpPath)) {
    ThePlatform().MessageBox(
        "WARNING: file level names don't match. If the selected filesdon't represent the same "
        "level, VeldView may be unstable",
        "WARNING", kBoxOk);
    LogMessage("\n *** Level file names don't match ***");
  }
  return true;
}

std::string FindBesideSwp(const std::string& swpPath, const std::string& fileName) {
  const size_t slash = swpPath.rfind('/');
  // The folder keeps its final slash: "levels/Moor-130.swp" gives "levels/". A path without a
  // slash gives an empty folder. Only '/' is looked for, so callers pass paths in that form.
  const std::string folder = slash == std::string::npos ? "" : swpPath.substr(0, slash + 1);
  for (const std::string& candidate :
       {JoinPath(folder, fileName), JoinPath(JoinPath(folder, "data"), fileName)}) {
    // The SWP file's own folder comes before its data subfolder, and the first existing file is
    // returned.
    if (FileExists(candidate)) return ResolvePath(candidate);
  }
  return std::string();
}

void FindLevelFiles(const std::string& swpPath, std::string& grfPath, std::string& pidPath) {
  std::string dataPath, installPath;
  ReadGamePaths(dataPath, installPath);
  // Takes the install directory at once where SelectLevelFiles would ask the user.
  if (!DirectoryExists(dataPath)) dataPath = installPath;
  const size_t slash = swpPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : swpPath.substr(0, slash);
  const std::string name = LevelBaseName(swpPath);
  // Pairs each output path with its file name so that both go through the same three steps: the
  // data directory, beside the SWP file, then a plain path in the SWP file's folder.
  for (auto [path, fileName] :
       {std::pair{&grfPath, name + ".grf"}, {&pidPath, name + "-130.pid"}}) {
    *path = dataPath.empty() ? std::string() : ResolvePath(JoinPath(dataPath, fileName));
    if (FileExists(*path)) continue;
    *path = FindBesideSwp(swpPath, fileName);
    // Nothing was found, so the result names a place where no file exists; callers cannot take the
    // path as proof that the file is there.
    if (path->empty()) *path = JoinPath(folder, fileName);
  }
}

std::string ChooseFile(const std::string& initialDirectory, const std::string& initialFileName,
                       const std::string& title, const std::string& filterDescription,
                       const std::string& filterPattern) {
  return ThePlatform().ChooseFile(initialDirectory, initialFileName, title, filterDescription,
                                  filterPattern);
}

std::string LevelBaseName(const std::string& path) {
  // The file's own name: a '-' or '.' in a folder name does not count.
  const size_t separator = path.find_last_of("\\/");
  std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  // Cuts at the last '-', and at the last '.' only when there is no '-'. "Moor-130.pid" and
  // "Moor.grf" both give "Moor", which lets the names of the three files be compared.
  size_t end = name.rfind('-');
  if (end == std::string::npos) end = name.rfind('.');
  if (end != std::string::npos) name.erase(end);
  return name;
}

std::string DirectoryOf(const std::string& path) {
  // A backslash takes precedence, and '/' counts only in a path without one. The separator is kept
  // and the letters A to Z are lowered: "C:\Veld\Moor.grf" gives "c:\veld\". A path with no
  // separator comes back whole.
  size_t separator = path.rfind('\\');
  if (separator == std::string::npos) separator = path.rfind('/');
  std::string directory = separator == std::string::npos ? path : path.substr(0, separator + 1);
  for (char& c : directory) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return directory;
}

bool LevelNamesMatch(const std::string& grfPath, const std::string& pidPath,
                     const std::string& swpPath) {
  const std::string grf = LevelBaseName(grfPath);
  const std::string pid = LevelBaseName(pidPath);
  const std::string swp = LevelBaseName(swpPath);
  // Letter case is ignored, so "Moor.grf", "moor-130.pid" and "MOOR-130.swp" count as one level.
  return EqualsIgnoringCase(grf, pid) && EqualsIgnoringCase(grf, swp) &&
         EqualsIgnoringCase(swp, pid);
}
