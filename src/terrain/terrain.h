// The terrain, headless half: the height field rebuilt from the scene's objects and the quadtree
// of terrain nodes with its two level-of-detail rules. Drawing, baking and shadows build on this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "math/mathlib.h"
#include "scene/scene.h"

// ---- Height field -----------------------------------------------------------------------------

// Initial value of every cell of gHeightGrid during a rebuild. Negative cells are measured
// (-z is the lowest height recorded there), other positive cells are filled or smoothed.
constexpr float kUnmeasured = 1e10f;
constexpr int32_t kHeightGridCells = 1024;    // columns and rows of gHeightGrid
constexpr float kHeightGridExtent = 2048.0f;  // world units covered along x and along y
constexpr int kHeightPyramidLevels = 8;
constexpr int kSmoothingPasses = 8;

class HeightGrid {
 public:
  int32_t cols = 0;
  int32_t rows = 0;
  std::vector<float> heights;  // cell (c, r) is heights[c + r * cols]; columns along x
  Vector3 origin;              // world position of cell (0, 0); z is always 0
  float sizeX = 0, sizeY = 0;  // world extent of all columns and all rows
  float heightScale = 1;

  // Sets the shape and fills every cell with value (frees the earlier array first).
  void Allocate(int32_t columns, int32_t rowCount, float value);
  float& Cell(int32_t c, int32_t r) { return heights[c + static_cast<size_t>(r) * cols]; }
  const float& Cell(int32_t c, int32_t r) const {
    return heights[c + static_cast<size_t>(r) * cols];
  }

  // Records point.z at the nearest cell when it is positive and lower than what is there.
  void MarkPoint(const Vector3& point);
  // Records point.z the same way at the four cells around the point.
  void SplatVertex(const Vector3& point);
  void SplatVertices(const Vector3* points, size_t count);
  // Fills the unmeasured (non-negative) cells from gHeightPyramid[level] and smooths them.
  void FillHoles(int level);

  // Fractional grid coordinates of a world point; z is point.z - origin.z.
  Vector3 WorldToGrid(const Vector3& point) const;
  // Bilinear cell value at grid coordinates, wrapping at the borders.
  float SampleGrid(float gx, float gy) const;
  float HeightAt(float x, float y) const;
  // Unit normal by central differences over the wrapped neighbours of cell (i, j).
  Vector3 NormalAtCell(int32_t i, int32_t j) const;
  // NormalAtCell of the grid coordinates of the world point (x, y), truncated toward zero.
  Vector3 CellNormalAt(float x, float y) const;
};

// 1024 x 1024 cells over 2048 x 2048 units around the camera, height scale 1 (set up by
// InitTerrain).
extern HeightGrid gHeightGrid;
// The coarser grids of a rebuild; only cols, rows and heights are used.
extern HeightGrid gHeightPyramid[kHeightPyramidLevels];

// Step of a rebuild for one object: records its origin at its lowest height, then, when its flat
// vertices (horizontal distance from the origin more than twice the height difference) reach
// farther than half a unit, splats every flat vertex.
void MeasureObject(HeightGrid& grid, const SceneObject& object);

// Centres grid (already allocated, with its sizes set) on centre and fills it from
// gSceneObjects: the rebuild's steps on any grid, leaving gHeightGrid and the quadtree alone.
// False when it failed on any of its threads (memory ran out); failure then says why, and the
// grid's cells are not to be used.
bool MeasureHeights(HeightGrid& grid, const Vector3& centre, std::string* failure = nullptr);

// Re-centres gHeightGrid on centre and rebuilds it from gSceneObjects, then brings the bounds
// of the quadtree up to date. Does nothing while gTerrainEnabled is false. The objects are
// measured, and the grids of at least 512 columns filled and smoothed, on several threads at
// once (the result is the same bits as on one); the threads are started once and kept. A
// rebuild that fails writes one line on the log and leaves gHeightGrid as it was.
void RebuildHeights(const Vector3& centre);
// Threads RebuildHeights works with: 0 (the start value) for one per core up to eight, 1 for
// everything in order on the calling thread. The measuring takes at most one per 256 objects.
extern int gRebuildThreads;

// The height field's answers at world points, on gHeightGrid.
float HeightAt(float x, float y);
Vector3 CellNormalAt(float x, float y);

// ---- Culling ----------------------------------------------------------------------------------

// An infinite cylinder: the volume whose objects can throw a shadow along axis onto a sphere.
class BoundingCylinder : public BoundingVolume {
 public:
  Vector3 point;  // on the axis
  Vector3 axis;   // unit length
  float radius = 0;

