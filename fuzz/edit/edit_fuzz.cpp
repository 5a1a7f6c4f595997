// Random sequences of edit operations on a level, as written here or framed by another writer:
// saved before any edit and after the reverts in reverse order, the file comes back byte for
// byte, and what the operations left always loads and builds again.
#include <memory>
#include <vector>

#include "demolevel.h"
#include "edit/edit.h"
#include "edit/quirky_level.h"
#include "edit_fuzz_input.h"
#include "level/document.h"
#include "levelkit/levelkit.h"
#include "platform/platform.h"
#include "scene/scene.h"

namespace {

// The trap does not depend on NDEBUG, so a failed check ends the process in every build and the
// fuzzer keeps the input.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

HeadlessPlatform gPlatform;
// Indexed by framing * kFuzzEditLevels + level. Filled once at start and only read afterwards.
std::vector<uint8_t> gLevels[kFuzzEditLevels * kFuzzEditFramings];

std::vector<int32_t> ObjectIds() {
  std::vector<int32_t> ids;
  for (const SceneObject* object : gSceneObjects) ids.push_back(object->id);
  for (const auto& [key, layer] : gTerrainLayers) {
    for (const SceneObject* object : layer) ids.push_back(object->id);
  }
  return ids;
}

// Maps a byte to -16 .. 15.875 in steps of 1/8: 128 gives 0, 136 gives 1, 120 gives -1.
float Number(uint8_t byte) {
  return (static_cast<int>(byte) - 128) / 8.0f;
}

// Reads two bytes: b[0] picks the type, b[1] fills the field of every type, so whichever type is
// picked has a value.
PropertyValue ValueOf(const uint8_t* b) {
  PropertyValue value;
  value.type = static_cast<ValueType>(static_cast<int32_t>(ValueType::Bool) + b[0] % 5);
  if (value.type == ValueType::Empty) value.type = ValueType::String;
  value.boolValue = b[1] & 1;
  value.intValue = static_cast<int8_t>(b[1]);
  value.floatValue = Number(b[1]);
  static const char* const kTexts[] = {"", "CInstance", "CNothing", "CTerrainObj", "a longer text"};
  value.stringValue = kTexts[b[1] % 5];
  return value;
}

// b[1] is not read here: the caller has already turned it into the id. Scale factors may be zero
// or negative, and a property name need not exist on the object.
std::unique_ptr<EditOperation> OperationOf(const uint8_t* b, int32_t id) {
  const char* name = kFuzzEditNames[b[2] % (sizeof kFuzzEditNames / sizeof *kFuzzEditNames)];
  Vector3 v(Number(b[3]), Number(b[4]), Number(b[5]));
  switch (b[0] % kFuzzEditKinds) {
    case 0:
      return std::make_unique<MoveObject>(id, v);
    case 1:
      return std::make_unique<RotateObject>(id, v);
    case 2:
      return std::make_unique<ScaleObject>(id, v.x);
    case 3:
      return std::make_unique<SetProperty>(id, name, ValueOf(b + 6));
    case 4:
      return std::make_unique<AddProperty>(id, name, ValueOf(b + 6));
    case 5:
      return std::make_unique<RemoveProperty>(id, name);
    case 6:
      return std::make_unique<DeleteObject>(id);
    case 7:
      return std::make_unique<DuplicateObject>(id, v);
    // Kind 8 is a far move in the plane: x and y reach -1600 .. 1587.5.
    default:
      return std::make_unique<MoveObject>(id, Vector3(v.x * 100, v.y * 100, 0));
  }
}

void Install(const std::vector<uint8_t>& bytes) {
  ResetScene();
  Check(grf.LoadFromMemory(bytes.data(), bytes.size(), "fuzz"));
  BuildScene();
  StartEditing(true);
  Check(EditRefusal().empty());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!std::freopen("/dev/null", "w", stdout)) return 0;
  SetPlatform(&gPlatform);
  SceneBuilder quirky;
  BuildQuirkyLevel(quirky);
  gLevels[0] = quirky.archive.Bytes();
  SceneBuilder demo;
  PidBuilder textures;
  BuildDemoLevel(demo, textures);
  gLevels[1] = demo.archive.Bytes();
  // Starts at 1 because framing 0, the levels' own bytes, already fills the first slots.
  for (int framing = 1; framing < kFuzzEditFramings; ++framing) {
    for (int level = 0; level < kFuzzEditLevels; ++level) {
      GrfFile archive;
      const std::vector<uint8_t>& own = gLevels[level];
      Check(archive.LoadFromMemory(own.data(), own.size(), "own"));
      gLevels[framing * kFuzzEditLevels + level] = FramedByAnotherWriter(archive, framing);
    }
  }
  std::vector<uint8_t> directory = textures.PidBytes();
  pid.LoadFromMemory(directory.data(), directory.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // A first byte of 13 gives framing 13 / 2 % 4 = 2 and level 1, so gLevels[5].
  const int framing = data[0] / kFuzzEditLevels % kFuzzEditFramings;
  const std::vector<uint8_t>& level =
      gLevels[framing * kFuzzEditLevels + data[0] % kFuzzEditLevels];
  Install(level);
  std::vector<uint8_t> saved;
  Check(grf.SaveToMemory(saved) && saved == level);
  std::vector<std::unique_ptr<EditOperation>> done;
  // A tail shorter than one operation is ignored, and refused operations do not count towards the
  // maximum.
  for (size_t at = 1; at + kFuzzEditOperationSize <= size && done.size() < kFuzzEditMaxOperations;
       at += kFuzzEditOperationSize) {
    // Read again for each operation, since a delete or duplicate changes which objects exist.
    std::vector<int32_t> ids = ObjectIds();
    if (ids.empty()) break;
    std::unique_ptr<EditOperation> operation =
        OperationOf(data + at, ids[data[at + 1] % ids.size()]);
    std::string error;
    // A refused operation is dropped without a revert, so the comparison below also requires that
    // a failed Apply changes nothing in the file.
    if (operation->Apply(gDocument, error)) {
      operation->Describe();
      done.push_back(std::move(operation));
    }
  }
  // Taken before the reverts, which undo the edits it has to hold.
  std::vector<uint8_t> edited;
  Check(grf.SaveToMemory(edited));
  // Last in, first out: each Revert meets the document as its own Apply left it.
  while (!done.empty()) {
    done.back()->Revert(gDocument);
    done.pop_back();
  }
  Check(grf.SaveToMemory(saved) && saved == level);
  StopEditing();

  // What the edits left loads, builds and can be edited again.
  Install(edited);
  StopEditing();
  ResetScene();
  // The platform outlives the input, so its boxes would otherwise pile up from run to run.
  gPlatform.boxes.clear();
  return 0;
}
