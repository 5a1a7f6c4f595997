#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "terrain/smoothing.h"
#include "terrain/workers.h"
#include "terrain_fixture.h"
#include "ui/ui.h"

namespace {

// ---- A literal transcription of the hole filling, to hold the fast passes against ------------

class PlainGrid {
 public:
  int cols = 0, rows = 0;
  std::vector<float> h;
  float& At(int c, int r) { return h[c + static_cast<size_t>(r) * cols]; }
};

void PlainFillHoles(PlainGrid& g, size_t level, std::vector<PlainGrid>& pyramid) {
  if (g.cols < 4 || g.rows < 4) return;
  PlainGrid& l = pyramid[level];
  l.cols = g.cols / 4;
  l.rows = g.rows / 4;
  l.h.assign(static_cast<size_t>(l.cols) * l.rows, 1.0f);
  auto coarse = [&](int c, int r) -> float& {
    return l.At(std::min(c / 4, l.cols - 1), std::min(r / 4, l.rows - 1));
  };
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.cols; ++c)
      if (g.At(c, r) < 0) coarse(c, r) = g.At(c, r);
  PlainFillHoles(l, level + 1, pyramid);
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.cols; ++c)
      if (!(g.At(c, r) < 0)) g.At(c, r) = std::fabs(coarse(c, r));
  for (int pass = 0; pass < 8; ++pass)
    for (int r = 0; r < g.rows; ++r)
      for (int c = 0; c < g.cols; ++c) {
        float& v = g.At(c, r);
        if (v < 0) continue;
        float left = std::fabs(g.At(std::max(c - 1, 0), r));
        float right = std::fabs(g.At(std::min(c + 1, g.cols - 1), r));
        float below = std::fabs(g.At(c, std::max(r - 1, 0)));
        float above = std::fabs(g.At(c, std::min(r + 1, g.rows - 1)));
        v = 0.2f * (v + left + right + below + above);
      }
}

// The measuring of one object as written, with the scene's own WorldVertex.
void PlainMeasure(HeightGrid& grid, const SceneObject& object) {
  float zb = object.boundsMin.z;
  Vector3 origin(object.position.x, object.position.y, zb);
  grid.MarkPoint(origin);
  std::vector<Vector3> flat;
  float reach = 0;
  for (uint32_t i = 0; i < object.VertexCount(); ++i) {
    Vector3 v = object.WorldVertex(i);
    float d = std::sqrt((v.x - origin.x) * (v.x - origin.x) + (v.y - origin.y) * (v.y - origin.y));
    if (d / 2 > std::fabs(v.z - zb)) {
      flat.push_back(v);
      reach = std::max(reach, d);
    }
  }
  if (reach > 0.5f) {
    for (const Vector3& v : flat) grid.SplatVertex(v);
  }
}

PlainGrid PlainCopy(const HeightGrid& grid) {
  PlainGrid g;
  g.cols = grid.cols;
  g.rows = grid.rows;
  g.h = grid.heights;
  return g;
}

void ExpectSameCells(const std::vector<float>& expected, const std::vector<float>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (std::memcmp(&expected[i], &actual[i], sizeof(float)) != 0 && differing++ == 0) first = i;
  }
  EXPECT_EQ(differing, 0u) << "first at " << first << ": " << expected[first] << " vs "
                           << actual[first];
}

// A grid of the given shape with unmeasured cells at kUnmeasured and a share of measured ones,
// in clusters (like objects) and scattered.
HeightGrid MeasuredGrid(int cols, int rows, unsigned seed, double scattered) {
  HeightGrid grid;
  grid.Allocate(cols, rows, kUnmeasured);
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> height(0.5f, 80.0f);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int cluster = 0; cluster < 1 + cols * rows / 4000; ++cluster) {
    int c0 = random() % cols, r0 = random() % rows, size = 1 + random() % 12;
    float z = height(random);
    for (int r = r0; r < std::min(rows, r0 + size); ++r)
      for (int c = c0; c < std::min(cols, c0 + size); ++c) grid.Cell(c, r) = -z;
  }
  for (float& cell : grid.heights)
    if (unit(random) < scattered) cell = -height(random);
  return grid;
}

