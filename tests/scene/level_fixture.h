// A clean scene for every test: headless platform, empty archive and texture directory, scene
// and counters reset; levels are built in memory with the scene writers.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "levelkit/levelkit.h"
#include "location/location.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "scenekit/scenekit.h"
#include "test_files.h"

class LevelTest : public ::testing::Test {
 protected:
  HeadlessPlatform platform;
  std::unique_ptr<SceneBuilder> level = std::make_unique<SceneBuilder>();
  PidBuilder textures;

  void SetUp() override {
    platform = HeadlessPlatform();
    SetPlatform(&platform);
    ResetScene();
    grf.Clear();
    pid.Clear();
    pid.maxTextureSize = 64;
    ResetCounters();
    gLevelName.clear();
  }

  // A clean state and empty writers again, for tests that run a table of cases.
  void StartOver() {
    TearDown();
    SetUp();
    level = std::make_unique<SceneBuilder>();
    textures = PidBuilder();
  }

  void TearDown() override {
    ResetScene();
    grf.Clear();
    pid.Clear();
    SetPlatform(nullptr);
  }

  // Loads the archive built so far into grf and the textures into pid.
  void InstallArchive() {
    ASSERT_TRUE(level->Install()) << grf.loadError;
    std::vector<uint8_t> directory = textures.PidBytes();
    ASSERT_TRUE(pid.LoadFromMemory(directory.data(), directory.size())) << pid.loadError;
  }

  // Adds the value table and region, installs, and builds the scene.
  void BuildLevel(bool withValueTable = true) {
    level->Finish(withValueTable);
    InstallArchive();
    BuildScene();
  }

  // A texture record of 8 × 8 texels under key.
  int AddTexture(uint32_t key, uint32_t transparent = 0, uint32_t flags = 0, int side = 8) {
    TextureSpec layout;
    layout.width = side;
    layout.height = side;
    layout.key = key;
    layout.transparent = transparent;
    layout.flags = flags;
    return textures.AddTexture(layout, std::vector<uint8_t>(side * side, 1));
  }

  uint32_t KeyOf(float diffuse, const std::string& name, const std::string& suffix = "") {
    return TextureKey(FloatBits(diffuse), name, suffix);
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const HeadlessPlatform::Box& box : platform.boxes) texts.push_back(box.text);
    return texts;
  }
};

// Runs veldview-inspect on levels written into a folder of the test's own.
class InspectTest : public LevelTest {
 protected:
  std::string folder;
  std::string out, err;

  void SetUp() override {
    LevelTest::SetUp();
    folder = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }

  int Inspect(const std::string& arguments) {
    // The user's game settings and Wine prefix stay out of it.
    const std::string home = std::filesystem::absolute(folder).string();
    std::string command = "env XDG_CONFIG_HOME='" + home + "/config' WINEPREFIX='" + home +
                          "/no-wine' '" + VV_BINARY_DIR + "/tools/inspect/veldview-inspect' " +
                          arguments + " >'" + folder + "/out.json' 2>'" + folder + "/err.txt'";
    int status = std::system(command.c_str());
    out = ReadFile(folder + "/out.json");
    err = ReadFile(folder + "/err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};
