// The terrain quadtree: nodes, the mesh and texture level-of-detail rules, the mesh pass, and the
// terrain's start-up and release.
#include <algorithm>
#include <cmath>

#include "camera/camera.h"
#include "terrain/terrain.h"
#include "ui/ui.h"

// Keeps a tree of square nodes that carries two levels of detail at once: mesh leaves, where
// geometry stops, and texture leaves, where a baked picture is held. A rule's Evaluate answers 1
// to refine, -1 to merge or 0 to keep, and the pass walking the tree carries the answer out. Both
// rules measure from gCameraPos to the surface in gHeightGrid, so heights must be in place before
// nodes are built or evaluated.
bool gTerrainEnabled = false;
TerrainNode* gTerrainRoot = nullptr;
MeshLodVisitor gMeshLod;
TextureLodVisitor gTextureLod;
int gTerrainQuadsTotal = 0;
void (*gTerrainTextureRelease)(TerrainTexture* texture) = nullptr;

namespace {

// Distance of the camera from the surface point over (x, y), less slack, never below 0.
float CameraDistance(float x, float y, float slack) {
  Vector3 surface(x, y, HeightAt(x, y));
  float e = Length(surface - gCameraPos) - slack;
  return e < 0 ? 0 : e;
}

}  // namespace

// The axis must have unit length, since q is the foot of the perpendicular from the sphere's
// centre. The cylinder has no ends: with point at the origin and axis (0, 0, 1), a centre at (3,
// 4, 900) is at distance 5. Touching counts.
bool BoundingCylinder::Intersects(const BoundingSphere& sphere) const {
  Vector3 d = sphere.centre - point;
  Vector3 q = point + axis * Dot(axis, d);
  return Length(sphere.centre - q) <= sphere.radius + radius;
}

// ---- Nodes ------------------------------------------------------------------------------------

TerrainNode::TerrainNode(float x0, float y0, float x1, float y1, int32_t nodeDepth,
                         TerrainNode* parentNode)
    : minX(x0), minY(y0), maxX(x1), maxY(y1), depth(nodeDepth), parent(parentNode) {
  centre2D[0] = (minX + maxX) / 2;
  centre2D[1] = (minY + maxY) / 2;
  float w = maxX - minX, h = maxY - minY;
  radius2D = std::sqrt(w * w + h * h) / 2;
}

TerrainNode::~TerrainNode() {
  ReleaseTexture();
  for (TerrainNode*& child : children) {
    delete child;
    child = nullptr;
  }
}

void TerrainNode::ReleaseTexture() {
  if (!texture) return;
  if (gTerrainTextureRelease) gTerrainTextureRelease(texture);
  texture = nullptr;
}

// Only for a leaf, as the child pointers are overwritten. Child i spans corner i to the middle,
// whichever order the corners come in.
void TerrainNode::Split() {
  isLeaf = false;
  float cx = minX + (maxX - minX) / 2, cy = minY + (maxY - minY) / 2;
  for (int i = 0; i < 4; ++i) {
    float x = CornerX(i), y = CornerY(i);
    TerrainNode* child = new TerrainNode(std::min(x, cx), std::min(y, cy), std::max(x, cx),
                                         std::max(y, cy), depth + 1, this);
    child->UpdateBounds();
    children[i] = child;
  }
}

void TerrainNode::UpdateBounds() {
  float cx = centre2D[0], cy = centre2D[1];
  bounds.centre = Vector3(cx, cy, HeightAt(cx, cy));
  bounds.radius = kBoundsRadiusFactor * std::max(maxX - minX, maxY - minY);
}

// Needed after the height field is replaced, because every node's bounds centre holds a height
// sampled from it.
void TerrainNode::UpdateBoundsRecursive() {
  for (TerrainNode* child : children) {
    if (child) child->UpdateBoundsRecursive();
  }
  UpdateBounds();
}

// Stops at texture leaves. One without a texture needs no mark, since acquiring a texture sets
// needsBake.
void TerrainNode::MarkDirty() {
  if (isTextureLeaf) {
    if (texture) needsBake = true;
    return;
  }
  if (isLeaf) return;
  for (TerrainNode* child : children) child->MarkDirty();
}

// ---- Level-of-detail rules --------------------------------------------------------------------

int WantedDepth(int bias, float distance) {
  // The logarithm of 0 is minus infinity; here distance 0 counts like distance 1. With bias 10,
  // distance 300 gives 10 - 8.23 = 1.77, hence depth 1.
  if (distance == 0) return bias;
  // Computed in double so that only exact powers of two sit on a boundary. A NaN or infinite
  // distance wants no detail at all.
  double want = bias - std::log2(static_cast<double>(distance));
  if (!(want > -1e6)) return -1000000;
  return static_cast<int>(std::min(want, 1e6));
}