// A 1024 x 1024 grid over 2048 x 2048 units with origin (-1024, -1024) and the given cells.
void SetGrid(float (*height)(int c, int r)) {
  gHeightGrid.Allocate(kHeightGridCells, kHeightGridCells, 0);
  gHeightGrid.origin = Vector3(-1024, -1024, 0);
  gHeightGrid.sizeX = gHeightGrid.sizeY = kHeightGridExtent;
  gHeightGrid.heightScale = 1;
  for (int r = 0; r < gHeightGrid.rows; ++r)
    for (int c = 0; c < gHeightGrid.cols; ++c) gHeightGrid.Cell(c, r) = height(c, r);
}

size_t CountMeasured(const HeightGrid& grid) {
  return std::count_if(grid.heights.begin(), grid.heights.end(), [](float v) { return v < 0; });
}

class HeightFieldTest : public TerrainTest {};

// ---- Rebuild from the scene --------------------------------------------------------------------

TEST_F(HeightFieldTest, SceneWithNothingAboveZeroIsFlatAtOne) {
  struct Case {
    const char* name;
    std::vector<Vector3> positions;
  };
  const Case cases[] = {{"no objects", {}},
                        {"objects at or below zero", {{10, 10, 0}, {-40, 3, -5}, {300, 2, -0.5f}}}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Clean();
    for (const Vector3& p : test.positions) AddSceneObject(FlatPlate(3), p);
    StartTerrain();
    for (float v : gHeightGrid.heights) ASSERT_EQ(v, 1.0f);
    EXPECT_EQ(HeightAt(123.4f, -987.6f), 1.0f);
  }
}

TEST_F(HeightFieldTest, RebuildIsCentredOnTheTruncatedCentre) {
  StartTerrain(100.9f, -50.7f, 5);
  EXPECT_EQ(gHeightGrid.origin, Vector3(100 - 1024, -50 - 1024, 0));
  EXPECT_EQ(gHeightGrid.cols, 1024);
  EXPECT_EQ(gHeightGrid.rows, 1024);
  EXPECT_EQ(gHeightGrid.sizeX, 2048.0f);
  EXPECT_EQ(gHeightGrid.heightScale, 1.0f);
}

TEST_F(HeightFieldTest, OneMeasuredPointSpreadsOverTheWholeGrid) {
  AddSceneObject({{0, 0, 0}}, Vector3(100.5f, -300.25f, 7));
  StartTerrain();
  auto [low, high] = std::minmax_element(gHeightGrid.heights.begin(), gHeightGrid.heights.end());
  EXPECT_NEAR(*low, 7.0f, 1e-4);
  EXPECT_NEAR(*high, 7.0f, 1e-4);
}

TEST_F(HeightFieldTest, TwoObjectsOverOneCellKeepTheLowerHeight) {
  for (auto heights : {std::pair{5.0f, 3.0f}, std::pair{3.0f, 5.0f}}) {
    Clean();
    // On cell (562, 462) of the grid around (0, 0), also with a far object at 20.
    AddSceneObject({{0, 0, 0}}, Vector3(100, -100, heights.first));
    AddSceneObject({{0, 0, 0}}, Vector3(100.4f, -99.7f, heights.second));
    AddSceneObject({{0, 0, 0}}, Vector3(-600, 500, 20));
    StartTerrain();
    EXPECT_EQ(gHeightGrid.Cell(562, 462), 3.0f);
    EXPECT_EQ(HeightAt(100, -100), 3.0f);
    EXPECT_EQ(HeightAt(-600, 500), 20.0f);
  }
}

