// The value-table and geometry dumps of one object into the info window, and its trace.
#include "scene/scene.h"
#include "ui/ui.h"

namespace {

// Writes one object's properties, mesh and placement as text. DumpValues looks up the object's
// property list in gValueTable and hands each member it finds to PrintValue, which prints the
// payload chosen by the type code and nothing for Empty or unknown codes. DumpGeometry counts
// vertex uses while listing the faces, then reports them per vertex and as percentages. The dumps
// go to the info window, TraceInstance to the debug trace.
void PrintValue(const Value& value) {
  switch (static_cast<ValueType>(value.type)) {
    case ValueType::Bool:
      InfoPrint("%s", value.boolValue ? "true" : "false");
      break;
    case ValueType::Int:
      InfoPrint("%d", value.intValue);
      break;
    case ValueType::Float:
      InfoPrint("%ff", value.floatValue);
      break;
    case ValueType::String:
      InfoPrint("%s", value.stringValue.c_str());
      break;
    case ValueType::List:
      for (int32_t member : value.members) InfoPrint("%d ", member);
      break;
    default:
      break;
  }
}

// Rounds down, so 1 of 3 gives 33; a model without vertices gives 0 instead of dividing by zero.
int Percent(unsigned part, unsigned whole) {
  return whole ? static_cast<int>(part * 100 / whole) : 0;
}

}  // namespace

void SceneObject::DumpValues() const {
  if (propertiesIndex < 0) {
    InfoPrint("\n\nNo valuetable entry. ");
    return;
  }
  InfoPrint("\n\nValueTable: ");
  const Value* list = gValueTable.At(propertiesIndex);
  if (!list) return;
  // Runs from the last member to the first; testing i before decrementing it lets the unsigned
  // counter stop at 0 and an empty list skip the loop.
  for (size_t i = list->members.size(); i-- > 0;) {
    int32_t index = list->members[i];
    const Value* value = gValueTable.At(index);
    if (!value) continue;
    InfoPrint("\n%4d %s = ", index, value->name.c_str());
    PrintValue(*value);
  }
}

void SceneObject::DumpGeometry() const {
  const ObjectModel& m = *model;
  InfoPrint("\nSource geometry type: %d", m.kind);
  InfoPrint("\n%d Vertices, %d Faces, %d Materials", static_cast<int>(m.vertices.size()),
            static_cast<int>(m.triangles.size()), static_cast<int>(m.materials.size()));
  InfoPrint("\nPivot Offset: %.2f %.2f %.2f", m.extents[0], m.extents[1], m.extents[2]);
  InfoPrint("\n\nMaterials:");
  InfoPrint("\nLighting");
  for (uint32_t param : m.materialParams) InfoPrint(" %d", static_cast<int>(param));
  for (size_t j = 0; j < m.materials.size(); ++j) {
    const ObjectMaterial& material = m.materials[j];
    if (material.textured) {
      InfoPrint("\n%3d: pid texture %d '%s'", static_cast<int>(j), material.texture.recordIndex,
                material.name.c_str());
    } else {
      InfoPrint("\n%3d: no texture", static_cast<int>(j));
    }
  }

  InfoPrint("\n\nFaces:");
  std::vector<unsigned> uses(m.vertices.size(), 0);
  for (size_t j = 0; j < m.triangles.size(); ++j) {
    const ObjectTriangle& t = m.triangles[j];
    InfoPrint("\n%3d: %3d %3d %3d, tex %d", static_cast<int>(j), t.corners[0], t.corners[1],
              t.corners[2], t.material);
    // Counts corners: faces 0 1 2 and 0 2 3 give vertices 0 and 2 two uses, 1 and 3 one. Each
    // corner has to be a valid index into the vertices.
    for (int32_t corner : t.corners) uses[corner] += 1;
  }

  InfoPrint("\n\nVerts:");
  unsigned used = 0, reused = 0;
  for (size_t k = 0; k < m.vertices.size(); ++k) {
    const ObjectVertex& v = m.vertices[k];
    InfoPrint("\n%3d: %.2f %.2f %.2f, used %d", static_cast<int>(k), v.x, v.y, v.z,
              static_cast<int>(uses[k]));
    // A shared vertex raises both counters: those two faces over four vertices report 100% used
    // and 50% reused.
    if (uses[k] >= 1) ++used;
    if (uses[k] >= 2) ++reused;
  }
  unsigned count = static_cast<unsigned>(m.vertices.size());
  InfoPrint("\nVerts used:   %d%%", Percent(used, count));
  InfoPrint("\nVerts reused: %d%%", Percent(reused, count));
  InfoScrollToTop();
}

void SceneObject::TraceInstance() const {
  // Shows just the low 24 bits of the handle: 0x01000005 prints as 5.
  DebugTrace("\n\nInstance: %d %s", objectHandle & 0xFFFFFF, name.c_str());
  DebugTrace("\n  position: <%.1f, %.1f, %.1f>", position.x, position.y, position.z);
  DebugTrace("\n  rotation: <%.2f, %.2f, %.2f>", rotation.x, rotation.y, rotation.z);
  DebugTrace("\n  scale:    %.2f", scale);
}
