// The height field: lowest heights of the near-horizontal parts of the scene's objects, holes
// filled from a pyramid of coarser grids and smoothed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "terrain/smoothing.h"
#include "terrain/terrain.h"
#include "terrain/workers.h"
#include "ui/ui.h"

HeightGrid gHeightGrid;
HeightGrid gHeightPyramid[kHeightPyramidLevels];
int gRebuildThreads = 0;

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

// The last measured cell of each 4 x 4 block of rows [firstRow, endRow) into the coarse grid, in
// scan order. Groups of four cells without a sign bit are skipped at once.
void PickMeasuredRows(const HeightGrid& grid, HeightGrid& coarse, int32_t firstRow,
                      int32_t endRow) {
  for (int32_t r = firstRow; r < endRow; ++r) {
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

// PickMeasuredRows over the grid, on the rebuild's threads by bands of rows that begin at a
// multiple of 4: each band writes its own coarse rows (the rows folded into the last coarse row
// all fall into the last band), in the order of one thread.
void PickMeasured(const HeightGrid& grid, HeightGrid& coarse) {
  constexpr int32_t kLeastBandRows = 128;
  const size_t threads = ThreadsToBeHad(
      std::min(RebuildThreads(), static_cast<size_t>(std::max(grid.rows / kLeastBandRows, 1))));
  const int32_t bandRows = (grid.rows / static_cast<int32_t>(threads) + 3) / 4 * 4;
  RunTogether(threads, [&](size_t band) {
    RebuildPartStarts("pick", band);
    const int32_t first = static_cast<int32_t>(band) * bandRows;
    const int32_t end = band + 1 == threads ? grid.rows : std::min(first + bandRows, grid.rows);
    PickMeasuredRows(grid, coarse, std::min(first, grid.rows), end);
  });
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
                          coarse.cols, coarse.rows, absolute, RebuildThreads());
}

// The lowest positive height wins; the sign marks the cell as measured. Most records change
// nothing, and a store only when the cell is lowered keeps the next record of the same cell from
// waiting for it.
void RecordLowest(float& cell, float z) {
  if (z < std::fabs(cell)) cell = -z;
}

// Where the measuring of objects records heights: straight into a grid's cells ...
class GridCells {
 public:
  float* cells;
  int32_t cols;

  void Record(int32_t c, int32_t r, float z) {
    RecordLowest(cells[c + static_cast<ptrdiff_t>(r) * cols], z);
  }
};

// ... or, for later, into the list of the band of rows the cell lies in.
class CellRecord {
 public:
  uint32_t cell;
  float z;
};

class BandRecords {
 public:
  std::vector<CellRecord>* bands;
  int32_t cols;
  int32_t rowsPerBand;

  void Record(int32_t c, int32_t r, float z) {
    bands[r / rowsPerBand].push_back(
        {static_cast<uint32_t>(c) + static_cast<uint32_t>(r) * static_cast<uint32_t>(cols), z});
  }
};

template <class Sink>
void MarkPointInto(const HeightGrid& grid, const Vector3& point, Sink& sink) {
  if (!(point.z > 0)) return;
  int32_t c = TruncatedIndex(grid.cols * (point.x - grid.origin.x) / grid.sizeX + 0.5f, grid.cols);
  int32_t r = TruncatedIndex(grid.rows * (point.y - grid.origin.y) / grid.sizeY + 0.5f, grid.rows);
  if (c >= 0 && r >= 0) sink.Record(c, r, point.z);
}

template <class Sink>
void SplatInto(const HeightGrid& grid, const Vector3* points, size_t count, Sink& sink) {
  // The grid's fields in locals: the compiler cannot tell that the cell stores leave them alone.
  const float ox = grid.origin.x, oy = grid.origin.y, sx = grid.sizeX, sy = grid.sizeY;
  const int32_t columns = grid.cols, rowCount = grid.rows;
  const float columnsF = static_cast<float>(columns), rowsF = static_cast<float>(rowCount);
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
    bool left = c >= 0, right = c + 1 < columns, low = r >= 0, high = r + 1 < rowCount;
    if (low && left) sink.Record(c, r, point.z);
    if (low && right) sink.Record(c + 1, r, point.z);
    if (high && left) sink.Record(c, r + 1, point.z);
    if (high && right) sink.Record(c + 1, r + 1, point.z);
  }
}

