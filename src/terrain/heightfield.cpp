// The height field: lowest heights of the near-horizontal parts of the scene's objects, holes
// filled from a pyramid of coarser grids and smoothed.
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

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

// Model vertex i placed in the world: the arithmetic of SceneObject::WorldVertex, inline for the
// rebuild's loop over every vertex (a test holds the two equal).
Vector3 PlacedVertex(const ObjectVertex& vertex, const Matrix3& m, float scale,
                     const Vector3& position) {
  Vector3 o = vertex.Position() * scale;
  Vector3 w(m.m[0] * o.x + m.m[1] * o.y + m.m[2] * o.z, m.m[3] * o.x + m.m[4] * o.y + m.m[5] * o.z,
            m.m[6] * o.x + m.m[7] * o.y + m.m[8] * o.z);
  return w + position;
}

// Every value becomes its square root, four at a time where the processor has them.
void SquareRoots(float* values, size_t count) {
  size_t i = 0;
#if defined(__SSE__)
  for (; i + 4 <= count; i += 4) _mm_storeu_ps(values + i, _mm_sqrt_ps(_mm_loadu_ps(values + i)));
#endif
  for (; i < count; ++i) values[i] = std::sqrt(values[i]);
}

// The last measured cell of each 4 x 4 block into the coarse grid, in scan order. Groups of four
// cells without a sign bit are skipped at once.
void PickMeasured(const HeightGrid& grid, HeightGrid& coarse) {
  for (int32_t r = 0; r < grid.rows; ++r) {
    const float* row = &grid.Cell(0, r);
    float* coarseRow = &coarse.Cell(0, std::min(r / 4, coarse.rows - 1));
    int32_t c = 0;
    for (; c + 4 <= grid.cols; c += 4) {
      uint64_t low, high;
      std::memcpy(&low, row + c, sizeof low);
      std::memcpy(&high, row + c + 2, sizeof high);
      if (((low | high) & 0x8000000080000000ull) == 0) continue;
      for (int32_t k = c; k < c + 4; ++k) {
        if (row[k] < 0) coarseRow[std::min(k / 4, coarse.cols - 1)] = row[k];
      }
    }
    for (; c < grid.cols; ++c) {
      if (row[c] < 0) coarseRow[std::min(c / 4, coarse.cols - 1)] = row[c];
    }
  }
}

// FillHoles; with absolute set, every cell ends as its absolute value (the last step of a
// rebuild, done while the cells are written anyway).
void FillHolesAt(HeightGrid& grid, int level, bool absolute) {
  if (grid.cols < 4 || grid.rows < 4 || level < 0 || level >= kHeightPyramidLevels) {
    if (absolute) AbsoluteCells(grid.heights.data(), grid.heights.size());
    return;
  }
  HeightGrid& coarse = gHeightPyramid[level];
  coarse.Allocate(grid.cols / 4, grid.rows / 4, 1.0f);
  // Sizes that are not multiples of 4 fold their last cells into the last coarse column and row.
  PickMeasured(grid, coarse);
  FillHolesAt(coarse, level + 1, false);
  FillFromCoarseAndSmooth(grid.heights.data(), grid.cols, grid.rows, coarse.heights.data(),
                          coarse.cols, coarse.rows, absolute);
}

// The lowest positive height wins; the sign marks the cell as measured. Most records change
// nothing, and a store only when the cell is lowered keeps the next record of the same cell from
// waiting for it.
void Record(float& cell, float z) {
  if (z < std::fabs(cell)) cell = -z;
}

}  // namespace

