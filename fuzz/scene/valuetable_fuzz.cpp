// ValueTable::LoadBlock on any bytes, then the lookups and getters over every list value.
#include "platform/platform.h"
#include "scene/scene.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

HeadlessPlatform gPlatform;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetPlatform(&gPlatform);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ValueTable table;
  table.LoadBlock(data, size);
  // Every value takes at least its 27-byte header and 8-byte trailer.
  Check(table.values.size() <= size / 35);
  for (size_t i = 0; i < table.values.size() && i < 256; ++i) {
    const Value& list = table.values[i];
    int32_t index = static_cast<int32_t>(i);
    for (int32_t member : list.members) {
      const Value* value = table.At(member);
      if (!value) continue;
      const Value* found = table.FindMember(index, value->name);
      Check(found != nullptr && found->name == value->name);
    }
    table.GetBool(index, "Visible");
    table.GetFloat(index, "Diffuse");
    table.GetString(index, "Class");
    table.GetInt(index, "Height");
  }
  gPlatform.boxes.clear();
  return 0;
}
