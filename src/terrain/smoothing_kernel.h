// The skewed-strip smoothing, generic over the vector width (internal to smoothing*.cpp; each
// includer gets its own copy in an anonymous namespace, compiled for its own instruction set).
//
// In row-major order a cell depends on the new values of its left and lower neighbours and on
// the old values of its right and upper ones, and its sum is a chain of four dependent float
// additions: done literally, every cell waits for the one before it. Any order that gives every
// cell the same inputs gives the same bits. Here W rows form a strip, stored skewed so that
// block b holds cell (b - k) of the strip's row k in lane k. Within one pass the lanes of a block
// are independent (the lower lane's cell is one block back and already new, the upper lane's is
// one block ahead and still old), the neighbours below and above are one lane away, and a strip
// is swept one block per step. Pass p sweeps strip s while pass p + 1 sweeps strip s - 1 in the
// same steps: the lower strip then reads its upper neighbour W - 1 blocks behind (already at pass
// p) and the upper strip reads its lower neighbour W - 1 blocks ahead (still at pass p). The
// eight passes run as eight independent chains and the grid is swept once.
//
// Cells are stored with their sign: a negative cell is never changed. Column -1 and column cols
// of every row hold negative copies of the border cells (kept, and read as |value|), which is
// the clamping at the left and right; strip -1 holds row 0 in its top lane and strip `strips`
// the last row in its bottom lane, which is the clamping below and above.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "terrain/terrain.h"

namespace {

// Lanes provides: V, kWidth, Load/Store(const float*), Abs, Add, Scale (by 0.2f), Down(l, x) =
// (x[W-1], l[0] .. l[W-2]), Up(r, y) = (r[1] .. r[W-1], y[0]), Keep(smoothed, cell) = cell where
// its sign bit is set, smoothed elsewhere, NegativeOr(v, other) = v where v < 0, other elsewhere,
// Spread4(p) = lane i holding p[i / 4], and Transpose(V (&)[W]) of a W x W tile.
//
// Only the strips in flight are kept, in a ring small enough for the processor's second-level
// cache: a strip is read from the grid just before the first pass needs it and written back
// after the last one, so the grid itself is read once and written once.
template <class Lanes>
class SkewedStrips {
 public:
  using V = typename Lanes::V;
  static constexpr int W = Lanes::kWidth;
  static constexpr int kLead = W;  // blocks before block 0 of a strip
  // Step t sweeps strips t - passes + 1 .. t and reads t - passes and t + 1.
  static constexpr int kSlots = kSmoothingPasses + 3;
  static constexpr int kMargin = 2 * W;  // columns before and after a row buffer

  // Steps 5 and 6 of a hole fill over cells (see FillFromCoarseAndSmooth); rows is a multiple
  // of W.
  void Run(float* cells, int32_t columns, int32_t rows, const float* coarse, int32_t coarseCols,
           int32_t coarseRows, bool absolute) {
    cells_ = cells;
    coarse_ = coarse;
    coarseCols_ = coarseCols;
    coarseRows_ = coarseRows;
    Shape(columns, rows);
    LoadStrip(0);
    int32_t saved = 0;
    for (int32_t t = 0; t < strips_ + kSmoothingPasses - 1; ++t) {
      if (t + 1 < strips_) LoadStrip(t + 1);
      int32_t first = std::min(t, strips_ - 1);
      int32_t lowest = std::max(t - (kSmoothingPasses - 1), 0);
      SweepChains(first, first - lowest + 1);
      for (int32_t s = lowest; s <= first; ++s) RefreshBorders(s);
      if (t - (kSmoothingPasses - 1) >= 0) SaveStrip(saved++, absolute);
    }
    while (saved < strips_) SaveStrip(saved++, absolute);
  }

 private:
  struct alignas(sizeof(float) * W) Block {
    float lanes[W];
  };

  int32_t cols_ = 0, strips_ = 0;
  size_t stride_ = 0;         // floats per strip
  std::vector<Block> store_;  // kSlots ring slots, then the strips below row 0 and above the last
  std::vector<float> lines_;  // W rows of cols_ + 2 * kMargin, column 0 at kMargin
  float* cells_ = nullptr;
  const float* coarse_ = nullptr;
  int32_t coarseCols_ = 0, coarseRows_ = 0;

  void Shape(int32_t columns, int32_t rows) {
    cols_ = columns;
    strips_ = rows / W;
    stride_ = static_cast<size_t>(cols_ + 3 * W) * W;
    size_t blocks = static_cast<size_t>(kSlots + 2) * (cols_ + 3 * W);
    // Stale lanes outside the columns are never read into a cell, so the ring is kept as is.
    if (store_.size() != blocks) store_.assign(blocks, Block{});
    lines_.assign(static_cast<size_t>(W) * (cols_ + 2 * kMargin), 0.0f);
  }

  // Column 0 of row buffer k.
  float* Line(int k) {
    return lines_.data() + static_cast<size_t>(k) * (cols_ + 2 * kMargin) + kMargin;
  }

  // Lane 0 of block 0 of strip s (-1 and strips_: the edge rows).
  float* Strip(int32_t s) {
    int32_t slot = s < 0 ? kSlots : s >= strips_ ? kSlots + 1 : s % kSlots;
    return reinterpret_cast<float*>(store_.data()) + slot * stride_ + kLead * W;
  }

