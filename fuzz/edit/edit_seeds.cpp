// Seeds for the edit target: each level with runs of every operation on a few objects.
#include <string>
#include <vector>

#include "edit_fuzz_input.h"
#include "levelkit/levelkit.h"
#include "seeds.h"

namespace {

// Every kind of operation on the objects first .. first + 1, the name and values shifting.
std::vector<uint8_t> Seed(uint8_t level, int first) {
  std::vector<uint8_t> bytes{level};
  for (int kind = 0; kind < kFuzzEditKinds; ++kind) {
    for (int object = first; object < first + 2 && bytes.size() < 1 + 8 * kFuzzEditMaxOperations;
         ++object) {
      uint8_t name = static_cast<uint8_t>(kind + object);
      const uint8_t operation[kFuzzEditOperationSize] = {
          static_cast<uint8_t>(kind),   static_cast<uint8_t>(object),    name, 136, 120, 144,
          static_cast<uint8_t>(object), static_cast<uint8_t>(129 + kind)};
      bytes.insert(bytes.end(), operation, operation + kFuzzEditOperationSize);
    }
  }
  return bytes;
}

bool WriteEditSeeds(const std::string& folder) {
  return WriteFileBytes(folder + "/quirky", Seed(0, 0)) &&
         WriteFileBytes(folder + "/quirky-later", Seed(0, 4)) &&
         WriteFileBytes(folder + "/demo", Seed(1, 2)) &&
         WriteFileBytes(folder + "/level-only", {1}) &&
         WriteFileBytes(folder + "/quirky-framed", Seed(2, 0)) &&
         WriteFileBytes(folder + "/demo-framed", Seed(kFuzzEditLevels * 3 + 1, 2));
}

const SeedWriter gEditSeeds("fuzz_edit", WriteEditSeeds);

}  // namespace