// Records the object's origin at its lowest height, then, when its flat vertices reach farther
// than half a unit, splats every flat vertex.
template <class Sink>
void MeasureInto(const HeightGrid& grid, const SceneObject& object, Sink& sink) {
  // Kept between objects and rebuilds, one set per measuring thread. The distances are all
  // computed before any vertex is picked, so that no square root waits for the one before.
  thread_local std::vector<Vector3> placed, flat;
  thread_local std::vector<float> distance;
  float zb = object.boundsMin.z;
  Vector3 origin(object.position.x, object.position.y, zb);
  MarkPointInto(grid, origin, sink);
  uint32_t count = object.VertexCount();
  if (count == 0) return;
  Matrix3 orientation = object.Orientation();
  const ObjectVertex* vertices = object.model->vertices.data();
  // Each is checked: an allocation that failed may have left one shorter than the others.
  if (placed.size() < count || flat.size() < count || distance.size() < count) {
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
  if (reach > 0.5f) SplatInto(grid, flat.data(), flatCount, sink);
}

// Threads for objects objects: the rebuild's, at most one per kObjectsPerThread objects.
size_t MeasuringThreads(size_t objects) {
  constexpr size_t kObjectsPerThread = 256;
  return std::max<size_t>(1, std::min(RebuildThreads(), objects / kObjectsPerThread));
}

// Objects [first, last) cut into parts ranges of about the same number of vertices: the parts + 1
// boundaries, appended to bounds.
void SplitByVertices(const std::vector<SceneObject*>& objects, size_t first, size_t last,
                     size_t parts, std::vector<size_t>& bounds) {
  uint64_t total = 0;
  for (size_t i = first; i < last; ++i) total += objects[i]->VertexCount() + 1;
  const size_t start = bounds.size();
  bounds.push_back(first);
  uint64_t sum = 0;
  for (size_t i = first; i < last && bounds.size() - start < parts; ++i) {
    sum += objects[i]->VertexCount() + 1;
    if (sum * parts >= total * (bounds.size() - start)) bounds.push_back(i + 1);
  }
  while (bounds.size() - start <= parts) bounds.push_back(last);
  bounds.back() = last;
}

// Vertices of the objects measured between two applications of the records: this bounds the
// records kept at a time (at most four per vertex and one per object).
constexpr uint64_t kVerticesPerSlice = 1 << 19;

// The ends of the slices of objects, each of kVerticesPerSlice vertices or one object.
std::vector<size_t> Slices(const std::vector<SceneObject*>& objects) {
  std::vector<size_t> ends;
  uint64_t vertices = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    vertices += objects[i]->VertexCount() + 1;
    if (vertices >= kVerticesPerSlice) {
      ends.push_back(i + 1);
      vertices = 0;
    }
  }
  if (ends.empty() || ends.back() != objects.size()) ends.push_back(objects.size());
  return ends;
}

void MeasureInOrder(HeightGrid& grid, const std::vector<SceneObject*>& objects) {
  FillCells(grid.heights.data(), grid.heights.size(), kUnmeasured);
  GridCells cells{grid.heights.data(), grid.cols};
  for (const SceneObject* object : objects) MeasureInto(grid, *object, cells);
}

// The records of each measuring thread by band of rows, kept between rebuilds.
std::vector<std::vector<std::vector<CellRecord>>> gBandRecords;

