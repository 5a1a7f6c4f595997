// The demo level's objects and where they stand.
#include "demolevel.h"

#include <cmath>
#include <filesystem>

#include "geometry/geometry.h"
#include "location/location.h"
#include "shapes.h"

namespace {

constexpr float kPi = 3.14159265f;

// Repeats of a texture per world unit.
constexpr float kBrickRepeats = 0.25f;
constexpr float kRoofRepeats = 0.3f;
constexpr float kStoneRepeats = 0.2f;
constexpr float kBarkRepeats = 0.5f;

// Materials of an object, by texture name; a name without a texture leaves it untextured.
std::vector<MaterialSpec> Materials(SceneBuilder& level, const std::vector<std::string>& names) {
  std::vector<MaterialSpec> materials;
  for (const std::string& name : names) materials.push_back(level.Material(name));
  return materials;
}

std::vector<Vector3> Rectangle(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
  return {a, b, c, d};
}

// A house of brick with a tiled gable roof; its gable ends are pentagons.
Geometry2Spec House() {
  const float w = 4, d = 3, eaves = 4, ridge = 6.5f, overhang = 0.5f;
  const Vector3 inside(0, 0, 3);
  MeshBuilder mesh;
  mesh.Face(Rectangle({-w, -d, 0}, {w, -d, 0}, {w, d, 0}, {-w, d, 0}), 0, kBrickRepeats, inside);
  for (float y : {-d, d}) {
    mesh.Face(Rectangle({-w, y, 0}, {w, y, 0}, {w, y, eaves}, {-w, y, eaves}), 0, kBrickRepeats,
              inside);
  }
  for (float x : {-w, w}) {
    mesh.Face({{x, -d, 0}, {x, d, 0}, {x, d, eaves}, {x, 0, ridge}, {x, -d, eaves}}, 0,
              kBrickRepeats, inside);
  }
  // The roof slopes on past the walls; the slope's line through the eaves gives the drop.
  const float drop = (ridge - eaves) / d * overhang;
  for (float side : {-1.0f, 1.0f}) {
    float y = side * (d + overhang), z = eaves - drop;
    mesh.Face(Rectangle({-w - overhang, y, z}, {w + overhang, y, z}, {w + overhang, 0, ridge},
                        {-w - overhang, 0, ridge}),
              1, kRoofRepeats, Vector3(0, 0, 0));
  }
  return mesh.Finish();
}

// An octagonal stone tower with a pointed roof.
Geometry2Spec Tower() {
  const float radius = 3, height = 9, apex = 13;
  const Vector3 inside(0, 0, height / 2);
  MeshBuilder mesh;
  std::vector<Vector3> bottom = RegularPolygon(8, radius, 0);
  std::vector<Vector3> top = RegularPolygon(8, radius, height);
  mesh.Face(bottom, 0, kStoneRepeats, inside);
  for (int i = 0; i < 8; ++i) {
    int j = (i + 1) % 8;
    mesh.Face(Rectangle(bottom[i], bottom[j], top[j], top[i]), 0, kStoneRepeats, inside);
  }
  std::vector<Vector3> eaves = RegularPolygon(8, radius + 0.4f, height - 0.3f);
  for (int i = 0; i < 8; ++i) {
    int j = (i + 1) % 8;
    mesh.Face({eaves[i], eaves[j], {0, 0, apex}}, 1, kRoofRepeats, Vector3(0, 0, height));
  }
  return mesh.Finish();
}

// A boulder: a hexagonal frustum with jittered corners, its top a hexagon.
Geometry2Spec Rock(uint32_t seed) {
  const Vector3 inside(0, 0, 0.6f);
  std::vector<Vector3> bottom = RegularPolygon(6, 1.6f, 0, 0);
  std::vector<Vector3> top = RegularPolygon(6, 1.0f, 1.3f, 0.2f);
  for (int i = 0; i < 6; ++i) {
    float jitter = static_cast<float>((seed * 2654435761u >> (i * 4)) & 15) / 15.0f - 0.5f;
    bottom[i] = bottom[i] * (1 + 0.25f * jitter);
    top[i].z += 0.35f * jitter;
  }
  // The top's corners must stay in one plane: a tilt, not a jitter.
  for (Vector3& corner : top) corner.z = 1.3f + 0.15f * corner.x;
  MeshBuilder mesh;
  mesh.Face(bottom, 0, kStoneRepeats, inside);
  mesh.Face(top, 0, kStoneRepeats, inside);
  for (int i = 0; i < 6; ++i) {
    int j = (i + 1) % 6;
    mesh.Face(Rectangle(bottom[i], bottom[j], top[j], top[i]), 0, kStoneRepeats, inside);
  }
  return mesh.Finish();
}

// A tree: a hexagonal trunk of bark and a crown of crossed leaf planes, seen from both sides.
Geometry2Spec Tree() {
  MeshBuilder mesh;
  std::vector<Vector3> foot = RegularPolygon(6, 0.32f, 0);
  std::vector<Vector3> head = RegularPolygon(6, 0.22f, kDemoTreeCrownBottom + 1.5f);
  const Vector3 inside(0, 0, 1);
  mesh.Face(foot, 0, kBarkRepeats, inside);
  for (int i = 0; i < 6; ++i) {
    int j = (i + 1) % 6;
    mesh.Face(Rectangle(foot[i], foot[j], head[j], head[i]), 0, kBarkRepeats, inside);
  }
  const float r = kDemoTreeCrownRadius, low = kDemoTreeCrownBottom, high = kDemoTreeCrownTop;
  const std::vector<TexCoord> uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 3; ++i) {
    float angle = i * kPi / 3;
    Vector3 across(r * std::cos(angle), r * std::sin(angle), 0);
    mesh.TwoSided({Vector3(0, 0, low) - across, Vector3(0, 0, low) + across,
                   Vector3(0, 0, high) + across, Vector3(0, 0, high) - across},
                  uvs, 1);
  }
  const float middle = (low + high) / 2;
  mesh.TwoSided({{-r, -r, middle}, {r, -r, middle}, {r, r, middle}, {-r, r, middle}}, uvs, 1);
  return mesh.Finish();
}

