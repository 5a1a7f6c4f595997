/*
 * Checks the terrain quadtree: how far nodes split and merge with camera distance, which textures
 * are released on the way, and how bounds follow the height grid. StartTerrain places the camera
 * and builds the grid and the root; tests then move gCameraPos and either ask a rule's Evaluate
 * about one node (1 splits, -1 merges, 0 keeps) or run UpdateMesh on the tree as a frame would.
 * Camera, root, grid and quad counter are globals, so a moved camera keeps the old heights until
 * RebuildHeights runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "terrain_fixture.h"
#include "test_files.h"
#include "ui/ui.h"

namespace {

// Depths are those stored in the nodes, counted from the root of the whole tree and not from the
// node passed in.
int MaxDepth(const TerrainNode& node) {
  int depth = node.depth;
  for (const TerrainNode* child : node.children)
    if (child) depth = std::max(depth, MaxDepth(*child));
  return depth;
}

// Counts the node itself, so a leaf gives 1 and a root with four leaves 5.
int CountNodes(const TerrainNode& node) {
  int count = 1;
  for (const TerrainNode* child : node.children)
    if (child) count += CountNodes(*child);
  return count;
}

// Visits a parent before its children. The visitor is copied at each level, so anything it counts
// has to be captured by reference.
template <typename Visit>
void ForEachNode(TerrainNode& node, Visit visit) {
  visit(node);
  for (TerrainNode* child : node.children)
    if (child) ForEachNode(*child, visit);
}

// The leaf whose square holds (x, y).
const TerrainNode* LeafAt(const TerrainNode& node, float x, float y) {
  if (node.isLeaf) return &node;
  for (const TerrainNode* child : node.children) {
    // Both borders are inclusive: a point on a shared edge goes to the first child in index order.
    // Children aren't checked for null, so a split node must have all four.
    if (x >= child->minX && x <= child->maxX && y >= child->minY && y <= child->maxY)
      return LeafAt(*child, x, y);
  }
  // Reached when the point is outside the square or a coordinate is NaN, as every comparison then
  // fails.
  return nullptr;
}

// Filled in release order, which some tests compare. Global because the release hook is a plain
// function that carries no state.
std::vector<TerrainTexture*> gReleased;
void RecordRelease(TerrainTexture* texture) {
  gReleased.push_back(texture);
}

class QuadtreeTest : public TerrainTest {
 protected:
  // The list outlives a test, so it is emptied for each one. The hook installed here just records
  // and frees nothing, which lets tests hand out textures that live on the stack.
  void SetUp() override {
    TerrainTest::SetUp();
    gReleased.clear();
    gTerrainTextureRelease = RecordRelease;
  }
};

TEST_F(QuadtreeTest, WantedDepthFromDistance) {
  struct Case {
    float distance;
    int want;
  };
  // Finite distances above 0 follow 15 - log2(distance), cut toward zero: 3 gives 13.4, so 13, and
  // 32769 gives just under 0, so 0 and not -1. Distance 0 has no logarithm and answers 15;
  // infinity and NaN answer a value below every depth, so they never ask for a split.
  const Case cases[] = {{0, 15},
                        {0.5f, 16},
                        {1, 15},
                        {2, 14},
                        {3, 13},
                        {16384, 1},
                        {16385, 0},
                        {32768, 0},
                        {32769, 0},
                        {65537, -1},
                        {1e5f, -1},
                        {1e30f, -84},
                        {INFINITY, -1000000},
                        {NAN, -1000000},
                        {1e-30f, 114}};
  for (const Case& test : cases) {
    EXPECT_EQ(WantedDepth(kMeshDistanceBias, test.distance), test.want) << test.distance;
  }
  // The same curve starting from 12: 2048 is 2^11 and gives 1, one unit more falls just short of 1
  // and is cut to 0.
  EXPECT_EQ(WantedDepth(kTextureDistanceBias, 0), 12);
  EXPECT_EQ(WantedDepth(kTextureDistanceBias, 2048), 1);
  EXPECT_EQ(WantedDepth(kTextureDistanceBias, 2049), 0);
}

TEST_F(QuadtreeTest, EdgeWithinHalfItsLengthOfTheCameraWants15) {
  StartTerrain(500, 100, 1);  // flat grid at height 1
  // Edge 0 runs from (0, 0) to (1000, 0): its surface midpoint (500, 0, 1) is 100 units away,
  // less than half its length, so e = 0 and want = 15. The other edges want at most 7.
  for (int depth : {14, 15}) {
    TerrainNode node(0, 0, 1000, 1000, depth, gTerrainRoot);
    EXPECT_EQ(gMeshLod.Evaluate(node), 0);
    // An edge is flagged when it wants more than the node's depth: 15 > 14 holds, 15 > 15 does
    // not. One flagged edge is not enough to split, hence the 0 above.
    EXPECT_EQ(node.edgeSplit[0], depth == 14);
    EXPECT_FALSE(node.edgeSplit[1]);
    EXPECT_FALSE(node.edgeSplit[2]);
    EXPECT_FALSE(node.edgeSplit[3]);
  }
}

TEST_F(QuadtreeTest, LeavesSplitOnlyWhenAllEdgesWantMoreAndOnlyBelowDepth13) {
  StartTerrain(0, 0, 2);
  // With the camera at its centre each edge midpoint is 0.5 away, half the edge's length, so all
  // four want 15. The depth limit alone holds the split back, and the flags are set all the same.
  TerrainNode deepest(0, 0, 1, 1, kMaxMeshDepth, gTerrainRoot);
  gCameraPos = Vector3(0.5f, 0.5f, 1);
  EXPECT_EQ(gMeshLod.Evaluate(deepest), 0);
  EXPECT_TRUE(deepest.edgeSplit[0] && deepest.edgeSplit[1] && deepest.edgeSplit[2] &&
              deepest.edgeSplit[3]);
  TerrainNode above(0, 0, 2, 2, kMaxMeshDepth - 1, gTerrainRoot);
  EXPECT_EQ(gMeshLod.Evaluate(above), 1);

  // A leaf with only some edges close enough stays a leaf but keeps their flags: a depth-10
  // node of 8 units wants edges with e <= 16. Edges 0 and 3 have e = 15 and 11.5; edges 2 and
  // 1 have 16.6 and 19.3.
  TerrainNode partly(0, 0, 8, 8, 10, gTerrainRoot);
  gCameraPos = Vector3(-15, 0, 1);
  // e = 15 gives 15 - 3.9 = 11.1, so 11, more than depth 10; e = 16.6 gives 10.9, so 10, which
  // sets no flag.
  EXPECT_EQ(gMeshLod.Evaluate(partly), 0);
  EXPECT_TRUE(partly.edgeSplit[3]);
  EXPECT_TRUE(partly.edgeSplit[0]);
  EXPECT_FALSE(partly.edgeSplit[1]);
  EXPECT_FALSE(partly.edgeSplit[2]);
}

TEST_F(QuadtreeTest, OneFrameRefinesSeveralLevelsDownToDepth13) {
  StartTerrain(10.3f, 20.7f, 1.5f);
  // UpdateMesh adds to this counter without clearing it, so it is zeroed before each frame that is
  // checked.
  gTerrainQuadsTotal = 0;
  UpdateMesh(*gTerrainRoot, gMeshLod);
  int nodes = CountNodes(*gTerrainRoot);
  EXPECT_EQ(gTerrainQuadsTotal, nodes);
  EXPECT_EQ(MaxDepth(*gTerrainRoot), kMaxMeshDepth);
  const TerrainNode* under = LeafAt(*gTerrainRoot, 10.3f, 20.7f);
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(under->depth, kMaxMeshDepth);
  // The root is 8192 units wide and each level halves that: 8192 / 2^13 = 1.
  EXPECT_EQ(under->maxX - under->minX, 1.0f);

  // Stable: the next frame changes nothing; no leaf above the deepest level has all four flags.
  gTerrainQuadsTotal = 0;
  UpdateMesh(*gTerrainRoot, gMeshLod);
  EXPECT_EQ(CountNodes(*gTerrainRoot), nodes);
  EXPECT_EQ(gTerrainQuadsTotal, nodes);
  int partlyFlagged = 0;
  ForEachNode(*gTerrainRoot, [&](TerrainNode& node) {
    if (!node.isLeaf) {
      for (const TerrainNode* child : node.children) {
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->parent, &node);
        EXPECT_EQ(child->depth, node.depth + 1);
      }
      return;
    }
    int flags = node.edgeSplit[0] + node.edgeSplit[1] + node.edgeSplit[2] + node.edgeSplit[3];
    // Four flags on a leaf above the deepest level would have split it in this very frame.
    if (node.depth < kMaxMeshDepth) {
      EXPECT_LT(flags, 4);
    }
    if (flags > 0 && flags < 4) ++partlyFlagged;
  });
  // Makes sure the check above met leaves at the border between two levels of detail, not just
  // evenly wanted ones.
  EXPECT_GT(partlyFlagged, 0);
}

TEST_F(QuadtreeTest, MergingRemovesOneLevelPerFrameAndNeverTheRoot) {
  StartTerrain(-700, 300, 2);
  UpdateMesh(*gTerrainRoot, gMeshLod);
  ASSERT_EQ(MaxDepth(*gTerrainRoot), kMaxMeshDepth);
  // From this high an edge wants 15 - 15.6, cut to 0, which is less than the depth of every node
  // except the root.
  gCameraPos = Vector3(-700, 300, 50000);
  // Twelve frames take the depth from 13 to 1, one level each, because a node can merge only once
  // its children are leaves.
  for (int frame = 1; frame < kMaxMeshDepth; ++frame) {
    UpdateMesh(*gTerrainRoot, gMeshLod);
    EXPECT_EQ(MaxDepth(*gTerrainRoot), kMaxMeshDepth - frame) << frame;
  }
  // Further frames must change nothing: the root keeps its four children, five nodes in all.
  for (int frame = 0; frame < 3; ++frame) UpdateMesh(*gTerrainRoot, gMeshLod);
  EXPECT_FALSE(gTerrainRoot->isLeaf);
  EXPECT_EQ(CountNodes(*gTerrainRoot), 5);
}

TEST_F(QuadtreeTest, TextureRuleStopsAtDepth11AndKeepsAFarRootWhole) {
  StartTerrain(0, 0, 1);
  gCameraPos = Vector3(1, 1, 1);
  TerrainNode deepest(0, 0, 4, 4, kMaxTextureDepth, gTerrainRoot);
  deepest.isTextureLeaf = true;
  // The camera is within the half diagonal of the centre, so e = 0 and the node wants 12, more
  // than 11; the depth limit stops it. The node below, at depth 10, may split.
  EXPECT_EQ(gTextureLod.Evaluate(deepest), 0);
  TerrainNode above(0, 0, 8, 8, kMaxTextureDepth - 1, gTerrainRoot);
  above.isTextureLeaf = true;
  EXPECT_EQ(gTextureLod.Evaluate(above), 1);

  // The root's e: distance from its centre's surface point (0, 0, 1) less its half diagonal.
  float halfDiagonal = 4096 * std::sqrt(2.0f);
  gCameraPos = Vector3(0, 0, 1 + halfDiagonal + 2060);
  // e = 2060 gives 12 - 11.01, cut to 0, no more than the root's depth; e = 2030 gives 12 - 10.99,
  // so 1, and the root splits.
  EXPECT_EQ(gTextureLod.Evaluate(*gTerrainRoot), 0);
  gCameraPos = Vector3(0, 0, 1 + halfDiagonal + 2030);
  EXPECT_EQ(gTextureLod.Evaluate(*gTerrainRoot), 1);
  // Edge flags belong to the mesh rule; the texture rule leaves them alone even when it asks for a
  // split.
  EXPECT_FALSE(gTerrainRoot->edgeSplit[0] || gTerrainRoot->edgeSplit[1]);
}

TEST_F(QuadtreeTest, TextureRuleCoarsensOnlyAboveItsBand) {
  StartTerrain(0, 0, 1);
  // A depth-5 node of 256 units with texture-quad children coarsens once 5 > want, that is
  // once e > 2^7; the camera straight above its centre at height 1 + r + e.
  TerrainNode parent(0, 0, 256, 256, 5, gTerrainRoot);
  parent.Split();
  for (TerrainNode* child : parent.children) child->isTextureLeaf = true;
  float r = 128 * std::sqrt(2.0f);
  // e = 120 gives 12 - 6.9 = 5.1, so 5, which suits the depth; e = 136 gives 4.9, so 4, and the
  // children are too fine.
  for (auto [e, answer] : {std::pair{120.0f, 0}, std::pair{136.0f, -1}}) {
    gCameraPos = Vector3(128, 128, 1 + r + e);
    EXPECT_EQ(gTextureLod.Evaluate(parent), answer) << e;
  }
  // Not while a child is no texture quad, nor on a mesh leaf or the root.
  parent.children[3]->isTextureLeaf = false;
  // The camera is still where the loop left it, at e = 136, so the one cleared flag is what turns
  // -1 into 0.
  EXPECT_EQ(gTextureLod.Evaluate(parent), 0);
  TerrainNode leaf(0, 0, 256, 256, 5, gTerrainRoot);
  EXPECT_EQ(gTextureLod.Evaluate(leaf), 0);
  TerrainNode& root = *gTerrainRoot;
  root.Split();
  for (TerrainNode* child : root.children) child->isTextureLeaf = true;
  root.isTextureLeaf = false;
  // Far enough that the wanted depth is negative, so being the root is all that prevents the
  // merge.
  gCameraPos = Vector3(0, 0, 1e6f);
  EXPECT_EQ(gTextureLod.Evaluate(root), 0);
}

TEST_F(QuadtreeTest, MergingTextureQuadsReleasesTheirTexturesOnly) {
  StartTerrain(100, 100, 2);
  TerrainNode& root = *gTerrainRoot;
  root.Split();
  TerrainNode& node = *root.children[0];
  node.Split();
  TerrainTexture textures[4];
  for (int i = 0; i < 4; ++i) {
    node.children[i]->isTextureLeaf = true;
    node.children[i]->texture = &textures[i];
  }
  root.isTextureLeaf = false;
  gCameraPos = Vector3(100, 100, 50000);
  UpdateMesh(root, gMeshLod);
  EXPECT_TRUE(node.isLeaf);
  // Released in child order, once each. The merged node takes over neither a texture nor the
  // texture-quad flag.
  EXPECT_EQ(gReleased,
            (std::vector<TerrainTexture*>{&textures[0], &textures[1], &textures[2], &textures[3]}));
  EXPECT_FALSE(node.isTextureLeaf);
  EXPECT_EQ(node.texture, nullptr);
  EXPECT_FALSE(root.isLeaf);
}

TEST_F(QuadtreeTest, DestroyingANodeReleasesEveryTextureBelowIt) {
  auto* node = new TerrainNode(0, 0, 64, 64, 7, nullptr);
  TerrainTexture own, inner;
  node->texture = &own;
  node->Split();
  node->children[1]->Split();
  node->children[1]->children[2]->texture = &inner;
  delete node;
  // A node's own texture goes before those of its children, and nodes without a texture cause no
  // call.
  EXPECT_EQ(gReleased, (std::vector<TerrainTexture*>{&own, &inner}));
}

TEST_F(QuadtreeTest, SplitTilesTheSquareByCorner) {
  // The two points lie at the centres of children 0 and 2, so their bounds get different heights
  // and a child using its parent's centre would show.
  AddSceneObject({{0, 0, 0}}, Vector3(-50, 250, 12));
  AddSceneObject({{0, 0, 0}}, Vector3(50, 350, 4));
  StartTerrain(0, 0, 5);
  TerrainNode node(-100, 200, 100, 400, 4, gTerrainRoot);
  node.Split();
  EXPECT_FALSE(node.isLeaf);
  // As minX, minY, maxX, maxY, counterclockwise from the lower left corner.
  const float expected[4][4] = {
      {-100, 200, 0, 300}, {0, 200, 100, 300}, {0, 300, 100, 400}, {-100, 300, 0, 400}};
  for (int i = 0; i < 4; ++i) {
    const TerrainNode& child = *node.children[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(child.minX, expected[i][0]);
    EXPECT_EQ(child.minY, expected[i][1]);
    EXPECT_EQ(child.maxX, expected[i][2]);
    EXPECT_EQ(child.maxY, expected[i][3]);
    EXPECT_TRUE(child.isLeaf);
    EXPECT_EQ(child.depth, 5);
    EXPECT_EQ(child.parent, &node);
    EXPECT_FALSE(child.isTextureLeaf || child.needsBake || child.texture);
    EXPECT_FALSE(child.edgeSplit[0] || child.edgeSplit[1] || child.edgeSplit[2] ||
                 child.edgeSplit[3]);
    EXPECT_EQ(child.centre2D[0], (expected[i][0] + expected[i][2]) / 2);
    EXPECT_EQ(child.centre2D[1], (expected[i][1] + expected[i][3]) / 2);
    EXPECT_FLOAT_EQ(child.radius2D, 50 * std::sqrt(2.0f));
    EXPECT_EQ(child.bounds.centre, Vector3(child.centre2D[0], child.centre2D[1],
                                           HeightAt(child.centre2D[0], child.centre2D[1])));
    // One and a half times the side of 100, a looser fit than the half diagonal of 70.7 in
    // radius2D.
    EXPECT_EQ(child.bounds.radius, 150.0f);
  }
}

TEST_F(QuadtreeTest, RebuildBringsEveryNodesBoundsUpToDate) {
  StartTerrain(30, 40, 2);
  UpdateMesh(*gTerrainRoot, gMeshLod);
  // Added after the tree was built. As the only measured point it fills the whole grid with 25, so
  // each node's old centre height of 1 is out of date.
  AddSceneObject({{0, 0, 0}}, Vector3(31, 41, 25));
  RebuildHeights(gCameraPos);
  EXPECT_NEAR(HeightAt(30, 40), 25, 1e-3);
  int nodes = 0;
  ForEachNode(*gTerrainRoot, [&](TerrainNode& node) {
    ++nodes;
    EXPECT_EQ(node.bounds.centre.z, HeightAt(node.centre2D[0], node.centre2D[1]));
  });
  EXPECT_GT(nodes, 40);
}

TEST_F(QuadtreeTest, CylinderAgainstSphere) {
  BoundingCylinder cylinder(Vector3(10, 0, 0), Vector3(0, 0, 1), 2);
  struct Case {
    Vector3 centre;
    float radius;
    bool hit;
  };
  // The cylinder has no ends: what counts is the distance from the axis against the sum of the
  // radii. At x = 13 that is 3 against 2 + 1, which still hits; at 13.5 it misses.
  const Case cases[] = {{{10, 0, 500}, 0.1f, true},  // far along the axis, both ways
                        {{10, 0, -500}, 0.1f, true}, {{13, 0, 7}, 1, true},  // touching
                        {{13.5f, 0, 7}, 1, false},   {{10, 4, 0}, 2.5f, true},
                        {{6, 0, 0}, 1.9f, false}};
  for (const Case& test : cases) {
    EXPECT_EQ(cylinder.Intersects(BoundingSphere(test.centre, test.radius)), test.hit)
        << test.centre.x << ", " << test.centre.y << ", " << test.centre.z;
  }
  // Through the base class the same test must be reached; a sphere of radius 0 is a point, here
  // 1.41 from the axis.
  const BoundingVolume& volume = cylinder;
  EXPECT_TRUE(volume.Intersects(BoundingSphere(Vector3(11, 1, 3), 0)));
}

// ---- Start-up and release ---------------------------------------------------------------------

TEST_F(QuadtreeTest, InitTerrainDoesNothingWhileOffAndBuildsTheRootWhenOn) {
  ASSERT_TRUE(OpenLogFile("terrain_log.txt"));
  gTerrainEnabled = false;
  InitTerrain();
  EXPECT_EQ(gTerrainRoot, nullptr);
  EXPECT_TRUE(gHeightGrid.heights.empty());
  EXPECT_EQ(ReadFile("terrain_log.txt"), "");

  StartTerrain(5, 6, 7);
  CloseLogFile();
  EXPECT_EQ(ReadFile("terrain_log.txt"), "\n\n    InitTerrain\n    ===========\n");
  ASSERT_NE(gTerrainRoot, nullptr);
  const TerrainNode& root = *gTerrainRoot;
  EXPECT_EQ(root.minX, -4096.0f);
  EXPECT_EQ(root.maxY, 4096.0f);
  // The root starts as a texture quad, unlike the children made by Split.
  EXPECT_TRUE(root.isLeaf && root.isTextureLeaf);
  EXPECT_EQ(root.depth, 0);
  EXPECT_EQ(root.parent, nullptr);
  EXPECT_FALSE(root.needsBake);
  EXPECT_EQ(root.texture, nullptr);
  EXPECT_EQ(root.centre2D[0], 0.0f);
  EXPECT_EQ(root.centre2D[1], 0.0f);
  EXPECT_FLOAT_EQ(root.radius2D, 8192 * std::sqrt(2.0f) / 2);
  EXPECT_EQ(root.bounds.centre, Vector3(0, 0, 1));
  EXPECT_EQ(root.bounds.radius, 1.5f * 8192);
  EXPECT_EQ(gHeightGrid.origin, Vector3(5 - 1024, 6 - 1024, 0));
}

TEST_F(QuadtreeTest, KillTerrainDeletesTheTerrainSurfaceObjects) {
  ASSERT_TRUE(OpenLogFile("kill_terrain_log.txt"));
  gTerrainLayers[2].push_back(new SceneObject());
  gTerrainLayers[2].push_back(new SceneObject());
  // Layer keys may be negative, and such a layer has to be emptied too.
  gTerrainLayers[-1].push_back(new SceneObject());
  KillTerrain();
  CloseLogFile();
  EXPECT_TRUE(gTerrainLayers.empty());
  EXPECT_EQ(ReadFile("kill_terrain_log.txt"), "\n\n    KillTerrain\n    ===========\n");
}

}  // namespace