// The lowest record of a cell wins whatever the order of the records. So, slice by slice of the
// objects, the threads measure ranges of objects at the same time, keeping their records by band
// of rows; then each thread applies the records of every thread that fall into its own band.
// The objects are cut for the threads that can be had, so fewer give the same bits too.
void MeasureObjects(HeightGrid& grid, const std::vector<SceneObject*>& objects) {
  const size_t threads = ThreadsToBeHad(std::min<size_t>(
      MeasuringThreads(objects.size()), static_cast<size_t>(std::max(grid.rows, 1))));
  if (threads == 1) {
    MeasureInOrder(grid, objects);
    return;
  }
  const std::vector<size_t> sliceEnds = Slices(objects);
  std::vector<size_t> bounds;  // threads + 1 per slice
  for (size_t s = 0; s < sliceEnds.size(); ++s) {
    SplitByVertices(objects, s == 0 ? 0 : sliceEnds[s - 1], sliceEnds[s], threads, bounds);
  }
  const int32_t rowsPerBand = static_cast<int32_t>((grid.rows + threads - 1) / threads);
  gBandRecords.resize(threads);
  for (auto& bands : gBandRecords) bands.resize(threads);
  // A part that fails (its records cannot grow) breaks the barrier, and the others stop too.
  StepBarrier step(threads);
  auto measure = [&](size_t t) {
    const size_t bandCells = static_cast<size_t>(rowsPerBand) * static_cast<size_t>(grid.cols);
    const size_t firstCell = std::min(grid.heights.size(), t * bandCells);
    const size_t endCell = std::min(grid.heights.size(), (t + 1) * bandCells);
    FillCells(grid.heights.data() + firstCell, endCell - firstCell, kUnmeasured);
    float* cells = grid.heights.data();
    for (size_t s = 0; s < sliceEnds.size(); ++s) {
      RebuildPartStarts("measure", t);
      for (auto& records : gBandRecords[t]) records.clear();
      BandRecords records{gBandRecords[t].data(), grid.cols, rowsPerBand};
      const size_t* range = bounds.data() + s * (threads + 1) + t;
      for (size_t i = range[0]; i < range[1]; ++i) MeasureInto(grid, *objects[i], records);
      if (!step.ArriveAndWait()) return;  // every record of the slice is kept
      for (const auto& bands : gBandRecords) {
        for (const CellRecord& record : bands[t]) RecordLowest(cells[record.cell], record.z);
      }
      if (!step.ArriveAndWait()) return;  // every record of the slice is applied
    }
  };
  RunTogether(threads, [&](size_t t) {
    try {
      measure(t);
    } catch (...) {
      step.Break();
      throw;
    }
  });
}

}  // namespace

void MeasureObject(HeightGrid& grid, const SceneObject& object) {
  GridCells cells{grid.heights.data(), grid.cols};
  MeasureInto(grid, object, cells);
}

void HeightGrid::Allocate(int32_t columns, int32_t rowCount, float value) {
  cols = std::max(columns, 0);
  rows = std::max(rowCount, 0);
  std::vector<float>().swap(heights);
  heights.assign(static_cast<size_t>(cols) * rows, value);
}

void HeightGrid::MarkPoint(const Vector3& point) {
  GridCells cells{heights.data(), cols};
  MarkPointInto(*this, point, cells);
}

void HeightGrid::SplatVertex(const Vector3& point) {
  SplatVertices(&point, 1);
}

void HeightGrid::SplatVertices(const Vector3* points, size_t count) {
  GridCells cells{heights.data(), cols};
  SplatInto(*this, points, count, cells);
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

bool MeasureHeights(HeightGrid& grid, const Vector3& centre, std::string* failure) {
  std::string reason;
  try {
    // trunc toward zero, kept in float so that no centre overflows an int
    grid.origin =
        Vector3(std::trunc(centre.x) - grid.sizeX / 2, std::trunc(centre.y) - grid.sizeY / 2, 0);
    MeasureObjects(grid, gSceneObjects);
    FillHolesAt(grid, 0, true);
    return true;
  } catch (const std::bad_alloc&) {
    reason = "out of memory";
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
    reason = "an unknown failure";
  }
  if (failure) *failure = reason;
  return false;
}

namespace {

// The grid a rebuild fills before it takes the place of gHeightGrid; kept between rebuilds.
HeightGrid gRebuiltGrid;

}  // namespace

void RebuildHeights(const Vector3& centre) {
  if (!gTerrainEnabled) return;
  if (gHeightGrid.heights.empty()) return;
  // Filled apart, so that a rebuild that fails leaves the heights (and their origin) as they were.
  HeightGrid& rebuilt = gRebuiltGrid;
  std::string failure;
  bool measured = false;
  try {
    if (rebuilt.cols != gHeightGrid.cols || rebuilt.rows != gHeightGrid.rows ||
        rebuilt.heights.size() != gHeightGrid.heights.size()) {
      rebuilt.Allocate(gHeightGrid.cols, gHeightGrid.rows, 0);
    }
    rebuilt.sizeX = gHeightGrid.sizeX;
    rebuilt.sizeY = gHeightGrid.sizeY;
    rebuilt.heightScale = gHeightGrid.heightScale;
    measured = MeasureHeights(rebuilt, centre, &failure);
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  }
  if (!measured) {
    LogMessage("\n *** RebuildHeights failed: %s; the heights stay as they were ***",
               failure.c_str());
    return;
  }
  std::swap(gHeightGrid, rebuilt);
  if (gTerrainRoot) gTerrainRoot->UpdateBoundsRecursive();
}

float HeightAt(float x, float y) {
  return gHeightGrid.HeightAt(x, y);
}

Vector3 CellNormalAt(float x, float y) {
  return gHeightGrid.CellNormalAt(x, y);
}