TEST_F(HeightFieldTest, ObjectsContributeTheirOriginAndFarReachingFlatVertices) {
  struct Case {
    const char* name;
    std::vector<Vector3> vertices;
    size_t measured;
  };
  const Case cases[] = {
      // Flat, but all within 0.5 of the origin: only the origin point.
      {"small plate", FlatPlate(0.35f), 1},
      // Corners at grid offsets of +-1.5 each splat four cells: 16 cells and the origin.
      {"wide plate", FlatPlate(3), 17},
      // A wall: none of its vertices is flat.
      {"wall", {{0, 0, 0}, {0.2f, 0, 4}, {-0.2f, 0, 4}, {0, 0.2f, 8}}, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Clean();
    SceneObject* object = AddSceneObject(test.vertices, Vector3(20, 40, 6));
    HeightGrid grid;
    grid.Allocate(1024, 1024, kUnmeasured);
    grid.origin = Vector3(-1024, -1024, 0);
    grid.sizeX = grid.sizeY = 2048;
    MeasureObject(grid, *object);
    EXPECT_EQ(CountMeasured(grid), test.measured);
    EXPECT_EQ(grid.Cell(522, 532), -6.0f);  // the origin's cell
  }
}

TEST_F(HeightFieldTest, PointsOffTheGridOrNotAboveZeroAreDropped) {
  HeightGrid grid;
  grid.Allocate(8, 8, kUnmeasured);
  grid.sizeX = grid.sizeY = 16;
  for (Vector3 p :
       {Vector3(-4.5f, 4, 2), Vector3(17, 4, 2), Vector3(4, 40, 2), Vector3(4, 4, 0),
        Vector3(4, 4, -1), Vector3(NAN, 4, 2), Vector3(4, 4, NAN), Vector3(1e30f, -1e30f, 2)}) {
    grid.MarkPoint(p);
    grid.SplatVertex(p);
  }
  EXPECT_EQ(CountMeasured(grid), 0u);
  // Truncation toward zero keeps points up to a cell beyond the lower borders on the grid.
  grid.MarkPoint(Vector3(-1.5f, 4, 2));
  EXPECT_EQ(grid.Cell(0, 2), -2.0f);
  grid.SplatVertex(Vector3(-3, 4.5f, 1));
  EXPECT_EQ(grid.Cell(0, 2), -1.0f);
  EXPECT_EQ(grid.Cell(0, 3), -1.0f);
  EXPECT_EQ(CountMeasured(grid), 2u);
}

// ---- Hole filling -----------------------------------------------------------------------------

TEST_F(HeightFieldTest, FillHolesMatchesTheLiteralAlgorithmBitForBit) {
  struct Case {
    int cols, rows;
    double scattered;
  };
  const Case cases[] = {{1024, 1024, 0.0005}, {1024, 1024, 0.2}, {256, 256, 0.01}, {64, 48, 0.05},
                        {48, 64, 0.3},        {16, 16, 0.1},     {8, 4, 0.2},      {4, 4, 0.3},
                        {5, 7, 0.2},          {13, 9, 0.1},      {3, 9, 0.5},      {1024, 8, 0.01},
                        {4, 1024, 0.01},      {24, 40, 0.1},     {1, 16, 0.3}};
  const bool wide = gSmoothWithAvx2;
  for (bool useWide : {false, wide}) {
    gSmoothWithAvx2 = useWide;
    unsigned seed = 1;
    for (const Case& test : cases) {
      SCOPED_TRACE(testing::Message()
                   << test.cols << " x " << test.rows << (useWide ? " wide" : ""));
      HeightGrid grid = MeasuredGrid(test.cols, test.rows, seed++, test.scattered);
      PlainGrid plain = PlainCopy(grid);
      std::vector<PlainGrid> pyramid(9);
      PlainFillHoles(plain, 0, pyramid);
      grid.FillHoles(0);
      ExpectSameCells(plain.h, grid.heights);
    }
  }
  gSmoothWithAvx2 = wide;
}

TEST_F(HeightFieldTest, FillHolesOnSeveralThreadsMatchesTheLiteralAlgorithmBitForBit) {
  // Widths that cut into chunks of uneven sizes (not whole tiles, the last one wider) for every
  // thread count, with measured cells sparse enough that values travel across the chunks' edges
  // in every pass; rows a multiple of 8 so that both lane widths smooth in strips.
  struct Case {
    int cols, rows;
    double scattered;
  };
  const Case cases[] = {{512, 16, 0.01},   {600, 24, 0.002},   {777, 8, 0.01},
                        {1100, 40, 0.001}, {1024, 64, 0.0005}, {2049, 16, 0.003}};
  const bool wide = gSmoothWithAvx2;
  for (bool useWide : {false, wide}) {
    gSmoothWithAvx2 = useWide;
    unsigned seed = 40;
    for (const Case& test : cases) {
      HeightGrid measured = MeasuredGrid(test.cols, test.rows, seed++, test.scattered);
      PlainGrid plain = PlainCopy(measured);
      std::vector<PlainGrid> pyramid(9);
      PlainFillHoles(plain, 0, pyramid);
      for (int threads : {1, 2, 3, 8, 13}) {
        SCOPED_TRACE(testing::Message() << test.cols << " x " << test.rows << " on " << threads
                                        << " threads" << (useWide ? " wide" : ""));
        gRebuildThreads = threads;
        HeightGrid grid = measured;
        grid.FillHoles(0);
        ExpectSameCells(plain.h, grid.heights);
      }
    }
  }
  gSmoothWithAvx2 = wide;
  gRebuildThreads = 0;
}

TEST_F(HeightFieldTest, JobsRunEveryPartAtOnceOnItsOwnThread) {
  // Every part waits for all the others before it ends, so parts run one after the other on
  // fewer threads would never finish.
  for (size_t wanted : {1, 2, 3, 5, 2, 8, 1, 4}) {
    SCOPED_TRACE(testing::Message() << wanted << " wanted");
    const size_t count = ThreadsToBeHad(wanted);
    ASSERT_GE(count, 1u);
    ASSERT_LE(count, wanted);
    for (int job = 0; job < 20; ++job) {
      std::atomic<int32_t> arrived{0};
      std::vector<int> runs(count, 0);
      std::vector<std::thread::id> ids(count);
      RunTogether(count, [&](size_t part) {
        ++runs[part];
        ids[part] = std::this_thread::get_id();
        arrived.fetch_add(1, std::memory_order_acq_rel);
        WaitUntilAtLeast(arrived, static_cast<int32_t>(count));
      });
      EXPECT_EQ(runs, std::vector<int>(count, 1));
      EXPECT_EQ(ids[0], std::this_thread::get_id());
      std::sort(ids.begin(), ids.end());
      EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    }
  }
}

TEST_F(HeightFieldTest, RebuildMatchesTheLiteralAlgorithmOnAGeneratedScene) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-900, 900), lift(-2, 30), turn(-3.2f, 3.2f);
  std::vector<Vector3> rock = FlatPlate(2);
  rock.push_back({0, 0, 1.5f});
  rock.push_back({0.8f, -0.4f, 0.3f});
  for (int i = 0; i < 400; ++i) {
    AddSceneObject(i % 3 ? rock : FlatPlate(0.4f + i % 7),
                   Vector3(place(random), place(random), lift(random)), 0.5f + (i % 5),
                   Vector3(turn(random) * 0.1f, 0, turn(random)));
  }
  StartTerrain(12.5f, -40.25f, 10);
  HeightGrid measured = gHeightGrid;
  FillCells(measured.heights.data(), measured.heights.size(), kUnmeasured);
  for (const SceneObject* object : gSceneObjects) PlainMeasure(measured, *object);
  EXPECT_GT(CountMeasured(measured), 1000u);
  PlainGrid plain = PlainCopy(measured);
  std::vector<PlainGrid> pyramid(9);
  PlainFillHoles(plain, 0, pyramid);
  for (float& v : plain.h) v = std::fabs(v);
  ExpectSameCells(plain.h, gHeightGrid.heights);
  for (float v : gHeightGrid.heights) ASSERT_GT(v, 0);
  if (gSmoothWithAvx2) {  // and the four-lane smoothing too
    gSmoothWithAvx2 = false;
    RebuildHeights(gCameraPos);
    gSmoothWithAvx2 = true;
    ExpectSameCells(plain.h, gHeightGrid.heights);
  }
}

