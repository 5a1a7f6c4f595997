/*
 * Builds a level with its textures for the export tests and reads exported glTF files back.
 * WriteGeneratedLevel fills a SceneBuilder and a PidBuilder side by side; a material finds its
 * texture by name, so the names given to AddTexture and to Material have to agree. ReadGlb hands
 * the images to LoadPng, which turns them into 8-bit RGBA that tests can compare with decoded
 * texels. The small helpers after it pick out object nodes, read their extras and turn vectors by
 * a node's quaternion.
 */
#include "export/export_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "image/image.h"

namespace {

// Red equals the index, so no two entries are alike and a wrongly decoded texel shows up: entry
// 100 is (100, 155, 244), the blue being 500 modulo 256.
std::vector<PaletteEntry> Ramp() {
  std::vector<PaletteEntry> entries;
  for (int i = 0; i < 256; ++i) {
    entries.push_back(Colour(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                             static_cast<uint8_t>((i * 5) % 256)));
  }
  return entries;
}

void AddTexture(PidBuilder& textures, const std::string& name, int width, int height, uint32_t bits,
                uint32_t transparent, uint32_t flags = 0) {
  TextureSpec layout;
  layout.width = width;
  layout.height = height;
  layout.bitsPerTexel = bits;
  layout.transparent = transparent;
  layout.flags = flags;
  // Refers to the ramp, which has to be the first palette added.
  layout.palette = 0;
  layout.key = TextureKey(FloatBits(1.0f), name, "");
  layout.lowBits = bits == 16 ? 0x2A5 : 0;
  std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // 16-bit texels keep six bits of index; transparent ones get holes of index 0.
      int index = (x * 7 + y * 13 + 1) % (bits == 16 ? 64 : 256);
      // The holes are blocks of 2 x 2 texels in diagonal rows: (0, 0) and (1, 1) become 0, while
      // (2, 0) keeps 2 * 7 + 1 = 15.
      if (transparent && (x / 2 + y / 2) % 3 == 0) index = 0;
      indices[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(index);
    }
  }
  textures.AddTexture(layout, indices);
}

// A box of two kind-2 faces: a textured quad (material 0) and an untextured triangle (1).
Geometry2Spec TwoFaces() {
  Geometry2Spec g = QuadGeometry(1, 0, 2);
  // The quad has positions 0 to 3, so this tip is position 4, the one top refers to.
  g.positions.push_back({0, 0, 2});
  Vertex2Spec top;
  top.positionIndex = 4;
  // Unit length: 0.36 + 0.64 = 1.
  top.normal = {0, 0.6f, 0.8f};
  g.vertices = {g.vertices[0], g.vertices[1], g.vertices[2], g.vertices[3], top, top};
  Face2Spec side;
  side.corners = {0, 1, 4};
  side.material = 1;
  g.faces[0].material = 0;
  g.faces.push_back(side);
  return g;
}

}  // namespace

