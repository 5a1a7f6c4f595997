// The height field: lowest heights of the near-horizontal parts of the scene's objects, holes
// filled from a pyramid of coarser grids and smoothed.
#include <algorithm>
#include <cmath>

#include "terrain/smoothing.h"
#include "terrain/terrain.h"

HeightGrid gHeightGrid;
HeightGrid gHeightPyramid[kHeightPyramidLevels];

namespace {

// trunc(v) as an index when it lies in [0, count); -1 otherwise (also for NaN).
int32_t TruncatedIndex(float v, int32_t count) {
  if (!(v > -1.0f && v < static_cast<float>(count))) return -1;
  return static_cast<int32_t>(v);
}

// An integral value wrapped into [0, count). Values too large for an int are reduced exactly
// with fmod; NaN gives 0.
int32_t WrapIndex(float integral, int32_t count) {
  if (std::fabs(integral) < 1073741824.0f) {
    int32_t i = static_cast<int32_t>(integral) % count;
    return i < 0 ? i + count : i;
  }
  if (!std::isfinite(integral)) return 0;
  double m = std::fmod(static_cast<double>(integral), count);
  return static_cast<int32_t>(m < 0 ? m + count : m);
}

int32_t WrapIndex(int64_t i, int32_t count) {
  int64_t m = i % count;
  return static_cast<int32_t>(m < 0 ? m + count : m);
}

}  // namespace

void MeasureObject(HeightGrid& grid, const SceneObject& object) {
  static std::vector<Vector3> flat;  // kept between objects and rebuilds
  float zb = object.boundsMin.z;
  Vector3 origin(object.position.x, object.position.y, zb);
  grid.MarkPoint(origin);
  uint32_t count = object.VertexCount();
  if (count == 0) return;
  Matrix3 orientation = object.Orientation();
  flat.clear();
  float reach = 0;
  for (uint32_t i = 0; i < count; ++i) {
    Vector3 v = object.WorldVertex(i, orientation);
    float dx = v.x - origin.x, dy = v.y - origin.y;
    float d = std::sqrt(dx * dx + dy * dy);
    if (d / 2 > std::fabs(v.z - zb)) {
      flat.push_back(v);
      reach = std::max(reach, d);
    }
  }
  if (reach > 0.5f) {
    for (const Vector3& v : flat) grid.SplatVertex(v);
  }
}

void HeightGrid::Allocate(int32_t columns, int32_t rowCount, float value) {
  cols = std::max(columns, 0);
  rows = std::max(rowCount, 0);
  std::vector<float>().swap(heights);
  heights.assign(static_cast<size_t>(cols) * rows, value);
}

void HeightGrid::MarkPoint(const Vector3& point) {
  if (!(point.z > 0)) return;
  int32_t c = TruncatedIndex(cols * (point.x - origin.x) / sizeX + 0.5f, cols);
  int32_t r = TruncatedIndex(rows * (point.y - origin.y) / sizeY + 0.5f, rows);
  if (c < 0 || r < 0) return;
  float& cell = Cell(c, r);
  if (point.z < std::fabs(cell)) cell = -point.z;
}

void HeightGrid::SplatVertex(const Vector3& point) {
  if (!(point.z > 0)) return;
  Vector3 g = WorldToGrid(point);
  // Cells c and c + 1 can only be inside when trunc(gx) lies in [-1, cols).
  if (!(g.x > -2.0f && g.x < static_cast<float>(cols))) return;
  if (!(g.y > -2.0f && g.y < static_cast<float>(rows))) return;
  int32_t c = static_cast<int32_t>(g.x), r = static_cast<int32_t>(g.y);
  const int32_t offsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const auto& offset : offsets) {
    int32_t cc = c + offset[0], rr = r + offset[1];
    if (cc < 0 || cc >= cols || rr < 0 || rr >= rows) continue;
    float& cell = Cell(cc, rr);
    if (point.z < std::fabs(cell)) cell = -point.z;
  }
}

