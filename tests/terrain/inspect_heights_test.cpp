// veldview-inspect heights on levels written by the level and scene writers.

#include <cmath>
#include <filesystem>

#include "scene/json.h"
#include "scene/level_fixture.h"

namespace {

// Narrows the parsed number to float, so the tests compare heights in the precision the grid
// stores.
float F(const Json& v) {
  return static_cast<float>(v.number);
}

class InspectHeightsTest : public InspectTest {
 protected:
  // A player start at (10, 20, 30), a flat plate at height 7 under it, another at height 15
  // 190 units east and a terrain-surface tile, which takes no part in the heights.
  void SaveLevel(const std::string& name) {
    uint32_t plate = level->AddObject2("plate", QuadGeometry(4), {});
    uint32_t tile = level->AddObject2("tile", QuadGeometry(20, 1), {});
    auto props = [&](std::vector<Property> p) { return AddProperties(level->values, p); };
    level->Place(plate, "low", {10, 20, 7});
    level->Place(plate, "high", {200, 20, 15});
    // At height 40 the tile lies above both plates, so if it were measured it could lift the
    // filled cells past the upper bound of 15 tested below.
    level->Place(tile, "ground", {0, 0, 40},
                 props({Property::Of("Class", "CTerrainObj"), Property::Of("Height", 1)}));
    // The start stands right over the low plate, so a sample of 7 there is the plate's height and
    // not the start's 30.
    level->Place(plate, "start", {10, 20, 30}, props({Property::Of("Class", "Player")}));
    level->Finish();
    ASSERT_TRUE(level->Save(folder + "/" + name + ".grf"));
    // The tests pass only the .swp path, whose -130 suffix the .grf name lacks.
    ASSERT_TRUE(textures.Save(folder + "/" + name + "-130.pid", folder + "/" + name + "-130.swp"));
  }
};

TEST_F(InspectHeightsTest, AnswersAtThePointsOfAWrittenLevel) {
  SaveLevel("delta");
  // The points use both spellings of the option. The third is off the grid: heights repeat every
  // 2048 units, so x -3000.5 reads the same as -952.5, inside the range from -1014 to 1034.
  ASSERT_EQ(Inspect("heights '" + folder + "/delta-130.swp' --at 10,20 --at=200,20 --at -3000.5,7"),
            0)
      << err;
  Json heights;
  std::string error;
  ASSERT_TRUE(ParseJson(out, heights, error)) << error << "\n" << out;
  Json schema;
  ASSERT_TRUE(ParseJson(R"({"centre": "number[3]", "origin": "number[2]", "samples": [
      {"x": "number", "y": "number", "height": "number", "normal": "number[3]"}]})",
                        schema, error));
  EXPECT_EQ(CheckSchema(heights, schema), "");
  EXPECT_EQ(F(heights["centre"][0]), 10);
  EXPECT_EQ(F(heights["centre"][2]), 30);
  // The grid spans 2048 units centred on the start, so its origin lies 1024 below it on each axis.
  EXPECT_EQ(F(heights["origin"][0]), 10 - 1024);
  EXPECT_EQ(F(heights["origin"][1]), 20 - 1024);
  const Json& samples = heights["samples"];
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(F(samples[0]["x"]), 10);
  // Exact comparison works because the point falls on a cell, (10 + 1014) / 2 = 512, and hole
  // filling leaves measured cells unchanged.
  EXPECT_EQ(F(samples[0]["height"]), 7);
  EXPECT_EQ(F(samples[1]["height"]), 15);
  // No object was measured here, so the height is a blend of the plates' 7 and 15.
  float far = F(samples[2]["height"]);
  EXPECT_GT(far, 7);
  EXPECT_LT(far, 15);
  for (size_t i = 0; i < samples.size(); ++i) {
    const Json& n = samples[i]["normal"];
    float length = std::sqrt(F(n[0]) * F(n[0]) + F(n[1]) * F(n[1]) + F(n[2]) * F(n[2]));
    EXPECT_NEAR(length, 1, 1e-5) << i;
    EXPECT_GT(F(n[2]), 0.5f) << i;
  }
}

TEST_F(InspectHeightsTest, RefusesMissingOrBadPoints) {
  SaveLevel("epsilon");
  const std::string level = "'" + folder + "/epsilon-130.swp'";
  EXPECT_EQ(Inspect("heights " + level), 2);
  EXPECT_NE(err.find("no --at X,Y given"), std::string::npos) << err;
  // Covers a missing half, text, a third number and a value that parses but is not finite.
  for (const char* bad : {"1", "1,", "x,2", "1,2,3", "1,nan", ",2"}) {
    EXPECT_EQ(Inspect("heights " + level + " --at " + bad), 2) << bad;
    EXPECT_NE(err.find("--at needs X,Y"), std::string::npos) << bad << ": " << err;
    EXPECT_EQ(out, "") << bad;
  }
  // The point is valid here, so only the unknown option can cause the refusal.
  EXPECT_EQ(Inspect("heights " + level + " --at 1,2 --what"), 2);
  EXPECT_NE(err.find("unknown option '--what'"), std::string::npos) << err;
}

// Without the .grf the exit code is 1, not the 2 of a usage error, and the output is still
// parseable JSON with one sample per point.
TEST_F(InspectHeightsTest, AFailedLoadStillAnswers) {
  SaveLevel("zeta");
  std::filesystem::remove(folder + "/zeta.grf");
  EXPECT_EQ(Inspect("heights '" + folder + "/zeta-130.swp' --at 1,2"), 1);
  Json heights;
  std::string error;
  ASSERT_TRUE(ParseJson(out, heights, error)) << error << "\n" << out;
  EXPECT_EQ(heights["samples"].size(), 1u);
  EXPECT_NE(err.find("ERROR"), std::string::npos) << err;
}

}  // namespace
