// The demo level: a small original level written with the project's level writers, with its
// textures generated here. The run command builds it so that a new user sees a level at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "levelkit/levelkit.h"
#include "math/mathlib.h"
#include "scenekit/scenekit.h"

constexpr const char* kDemoLevelName = "demo";
constexpr const char* kGeneratedLevelName = "bench";

// Where things stand, for the tests that look at the level. The objects' feet make the ground
// (the terrain's heights come from the flat parts of the objects): the square in front of the
// player lies at kDemoGround, hills rise behind it under flat-topped outcrops of rock.
constexpr float kDemoGround = 2;
constexpr Vector3 kDemoPlayerStart(0, -20, kDemoGround + 2.2f);  // looking along +y
constexpr Vector3 kDemoHouse(-11, 6, kDemoGround + 0.5f);
constexpr Vector3 kDemoTower(13, 16, kDemoGround + 1.5f);
constexpr Vector3 kDemoMonument(0, 6, kDemoGround);  // untextured, in the middle of the view
constexpr Vector3 kDemoTree(-3, 1, kDemoGround);     // the nearest tree, left of the monument
constexpr float kDemoTreeCrownBottom = 3.0f;
constexpr float kDemoTreeCrownTop = 8.0f;
constexpr float kDemoTreeCrownRadius = 2.6f;

// A texture of the level: its name (the material's texture name), palette and indices.
class DemoTexture {
 public:
  std::string name;
  int side = 128;
  uint32_t bitsPerTexel = 8;
  bool transparent = false;
  std::vector<PaletteEntry> palette;
  std::vector<uint8_t> indices;  // side x side, row 0 first
};

// The textures, generated from fixed seeds: the same bytes on every run.
std::vector<DemoTexture> DemoTextures();

// Fills level (objects, value table, region) and textures (palettes and records).
void BuildDemoLevel(SceneBuilder& level, PidBuilder& textures);

// Writes the level into folder as the game lays out its files, with the viewer's settings file
// that points at them:
//   folder/data/demo.grf, folder/data/demo-130.pid   (the data directory: "Data Drive" + data/)
//   folder/demo-130.swp                              (the installation directory)
//   folder/config/Quellmark/Veldmoor.conf            (for XDG_CONFIG_HOME=folder/config)
// Creates the folders it needs. False with error set when a file cannot be written.
bool WriteDemoLevel(const std::string& folder, std::string& error);

// Writes a level's files into folder in the layout above, with its settings file.
bool WriteLevelFiles(const std::string& folder, const std::string& name, SceneBuilder& level,
                     PidBuilder& textures, std::string& error);
// Points the viewer's level (gLevelName and its three paths) at level name as WriteLevelFiles
// wrote it into folder.
void UseLevelFiles(const std::string& folder, const std::string& name);

// A generated level of objects placed objects (rows of 300, 4 units apart, from the origin along
// +x and +y), over one model per ten objects, alternately of kind 1 and kind 2, each with two of
// 64 textures of 32 x 32 texels (every eighth one transparent). With terrain, an 8 x 8 grid of
// 32-unit tiles from the origin lies under them, in terrain layers 1 and 2 by turns.
void BuildGeneratedLevel(int objects, SceneBuilder& level, PidBuilder& textures,
                         bool terrain = false);
// Loads the generated level's archive and texture directory into grf and pid from memory; the
// bytes of each size are built once per program (benchmarks load them again and again).
void LoadGeneratedLevel(int objects, bool terrain);
// The generated level named kGeneratedLevelName, written as WriteDemoLevel writes the demo level.
bool WriteGeneratedLevel(const std::string& folder, int objects, std::string& error,
                         bool terrain = false);
