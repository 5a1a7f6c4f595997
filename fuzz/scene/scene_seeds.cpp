// Seeds for the scene targets, made with the scene writers.
#include <string>

#include "scene_fuzz_input.h"
#include "seeds.h"

namespace {

// Builds starting inputs for the value table, region walk and object loading targets. WalkTable
// supplies property lists to the first two, and the region writer ties them to the objects of
// AddWalkObjects. The object writer combines two small shapes with materials whose name handles
// must match the harness's archive. Each input has to follow the byte layout its target reads, or
// it would be split into the wrong blocks.
bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteFileBytes(path, bytes);
}

// A value table with every type and the property lists of the walk's region entries.
class WalkTable {
 public:
  ValueTableWriter values;
  // Indexes of the property lists within values. Region entries store them as propertiesIndex, so
  // they hold only for a table built from this same writer.
  int32_t instance, sky, terrain, animal, player, light;

  WalkTable() {
    values.Empty("Nothing");
    values.ListWithCount("Empty", -1);
    instance =
        AddProperties(values, {Property::Of("Class", "CInstance"), Property::Of("Visible", true),
                               Property::Of("Unlit", true), Property::Of("Diffuse", 0.5f)});
    sky = AddProperties(values, {Property::Of("Class", "CSky")});
    terrain = AddProperties(values, {Property::Of("Class", "CTerrainObj"),
                                     Property::Of("Height", static_cast<int32_t>(2))});
    animal =
        AddProperties(values, {Property::Of("Class", "CAnimal"), Property::Of("Mesh", "tree")});
    player = AddProperties(values, {Property::Of("Class", "Player")});
    light = AddProperties(values, {Property::Of("Class", "CLightDirectional")});
  }
};

bool WriteValueTableSeeds(const std::string& folder) {
  WalkTable table;
  return Write(folder + "/properties", table.values.Build()) &&
         Write(folder + "/empty", ValueTableWriter().Build());
}

bool WriteRegionWalkSeeds(const std::string& folder) {
  WalkTable table;
  SceneBuilder level;
  WalkObjects objects = AddWalkObjects(level);
  uint32_t box = objects.box, tree = objects.tree, ground = objects.ground;
  auto entry = [](uint32_t handle, int32_t properties, Vector3 position) {
    RegionEntry e;
    e.objectHandle = handle;
    e.position = position;
    e.rotation = Vector3(0.1f, 0.2f, 0.3f);
    e.propertiesIndex = properties;
    // A negative index means no property list: -1 gives 0 here, while index 0 would still give 1.
    e.hasProperties = properties >= 0 ? 1 : 0;
    return e;
  };
  // Each property list is used once and two entries have none; the last names 77 instead of a
  // handle AddWalkObjects returned.
  std::vector<RegionEntry> region = {
      entry(box, -1, {1, 2, 3}),        entry(box, table.instance, {4, 5, 6}),
      entry(tree, table.animal, {}),    entry(box, table.sky, {}),
      entry(ground, table.terrain, {}), entry(box, table.player, {9, 9, 9}),
      entry(box, table.light, {}),      entry(77, -1, {}),
  };
  ByteWriter input;
  Bytes values = table.values.Build();
  Bytes regionBlock = BuildRegion(region);
  input.U32(static_cast<uint32_t>(values.size())).Bytes(values).Bytes(regionBlock);
  ByteWriter textured;
  // Bit 31 says that a region length and textures follow: a 100-byte table is written as
  // 0x80000064 and masked back to 100. Without the bit the region runs to the end of the input, so
  // the plain seed stores no length for it.
  textured.U32(static_cast<uint32_t>(values.size()) | kFuzzWalkHasTextures).Bytes(values);
  textured.U32(static_cast<uint32_t>(regionBlock.size())).Bytes(regionBlock);
  textured.Bytes(TextureFuzzInput(LargeFuzzTextures()));
  return Write(folder + "/level", input.bytes) &&
         Write(folder + "/level-large-textures", textured.bytes);
}

bool WriteLoadObjectSeeds(const std::string& folder) {
  // The symbol handles of the texture names as the harness's archive interns them.
  GrfBuilder archive;
  const std::vector<uint8_t> none[3];
  // Has to run before the lookups below, so that the names get the same handles as in the harness.
  // The blocks can stay empty because only the symbols matter here.
  AddFuzzObjectBlocks(archive, true, none);
  auto symbol = [&](const char* name) { return static_cast<uint32_t>(archive.Symbol(name)); };
  MaterialSpec wall;
  wall.nameSymbol = symbol("tex\\wall");
  MaterialSpec leaves;
  leaves.nameSymbol = symbol("leaves");
  leaves.suffixASymbol = symbol("_a");
  leaves.suffixBSymbol = symbol("_b");
  Bytes materials = BuildMaterialBlock({wall, leaves});

  Geometry2Spec polygons;
  // The faces share no vertex: the quad takes 0 to 3, the pentagon 4 to 8. The u values climb by
  // 0.2 up to 1.6, past 1.
  for (uint32_t i = 0; i < 9; ++i) {
    polygons.positions.push_back(Vector3(static_cast<float>(i), 1, 0));
    Vertex2Spec v;
    v.positionIndex = i;
    v.u = static_cast<float>(i) * 0.2f;
    polygons.vertices.push_back(v);
  }
  Face2Spec quad, pentagon;
  quad.corners = {0, 1, 2, 3};
  quad.texFlags = 4;
  pentagon.corners = {4, 5, 6, 7, 8};
  pentagon.material = 1;
  polygons.faces = {quad, pentagon};

  Geometry1Spec bare;
  bare.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
  bare.faces = {{0, 1, 2}, {1, 3, 2}};
  Mapping1Spec mapping;
  mapping.texCoords = {{0, 0}, {1.5f, 0}, {0, 1}, {1, 1}};
  mapping.triangles = {{0, 1, 2}, {1, 3, 2}};
  // One index per triangle into the material block: the first gets wall, the second leaves.
  mapping.materials = {0, 1};

  // The mappings name kFuzzMaterialBlock because the harness adds the material block at that
  // handle. The bare seeds clear the mapping flag and leave both blocks empty.
  return Write(folder + "/kind2", ObjectFuzzInput(true, BuildGeometry2(polygons),
                                                  BuildMapping2(kFuzzMaterialBlock), materials)) &&
         Write(folder + "/kind2-bare",
               ObjectFuzzInput(false, BuildGeometry2(QuadGeometry(2)), {}, {})) &&
         Write(folder + "/kind1",
               ObjectFuzzInput(true, BuildGeometry1(bare),
                               BuildMapping1(kFuzzMaterialBlock, mapping), materials)) &&
         Write(folder + "/kind1-bare", ObjectFuzzInput(false, BuildGeometry1(bare), {}, {})) &&
         Write(
             folder + "/kind1-large-textures",
             ObjectFuzzInput(true, BuildGeometry1(bare), BuildMapping1(kFuzzMaterialBlock, mapping),
                             materials, TextureFuzzInput(LargeFuzzTextures())));
}

const SeedWriter gValueTableSeeds("fuzz_valuetable", WriteValueTableSeeds);
const SeedWriter gRegionWalkSeeds("fuzz_region_walk", WriteRegionWalkSeeds);
const SeedWriter gLoadObjectSeeds("fuzz_load_object", WriteLoadObjectSeeds);

}  // namespace
