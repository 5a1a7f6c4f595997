// Finding the three files of one level: registry values, open-file dialogs, the name check.
#pragma once

#include <string>
#include <string_view>
#include <vector>

extern std::string gLevelName;
extern std::string gGrfPath;
extern std::string gPidPath;
extern std::string gSwpPath;

// An SWP path given on the command line; when set it takes the place of the first SWP dialog.
extern std::string gCommandLineSwp;

// Sets the four globals above. False when the user cancelled a dialog.
bool SelectLevelFiles();

// Empties the five globals.
void ResetLocation();

// ---- Files beside the SWP ---------------------------------------------------------------------

// fileName beside the SWP file, else in a data folder beside it (letter case ignored); empty
// when neither exists.
std::string FindBesideSwp(const std::string& swpPath, const std::string& fileName);
// The GRF and PID files of the level of swpPath without dialogs or boxes: in the data
// directory of the registry values (else the installation directory), else beside the SWP file
// or in data/ beside it. A file found nowhere gets its name beside the SWP file.
void FindLevelFiles(const std::string& swpPath, std::string& grfPath, std::string& pidPath);

// ---- The steps of the selection ---------------------------------------------------------------

// A value of the game's registry key: from the viewer's settings file, else from the Wine
// prefix's HKEY_LOCAL_MACHINE (plain and Wow6432Node), a Windows drive path translated through
// the prefix's dosdevices. Empty, with a warning on the log, when the key or value is missing or
// the value does not fit the registry read's 128 bytes (terminator included).
std::string ReadRegistryString(const std::string& keyPath, const std::string& valueName);

// Both resolve the path case-insensitively first (ResolvePath). An empty path does not exist.
bool DirectoryExists(const std::string& path);  // a directory that may be entered
bool FileExists(const std::string& path);       // a regular file that may be read

// The platform's open-file dialog (existing files only); the empty string when cancelled.
std::string ChooseFile(const std::string& initialDirectory, const std::string& initialFileName,
                       const std::string& title, const std::string& filterDescription,
                       const std::string& filterPattern);

// alpha from C:\game\data\alpha-130.swp: the file's name after the last '\' or '/', up to its
// last '-', or else its last '.'.
std::string LevelBaseName(const std::string& path);
// Everything up to the last '\' (else '/'), kept, in ASCII lower case: d:\data\ from
// D:\Data\Alpha.grf.
std::string DirectoryOf(const std::string& path);
// The three level names agree, ignoring letter case.
bool LevelNamesMatch(const std::string& grfPath, const std::string& pidPath,
                     const std::string& swpPath);

// ---- Linux paths ------------------------------------------------------------------------------

// Each component that does not exist under its exact name is replaced by an entry of its
// directory with the same name in another letter case (the smallest such name when there are
// several); from the first component found neither way the rest is kept as written.
std::string ResolvePath(const std::string& path);
// directory + name with one '/' between them; just name when directory is empty.
std::string JoinPath(const std::string& directory, const std::string& name);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);  // ASCII letters only
// The non-empty pieces of text between any of the separator characters.
std::vector<std::string_view> SplitNonEmpty(std::string_view text, std::string_view separators);

// ---- Where the registry values come from ----------------------------------------------------

// $XDG_CONFIG_HOME/Quellmark/Veldmoor.conf (~/.config/... by default); empty without a home.
std::string SettingsFilePath();
// $WINEPREFIX, by default ~/.wine; empty without a home.
std::string WinePrefixPath();

enum class RegistryLookup { kNoKey, kNoValue, kFound };

// The settings file: INI text, the key path as the section (either separator, any case), the
// value name as the key. Quotes around the value are removed.
RegistryLookup FindSettingsValue(std::string_view text, std::string_view keyPath,
                                 std::string_view valueName, std::string& value);
// A Wine registry file (system.reg: keys relative to HKEY_LOCAL_MACHINE). Only string data
// counts as a value ("text", str(N):"text", hex(1|2|7):...); its escapes are decoded to UTF-8 and
// it ends at its first NUL. Text without Wine's header has no keys.
RegistryLookup FindWineRegistryValue(std::string_view text, std::string_view keyPath,
                                     std::string_view valueName, std::string& value);
// D:\Games\ to the directory the prefix maps drive d: to, followed by Games/; other values
// unchanged.
std::string WindowsPathToLinux(const std::string& value, const std::string& winePrefix);
