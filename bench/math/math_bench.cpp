// Table sine against the library sine, and the per-frame camera rotation build.
#include <benchmark/benchmark.h>

#include <cmath>

#include "math/mathlib.h"

namespace {

void BM_SinDegTable(benchmark::State& state) {
  float angle = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SinDeg(angle));
    angle += 0.37f;
    // Past 720 the angle drops by three full turns to just above -360, so the sweep covers
    // negative angles and angles beyond one turn.
    if (angle > 720) angle -= 1080;
  }
}
BENCHMARK(BM_SinDegTable);

void BM_SinDegLibrary(benchmark::State& state) {
  float angle = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(static_cast<float>(std::sin(angle * kDegToRad)));
    angle += 0.37f;
    // Same step and wrap as the table run, so both time the same angles.
    if (angle > 720) angle -= 1080;
  }
}
BENCHMARK(BM_SinDegLibrary);

void BM_CameraRotation(benchmark::State& state) {
  float yaw = 0;
  for (auto _ : state) {
    Matrix3 pitch, turn;
    RotationX(pitch, 12.5f);
    RotationZ(turn, yaw);
    Vector3 v(0, 1, 0);
    Transform(pitch, v);
    // Yaw comes after pitch; swapping them would give another direction.
    Transform(turn, v);
    benchmark::DoNotOptimize(v);
    yaw += 0.4f;
  }
}
BENCHMARK(BM_CameraRotation);

}  // namespace
