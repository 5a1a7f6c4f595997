// The export in this process under a comma-decimal locale: the file does not change with it.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <sstream>
#include <string>

#include "demolevel.h"
#include "export/export.h"
#include "export/export_fixture.h"
#include "level/level.h"
#include "terrain/terrain.h"

namespace {

// The C++ library's numbers (streams) with a comma, as the German locale writes them.
class CommaDecimal : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

class ExportLocaleTest : public InspectTest {
 protected:
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
    unsetenv("LOCPATH");
    KillModels();
    ResetTerrain();
    InspectTest::TearDown();
  }

  // German for the C library, from Debian's locale sources into the test's folder, and a comma
  // for the C++ library's streams: 1,5 for 1.5 in both.
  bool UseCommaLocale() {
    const std::string locales = std::filesystem::absolute(folder + "/locales").string();
    std::filesystem::create_directories(locales);
    const std::string localedef =
        "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(localedef.c_str()) != 0) return false;
    setenv("LOCPATH", locales.c_str(), 1);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return false;
    std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    char text[8];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    std::ostringstream stream;
    stream << 1.5;
    return std::string(text) == "1,5" && stream.str() == "1,5";
  }
};

// Every number of the file (positions, quaternions, the terrain's bounds and its error) is
// written with a '.' whatever the locale: the file under German is that under "C".
TEST_F(ExportLocaleTest, TheFileIsTheSameUnderACommaDecimalLocale) {
  std::string error;
  ASSERT_TRUE(WriteDemoLevel(folder + "/demo", error)) << error;
  UseLevelFiles(folder + "/demo", kDemoLevelName);
  ASSERT_TRUE(InitModels());
  ExportReport report;
  const std::string plain = folder + "/plain.glb", comma = folder + "/comma.glb";
  ASSERT_TRUE(ExportGltf(plain, ExportOptions(), report)) << report.error;
  ASSERT_TRUE(UseCommaLocale()) << "needs Debian's locales package";
  ASSERT_TRUE(ExportGltf(comma, ExportOptions(), report)) << report.error;

  std::vector<uint8_t> plainBytes, commaBytes;
  ASSERT_TRUE(ReadFileBytes(plain, plainBytes));
  ASSERT_TRUE(ReadFileBytes(comma, commaBytes));
  EXPECT_TRUE(plainBytes == commaBytes);
  const std::string text(commaBytes.begin(), commaBytes.end());
  EXPECT_NE(text.find("\"error_bound\":0.05,"), std::string::npos);
  tinygltf::Model model;
  ASSERT_TRUE(ReadGlb(comma, model, error)) << error;
  EXPECT_EQ(model.cameras.at(0).perspective.znear, double{0.2f});
}

}  // namespace
