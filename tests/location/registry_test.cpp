/*
 * Covers how an install path is read from text and turned into a Linux path. The first tests give
 * registry and settings text straight to the two parsers, which report a missing key and a missing
 * value separately. The later ones write real files into the fixture's home and Wine prefix and
 * read through ReadRegistryString, which asks the settings file first, then Wine's registry, and
 * translates drive letters through the prefix's links. The log is compared as a whole, so an extra
 * warning fails a test too.
 */
#include "location_fixture.h"

namespace {

// The key as callers write it, with single backslashes. In system.reg each one is doubled, as in
// kKeyLine, and the letter case may differ. The number after the closing bracket is not part of
// the name.
const char kKey[] = "SOFTWARE\\Quellmark\\Veldmoor";
const char kHeader[] = "WINE REGISTRY Version 2\n";
const char kKeyLine[] = "[Software\\\\Quellmark\\\\Veldmoor] 1700000000\n";

class WineCase {
 public:
  // Becomes part of the test's name, so it must be unique in the table and hold only letters and
  // digits.
  const char* name;
  std::string text;  // system.reg as a whole
  const char* valueName;
  RegistryLookup lookup;
  std::string value;
};

void PrintTo(const WineCase& c, std::ostream* out) {
  *out << c.name;
}

class WineRegistryTest : public ::testing::TestWithParam<WineCase> {};

TEST_P(WineRegistryTest, FindsAndDecodesStringValues) {
  const WineCase& c = GetParam();
  // The output may be written only on kFound; this marker shows when a failed lookup changes it.
  std::string value = "untouched";
  EXPECT_EQ(FindWineRegistryValue(c.text, kKey, c.valueName, value), c.lookup);
  EXPECT_EQ(value, c.lookup == RegistryLookup::kFound ? c.value : "untouched");
}

// Puts the lines under a valid header and key, so that a case fails or succeeds by its value lines
// alone. The closing newline means that an unterminated string ends at a line end, not at the end
// of the text.
std::string InKey(const std::string& lines) {
  return kHeader + std::string(kKeyLine) + lines + "\n";
}

// In "Escapes", \x takes up to four hex digits: \x00e9 is one character, two bytes in UTF-8, while
// \x41z stops at the z and gives "Az". \101 is octal for 'A', and an unknown escape such as \[
// yields the character itself. The pair d83d, de00 joins to U+1F600; half a pair becomes U+FFFD.
// Hex data is UTF-16 with the low byte first, so 43,00 is 'C', and a backslash continues it on the
// next line. "Binary" passes its length of 8, because its first byte is a NUL that would otherwise
// end the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, WineRegistryTest,
    ::testing::Values(
        WineCase{"DrivePath", InKey("\"Data Drive\"=\"D:\\\\\""), "Data Drive",
                 RegistryLookup::kFound, "D:\\"},
        WineCase{
            "NamesIgnoreCase",
            kHeader + std::string("[software\\\\QUELLMARK\\\\veldmoor]\n\"DATA DRIVE\"=\"x\"\n"),
            "Data Drive", RegistryLookup::kFound, "x"},
        WineCase{"Escapes", InKey(R"("V"="a\\b\"c\x00e9\x41z\101\t\[")"), "V",
                 RegistryLookup::kFound,
                 "a\\b\"c\xC3\xA9"
                 "Az"
                 "A\t["},
        WineCase{"SurrogatePair", InKey(R"("V"="\xd83d\xde00!")"), "V", RegistryLookup::kFound,
                 "\xF0\x9F\x98\x80!"},
        WineCase{"LoneSurrogate", InKey(R"("V"="\xd83d!")"), "V", RegistryLookup::kFound,
                 "\xEF\xBF\xBD!"},
        WineCase{"EndsAtNul", InKey(R"("V"=str(7):"first\0second\0")"), "V", RegistryLookup::kFound,
                 "first"},
        WineCase{"ExpandString", InKey(R"("V"=str(2):"%ProgramFiles%\\Veldmoor")"), "V",
                 RegistryLookup::kFound, "%ProgramFiles%\\Veldmoor"},
        WineCase{"HexStringOverLines", InKey("\"V\"=hex(2):43,00,3a,00,\\\n  5c,00,e9,00,00,00"),
                 "V", RegistryLookup::kFound, "C:\\\xC3\xA9"},
        WineCase{
            "CrLfLines",
            "WINE REGISTRY Version 2\r\n[Software\\\\Quellmark\\\\Veldmoor]\r\n\"V\"=\"x\"\r\n",
            "V", RegistryLookup::kFound, "x"},
        WineCase{"FirstOccurrenceWins", InKey("\"V\"=\"one\"\n\"V\"=\"two\""), "V",
                 RegistryLookup::kFound, "one"},
        WineCase{"DwordIsNoText", InKey("\"V\"=dword:00000001"), "V", RegistryLookup::kNoValue, ""},
        WineCase{"UnterminatedString", InKey("\"V\"=\"D:\\\\"), "V", RegistryLookup::kNoValue, ""},
        WineCase{"BadHexByte", InKey("\"V\"=hex(1):4g,00"), "V", RegistryLookup::kNoValue, ""},
        WineCase{"OtherValue", InKey("\"Installed Directory\"=\"C:\\\\\""), "Data Drive",
                 RegistryLookup::kNoValue, ""},
        WineCase{"SubKeyIsAnotherKey",
                 kHeader + std::string("[Software\\\\Quellmark\\\\Veldmoor\\\\Sub]\n\"V\"=\"x\"\n"),
                 "V", RegistryLookup::kNoKey, ""},
        WineCase{"ValueOfTheNextKey", InKey("[Software\\\\Other]\n\"V\"=\"x\""), "V",
                 RegistryLookup::kNoValue, ""},
        WineCase{"UnterminatedKeyLine",
                 kHeader + std::string("[Software\\\\Quellmark\\\\Veldmoor\n\"V\"=\"x\"\n"), "V",
                 RegistryLookup::kNoKey, ""},
        WineCase{"NoHeader", std::string(kKeyLine) + "\"V\"=\"x\"\n", "V", RegistryLookup::kNoKey,
                 ""},
        WineCase{"EscapeAtLineEnd", InKey("\"V\"=\"abc\\"), "V", RegistryLookup::kNoValue, ""},
        WineCase{"Binary", kHeader + std::string("\0\xff[\\\n\"\\x", 8), "V",
                 RegistryLookup::kNoKey, ""}),
    [](const ::testing::TestParamInfo<WineCase>& info) { return std::string(info.param.name); });

