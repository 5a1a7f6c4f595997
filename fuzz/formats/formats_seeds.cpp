// Seeds for the archive and texture directory targets, made with the level kit's writers.
#include <string>

#include "levelkit/levelkit.h"
#include "pid_fuzz_input.h"
#include "seeds.h"

namespace {

// Copies the characters without a terminating zero.
std::vector<uint8_t> Text(const std::string& text) {
  return {text.begin(), text.end()};
}

bool WriteGrfSeeds(const std::string& folder) {
  GrfBuilder empty;
  GrfBuilder level;
  level.AddBlock(".valuetable", Text("values of the level"), 7);
  level.AddBlock(".region", Text("region entries"), 3);
  level.AddBlock("objects\\tree", std::vector<uint8_t>(40, 4), kGrfMainBlock, 0x80000000);
  // A second block of the same name with no data, so the seed covers duplicate names and zero
  // sizes.
  level.AddBlock("objects\\tree", {}, kGrfMainBlock);
  level.AddBlock("free", {}, kGrfFreeBlock);
  // A symbol that none of the blocks above uses as its name.
  level.Symbol("Tree");
  return WriteFileBytes(folder + "/empty.grf", empty.Bytes()) &&
         WriteFileBytes(folder + "/level.grf", level.Bytes());
}

bool WritePidSeeds(const std::string& folder) {
  PidBuilder textures;
  textures.AddPalette({Colour(255, 0, 0), Colour(0, 255, 0), Colour(0, 0, 255)});
  textures.AddPalette({});
  TextureSpec layout;
  layout.width = 16;
  layout.height = 8;
  layout.key = 0x12345678;
  layout.palette = 0;
  std::vector<uint8_t> indices(16 * 8);
  // Indices cycle through 0, 1 and 2, which stay within the three colours of palette 0.
  for (size_t k = 0; k < indices.size(); ++k) indices[k] = static_cast<uint8_t>(k % 3);
  textures.AddTextureWithLevels(layout, indices, 2);
  // The layout is reused, so this texture keeps the 16 x 8 size, but it has 16-bit texels, no
  // palette index and a pitch above the 32 bytes that 16 such texels fill.
  layout.key = 0x0BADF00D;
  layout.bitsPerTexel = 16;
  layout.rowPitch = 40;
  layout.lowBits = 0x155;
  layout.palette = -1;
  layout.transparent = 1;
  textures.AddTexture(layout, indices);
  PidBuilder empty;
  return WriteFileBytes(folder + "/textures", PidFuzzInput(textures.PidBytes(), textures.swp)) &&
         WriteFileBytes(folder + "/empty", PidFuzzInput(empty.PidBytes(), {}));
}

// Constructed at program start, which ties each writer to the name of its fuzz target.
const SeedWriter gGrfSeeds("fuzz_grf_load", WriteGrfSeeds);
const SeedWriter gPidSeeds("fuzz_pid_load", WritePidSeeds);

}  // namespace