// A flat sprite in the model's x-z plane, its front towards +y: drawn turned to the camera.
Geometry2Spec Billboard(float halfWidth, float height) {
  MeshBuilder mesh;
  mesh.Polygon(
      {{halfWidth, 0, 0}, {-halfWidth, 0, 0}, {-halfWidth, 0, height}, {halfWidth, 0, height}},
      {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, 0);
  return mesh.Finish();
}

// A tapering four-sided column with a pyramid cap, without texture.
Geometry2Spec Monument() {
  const float base = 1.3f, shoulder = 0.8f, shaft = 5, tip = 6.4f;
  const Vector3 inside(0, 0, 2);
  std::vector<Vector3> bottom = RegularPolygon(4, base, 0);
  std::vector<Vector3> top = RegularPolygon(4, shoulder, shaft);
  MeshBuilder mesh;
  mesh.Face(bottom, 0, 1, inside);
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) % 4;
    mesh.Face(Rectangle(bottom[i], bottom[j], top[j], top[i]), 0, 1, inside);
    mesh.Face({top[i], top[j], {0, 0, tip}}, 0, 1, inside);
  }
  return mesh.Finish();
}

// A flat-topped outcrop of rock: an octagonal frustum rising a little out of the ground. Its
// foot and its top are flat, so the terrain's heights take its foot's height around it.
Geometry2Spec Outcrop(float radius, float rise) {
  const Vector3 inside(0, 0, rise / 2);
  std::vector<Vector3> foot = RegularPolygon(8, radius, 0);
  std::vector<Vector3> top = RegularPolygon(8, radius * 0.8f, rise);
  MeshBuilder mesh;
  mesh.Face(top, 0, kStoneRepeats, inside);
  for (int i = 0; i < 8; ++i) {
    int j = (i + 1) % 8;
    mesh.Face(Rectangle(foot[i], foot[j], top[j], top[i]), 0, kStoneRepeats, inside);
  }
  return mesh.Finish();
}

// A ground tile of the terrain: halfX by halfY around its position, facing up.
Geometry2Spec Tile(float halfX, float halfY, float uRepeats, float vRepeats) {
  MeshBuilder mesh;
  mesh.Polygon({{-halfX, -halfY, 0}, {halfX, -halfY, 0}, {halfX, halfY, 0}, {-halfX, halfY, 0}},
               {{0, 0}, {uRepeats, 0}, {uRepeats, vRepeats}, {0, vRepeats}}, 0);
  return mesh.Finish();
}