  BoundingCylinder() = default;
  BoundingCylinder(const Vector3& axisPoint, const Vector3& unitAxis, float cylinderRadius)
      : point(axisPoint), axis(unitAxis), radius(cylinderRadius) {}
  // True when the sphere's centre is within radius + sphere.radius of the axis.
  bool Intersects(const BoundingSphere& sphere) const override;
};

// ---- Quadtree ---------------------------------------------------------------------------------

// A 128 x 128 texture of a texture quad. The drawing half's pool creates and owns these.
class TerrainTexture {
 public:
  int32_t width = 128;
  int32_t height = 128;
  uint32_t name = 0;  // GL texture name
};

// Takes back a texture of a node that is merged away or destroyed. The drawing half's texture
// pool installs its Release here; while null (headless) the node only forgets the texture.
extern void (*gTerrainTextureRelease)(TerrainTexture* texture);

constexpr float kTerrainRootMin = -4096.0f;
constexpr float kTerrainRootMax = 4096.0f;
constexpr int kMaxMeshDepth = 13;     // a node is split only below this depth (1 x 1 units)
constexpr int kMaxTextureDepth = 11;  // texture quads of 4 x 4 units
constexpr int kMeshDistanceBias = 15;
constexpr int kTextureDistanceBias = 12;
constexpr float kBoundsRadiusFactor = 1.5f;

// Corner i: 0 (minX, minY), 1 (maxX, minY), 2 (maxX, maxY), 3 (minX, maxY). Child i covers the
// quadrant at corner i; edge i runs from corner i to corner (i + 1) mod 4.
class TerrainNode {
 public:
  float minX, minY;
  float maxX, maxY;
  bool isLeaf = true;
  int32_t depth = 0;
  TerrainNode* children[4] = {};
  TerrainNode* parent = nullptr;
  bool edgeSplit[4] = {};  // edge i wants a midpoint vertex (written by the mesh rule)
  bool isTextureLeaf = false;
  bool needsBake = false;
  TerrainTexture* texture = nullptr;  // held only while a texture quad in range; not owned
  float centre2D[2];
  float radius2D;
  BoundingSphere bounds;

  // A leaf over the square (x0, y0)-(x1, y1); its bounds still need UpdateBounds.
  TerrainNode(float x0, float y0, float x1, float y1, int32_t nodeDepth, TerrainNode* parentNode);
  // Gives the texture back and destroys the subtree.
  ~TerrainNode();
  TerrainNode(const TerrainNode&) = delete;
  TerrainNode& operator=(const TerrainNode&) = delete;

  float CornerX(int i) const { return (i == 1 || i == 2) ? maxX : minX; }
  float CornerY(int i) const { return i >= 2 ? maxY : minY; }
  // Turns the leaf into a node with four leaf children.
  void Split();
  // bounds from the current heights: centred on the surface point of the square's centre.
  void UpdateBounds();
  // UpdateBounds over the subtree, children first.
  void UpdateBoundsRecursive();
  // Gives the texture back to the pool, if the node holds one.
  void ReleaseTexture();
  // Sets needsBake on every texture quad of the subtree that holds a texture.
  void MarkDirty();
};

// Answers 1 (split the node), 0 (leave it) or -1 (merge its children into it).
class LodVisitor {
 public:
  virtual ~LodVisitor() = default;
  virtual int Evaluate(TerrainNode& node) = 0;
};

// The mesh rule: fine near the camera; writes the node's edgeSplit flags.
class MeshLodVisitor : public LodVisitor {
 public:
  int Evaluate(TerrainNode& node) override;
};

// The texture rule: chooses the texture quads; leaves edgeSplit alone.
class TextureLodVisitor : public LodVisitor {
 public:
  int Evaluate(TerrainNode& node) override;
};

// The detail a distance asks for: bias - log2(e) truncated toward zero, log2(0) taken as 0.
int WantedDepth(int bias, float distance);

extern bool gTerrainEnabled;  // on once the off-screen buffer exists
extern TerrainNode* gTerrainRoot;
extern MeshLodVisitor gMeshLod;
extern TextureLodVisitor gTextureLod;
extern int gTerrainQuadsTotal;  // nodes visited by the mesh pass this frame

// The mesh pass: evaluates the rule on every node, splitting (several levels at once) and
// merging (one level per frame).
void UpdateMesh(TerrainNode& node, LodVisitor& rule);

// Builds the height field around the camera and the quadtree root (terrain on only).
void InitTerrain();
// Deletes the terrain-surface objects of gTerrainLayers.
void KillTerrain();
// Destroys the quadtree, frees the grids and turns the terrain off (tests).
void ResetTerrain();
