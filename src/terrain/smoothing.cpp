/*
 * Sends a grid to one of three smoothers that give the same result, and supplies the four-lane
 * operations for the portable strips. Grids whose shape the strips cannot take get the coarse
 * fill, the passes and the absolute step one after another; the strip versions do all three while
 * each strip passes through their ring. A cell's sign marks it as measured throughout, so the
 * absolute step has to come last.
 */
#include "terrain/smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "terrain/smoothing_kernel.h"
#include "terrain/terrain.h"

namespace {

// Four lanes with the compiler's vector extension: SSE2 on x86-64, and whatever the target has.
class PortableLanes {
 public:
  typedef float V __attribute__((vector_size(16)));
  typedef int32_t I __attribute__((vector_size(16)));
  static constexpr int kWidth = 4;

  static V Load(const float* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void Store(float* p, V v) { std::memcpy(p, &v, sizeof v); }
  static V Abs(V v) { return reinterpret_cast<V>(reinterpret_cast<I>(v) & 0x7fffffff); }
  static V Add(V a, V b) { return a + b; }
  static V Scale(V v) { return 0.2f * v; }
  // Indices 0 to 3 pick from the first argument and 4 to 7 from the second, so 7 is x[3].
  static V Down(V l, V x) { return __builtin_shufflevector(l, x, 7, 0, 1, 2); }
  static V Up(V r, V y) { return __builtin_shufflevector(r, y, 1, 2, 3, 4); }
  // The arithmetic shift spreads the sign bit into a mask of all ones or all zeros. A cell of -0.0
  // would therefore be kept; LoadStrip has already made it +0.0 through NegativeOr, whose
  // comparison is false for -0.0.
  static V Keep(V smoothed, V cell) {
    I sign = reinterpret_cast<I>(cell) >> 31;
    return reinterpret_cast<V>((reinterpret_cast<I>(smoothed) & ~sign) |
                               (reinterpret_cast<I>(cell) & sign));
  }
  static V Spread4(const float* p) { return V{p[0], p[0], p[0], p[0]}; }
  static V NegativeOr(V v, V other) {
    I negative = v < V{};
    return reinterpret_cast<V>((reinterpret_cast<I>(v) & negative) |
                               (reinterpret_cast<I>(other) & ~negative));
  }
  static void Transpose(V (&m)[4]) {
    V t0 = __builtin_shufflevector(m[0], m[1], 0, 4, 1, 5);
    V t1 = __builtin_shufflevector(m[0], m[1], 2, 6, 3, 7);
    V t2 = __builtin_shufflevector(m[2], m[3], 0, 4, 1, 5);
    V t3 = __builtin_shufflevector(m[2], m[3], 2, 6, 3, 7);
    m[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    m[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    m[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    m[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
  }
};

// Run overwrites the members, so two calls must not overlap.
SkewedStrips<PortableLanes> gStrips;  // kept between rebuilds

bool ProcessorHasAvx2() {
#if defined(VV_TERRAIN_AVX2)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

void FillFromCoarse(float* cells, int32_t cols, int32_t rows, const float* coarse,
                    int32_t coarseCols, int32_t coarseRows) {
  for (int32_t r = 0; r < rows; ++r) {
    float* row = cells + static_cast<size_t>(r) * cols;
    const float* coarseRow =
        coarse + static_cast<size_t>(std::min(r / 4, coarseRows - 1)) * coarseCols;
    for (int32_t c = 0; c < cols; ++c) {
      // The negated test also fills NaN cells, and the absolute value keeps a filled cell from
      // passing for a measured one. With 10 columns over 2 coarse ones, column 9 gives 9 / 4 = 2,
      // clamped to 1.
      if (!(row[c] < 0)) row[c] = std::fabs(coarseRow[std::min(c / 4, coarseCols - 1)]);
    }
  }
}

}  // namespace

bool gSmoothWithAvx2 = ProcessorHasAvx2();

void FillCells(float* cells, size_t count, float value) {
  std::fill(cells, cells + count, value);
}

void AbsoluteCells(float* cells, size_t count) {
  size_t i = 0;
  for (; i + PortableLanes::kWidth <= count; i += PortableLanes::kWidth) {
    PortableLanes::Store(cells + i, PortableLanes::Abs(PortableLanes::Load(cells + i)));
  }
  for (; i < count; ++i) cells[i] = std::fabs(cells[i]);
}

void SmoothUnmeasuredInOrder(float* cells, int32_t cols, int32_t rows) {
  for (int pass = 0; pass < kSmoothingPasses; ++pass) {
    for (int32_t r = 0; r < rows; ++r) {
      float* row = cells + static_cast<size_t>(r) * cols;
      // In row 0 this is the row being smoothed, so below[c] is the cell's own value, read before
      // it is overwritten.
      const float* below = cells + static_cast<size_t>(std::max(r - 1, 0)) * cols;
      const float* above = cells + static_cast<size_t>(std::min(r + 1, rows - 1)) * cols;
      for (int32_t c = 0; c < cols; ++c) {
        float cell = row[c];
        if (cell < 0) continue;
        float left = std::fabs(row[std::max(c - 1, 0)]);
        float right = std::fabs(row[std::min(c + 1, cols - 1)]);
        // The additions run in the same order as in Sweep; float addition is not associative, so
        // regrouping them could change the bits.
        row[c] = 0.2f * (cell + left + right + std::fabs(below[c]) + std::fabs(above[c]));
      }
    }
  }
}

void FillFromCoarseAndSmooth(float* cells, int32_t cols, int32_t rows, const float* coarse,
                             int32_t coarseCols, int32_t coarseRows, bool absolute,
                             size_t threads) {
  // For example, 6 rows go cell by cell, 12 take the four-lane strips, and 16 the AVX2 ones when
  // those are compiled in and switched on.
  if (cols < 1 || rows < PortableLanes::kWidth || rows % PortableLanes::kWidth != 0) {
    if (coarse) FillFromCoarse(cells, cols, rows, coarse, coarseCols, coarseRows);
    SmoothUnmeasuredInOrder(cells, cols, rows);
    if (absolute) AbsoluteCells(cells, static_cast<size_t>(cols) * rows);
#if defined(VV_TERRAIN_AVX2)
  } else if (gSmoothWithAvx2 && rows % 8 == 0) {
    SmoothSkewedAvx2(cells, cols, rows, coarse, coarseCols, coarseRows, absolute, threads);
#endif
  } else {
    gStrips.Run(cells, cols, rows, coarse, coarseCols, coarseRows, absolute, threads);
  }
}

void SmoothUnmeasured(float* cells, int32_t cols, int32_t rows) {
  // A null coarse grid skips the fill, so its zero sizes are never used.
  FillFromCoarseAndSmooth(cells, cols, rows, nullptr, 0, 0, false, 1);
}