  // Rows s * W .. s * W + W - 1 into strip s, unmeasured cells first taking the value of their
  // coarse cell when there is a coarse grid. Each row goes to a padded buffer (with the border
  // copies in columns -1 and cols), and W x W tiles of the buffers are transposed into blocks.
  void LoadStrip(int32_t s) {
    for (int k = 0; k < W; ++k) {
      int32_t r = s * W + k;
      const float* row = cells_ + static_cast<size_t>(r) * cols_;
      float* line = Line(k);
      if (coarse_) {
        const float* coarseRow =
            coarse_ + static_cast<size_t>(std::min(r / 4, coarseRows_ - 1)) * coarseCols_;
        int32_t c = 0;
        if (coarseCols_ * 4 == cols_) {
          for (; c + W <= cols_; c += W) {
            V spread = Lanes::Abs(Lanes::Spread4(coarseRow + c / 4));
            Lanes::Store(line + c, Lanes::NegativeOr(Lanes::Load(row + c), spread));
          }
        }
        for (; c < cols_; ++c) {
          float v = row[c];
          line[c] = v < 0 ? v : std::fabs(coarseRow[std::min(c / 4, coarseCols_ - 1)]);
        }
      } else {
        int32_t c = 0;
        for (; c + W <= cols_; c += W) {
          V v = Lanes::Load(row + c);
          Lanes::Store(line + c, Lanes::NegativeOr(v, Lanes::Abs(v)));
        }
        for (; c < cols_; ++c) line[c] = row[c] < 0 ? row[c] : std::fabs(row[c]);
      }
      line[-1] = -std::fabs(line[0]);
      line[cols_] = -std::fabs(line[cols_ - 1]);
    }
    float* strip = Strip(s);
    for (int32_t b = -W; b < cols_ + 2 * W - 1; b += W) {
      V tile[W];
      for (int k = 0; k < W; ++k) tile[k] = Lanes::Load(Line(k) + b - k);
      Lanes::Transpose(tile);
      for (int i = 0; i < W; ++i) Lanes::Store(strip + (b + i) * W, tile[i]);
    }
    RefreshBorders(s);
  }

  void SaveStrip(int32_t s, bool absolute) {
    const float* strip = Strip(s);
    for (int32_t b = 0; b < cols_ + W - 1; b += W) {
      V tile[W];
      for (int i = 0; i < W; ++i) tile[i] = Lanes::Load(strip + (b + i) * W);
      Lanes::Transpose(tile);
      for (int k = 0; k < W; ++k) Lanes::Store(Line(k) + b - k, tile[k]);
    }
    for (int k = 0; k < W; ++k) {
      float* row = cells_ + static_cast<size_t>(s * W + k) * cols_;
      const float* line = Line(k);
      if (absolute) {
        int32_t c = 0;
        for (; c + W <= cols_; c += W) Lanes::Store(row + c, Lanes::Abs(Lanes::Load(line + c)));
        for (; c < cols_; ++c) row[c] = std::fabs(line[c]);
      } else {
        std::memcpy(row, line, sizeof(float) * cols_);
      }
    }
  }

  // The border copies of strip s (columns -1 and cols), and the edge rows when s is the first
  // or the last strip, as the next pass over them reads them.
  void RefreshBorders(int32_t s) {
    float* strip = Strip(s);
    for (int k = 0; k < W; ++k) {
      strip[(k - 1) * W + k] = -std::fabs(strip[k * W + k]);
      strip[(cols_ + k) * W + k] = -std::fabs(strip[(cols_ - 1 + k) * W + k]);
    }
    if (s == 0) {
      float* below = Strip(-1);
      for (int32_t c = 0; c < cols_; ++c) below[(c + W - 1) * W + W - 1] = strip[c * W];
    }
    if (s == strips_ - 1) {
      float* above = Strip(strips_);
      for (int32_t c = 0; c < cols_; ++c) above[c * W] = strip[(c + W - 1) * W + W - 1];
    }
  }

  // One pass over each of the strips first, first - 1, .. first - N + 1, in the same steps; each
  // lower strip is one pass further. at[0] is the strip above the first, at[N + 1] the one
  // below the last.
  template <int N>
  void Sweep(int32_t first) {
    float* at[N + 2];
    for (int j = 0; j < N + 2; ++j) at[j] = Strip(first + 1 - j);
    V left[N];  // the previous block of each strip, already new; the rest is reloaded
    for (int j = 0; j < N; ++j) left[j] = Lanes::Load(at[j + 1] - W);
    const ptrdiff_t end = static_cast<ptrdiff_t>(cols_ + W - 1) * W;
    for (ptrdiff_t o = 0; o != end; o += W) {
#pragma GCC unroll 8
      for (int j = 0; j < N; ++j) {
        float* block = at[j + 1] + o;
        V cell = Lanes::Load(block);
        V right = Lanes::Load(block + W);
        V down = Lanes::Down(left[j], Lanes::Load(at[j + 2] + o + (W - 1) * W));
        V up = Lanes::Up(right, Lanes::Load(at[j] + o - (W - 1) * W));
        V sum = Lanes::Add(cell, Lanes::Abs(left[j]));
        sum = Lanes::Add(sum, Lanes::Abs(right));
        sum = Lanes::Add(sum, Lanes::Abs(down));
        sum = Lanes::Add(sum, Lanes::Abs(up));
        V result = Lanes::Keep(Lanes::Scale(sum), cell);
        Lanes::Store(block, result);
        left[j] = result;
      }
    }
  }

  void SweepChains(int32_t first, int count) {
    switch (count) {
      case 1:
        return Sweep<1>(first);
      case 2:
        return Sweep<2>(first);
      case 3:
        return Sweep<3>(first);
      case 4:
        return Sweep<4>(first);
      case 5:
        return Sweep<5>(first);
      case 6:
        return Sweep<6>(first);
      case 7:
        return Sweep<7>(first);
      case 8:
        return Sweep<8>(first);
      default:
        return;
    }
  }

  static_assert(kSmoothingPasses <= 8, "one chain per pass");
};

}  // namespace