TEST_F(HeightFieldTest, MeasuringOnSeveralThreadsGivesTheBitsOfOneThread) {
  // Objects on the same cells at the same and at different heights, under the grid, outside it,
  // at non-finite places and without vertices, in an order the threads split anywhere.
  std::mt19937 random(21);
  std::uniform_real_distribution<float> place(-1100, 1100), lift(-3, 12), turn(-3.2f, 3.2f);
  std::vector<Vector3> rock = FlatPlate(1.5f);
  rock.push_back({0, 0, 2});
  ObjectModel* empty = AddModel({});
  // Six of 202 500 vertices each among them: the objects are measured in several slices.
  std::vector<Vector3> dense;
  for (int y = 0; y < 450; ++y)
    for (int x = 0; x < 450; ++x) dense.push_back({x * 0.2f - 45, y * 0.2f - 45, 0.01f * (x % 7)});
  ObjectModel* field = AddModel(dense);
  for (int i = 0; i < 3000; ++i) {
    if (i % 500 == 250) AddSceneObject(field, Vector3(place(random), place(random), 1 + i % 3));
    Vector3 position(place(random), place(random), lift(random));
    if (i % 97 == 0) position = Vector3(10.5f, 20.25f, 3);  // the same place again and again
    if (i % 89 == 0) position.z = 1.0f + static_cast<float>(i % 2);
    if (i == 500) position = Vector3(NAN, 0, 4);
    if (i == 501) position = Vector3(0, INFINITY, 4);
    if (i == 502) position = Vector3(5, 5, -0.0f);
    if (i % 401 == 0) {
      AddSceneObject(empty, position);
      continue;
    }
    AddSceneObject(i % 3 ? rock : FlatPlate(0.3f + static_cast<float>(i % 9)), position,
                   0.5f + static_cast<float>(i % 4), Vector3(turn(random) * 0.1f, 0, turn(random)));
  }
  gRebuildThreads = 1;
  StartTerrain(3.5f, -7.75f, 10);
  const std::vector<float> alone = gHeightGrid.heights;
  for (int threads : {2, 3, 5, 8, 0}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    gRebuildThreads = threads;
    RebuildHeights(gCameraPos);
    ExpectSameCells(alone, gHeightGrid.heights);
  }
  gRebuildThreads = 0;
}

