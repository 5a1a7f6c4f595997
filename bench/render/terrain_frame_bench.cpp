// The terrain on the demo level, in a window-less 800 x 600 GL context with the off-screen
// buffer on a second EGL context: the steady frame with the terrain against the same frame
// without it (their ratio), the two refinement passes of a steady frame (no bakes), and one bake
// with shadows.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>

#include "bench_frame.h"
#include "glsupport/glsupport.h"
#include "pbuffer_fixture.h"
#include "render/render.h"
#include "terrain/terrain_gl.h"

namespace {

// The demo level with the terrain on, drawn until a frame asks for no bake. False without GL or
// without the off-screen buffer.
bool StartSteadyTerrain() {
  static const bool started = [] {
    if (!BenchContext()) return false;
    static HeadlessEGLPlatform platform;
    if (!StartOffscreenBuffer(platform)) return false;
    LoadDemoLevel();
    gTerrainDrawHook = DrawTerrain;
    for (int frame = 0; frame < 1000; ++frame) {
      BenchFrame();
      if (gBakesThisFrame == 0) return true;
    }
    return false;
  }();
  return started;
}

double Milliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

void BM_SteadyFrameTerrainOnAgainstOff(benchmark::State& state) {
  if (!StartSteadyTerrain()) return state.SkipWithError("no GL context or off-screen buffer");
  double on = 0, off = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    gTerrainDrawHook = nullptr;
    BenchFrame();
    const auto t1 = std::chrono::steady_clock::now();
    gTerrainDrawHook = DrawTerrain;
    BenchFrame();
    const auto t2 = std::chrono::steady_clock::now();
    off += Milliseconds(t1 - t0);
    on += Milliseconds(t2 - t1);
  }
  if (gBakesThisFrame != 0) state.SkipWithError("the terrain was not steady");
  const double frames = static_cast<double>(state.iterations());
  state.counters["off_ms"] = off / frames;
  state.counters["on_ms"] = on / frames;
  state.counters["on_over_off"] = on / off;
  state.counters["terrain_fans"] = gTerrainQuadsDrawn;
}
BENCHMARK(BM_SteadyFrameTerrainOnAgainstOff)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SteadyRefinementPasses(benchmark::State& state) {
  if (!StartSteadyTerrain()) return state.SkipWithError("no GL context or off-screen buffer");
  gPBuffer.MakeCurrent();
  for (auto _ : state) {
    gBakesThisFrame = 0;
    gTerrainQuadsTotal = 0;
    UpdateMesh(*gTerrainRoot, gMeshLod);
    gTexturedQuads = 0;
    gTextureLeaves = 0;
    UpdateTextures(*gTerrainRoot, gTextureLod);
  }
  MakeWindowCurrent();
  if (gBakesThisFrame != 0) state.SkipWithError("the terrain was not steady");
  state.counters["mesh_nodes"] = gTerrainQuadsTotal;
  state.counters["texture_quads"] = gTextureLeaves;
  state.counters["textured"] = gTexturedQuads;
}
BENCHMARK(BM_SteadyRefinementPasses)->Unit(benchmark::kMicrosecond);

const TerrainNode* FirstTexturedQuad(const TerrainNode& node) {
  if (node.texture) return &node;
  if (node.isLeaf) return nullptr;
  for (const TerrainNode* child : node.children) {
    if (const TerrainNode* found = FirstTexturedQuad(*child)) return found;
  }
  return nullptr;
}

void BM_OneBakeWithShadows(benchmark::State& state) {
  if (!StartSteadyTerrain()) return state.SkipWithError("no GL context or off-screen buffer");
  if (!gShadowsBaked) return state.SkipWithError("the buffer bakes no shadows");
  auto* quad = const_cast<TerrainNode*>(FirstTexturedQuad(*gTerrainRoot));
  if (!quad) return state.SkipWithError("no textured quad");
  gPBuffer.MakeCurrent();
  for (auto _ : state) {
    gBakesThisFrame = 0;
    quad->needsBake = true;
    Bake(*quad);
    glFinish();
  }
  MakeWindowCurrent();
}
BENCHMARK(BM_OneBakeWithShadows)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