// The first text packs the tolerated variations together: a byte order mark, a comment, a CRLF
// line end, blanks around name and value, and quotes, which are removed. In the last one the value
// stands under another section and the right section lacks its bracket, so the key counts as
// missing.
TEST(SettingsFile, SectionIsTheKeyPathWithEitherSeparatorAndAnyCase) {
  std::string value;
  EXPECT_EQ(FindSettingsValue("\xEF\xBB\xBF; comment\n[software/quellmark/VELDMOOR]\r\n"
                              "  data drive =  \"/mnt/disc/\" \n",
                              kKey, "Data Drive", value),
            RegistryLookup::kFound);
  EXPECT_EQ(value, "/mnt/disc/");
  EXPECT_EQ(FindSettingsValue("[SOFTWARE\\Quellmark\\Veldmoor]\nData Drive=/a/\n", kKey,
                              "Installed Directory", value),
            RegistryLookup::kNoValue);
  EXPECT_EQ(FindSettingsValue("[Other]\nData Drive=/a/\n[SOFTWARE\\Quellmark\\Veldmoor\n", kKey,
                              "Data Drive", value),
            RegistryLookup::kNoKey);
}

// These variables stay changed for the rest of the process; LocationTest sets all three again in
// its SetUp.
TEST(SettingsFile, DefaultLocationsFollowHome) {
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_CONFIG_HOME", "/etc/xdg/me", 1);
  setenv("WINEPREFIX", "/games/prefix/", 1);
  EXPECT_EQ(SettingsFilePath(), "/etc/xdg/me/Quellmark/Veldmoor.conf");
  EXPECT_EQ(WinePrefixPath(), "/games/prefix");
  // A relative XDG_CONFIG_HOME is ignored, as the base directory rules say.
  setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(SettingsFilePath(), "/home/someone/.config/Quellmark/Veldmoor.conf");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("WINEPREFIX");
  EXPECT_EQ(SettingsFilePath(), "/home/someone/.config/Quellmark/Veldmoor.conf");
  EXPECT_EQ(WinePrefixPath(), "/home/someone/.wine");
}

class RegistryReadTest : public LocationTest {
 protected:
  std::string Read(const char* valueName) { return ReadRegistryString(kKey, valueName); }
};

TEST_F(RegistryReadTest, SettingsFileComesFirstThenWine) {
  // The target is relative to the dosdevices folder, so it means wine/drive_c; the link may be
  // made before that folder exists.
  MapDrive('c', "../drive_c");
  Dir("wine/drive_c");
  WriteGameKey("\"Data Drive\"=\"C:\\\\\"\n\"Installed Directory\"=\"C:\\\\Veldmoor\"");
  WriteSettings("[SOFTWARE\\Quellmark\\Veldmoor]\nData Drive=~/disc/\n");

  EXPECT_EQ(Read("Data Drive"), Path("home/disc/"));
  WriteSettings("[SOFTWARE\\Quellmark\\Veldmoor]\nData Drive=~\n");
  // The rewritten file takes effect at the next read. HOME ends with a slash in the fixture, and
  // "~/disc/" above still gets just one.
  EXPECT_EQ(Read("Data Drive"), Path("home/"));
  EXPECT_EQ(Read("Installed Directory"), Path("wine/drive_c/Veldmoor"));
  // A value missing from the settings file but found in Wine's registry is no reason to warn.
  EXPECT_EQ(Log(), "");
}