// What the injected failure hits: the job and the part of it, and how it fails.
struct InjectedFailure {
  const char* job = nullptr;
  size_t part = 0;
  bool outOfMemory = true;
};
InjectedFailure gInjected;

void FailInjectedPart(const char* job, size_t part) {
  if (std::strcmp(job, gInjected.job) != 0 || part != gInjected.part) return;
  if (gInjected.outOfMemory) throw std::bad_alloc();
  throw std::runtime_error("injected failure");
}

// A part of a threaded rebuild that fails, on a worker or on the calling thread, in any of the
// three jobs: no part waits for it for ever, the program goes on, the rebuild fails with one log
// line and leaves the heights and their origin as they were; the next rebuild works.
TEST_F(HeightFieldTest, AFailedPartOfARebuildKeepsTheHeightsAndTheProgram) {
  for (int i = 0; i < 1200; ++i) {
    AddSceneObject(FlatPlate(1.0f + static_cast<float>(i % 5)),
                   Vector3(static_cast<float>(i % 40) * 17 - 300,
                           static_cast<float>(i / 40) * 13 - 200, 1 + static_cast<float>(i % 7)));
  }
  gRebuildThreads = 4;
  StartTerrain(0, 0, 10);
  const std::vector<float> before = gHeightGrid.heights;
  const Vector3 origin = gHeightGrid.origin;
  const Vector3 elsewhere(300, -150, 10);
  const std::string logName = "AFailedPartOfARebuild.log";
  const InjectedFailure cases[] = {
      {"measure", 1, true}, {"measure", 3, false}, {"measure", 0, true},
      {"pick", 2, true},    {"smooth", 1, true},   {"smooth", 0, false},
  };
  gRebuildPartHook = FailInjectedPart;
  for (const InjectedFailure& c : cases) {
    SCOPED_TRACE(testing::Message() << c.job << " part " << c.part);
    gInjected = c;
    ASSERT_TRUE(OpenLogFile(logName.c_str()));
    RebuildHeights(elsewhere);
    CloseLogFile();
    EXPECT_EQ(gHeightGrid.origin, origin);
    ExpectSameCells(before, gHeightGrid.heights);
    std::ifstream file(logName);
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log, std::string("\n *** RebuildHeights failed: ") +
                       (c.outOfMemory ? "out of memory" : "injected failure") +
                       "; the heights stay as they were ***");
  }
  gRebuildPartHook = nullptr;
  RebuildHeights(elsewhere);
  EXPECT_NE(gHeightGrid.origin, origin);
  const std::vector<float> threaded = gHeightGrid.heights;
  gRebuildThreads = 1;
  RebuildHeights(elsewhere);
  ExpectSameCells(gHeightGrid.heights, threaded);
  gRebuildThreads = 0;
}

TEST_F(HeightFieldTest, SmoothingClampsAtTheBorders) {
  // Measured walls along the last column and the last row: in eight passes their height moves
  // at most eight cells left and down, so the lower left stays untouched. With wrapping
  // neighbours, the first column and row would see the walls at once.
  std::vector<float> cells(16 * 16, 1.0f);
  for (int i = 0; i < 16; ++i) cells[15 + i * 16] = cells[i + 15 * 16] = -100;
  std::vector<float> expected = cells;
  SmoothUnmeasuredInOrder(expected.data(), 16, 16);
  SmoothUnmeasured(cells.data(), 16, 16);
  ExpectSameCells(expected, cells);
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 7; ++c) EXPECT_EQ(cells[c + r * 16], 1.0f) << c << ", " << r;
  EXPECT_GT(cells[14], 1.0f);
  EXPECT_GT(cells[14 * 16], 1.0f);
  EXPECT_EQ(cells[15], -100.0f);
}