void HeightGrid::FillHoles(int level) {
  if (cols < 4 || rows < 4) return;
  if (level < 0 || level >= kHeightPyramidLevels) return;
  HeightGrid& coarse = gHeightPyramid[level];
  coarse.Allocate(cols / 4, rows / 4, 1.0f);
  // The coarse cell keeps the last measured cell of its 4 x 4 block in scan order. Sizes that
  // are not multiples of 4 fold their last cells into the last coarse column and row.
  for (int32_t r = 0; r < rows; ++r) {
    const float* row = &heights[static_cast<size_t>(r) * cols];
    float* coarseRow = &coarse.Cell(0, std::min(r / 4, coarse.rows - 1));
    for (int32_t c = 0; c < cols; ++c) {
      if (row[c] < 0) coarseRow[std::min(c / 4, coarse.cols - 1)] = row[c];
    }
  }
  coarse.FillHoles(level + 1);
  for (int32_t r = 0; r < rows; ++r) {
    float* row = &heights[static_cast<size_t>(r) * cols];
    const float* coarseRow = &coarse.Cell(0, std::min(r / 4, coarse.rows - 1));
    for (int32_t c = 0; c < cols; ++c) {
      if (!(row[c] < 0)) row[c] = std::fabs(coarseRow[std::min(c / 4, coarse.cols - 1)]);
    }
  }
  SmoothUnmeasured(heights.data(), cols, rows);
}

Vector3 HeightGrid::WorldToGrid(const Vector3& point) const {
  return Vector3((point.x - origin.x) / sizeX * cols, rows * ((point.y - origin.y) / sizeY),
                 point.z - origin.z);
}

// Bilinear between the cells at floor(g) and floor(g) + 1. The weights stay within [0, 1] also
// left of and below the grid, so the surface repeats with the grid's period on every side.
float HeightGrid::SampleGrid(float gx, float gy) const {
  if (heights.empty()) return 0;
  float c0f = std::floor(gx), r0f = std::floor(gy);
  float fx = gx - c0f, fy = gy - r0f;
  int32_t c0 = WrapIndex(c0f, cols), r0 = WrapIndex(r0f, rows);
  int32_t c1 = c0 + 1 == cols ? 0 : c0 + 1;
  int32_t r1 = r0 + 1 == rows ? 0 : r0 + 1;
  return (1 - fy) * ((1 - fx) * Cell(c0, r0) + fx * Cell(c1, r0)) +
         fy * ((1 - fx) * Cell(c0, r1) + fx * Cell(c1, r1));
}

float HeightGrid::HeightAt(float x, float y) const {
  Vector3 g = WorldToGrid(Vector3(x, y, 0));
  return heightScale * SampleGrid(g.x, g.y);
}

Vector3 HeightGrid::NormalAtCell(int32_t i, int32_t j) const {
  if (heights.empty()) return Vector3(0, 0, 1);
  int32_t left = WrapIndex(int64_t{i} - 1, cols), right = WrapIndex(int64_t{i} + 1, cols);
  int32_t down = WrapIndex(int64_t{j} - 1, rows), up = WrapIndex(int64_t{j} + 1, rows);
  int32_t column = WrapIndex(int64_t{i}, cols), row = WrapIndex(int64_t{j}, rows);
  float hR = Cell(right, row), hL = Cell(left, row);
  float hU = Cell(column, up), hD = Cell(column, down);
  float k = static_cast<float>(cols - 1);  // used for both axes
  Vector3 n(-(hR - hL) * heightScale * 0.5f * k / sizeX,
            -(hU - hD) * heightScale * 0.5f * k / sizeY, 1);
  Normalize(n);
  return n;
}

Vector3 HeightGrid::CellNormalAt(float x, float y) const {
  if (heights.empty()) return Vector3(0, 0, 1);
  Vector3 g = WorldToGrid(Vector3(x, y, 0));
  return NormalAtCell(WrapIndex(std::floor(g.x), cols), WrapIndex(std::floor(g.y), rows));
}

void RebuildHeights(const Vector3& centre) {
  if (!gTerrainEnabled) return;
  HeightGrid& grid = gHeightGrid;
  if (grid.heights.empty()) return;
  // trunc toward zero, kept in float so that no centre overflows an int
  grid.origin =
      Vector3(std::trunc(centre.x) - grid.sizeX / 2, std::trunc(centre.y) - grid.sizeY / 2, 0);
  FillCells(grid.heights.data(), grid.heights.size(), kUnmeasured);
  for (const SceneObject* object : gSceneObjects) MeasureObject(grid, *object);
  grid.FillHoles(0);
  AbsoluteCells(grid.heights.data(), grid.heights.size());
  if (gTerrainRoot) gTerrainRoot->UpdateBoundsRecursive();
}

float HeightAt(float x, float y) {
  return gHeightGrid.HeightAt(x, y);
}

Vector3 CellNormalAt(float x, float y) {
  return gHeightGrid.CellNormalAt(x, y);
}