void AddTextures(PidBuilder& textures) {
  for (const DemoTexture& texture : DemoTextures()) {
    TextureSpec layout;
    layout.width = texture.side;
    layout.height = texture.side;
    layout.bitsPerTexel = texture.bitsPerTexel;
    layout.lowBits = texture.bitsPerTexel == 16 ? 0x155 : 0;  // never part of the index
    layout.transparent = texture.transparent ? 1 : 0;
    layout.palette = textures.AddPalette(texture.palette);
    layout.key = TextureKey(FloatBits(1.0f), texture.name, "");
    // Objects use the 64-texel level, terrain tiles the full size.
    textures.AddTextureWithLevels(layout, texture.indices, 2);
  }
}

int32_t Instance(SceneBuilder& level, std::vector<Property> extra = {}) {
  std::vector<Property> properties = {Property::Of("Class", "CInstance"),
                                      Property::Of("Visible", true)};
  properties.insert(properties.end(), extra.begin(), extra.end());
  return AddProperties(level.values, properties);
}

int32_t OfClass(SceneBuilder& level, const char* className, std::vector<Property> extra = {}) {
  std::vector<Property> properties = {Property::Of("Class", className)};
  properties.insert(properties.end(), extra.begin(), extra.end());
  return AddProperties(level.values, properties);
}

}  // namespace

void BuildDemoLevel(SceneBuilder& level, PidBuilder& textures) {
  AddTextures(textures);

  uint32_t house =
      level.AddObject2("demo_house", House(), Materials(level, {"demo/brick", "demo/roof"}));
  uint32_t tower =
      level.AddObject2("demo_tower", Tower(), Materials(level, {"demo/stone", "demo/roof"}));
  uint32_t rocks[3];
  for (uint32_t i = 0; i < 3; ++i) {
    rocks[i] = level.AddObject2("demo_rock" + std::to_string(i + 1), Rock(i + 7),
                                Materials(level, {"demo/stone"}));
  }
  uint32_t tree =
      level.AddObject2("demo_tree", Tree(), Materials(level, {"demo/bark", "demo/leaves"}));
  uint32_t bush =
      level.AddObject2("demo_bush", Billboard(1.3f, 2.2f), Materials(level, {"demo/bush"}));
  uint32_t monument =
      level.AddObject2("demo_monument", Monument(), Materials(level, {"demo/marble"}));
  uint32_t outcrop =
      level.AddObject2("demo_outcrop", Outcrop(1, 0.12f), Materials(level, {"demo/stone"}));
  uint32_t sky =
      level.AddObject2("demo_sky", Tile(0.05f, 0.05f, 1, 1), Materials(level, {"demo/clouds"}));
  uint32_t grass =
      level.AddObject2("demo_grass", Tile(64, 64, 16, 16), Materials(level, {"demo/grass"}));
  uint32_t path =
      level.AddObject2("demo_path", Tile(3, 64, 1, 16), Materials(level, {"demo/path"}));
  uint32_t field =
      level.AddObject2("demo_field", Tile(6, 6, 1, 1), Materials(level, {"demo/field"}));
  uint32_t none = level.AddMainBlock("demo_marker", 0, 0);  // places without geometry

  level.Place(none, "PlayerStart", kDemoPlayerStart, OfClass(level, "Player"));
  // The light comes from behind the player's left shoulder and from high up.
  level.Place(none, "Sun", Vector3(0, 0, 50), OfClass(level, "CLightDirectional"), 1,
              Vector3(2.5f, 0, 2.36f));
  // The sky's own object is a speck far below the ground: too small to be drawn.
  level.Place(sky, "Sky", Vector3(0, 0, -40), OfClass(level, "CSky"));

  const float g = kDemoGround;
  const std::vector<Property> shadow = {Property::Of("Shadow", true)};
  level.Place(house, "House", kDemoHouse, Instance(level, shadow), 1, Vector3(0, 0, 0.35f));
  level.Place(tower, "Tower", kDemoTower, Instance(level, shadow), 1, Vector3(0, 0, 0.2f));
  level.Place(rocks[0], "Rock", Vector3(6, -6, g), Instance(level), 1.2f, Vector3(0, 0, 0.4f));
  level.Place(rocks[1], "Rock", Vector3(-7, -7, g), Instance(level), 0.8f, Vector3(0, 0, 1.9f));
  level.Place(rocks[2], "Rock", Vector3(20, 2, g + 0.6f), Instance(level), 1.6f,
              Vector3(0, 0, 3.0f));
  level.Place(monument, "Monument", kDemoMonument,
              Instance(level, {Property::Of("Diffuse", 1.0f), Property::Of("Tangible", true),
                               Property::Of("Name", "Old Monument")}));

  const Vector3 trees[] = {
      kDemoTree, {-20, 18, g + 1.2f}, {5, 24, g + 1.4f}, {24, 28, g + 2.6f}, {-26, 2, g + 0.4f}};
  const float treeScales[] = {1, 1.3f, 1.1f, 1.4f, 0.9f};
  for (size_t i = 0; i < std::size(trees); ++i) {
    level.Place(tree, "Tree", trees[i], Instance(level, shadow), treeScales[i],
                Vector3(0, 0, 0.7f * static_cast<float>(i)));
  }
  for (Vector3 position : {Vector3(4, -2, g), Vector3(-6, -4, g), Vector3(10, 6, g + 0.3f)}) {
    level.Place(bush, "Bush", position, Instance(level, {Property::Of("AlwaysFace", true)}));
  }

  // Hills behind the square and on its sides, a hollow on its left and gentle ground behind the
  // player: the outcrops' feet set the heights there.
  struct Hill {
    Vector3 foot;
    float radius;
  } hills[] = {{{-34, 40, g + 7}, 9},    {{2, 62, g + 10}, 11},  {{36, 46, g + 5}, 8},
               {{-42, -4, g + 3}, 6},    {{40, 8, g + 2.5f}, 6}, {{-17, -13, 0.4f}, 4},
               {{-6, -42, g + 0.5f}, 5}, {{22, -36, g + 1}, 5},  {{-36, -34, g + 1.5f}, 5},
               {{40, -40, g + 2}, 5}};
  for (const Hill& hill : hills) {
    level.Place(outcrop, "Outcrop", hill.foot, Instance(level, shadow), hill.radius);
  }

  // The ground as far as the eye reaches: grass tiles; a field laid over them in a second layer,
  // a path over both in a third.
  auto layer = [&](int32_t height) {
    return OfClass(level, "CTerrainObj", {Property::Of("Height", height)});
  };
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      level.Place(grass, "Grass", Vector3(-192.0f + 128 * i, -192.0f + 128 * j, 0), layer(1));
    }
  }
  level.Place(field, "Field", Vector3(4, -6, 0), layer(2), 1, Vector3(0, 0, 0.2f));
  for (int i = 0; i < 4; ++i) {
    level.Place(path, "Path", Vector3(0, -192.0f + 128 * i, 0), layer(3));
  }
  level.Finish();
}

