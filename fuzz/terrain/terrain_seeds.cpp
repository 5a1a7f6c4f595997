// Seeds for the terrain target: two objects on the ground near the origin and a camera that walks
// across them, in the target's input layout (counts as bytes, coordinates as floats).
#include <cstring>
#include <string>
#include <vector>

#include "levelkit/levelkit.h"
#include "seeds.h"

namespace {

class Bytes {
 public:
  std::vector<uint8_t> bytes;

  void Byte(uint8_t value) { bytes.push_back(value); }
  void Floats(std::initializer_list<float> values) {
    for (float value : values) {
      uint8_t raw[sizeof value];
      std::memcpy(raw, &value, sizeof value);
      bytes.insert(bytes.end(), raw, raw + sizeof value);
    }
  }
};

bool WriteTerrainSeeds(const std::string& folder) {
  Bytes level;
  level.Byte(2);
  level.Byte(3);  // a triangle lying on the ground
  level.Floats({-10, -10, 0, 10, -10, 0, 0, 10, 2});
  level.Floats({100, 50, 0, 0, 0, 45, 1.5f});
  level.Byte(4);  // a tall quad
  level.Floats({-1, 0, 0, 1, 0, 0, 1, 0, 30, -1, 0, 30});
  level.Floats({-300, 20, 5, 90, 0, 0, 2});
  level.Floats({0, 0, 0});  // where the heights are rebuilt
  for (float x : {0.0f, 150.0f, -2000.0f}) {
    level.Floats({x, 10, 40, x + 5, 12, 0});
    level.Byte(130);
  }
  Bytes empty;
  return WriteFileBytes(folder + "/objects", level.bytes) &&
         WriteFileBytes(folder + "/empty", empty.bytes);
}

const SeedWriter gTerrainSeeds("fuzz_terrain", WriteTerrainSeeds);

}  // namespace
