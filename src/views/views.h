// What the View menu shows and hides, the statistics window's text and the texture catalogue.
// Headless: the windows that show these live in the platform; the commands in the program.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "ui/ui.h"

class SceneObject;
class TextureEntry;

// ---- Show and hide ----------------------------------------------------------------------------
// A hidden object is taken out of gSceneObjects (a hidden layer out of gTerrainLayers, a hidden
// sky out of gSkyTexture) and kept here, so nothing draws, picks or bakes it; showing it puts it
// back where it was.

// The classes whose region entries become placed objects, in the order the menu lists them.
inline const char* const kObjectClasses[] = {"CInstance", "CAnimal", "CSky"};
constexpr int kObjectClassCount = 3;

// The class the object was built from: its "Class" property, "CInstance" without properties.
std::string ObjectClass(const SceneObject& object);

class HiddenScene {
 public:
  std::map<std::string, std::vector<SceneObject*>> objects;  // by class, in scene order
  std::map<int32_t, std::vector<SceneObject*>> layers;       // by layer key
  std::unique_ptr<TextureEntry> sky;
  bool skyHidden = false;
  bool terrainHidden = false;  // the program stops drawing the terrain
};
extern HiddenScene gHidden;

// The classes of kObjectClasses that objects of the scene have, shown or hidden, in that order.
std::vector<std::string> ClassesInScene();
bool IsClassShown(const std::string& className);
void SetClassShown(const std::string& className, bool shown);
bool IsHidden(const SceneObject* object);

// The layer keys of the scene, shown or hidden, ascending.
std::vector<int32_t> TerrainLayerKeys();
bool IsTerrainLayerShown(int32_t key);
// Also asks the terrain to bake the textures it holds again.
void SetTerrainLayerShown(int32_t key, bool shown);

// Whether the level has a sky, shown or hidden.
bool SkyInScene();
void SetSkyShown(bool shown);

// Puts every hidden object, layer and the sky back (before the scene is released).
void ShowEverything();
// Forgets what is hidden without putting it back, closes the statistics (tests).
void ResetViews();

// ---- View menu --------------------------------------------------------------------------------

constexpr int kCmdStatistics = 41100;
constexpr int kCmdTextures = 41101;
constexpr int kCmdShowSky = 41110;
constexpr int kCmdShowTerrain = 41111;
constexpr int kCmdShowClassFirst = 41120;  // + index in kObjectClasses
constexpr int kCmdShowLayerFirst = 41140;  // + index in TerrainLayerKeys()
constexpr int kMaxLayerEntries = 60;       // layers beyond these have no entry

class MenuEntry {
 public:
  int command = 0;  // 0: a separator
  std::string text;
  std::string shortcut;  // in the portable text form, e.g. "Ctrl+T"
  bool checkable = false;
  bool checked = false;
};

// The View menu's commands that open its windows.
std::vector<MenuEntry> ViewWindowEntries();
// The View menu's check items for the scene as it is now: one per object class present, the
// sky, the terrain (while it is on) and each terrain layer.
std::vector<MenuEntry> ShowHideEntries();

// Opens the windows of the View menu (modeless, owned by the main window); the platform's.
class ViewWindowHost {
 public:
  virtual ~ViewWindowHost() = default;
  // A window showing StatisticsText(), refreshed every second; it calls StatisticsClosed()
  // when it closes.
  virtual void OpenStatisticsWindow() = 0;
  // A window listing DescribeTextureRecord() of every record of pid.
  virtual void OpenTextureBrowser() = 0;
  // The level's files are about to be released: the texture windows close.
  virtual void LevelClosing() = 0;
};
void SetViewWindowHost(ViewWindowHost* host);
ViewWindowHost* TheViewWindowHost();  // null: no windows (headless)

// ---- Statistics -------------------------------------------------------------------------------

// The text window the per-frame statistics lines are written to while the statistics window is
// open: ClearStatsWindow starts each frame, so it also counts the frames.
class StatisticsRecorder : public RecordingTextWindow {
 public:
  long long frames = 0;
  void SetText(const std::string& newText) override;
};
extern StatisticsRecorder gStatisticsRecorder;

// Makes gStatsWnd the recorder, so the frames write their statistics lines.
void StatisticsOpened();
// Stops the recording: the statistics lines cost only the null test again.
void StatisticsClosed();

// The last frame's statistics lines, the counters and the frames per second measured since the
// previous call (now in seconds, as TimeNow gives it).
std::string StatisticsText(double now);

// ---- Texture catalogue ------------------------------------------------------------------------

class TextureFacts {
 public:
  int record = -1;
  int32_t width = 0, height = 0;  // of the decoded picture, else as the record says
  uint32_t bitsPerTexel = 0;
  bool transparent = false;  // palette index 0 is see-through
  int32_t palette = 0;
  uint32_t key = 0;
  uint32_t level = 0;
  bool decoded = false;
  std::string refusal;  // why the record cannot be a texture, when not decoded
  size_t transparentTexels = 0;
};

// Decodes record as the viewer does (GetTexels). The facts are filled either way; picture only
// when the record decodes.
bool DescribeTextureRecord(int record, TextureFacts& facts, RgbaImage& picture);
// Lines about the record: "#12", "64 x 32, 8 bit" and "transparent" when it is, or "#12",
// "refused: bad size".
std::string TextureCaption(const TextureFacts& facts);
// The picture with its see-through texels over a grey checkerboard of cell x cell squares.
RgbaImage OnCheckerboard(const RgbaImage& picture, int cell);