void UseLevelFiles(const std::string& folder, const std::string& name) {
  gLevelName = name;
  gGrfPath = folder + "/data/" + name + ".grf";
  gPidPath = folder + "/data/" + name + "-130.pid";
  gSwpPath = folder + "/" + name + "-130.swp";
}

bool WriteLevelFiles(const std::string& folder, const std::string& name, SceneBuilder& level,
                     PidBuilder& textures, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code code;
  fs::path root = fs::absolute(folder, code).lexically_normal();
  if (!root.has_filename()) root = root.parent_path();  // no trailing separator
  const fs::path data = root / "data";
  const fs::path config = root / "config" / "Quellmark";
  fs::create_directories(data, code);
  if (!code) fs::create_directories(config, code);
  if (code) {
    error = "cannot create the folders under " + root.string() + ": " + code.message();
    return false;
  }
  const fs::path grf = data / (name + ".grf");
  const fs::path pidFile = data / (name + "-130.pid");
  const fs::path swp = root / (name + "-130.swp");
  if (!level.Save(grf.string())) {
    error = "cannot write " + grf.string();
    return false;
  }
  if (!textures.Save(pidFile.string(), swp.string())) {
    error = "cannot write " + pidFile.string() + " or " + swp.string();
    return false;
  }
  const std::string settings = "[SOFTWARE\\Quellmark\\Veldmoor]\nData Drive=" + root.string() +
                               "/\nInstalled Directory=" + root.string() + "/\n";
  const fs::path settingsFile = config / "Veldmoor.conf";
  if (!WriteFileBytes(settingsFile.string(),
                      std::vector<uint8_t>(settings.begin(), settings.end()))) {
    error = "cannot write " + settingsFile.string();
    return false;
  }
  return true;
}

bool WriteDemoLevel(const std::string& folder, std::string& error) {
  SceneBuilder level;
  PidBuilder textures;
  BuildDemoLevel(level, textures);
  return WriteLevelFiles(folder, kDemoLevelName, level, textures, error);
}