// ---- Sampling and normals ---------------------------------------------------------------------

TEST_F(HeightFieldTest, SamplingIsBilinearAndRepeatsEvery2048Units) {
  SetGrid([](int c, int r) { return 1 + 0.5f * c + 0.125f * r + (c * 7 + r * 3) % 5; });
  // A cell's position gives the cell, midway between cells the mean.
  EXPECT_EQ(HeightAt(-1024 + 2 * 10, -1024 + 2 * 20), gHeightGrid.Cell(10, 20));
  EXPECT_FLOAT_EQ(HeightAt(-1024 + 21, -1024 + 40),
                  (gHeightGrid.Cell(10, 20) + gHeightGrid.Cell(11, 20)) / 2);
  // Between the last column and the first.
  EXPECT_FLOAT_EQ(HeightAt(1024 - 1, -1024 + 40),
                  (gHeightGrid.Cell(1023, 20) + gHeightGrid.Cell(0, 20)) / 2);
  for (Vector3 p : {Vector3(3.25f, -7.5f, 0), Vector3(-1000.75f, 1000.5f, 0),
                    Vector3(1023.5f, -1023.25f, 0), Vector3(0.125f, 0.375f, 0)}) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    float h = HeightAt(p.x, p.y);
    for (float k : {-2.0f, -1.0f, 1.0f, 3.0f}) {
      EXPECT_FLOAT_EQ(HeightAt(p.x + 2048 * k, p.y), h) << k;
      EXPECT_FLOAT_EQ(HeightAt(p.x, p.y + 2048 * k), h) << k;
    }
  }
  // Far and non-finite positions answer without leaving the grid.
  EXPECT_TRUE(std::isfinite(HeightAt(3e9f, -7e12f)));
  EXPECT_TRUE(std::isnan(HeightAt(NAN, 0)));
}

TEST_F(HeightFieldTest, NormalsOfAFlatAndASlopedGrid) {
  StartTerrain();
  for (auto [i, j] :
       {std::pair{0, 0}, std::pair{1023, 1023}, std::pair{500, 7}, std::pair{-1, 2000}}) {
    EXPECT_EQ(gHeightGrid.NormalAtCell(i, j), Vector3(0, 0, 1));
  }
  EXPECT_EQ(CellNormalAt(-3000.5f, 77), Vector3(0, 0, 1));

  // Rising by one along x per cell: the central difference is 2, except where the neighbours
  // wrap around the border.
  SetGrid([](int c, int) { return static_cast<float>(c); });
  Vector3 expected(-2 * 0.5f * 1023 / 2048, 0, 1);
  Normalize(expected);
  Vector3 n = gHeightGrid.NormalAtCell(500, 300);
  EXPECT_FLOAT_EQ(n.x, expected.x);
  EXPECT_FLOAT_EQ(n.y, 0);
  EXPECT_FLOAT_EQ(n.z, expected.z);
  EXPECT_EQ(CellNormalAt(-1024 + 2 * 500 + 1.5f, 0), n);
  // Left of the grid the column is truncated toward zero too: grid x -1.5 is column -1, that is
  // 1023, whose right neighbour wraps to column 0 (column -2 would give n).
  EXPECT_GT(CellNormalAt(-1024 - 3, 0).x, 0.9f);
  EXPECT_GT(gHeightGrid.NormalAtCell(0, 300).x, 0.9f);     // left neighbour is column 1023
  EXPECT_GT(gHeightGrid.NormalAtCell(1023, 300).x, 0.9f);  // right neighbour is column 0
  EXPECT_EQ(gHeightGrid.NormalAtCell(1024 + 500, -724), n);
}

TEST_F(HeightFieldTest, RebuildDoesNothingWhileTheTerrainIsOff) {
  StartTerrain();
  AddSceneObject({{0, 0, 0}}, Vector3(0, 0, 9));
  gTerrainEnabled = false;
  RebuildHeights(Vector3(500, 500, 0));
  EXPECT_EQ(gHeightGrid.origin, Vector3(-1024, -1024, 0));
  EXPECT_EQ(HeightAt(0, 0), 1.0f);
  gTerrainEnabled = true;
  RebuildHeights(Vector3(500, 500, 0));
  EXPECT_EQ(gHeightGrid.origin, Vector3(500 - 1024, 500 - 1024, 0));
  EXPECT_EQ(HeightAt(0, 0), 9.0f);
}

}  // namespace
