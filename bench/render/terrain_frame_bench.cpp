// The terrain on the demo level, in a window-less 800 x 600 GL context: the two refinement
// passes of a steady frame (no bakes), and the cost of one bake with shadows.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "bench_frame.h"
#include "camera/camera.h"
#include "terrain/terrain_gl.h"

namespace {

// The off-screen buffer's kind of framebuffer: 128 x 128 RGBA8, 8 alpha bits.
class BakeFramebuffer {
 public:
  BakeFramebuffer() {
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kTerrainTextureSize, kTerrainTextureSize);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  }
  ~BakeFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteFramebuffers(1, &framebuffer_);
    glViewport(0, 0, kBenchWidth, kBenchHeight);
  }

 private:
  GLuint framebuffer_ = 0, colour_ = 0;
};

// The demo level with the terrain on, refined and baked around the player start until a frame
// asks for no bake.
void StartSteadyTerrain() {
  ResetTerrain();
  gTexturePool.Clear();
  gTerrainEnabled = true;
  LoadDemoLevel("terrain_bench_demo");
  UpdateFrustums();
  for (int frame = 0; frame < 1000; ++frame) {
    gBakesThisFrame = 0;
    RefineTerrain();
    if (gBakesThisFrame == 0) break;
  }
}

const TerrainNode* FirstTexturedQuad(const TerrainNode& node) {
  if (node.texture) return &node;
  if (node.isLeaf) return nullptr;
  for (const TerrainNode* child : node.children) {
    if (const TerrainNode* found = FirstTexturedQuad(*child)) return found;
  }
  return nullptr;
}

void BM_SteadyRefinementPasses(benchmark::State& state) {
  if (!BenchContext()) return state.SkipWithError("no window-less GL context");
  BakeFramebuffer framebuffer;
  StartSteadyTerrain();
  for (auto _ : state) {
    gBakesThisFrame = 0;
    gTerrainQuadsTotal = 0;
    UpdateMesh(*gTerrainRoot, gMeshLod);
    gTexturedQuads = 0;
    gTextureLeaves = 0;
    UpdateTextures(*gTerrainRoot, gTextureLod);
  }
  if (gBakesThisFrame != 0) state.SkipWithError("the terrain was not steady");
  state.counters["mesh_nodes"] = gTerrainQuadsTotal;
  state.counters["texture_quads"] = gTextureLeaves;
  state.counters["textured"] = gTexturedQuads;
}
BENCHMARK(BM_SteadyRefinementPasses)->Unit(benchmark::kMicrosecond);

void BM_OneBakeWithShadows(benchmark::State& state) {
  if (!BenchContext()) return state.SkipWithError("no window-less GL context");
  BakeFramebuffer framebuffer;
  StartSteadyTerrain();
  if (!gShadowsBaked) return state.SkipWithError("no shadows in a buffer of 8 alpha bits");
  auto* quad = const_cast<TerrainNode*>(FirstTexturedQuad(*gTerrainRoot));
  if (!quad) return state.SkipWithError("no textured quad");
  for (auto _ : state) {
    gBakesThisFrame = 0;
    quad->needsBake = true;
    quad->Bake();
    glFinish();
  }
}
BENCHMARK(BM_OneBakeWithShadows)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