TEST_F(RegistryReadTest, Wow6432NodeKeyIsRead) {
  // The lookup still asks for kKey, without the Wow6432Node part, which is where 32-bit programs'
  // keys lie in a 64-bit prefix.
  WriteSystemReg("[Software\\\\Wow6432Node\\\\Quellmark\\\\Veldmoor]\n\"Data Drive\"=\"/disc/\"\n");
  EXPECT_EQ(Read("Data Drive"), "/disc/");
}

TEST_F(RegistryReadTest, MissingKeyOrValueGivesEmptyTextAndAWarning) {
  EXPECT_EQ(Read("Data Drive"), "");
  EXPECT_EQ(Log(), "\nWARNING: registry key not found.");

  WriteGameKey("\"Installed Directory\"=\"/x/\"");
  EXPECT_EQ(Read("Data Drive"), "");
  EXPECT_EQ(Log(), "\nWARNING: registry key not found.\nWARNING: registry value not found.");
}

TEST_F(RegistryReadTest, ValueMustFitTheBufferWithItsTerminator) {
  // One slash and 126 letters make 127 characters, 128 with the terminator, which just fits. One
  // more letter is too many: the settings value is passed over, then Wine's too, and a single
  // warning follows.
  const std::string longest = "/" + std::string(126, 'a');
  WriteGameKey("\"Fits\"=\"" + longest + "\"\n\"TooLong\"=\"" + longest + "a\"");
  WriteSettings("[SOFTWARE\\Quellmark\\Veldmoor]\nTooLong=" + longest + "b\n");

  EXPECT_EQ(Read("Fits"), longest);
  EXPECT_EQ(Read("TooLong"), "");  // too long in both places
  EXPECT_EQ(Log(), "\nWARNING: registry value not found.");
}

TEST_F(RegistryReadTest, UnreadableRegistryFilesCountAsMissing) {
  const std::string registry = Path("wine/system.reg");
  // A directory, a pipe that nobody writes to, and a file over the size limit.
  Dir("wine/system.reg");
  EXPECT_EQ(Read("Data Drive"), "");
  std::filesystem::remove(registry);
  ASSERT_EQ(mkfifo(registry.c_str(), 0600), 0);
  EXPECT_EQ(Read("Data Drive"), "");
  std::filesystem::remove(registry);
  WriteGameKey("\"Data Drive\"=\"/disc/\"");
  // Extends the file with zeros to 65 MiB. The valid key is still at its start, so only the size
  // can make the read fail.
  ASSERT_EQ(truncate(registry.c_str(), off_t{65} << 20), 0);
  EXPECT_EQ(Read("Data Drive"), "");

  EXPECT_EQ(Log(),
            "\nWARNING: registry key not found.\nWARNING: registry key not found."
            "\nWARNING: registry key not found.");
}

TEST_F(RegistryReadTest, DrivePathsFollowTheDosdevicesLinks) {
  const std::string prefix = Path("wine");
  MapDrive('c', "../drive_c");
  MapDrive('d', Path("missing"));
  MapDrive('z', "/");
  Dir("wine/drive_c/Games");

  // The link is replaced by its target. Veldmoor does not exist, so its spelling and the final
  // separator are kept.
  EXPECT_EQ(WindowsPathToLinux("C:\\Games\\Veldmoor\\", prefix),
            Path("wine/drive_c/Games/Veldmoor/"));
  EXPECT_EQ(WindowsPathToLinux("c:/Games", prefix), Path("wine/drive_c/Games"));
  EXPECT_EQ(WindowsPathToLinux("Z:\\usr\\share", prefix), "/usr/share");
  EXPECT_EQ(WindowsPathToLinux("Z:", prefix), "/");
  // A disc drive without its disc: the link itself, which starts to work once it is there.
  EXPECT_EQ(WindowsPathToLinux("D:\\", prefix), Path("wine/dosdevices/d:/"));
  // No link exists for this letter at all, yet the result has the same form as for the dangling
  // one.
  EXPECT_EQ(WindowsPathToLinux("E:\\data", prefix), Path("wine/dosdevices/e:/data"));
  // None of these is a drive letter with a colon followed by a separator or the end, so they come
  // back unchanged. "C:data" is relative to the drive's current folder in Windows.
  for (const char* other : {"", "C", "C:data", "/mnt/disc/", "\\\\server\\share"}) {
    EXPECT_EQ(WindowsPathToLinux(other, prefix), other);
  }
}

}  // namespace