bool WriteGeneratedLevel(const std::string& folder, const std::string& name) {
  SceneBuilder level;
  PidBuilder textures;
  textures.AddPalette(Ramp());
  AddTexture(textures, "gen\\brick", 16, 16, 8, 0);
  AddTexture(textures, "gen\\leaves", 16, 16, 8, 1);
  AddTexture(textures, "gen\\deep", 12, 20, 16, 0);
  AddTexture(textures, "gen\\grass", 32, 32, 8, 0);
  AddTexture(textures, "gen\\sand", 16, 16, 8, 1);
  AddTexture(textures, "gen\\special", 8, 8, 8, 0, kSpecialTextureFlags);

  // The order of this list is what the face's material number counts in. No texture is added under
  // the name "none", so material 1 stays untextured.
  uint32_t box =
      level.AddObject2("box", TwoFaces(), {level.Material("gen\\brick"), level.Material("none")});
  Geometry1Spec bush;
  bush.positions = {{0, 0, 0}, {1, 0, 2}, {-1, 0, 2}, {0, 1, 1}};
  bush.faces = {{0, 1, 2}, {0, 2, 3}};
  Mapping1Spec bushMapping;
  // These coordinates stay within [0, 1], which is why the material test expects a clamped sampler
  // for the leaves.
  bushMapping.texCoords = {{0.5f, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
  bushMapping.triangles = {{0, 1, 2}, {0, 2, 3}};
  bushMapping.materials = {0, 0};
  uint32_t bushBlock =
      level.AddObject1("bush", bush, {level.Material("gen\\leaves")}, &bushMapping);
  Geometry1Spec rock;
  rock.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  rock.faces = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  uint32_t rockBlock = level.AddObject1("rock", rock, {}, nullptr);
  uint32_t deep = level.AddObject2("deep", QuadGeometry(2, 1), {level.Material("gen\\deep")});
  Geometry2Spec signGeometry = TwoFaces();
  // The numbers of TwoFaces are swapped: the triangle takes the special material, which is not
  // drawn, and the quad takes the brick, so part of the sign remains visible.
  signGeometry.faces[1].material = 0;
  signGeometry.faces[0].material = 1;
  uint32_t sign = level.AddObject2("sign", signGeometry,
                                   {level.Material("gen\\special"), level.Material("gen\\brick")});
  uint32_t tile = level.AddObject2("tile", QuadGeometry(10, 0, 3), {level.Material("gen\\grass")});
  uint32_t patch = level.AddObject2("patch", QuadGeometry(4), {level.Material("gen\\sand")});
  uint32_t marker = level.AddObject2("marker", QuadGeometry(0.5f), {});

  auto props = [&](std::vector<Property> p) {
    p.insert(p.begin(), Property::Of("Diffuse", 1.0f));
    return AddProperties(level.values, p);
  };
  auto instance = [&](std::vector<Property> p) {
    // props then puts Diffuse in front, so the final order is Diffuse, Class, Visible and the
    // caller's own properties.
    p.insert(p.begin(), {Property::Of("Class", "CInstance"), Property::Of("Visible", true)});
    return props(p);
  };
  level.Place(box, "box", {0, 5, 0}, instance({}), 1.5f, {0.1f, 0.2f, 0.3f});
  level.Place(bushBlock, "bush", {3, 3, 0}, instance({Property::Of("AlwaysFace", true)}));
  level.Place(rockBlock, "rock", {-3, 2, 0}, instance({}), 2, {0, 0, -1.2f});
  level.Place(deep, "deep", {5, -2, 1}, instance({Property::Of("Unlit", true)}));
  // The second placement of the block "box"; the tests expect both nodes to use one mesh.
  level.Place(box, "box again", {8, 8, 0}, instance({}));
  level.Place(sign, "sign", {-5, -5, 0}, instance({}), 1, {3.0f, 0, 1.0f});
  level.Place(marker, "start", {1, -10, 2}, props({Property::Of("Class", "Player")}), 1,
              {0, 0, 0.5f});
  level.Place(marker, "sun", {}, props({Property::Of("Class", "CLightDirectional")}), 1,
              {2.5f, 0.4f, 0});
  // The height is the key of the layer: 1, 2 and 3 make three layers, the first with two tiles.
  auto tileOf = [&](int height) {
    return props({Property::Of("Class", "CTerrainObj"), Property::Of("Height", height)});
  };
  level.Place(tile, "grass west", {-10, 0, 0}, tileOf(1));
  level.Place(tile, "grass east", {10, 0, 0}, tileOf(1));
  level.Place(patch, "sand", {0, 0, 0}, tileOf(2));
  level.Place(patch, "sand far", {12, 6, 0}, tileOf(3), 1, {0, 0, 0.7f});
  // Finish comes after the last Place and before Save.
  level.Finish();
  const std::string base = folder + "/" + name;
  return level.Save(base + ".grf") && textures.Save(base + "-130.pid", base + "-130.swp");
}

namespace {

bool LoadPng(tinygltf::Image* image, const int, std::string* err, std::string*, int, int,
             const unsigned char* bytes, int size, void*) {
  RgbaImage picture;
  std::string error;
  if (!DecodePng(std::vector<uint8_t>(bytes, bytes + size), picture, error)) {
    // The error pointer may be null; returning false is what reports the failure.
    if (err) *err += error;
    return false;
  }
  image->width = picture.width;
  image->height = picture.height;
  image->component = 4;
  image->bits = 8;
  image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  image->image = std::move(picture.rgba);
  return true;
}

}  // namespace

bool ReadGlb(const std::string& path, tinygltf::Model& model, std::string& error) {
  tinygltf::TinyGLTF reader;
  reader.SetImageLoader(LoadPng, nullptr);
  std::string warning;
  // A name of just ".gltf" has no stem and is read as binary.
  const bool json = path.size() > 5 && path.compare(path.size() - 5, 5, ".gltf") == 0;
  bool ok = json ? reader.LoadASCIIFromFile(&model, &error, &warning, path)
                 : reader.LoadBinaryFromFile(&model, &error, &warning, path);
  // A warning counts as a failure, and its text goes into error so that the test can print it.
  if (!warning.empty()) error += " (warning: " + warning + ")";
  return ok && warning.empty();
}

std::vector<const tinygltf::Node*> ObjectNodes(const tinygltf::Model& model) {
  std::vector<const tinygltf::Node*> nodes;
  for (const tinygltf::Node& node : model.nodes) {
    // The pointers lead into model.nodes, so they hold as long as the model lives and its nodes
    // are not added to or removed.
    if (node.extras.IsObject() && node.extras.Has("id")) nodes.push_back(&node);
  }
  return nodes;
}

int ExtraInt(const tinygltf::Node& node, const std::string& key) {
  const tinygltf::Value& value = node.extras.Get(key);
  // -1 stands for a missing key and also for a number stored as a real, such as 7.0.
  return value.IsInt() ? value.Get<int>() : -1;
}

void Rotate(const std::vector<double>& q, const double v[3], double out[3]) {
  // v + 2w (u × v) + 2 u × (u × v), u the vector part.
  double ux = q[0], uy = q[1], uz = q[2], w = q[3];
  // t is 2 (u × v). For a quarter turn about z, q = (0, 0, 0.707, 0.707) and v = (1, 0, 0) give t
  // = (0, 1.414, 0) and the result (0, 1, 0).
  double tx = 2 * (uy * v[2] - uz * v[1]);
  double ty = 2 * (uz * v[0] - ux * v[2]);
  double tz = 2 * (ux * v[1] - uy * v[0]);
  out[0] = v[0] + w * tx + (uy * tz - uz * ty);
  out[1] = v[1] + w * ty + (uz * tx - ux * tz);
  out[2] = v[2] + w * tz + (ux * ty - uy * tx);
}
