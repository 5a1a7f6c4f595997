// The real program on the demo level: File > "Export Level…" and "Export Selected Object…"
// through their shortcuts, the save dialog and the box, on a private virtual X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "demolevel.h"
#include "export/export_fixture.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

TEST(ExportEndToEnd, TheMenuCommandsWriteTheLevelAndTheClickedObject) {
  const fs::path dir = fs::current_path() / "menu";
  fs::remove_all(dir);
  std::string error;
  ASSERT_TRUE(WriteDemoLevel(dir.string(), error)) << error;
  const fs::path level = dir / "level.glb", object = dir / "object.glb";
  const std::string command = "cd '" + dir.string() + "' && XDG_CONFIG_HOME='" +
                              (dir / "config").string() + "' timeout 120 '" + VV_SOURCE_DIR +
                              "/tests/e2e/with_xvfb.sh' '" + VV_SOURCE_DIR +
                              "/tests/export/drive_export.sh' '" + VV_BINARY_DIR + "/veldview' '" +
                              (dir / "demo-130.swp").string() + "' '" + level.string() + "' '" +
                              object.string() + "' >out.txt 2>err.txt";
  int status = std::system(command.c_str());
  const std::string out = ReadFile(dir / "out.txt"), err = ReadFile(dir / "err.txt");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << err;
  EXPECT_NE(out.find("box: Export Level"), std::string::npos) << out;
  EXPECT_NE(out.find("box: Export Selected Object"), std::string::npos) << out;

  tinygltf::Model model;
  ASSERT_TRUE(ReadGlb(level.string(), model, error)) << error;
  EXPECT_GT(ObjectNodes(model).size(), 20u);
  ASSERT_TRUE(ReadGlb(object.string(), model, error)) << error;
  ASSERT_EQ(ObjectNodes(model).size(), 1u);
  EXPECT_EQ(ObjectNodes(model)[0]->name, "Monument");  // the object in the middle of the view
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().filename().string().find(".glb."), std::string::npos)
        << "temporary file left: " << entry.path();
  }
}

}  // namespace
