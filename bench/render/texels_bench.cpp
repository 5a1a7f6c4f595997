// Texture decoding: palette lookup, and the colour spreading that transparent textures add.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "formats/formats.h"
#include "levelkit/levelkit.h"
#include "render/texels.h"

namespace {

constexpr int kSide = 256;

// Two 256 x 256 textures of noisy indices, one opaque and one with a quarter transparent.
void InstallTextures() {
  static bool installed = false;
  if (installed) return;
  PidBuilder textures;
  std::vector<PaletteEntry> palette;
  for (int i = 0; i < 256; ++i) palette.push_back(Colour(i, 255 - i, i / 3));
  textures.AddPalette(palette);
  std::vector<uint8_t> indices(kSide * kSide);
  uint32_t state = 1;
  for (uint8_t& index : indices) {
    state = state * 1664525u + 1013904223u;
    index = static_cast<uint8_t>(state >> 24);
    if ((state >> 8 & 3) == 0) index = 0;
  }
  for (uint32_t transparent : {0u, 1u}) {
    TextureSpec layout;
    layout.width = layout.height = kSide;
    layout.transparent = transparent;
    layout.palette = 0;
    textures.AddTexture(layout, indices);
  }
  std::vector<uint8_t> directory = textures.PidBytes();
  pid.LoadFromMemory(directory.data(), directory.size());
  WriteFileBytes("texels_bench.swp", textures.swp);
  pid.OpenSwp("texels_bench.swp");
  installed = true;
}

double SecondsPerDecode(int record, int repeats) {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) GetTexels(record, width, height, rgba);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

// Decoding a 256 x 256 texture; "spreading_ratio" is the transparent decode's time over the
// opaque one's, measured here side by side.
void BM_DecodeTexture(benchmark::State& state) {
  InstallTextures();
  const int record = static_cast<int>(state.range(0));
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  for (auto _ : state) {
    GetTexels(record, width, height, rgba);
    benchmark::DoNotOptimize(rgba.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  state.SetLabel(record == 0 ? "opaque" : "transparent");
  if (record == 1)
    state.counters["spreading_ratio"] = SecondsPerDecode(1, 50) / SecondsPerDecode(0, 50);
}
BENCHMARK(BM_DecodeTexture)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
