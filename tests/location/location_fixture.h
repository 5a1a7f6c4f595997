// A temporary home with a settings directory and a Wine prefix, a fresh log and a scripted
// platform, for the tests of the level file location.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "location/location.h"
#include "platform/platform.h"
#include "test_files.h"
#include "ui/ui.h"

class LocationTest : public ::testing::Test {
 protected:
  std::string root;  // a real path
  HeadlessPlatform platform;

  void SetUp() override {
    std::string pattern = JoinPath(::testing::TempDir(), "vvlocXXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    char* real = realpath(pattern.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    root = real;
    free(real);
    setenv("HOME", Dir("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("WINEPREFIX", (root + "/wine").c_str(), 1);
    ASSERT_TRUE(OpenLogFile(Path("debuglog.txt").c_str()));
    SetPlatform(&platform);
    ResetLocation();
  }

  void TearDown() override {
    CloseLogFile();
    SetPlatform(nullptr);
    ResetLocation();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  std::string Path(const std::string& relative) const { return root + "/" + relative; }

  // Creates the directory (and its parents); returns its path with a trailing '/'.
  std::string Dir(const std::string& relative) const {
    std::filesystem::create_directories(Path(relative));
    return Path(relative) + "/";
  }

  // Creates the file (and its directory); returns its path.
  std::string Write(const std::string& relative, const std::string& text = "x") const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << text;
    return Path(relative);
  }

  std::string Log() const { return ReadFile(Path("debuglog.txt")); }

  void WriteSettings(const std::string& text) const {
    Write("config/Quellmark/Veldmoor.conf", text);
  }

  // system.reg with Wine's header and the given lines.
  void WriteSystemReg(const std::string& lines) const {
    Write(
        "wine/system.reg",
        "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n" + lines);
  }

  // The game's key as the installer leaves it, with the given value lines.
  void WriteGameKey(const std::string& values) const {
    WriteSystemReg("[Software\\\\Quellmark\\\\Veldmoor] 1700000000\n#time=1da2c3b4e5f6a7b\n" +
                   values + "\n");
  }

  // A dosdevices entry of the prefix, as Wine makes it: a symbolic link.
  void MapDrive(char letter, const std::string& target) const {
    Dir("wine/dosdevices");
    std::string link = Path("wine/dosdevices/") + letter + ":";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  }
};
