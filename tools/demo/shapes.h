// Kind-2 geometry for the demo level's objects, face by face.
#pragma once

#include <vector>

#include "math/mathlib.h"
#include "scenekit/scenekit.h"

class MeshBuilder {
 public:
  // A planar polygon of the material, turned so that its front faces away from inside (the
  // shape's centre). Texture coordinates are projected on the face: repeats per unit.
  void Face(std::vector<Vector3> corners, int material, float repeatsPerUnit, Vector3 inside);
  // A polygon with the texture coordinates given, drawn from both sides.
  void TwoSided(const std::vector<Vector3>& corners, const std::vector<TexCoord>& uvs,
                int material);
  // A polygon exactly as given: corners counter-clockwise seen from its front.
  void Polygon(const std::vector<Vector3>& corners, const std::vector<TexCoord>& uvs, int material);
  // The geometry, its vertex entries padded to the multiple of 3 that kind 2 wants.
  Geometry2Spec Finish() const;

 private:
  Geometry2Spec geometry_;
};

// The corners of a regular polygon of n sides around (0, 0, z), counter-clockwise seen from
// above; rotated by phase (a fraction of a side).
std::vector<Vector3> RegularPolygon(int n, float radius, float z, float phase = 0.5f);