int MeshLodVisitor::Evaluate(TerrainNode& node) {
  bool allWant = true;
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) % 4;
    float ax = node.CornerX(i), ay = node.CornerY(i);
    float bx = node.CornerX(j), by = node.CornerY(j);
    float dx = ax - bx, dy = ay - by;
    float halfLength = std::sqrt(dx * dx + dy * dy) / 2;
    float e = CameraDistance((ax + bx) / 2, (ay + by) / 2, halfLength);
    // Depends only on the edge's ends and the depth, so equally deep neighbours agree on a shared
    // edge. Stored before any return, also when the node itself stays as it is.
    node.edgeSplit[i] = WantedDepth(kMeshDistanceBias, e) > node.depth;
    allWant = allWant && node.edgeSplit[i];
  }
  if (node.isLeaf) return node.depth < kMaxMeshDepth && allWant ? 1 : 0;
  if (!node.parent) return 0;
  // Only a node whose children are all leaves may merge, so no deeper subtree is dropped at once.
  for (const TerrainNode* child : node.children) {
    if (!child->isLeaf) return 0;
  }
  return allWant ? 0 : -1;
}

int TextureLodVisitor::Evaluate(TerrainNode& node) {
  float cx = (node.minX + node.maxX) / 2, cy = (node.minY + node.maxY) / 2;
  float dx = cx - node.minX, dy = cy - node.minY;
  float e = CameraDistance(cx, cy, std::sqrt(dx * dx + dy * dy));
  int want = WantedDepth(kTextureDistanceBias, e);
  if (node.isTextureLeaf) {
    return node.depth < kMaxTextureDepth && node.depth < want ? 1 : 0;
  }
  if (node.isLeaf || !node.parent) return 0;
  for (const TerrainNode* child : node.children) {
    if (!child->isTextureLeaf) return 0;
  }
  // Wanting exactly the node's own depth changes nothing either way: at depth 3, a leaf splits
  // from want 4 and its split form merges from want 2, which keeps quads from flickering at 3.
  return node.depth > want ? -1 : 0;
}

int TextureQuadsWaiting(const TerrainNode& node) {
  if (!gTerrainFrustum || !gTerrainFrustum->Intersects(node.bounds)) return 0;
  if (node.isTextureLeaf) return !node.texture || node.needsBake ? 1 : 0;
  if (node.isLeaf) return 0;
  int waiting = 0;
  for (const TerrainNode* child : node.children) waiting += TextureQuadsWaiting(*child);
  return waiting;
}

// ---- Mesh pass --------------------------------------------------------------------------------

void UpdateMesh(TerrainNode& node, LodVisitor& rule) {
  ++gTerrainQuadsTotal;
  int answer = rule.Evaluate(node);
  if (answer == 1) {
    // The new children are evaluated in the same pass, so the mesh can deepen by several levels at
    // once, while a branch merges by one level per pass.
    node.Split();
    for (TerrainNode* child : node.children) UpdateMesh(*child, rule);
  } else if (answer == -1) {
    for (TerrainNode*& child : node.children) {
      delete child;
      child = nullptr;
    }
    // Must follow the deletion, or the next pass would walk into null children.
    node.isLeaf = true;
  } else if (!node.isLeaf) {
    for (TerrainNode* child : node.children) UpdateMesh(*child, rule);
  }
}

// ---- Start-up and release ---------------------------------------------------------------------

void InitTerrain() {
  if (!gTerrainEnabled) return;
  LogMessage("\n\n    InitTerrain\n    ===========\n");
  // RebuildHeights returns at once on an empty grid and copies size and scale from it, so these
  // are set first. If it fails, the terrain stays flat at 0.
  gHeightGrid.Allocate(kHeightGridCells, kHeightGridCells, 0);
  gHeightGrid.sizeX = kHeightGridExtent;
  gHeightGrid.sizeY = kHeightGridExtent;
  gHeightGrid.heightScale = 1;
  delete gTerrainRoot;
  gTerrainRoot = nullptr;
  RebuildHeights(gCameraPos);
  TerrainNode* root = new TerrainNode(kTerrainRootMin, kTerrainRootMin, kTerrainRootMax,
                                      kTerrainRootMax, 0, nullptr);
  // Texture refinement starts from this mark; without it no node would ever acquire a texture.
  root->isTextureLeaf = true;
  root->UpdateBounds();
  gTerrainRoot = root;
}

void KillTerrain() {
  LogMessage("\n\n    KillTerrain\n    ===========\n");
  for (auto& [key, layer] : gTerrainLayers) {
    for (SceneObject* object : layer) delete object;
  }
  gTerrainLayers.clear();
}

void ResetTerrain() {
  // Deleting the tree hands its textures to gTerrainTextureRelease, which must still be usable
  // here.
  delete gTerrainRoot;
  gTerrainRoot = nullptr;
  gTerrainEnabled = false;
  gTerrainQuadsTotal = 0;
  gHeightGrid = HeightGrid();
  for (HeightGrid& level : gHeightPyramid) level = HeightGrid();
}
