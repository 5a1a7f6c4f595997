/*
 * Builds flat-shaded meshes one polygon at a time. Each polygon passes through one routine that
 * computes its normal and appends its own positions, vertices and face to the shared geometry, so
 * indices depend on the order of calls. The other two ways in prepare its input: one orients the
 * corners and projects texture coordinates, the other adds the polygon a second time in reverse.
 */
#include "shapes.h"

#include <algorithm>
#include <cmath>

namespace {

// Newell's normal: robust for any planar polygon, unit length.
Vector3 PolygonNormal(const std::vector<Vector3>& corners) {
  // Counter-clockwise corners give a normal towards the viewer. The unit square in the xy plane
  // sums to (0, 0, 2), twice its area, before normalizing.
  Vector3 n;
  for (size_t i = 0; i < corners.size(); ++i) {
    const Vector3& a = corners[i];
    const Vector3& b = corners[(i + 1) % corners.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  Normalize(n);
  return n;
}

Vector3 Centroid(const std::vector<Vector3>& corners) {
  Vector3 sum;
  for (const Vector3& corner : corners) sum += corner;
  return sum * (1.0f / static_cast<float>(corners.size()));
}

}  // namespace

void MeshBuilder::Polygon(const std::vector<Vector3>& corners, const std::vector<TexCoord>& uvs,
                          int material) {
  Vector3 normal = PolygonNormal(corners);
  Face2Spec face;
  face.material = material;
  // Corners are never shared between polygons, so each keeps its own normal and edges stay sharp.
  // uvs needs at least one entry per corner.
  for (size_t i = 0; i < corners.size(); ++i) {
    Vertex2Spec vertex;
    vertex.positionIndex = static_cast<uint32_t>(geometry_.positions.size());
    vertex.normal = normal;
    vertex.u = uvs[i].u;
    vertex.v = uvs[i].v;
    geometry_.positions.push_back(corners[i]);
    face.corners.push_back(static_cast<int32_t>(geometry_.vertices.size()));
    geometry_.vertices.push_back(vertex);
  }
  geometry_.faces.push_back(face);
}

void MeshBuilder::Face(std::vector<Vector3> corners, int material, float repeatsPerUnit,
                       Vector3 inside) {
  if (Dot(PolygonNormal(corners), Centroid(corners) - inside) < 0) {
    std::reverse(corners.begin(), corners.end());
  }
  // Computed again because reversing the corners flips it.
  Vector3 normal = PolygonNormal(corners);
  // u runs to the right of a viewer in front of the face, v up the face.
  Vector3 uAxis = std::fabs(normal.z) > 0.99f ? Vector3(1, 0, 0) : Cross(Vector3(0, 0, 1), normal);
  Normalize(uAxis);
  Vector3 vAxis = Cross(normal, uAxis);
  std::vector<TexCoord> uvs;
  for (const Vector3& corner : corners) {
    // Projecting the position itself lets the pattern run on across neighbouring faces in one
    // plane. At 0.25 repeats per unit, 8 units span 2 repeats.
    uvs.push_back({Dot(corner, uAxis) * repeatsPerUnit, Dot(corner, vAxis) * repeatsPerUnit});
  }
  Polygon(corners, uvs, material);
}

void MeshBuilder::TwoSided(const std::vector<Vector3>& corners, const std::vector<TexCoord>& uvs,
                           int material) {
  Polygon(corners, uvs, material);
  // Corners and coordinates are reversed together, so each corner keeps its own; the reversed
  // order turns the normal round.
  std::vector<Vector3> back(corners.rbegin(), corners.rend());
  std::vector<TexCoord> backUvs(uvs.rbegin(), uvs.rend());
  Polygon(back, backUvs, material);
}

Geometry2Spec MeshBuilder::Finish() const {
  // Padding goes into a copy, so the builder can take more polygons afterwards.
  Geometry2Spec geometry = geometry_;
  while (geometry.vertices.size() % 3 != 0) geometry.vertices.push_back(geometry.vertices[0]);
  return geometry;
}

std::vector<Vector3> RegularPolygon(int n, float radius, float z, float phase) {
  std::vector<Vector3> corners;
  for (int i = 0; i < n; ++i) {
    // The default phase of 0.5 turns a square's first corner to 45 degrees, which makes its sides
    // parallel to the axes. The radius reaches the corners, not the sides.
    double angle = (i + phase) * 2 * M_PI / n;
    corners.push_back(Vector3(static_cast<float>(radius * std::cos(angle)),
                              static_cast<float>(radius * std::sin(angle)), z));
  }
  return corners;
}