void MeasureObject(HeightGrid& grid, const SceneObject& object) {
  // Kept between objects and rebuilds. The distances are all computed before any vertex is
  // picked, so that no square root waits for the one before.
  static std::vector<Vector3> placed, flat;
  static std::vector<float> distance;
  float zb = object.boundsMin.z;
  Vector3 origin(object.position.x, object.position.y, zb);
  grid.MarkPoint(origin);
  uint32_t count = object.VertexCount();
  if (count == 0) return;
  Matrix3 orientation = object.Orientation();
  const ObjectVertex* vertices = object.model->vertices.data();
  if (placed.size() < count) {
    placed.resize(count);
    flat.resize(count);
    distance.resize(count);
  }
  for (uint32_t i = 0; i < count; ++i) {
    Vector3 v = PlacedVertex(vertices[i], orientation, object.scale, object.position);
    float dx = v.x - origin.x, dy = v.y - origin.y;
    placed[i] = v;
    distance[i] = dx * dx + dy * dy;
  }
  SquareRoots(distance.data(), count);
  size_t flatCount = 0;
  float reach = 0;
  for (uint32_t i = 0; i < count; ++i) {
    bool isFlat = distance[i] / 2 > std::fabs(placed[i].z - zb);
    flat[flatCount] = placed[i];
    flatCount += isFlat;
    reach = std::max(reach, isFlat ? distance[i] : 0.0f);
  }
  if (reach > 0.5f) grid.SplatVertices(flat.data(), flatCount);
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
  if (c >= 0 && r >= 0) Record(Cell(c, r), point.z);
}

void HeightGrid::SplatVertex(const Vector3& point) {
  SplatVertices(&point, 1);
}

void HeightGrid::SplatVertices(const Vector3* points, size_t count) {
  // The grid's fields in locals: the compiler cannot tell that the cell stores leave them alone.
  const float ox = origin.x, oy = origin.y, sx = sizeX, sy = sizeY;
  const int32_t columns = cols, rowCount = rows;
  const float columnsF = static_cast<float>(columns), rowsF = static_cast<float>(rowCount);
  float* cells = heights.data();
  // After a point is recorded its four cells hold at most its height, so a following point on
  // the same cells and not lower changes nothing.
  int32_t lastC = -3, lastR = -3;
  float lastZ = 0;
  for (size_t i = 0; i < count; ++i) {
    const Vector3& point = points[i];
    if (!(point.z > 0)) continue;
    float gx = (point.x - ox) / sx * columns, gy = rowCount * ((point.y - oy) / sy);
    // Cells c and c + 1 can only be inside when trunc(gx) lies in [-1, cols).
    if (!(gx > -2.0f && gx < columnsF && gy > -2.0f && gy < rowsF)) continue;
    int32_t c = static_cast<int32_t>(gx), r = static_cast<int32_t>(gy);
    if (c == lastC && r == lastR && point.z >= lastZ) continue;
    lastC = c;
    lastR = r;
    lastZ = point.z;
    float* cell = cells + c + static_cast<ptrdiff_t>(r) * columns;
    if (c >= 0 && c + 1 < columns && r >= 0 && r + 1 < rowCount) {
      Record(cell[0], point.z);
      Record(cell[1], point.z);
      Record(cell[columns], point.z);
      Record(cell[columns + 1], point.z);
      continue;
    }
    bool left = c >= 0, right = c + 1 < columns, low = r >= 0, high = r + 1 < rowCount;
    if (low && left) Record(cell[0], point.z);
    if (low && right) Record(cell[1], point.z);
    if (high && left) Record(cell[columns], point.z);
    if (high && right) Record(cell[columns + 1], point.z);
  }
}

void HeightGrid::FillHoles(int level) {
  FillHolesAt(*this, level, false);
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
  // Truncated toward zero, not floored as in SampleGrid, also left of and below the grid.
  return NormalAtCell(WrapIndex(std::trunc(g.x), cols), WrapIndex(std::trunc(g.y), rows));
}

void MeasureHeights(HeightGrid& grid, const Vector3& centre) {
  // trunc toward zero, kept in float so that no centre overflows an int
  grid.origin =
      Vector3(std::trunc(centre.x) - grid.sizeX / 2, std::trunc(centre.y) - grid.sizeY / 2, 0);
  FillCells(grid.heights.data(), grid.heights.size(), kUnmeasured);
  for (const SceneObject* object : gSceneObjects) MeasureObject(grid, *object);
  FillHolesAt(grid, 0, true);
}

void RebuildHeights(const Vector3& centre) {
  if (!gTerrainEnabled) return;
  if (gHeightGrid.heights.empty()) return;
  MeasureHeights(gHeightGrid, centre);
  if (gTerrainRoot) gTerrainRoot->UpdateBoundsRecursive();
}

float HeightAt(float x, float y) {
  return gHeightGrid.HeightAt(x, y);
}

Vector3 CellNormalAt(float x, float y) {
  return gHeightGrid.CellNormalAt(x, y);
}
