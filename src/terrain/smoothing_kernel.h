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
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "terrain/terrain.h"
#include "terrain/workers.h"

namespace {

// Lanes provides: V, kWidth, Load/Store(const float*), Abs, Add, Scale (by 0.2f), Down(l, x) =
// (x[W-1], l[0] .. l[W-2]), Up(r, y) = (r[1] .. r[W-1], y[0]), Keep(smoothed, cell) = cell where
// its sign bit is set, smoothed elsewhere, NegativeOr(v, other) = v where v < 0, other elsewhere,
// Spread4(p) = lane i holding p[i / 4], and Transpose(V (&)[W]) of a W x W tile.
//
// Only the strips in flight are kept, in a ring small enough for the processor's second-level
// cache: a strip is read from the grid just before the first pass needs it and written back
// after the last one, so the grid itself is read once and written once.
//
// On several threads the blocks are cut into chunks of columns, one per thread, each doing
// every step over its own blocks (loading, sweeping, refreshing and saving them) as a
// wavefront. A block reads at most W - 1 blocks to either side, so with chunks of at least 2W
// blocks only neighbouring chunks share blocks. Chunk k sweeps step t once chunk k - 1 has
// swept it (its first blocks read the new left values and the skewed upper rows there), and
// its last W blocks once chunk k + 1 has swept the first W blocks of step t - 1 (they read the
// right and the lower rows there at the state before step t, and overwrite what chunk k + 1
// read in step t - 1); chunk k + 1 cannot start step t before chunk k has finished it. So
// chunk k runs step t + 1 while chunk k + 1 runs step t, and neighbours are at most two steps
// apart, which the ring allows for.
template <class Lanes>
class SkewedStrips {
 public:
  using V = typename Lanes::V;
  static constexpr int W = Lanes::kWidth;
  static constexpr int kLead = W;  // blocks before block 0 of a strip
  // Step t sweeps strips t - passes + 1 .. t and reads t - passes and t + 1; neighbouring
  // chunks two steps apart read two more.
  static constexpr int kSlots = kSmoothingPasses + 5;
  static constexpr int kMargin = 2 * W;  // columns before and after a row buffer
  // Fewer blocks per chunk would spend more time waiting for the neighbours than sweeping, and
  // narrower grids are smoothed faster on one thread than the chunks exchange their edges.
  static constexpr int32_t kLeastChunkBlocks = 8 * W;
  static constexpr int32_t kLeastThreadedColumns = 512;
  static_assert(kLeastChunkBlocks - W >= 2 * W, "chunks rounded to whole tiles keep 2W blocks");

  // Steps 5 and 6 of a hole fill over cells (see FillFromCoarseAndSmooth) on up to threads
  // threads; rows is a multiple of W.
  void Run(float* cells, int32_t columns, int32_t rows, const float* coarse, int32_t coarseCols,
           int32_t coarseRows, bool absolute, size_t threads) {
    cells_ = cells;
    coarse_ = coarse;
    coarseCols_ = coarseCols;
    coarseRows_ = coarseRows;
    absolute_ = absolute;
    const size_t most = columns < kLeastThreadedColumns
                            ? 1
                            : static_cast<size_t>((columns + W - 1) / kLeastChunkBlocks);
    const size_t chunks = ThreadsToBeHad(std::clamp<size_t>(most, 1, std::max<size_t>(threads, 1)));
    Shape(columns, rows, chunks);
    chunks_ = static_cast<int32_t>(chunks);
    if (chunks == 1) {
      RunChunk(0);
      return;
    }
    RunTogether(chunks, [this](size_t chunk) {
      try {
        RebuildPartStarts("smooth", chunk);
        RunChunk(static_cast<int32_t>(chunk));
      } catch (...) {
        Release(static_cast<int32_t>(chunk));
        throw;
      }
    });
  }

 private:
  struct alignas(sizeof(float) * W) Block {
    float lanes[W];
  };

  // Steps a chunk has finished: swept its first W blocks (head; 0 once strip 0 is loaded),
  // swept all its blocks (done).
  struct alignas(64) Progress {
    std::atomic<int32_t> head{-1};
    std::atomic<int32_t> done{0};
  };

  int32_t cols_ = 0, strips_ = 0, chunks_ = 1;
  size_t stride_ = 0;         // floats per strip
  std::vector<Block> store_;  // kSlots ring slots, then the strips below row 0 and above the last
  // Per chunk: W rows of cols_ + 2 * kMargin, column 0 at kMargin.
  std::vector<std::vector<float>> lines_;
  std::vector<Progress> progress_;
  float* cells_ = nullptr;
  const float* coarse_ = nullptr;
  int32_t coarseCols_ = 0, coarseRows_ = 0;
  bool absolute_ = false;

  void Shape(int32_t columns, int32_t rows, size_t chunks) {
    cols_ = columns;
    strips_ = rows / W;
    // Blocks -W .. cols + 2W - 2 are loaded in whole tiles, the last of which reaches up to
    // W - 1 blocks further: a slot has room for it, so no chunk writes into another's blocks.
    stride_ = static_cast<size_t>(cols_ + 4 * W) * W;
    size_t blocks = static_cast<size_t>(kSlots + 2) * (cols_ + 4 * W);
    // Stale lanes outside the columns are never read into a cell, so the ring is kept as is.
    if (store_.size() != blocks) store_.assign(blocks, Block{});
    lines_.resize(chunks);
    for (auto& lines : lines_) lines.assign(static_cast<size_t>(W) * (cols_ + 2 * kMargin), 0.0f);
    if (progress_.size() < chunks) progress_ = std::vector<Progress>(chunks);
    for (Progress& progress : progress_) {
      progress.head.store(-1, std::memory_order_relaxed);
      progress.done.store(0, std::memory_order_relaxed);
    }
  }

  // A chunk that failed lets its neighbours go on without it (the grid is not used then).
  void Release(int32_t k) {
    progress_[k].head.store(INT32_MAX, std::memory_order_release);
    progress_[k].done.store(INT32_MAX, std::memory_order_release);
  }

  // The first block of chunk k (k = chunks_: the end of the swept blocks), whole tiles apart.
  int32_t ChunkStart(int32_t k) const {
    const int32_t blocks = cols_ + W - 1;
    if (k >= chunks_) return blocks;
    return static_cast<int32_t>(static_cast<int64_t>(blocks) * k / chunks_) / W * W;
  }

  // Column 0 of row buffer k of a chunk.
  float* Line(int32_t chunk, int k) {
    return lines_[chunk].data() + static_cast<size_t>(k) * (cols_ + 2 * kMargin) + kMargin;
  }

  // Lane 0 of block 0 of strip s (-1 and strips_: the edge rows).
  float* Strip(int32_t s) {
    int32_t slot = s < 0 ? kSlots : s >= strips_ ? kSlots + 1 : s % kSlots;
    return reinterpret_cast<float*>(store_.data()) + slot * stride_ + kLead * W;
  }

  void RunChunk(int32_t k) {
    const int32_t begin = ChunkStart(k), end = ChunkStart(k + 1);
    const bool last = k + 1 == chunks_;
    Progress& mine = progress_[k];
    int32_t saved = 0;
    // Strip 0 before step 0: the last blocks of chunk k - 1 read it in step 0.
    LoadStrip(0, k);
    mine.head.store(0, std::memory_order_release);
    for (int32_t t = 0; t < strips_ + kSmoothingPasses - 1; ++t) {
      if (k > 0) WaitUntilAtLeast(progress_[k - 1].done, t + 1);
      if (t + 1 < strips_) LoadStrip(t + 1, k);
      int32_t first = std::min(t, strips_ - 1);
      int32_t lowest = std::max(t - (kSmoothingPasses - 1), 0);
      int32_t count = first - lowest + 1;
      int32_t head = std::min(begin + W, end), tail = std::max(end - W, head);
      SweepChains(first, count, begin, head);
      mine.head.store(t + 1, std::memory_order_release);
      SweepChains(first, count, head, tail);
      if (!last) WaitUntilAtLeast(progress_[k + 1].head, t);
      SweepChains(first, count, tail, end);
      mine.done.store(t + 1, std::memory_order_release);
      for (int32_t s = lowest; s <= first; ++s) RefreshBorders(s, k);
      if (t - (kSmoothingPasses - 1) >= 0) SaveStrip(saved++, k);
    }
    while (saved < strips_) SaveStrip(saved++, k);
  }

  // Chunk k's blocks of strip s from rows s * W .. s * W + W - 1, unmeasured cells first taking
  // the value of their coarse cell when there is a coarse grid. The chunk's columns of each row
  // go to a padded buffer (with the border copies in columns -1 and cols), and W x W tiles of
  // the buffers are transposed into blocks. The first chunk also fills the blocks before block
  // 0, the last one those after the swept blocks.
  void LoadStrip(int32_t s, int32_t k) {
    const int32_t from = k == 0 ? -W : ChunkStart(k);
    const int32_t to = k + 1 == chunks_ ? cols_ + 2 * W - 1 : ChunkStart(k + 1);
    const int32_t lastTile = from + (to - from - 1) / W * W;
    // Lane i of tile b reads columns b - i .. b - i + W - 1.
    const int32_t firstColumn = std::max(from - W, 0);
    const int32_t endColumn = std::min(lastTile + W, cols_);
    for (int k2 = 0; k2 < W; ++k2) {
      int32_t r = s * W + k2;
      const float* row = cells_ + static_cast<size_t>(r) * cols_;
      float* line = Line(k, k2);
      int32_t c = firstColumn;
      if (coarse_) {
        const float* coarseRow =
            coarse_ + static_cast<size_t>(std::min(r / 4, coarseRows_ - 1)) * coarseCols_;
        if (coarseCols_ * 4 == cols_) {
          for (; c + W <= endColumn; c += W) {
            V spread = Lanes::Abs(Lanes::Spread4(coarseRow + c / 4));
            Lanes::Store(line + c, Lanes::NegativeOr(Lanes::Load(row + c), spread));
          }
        }
        for (; c < endColumn; ++c) {
          float v = row[c];
          line[c] = v < 0 ? v : std::fabs(coarseRow[std::min(c / 4, coarseCols_ - 1)]);
        }
      } else {
        for (; c + W <= endColumn; c += W) {
          V v = Lanes::Load(row + c);
          Lanes::Store(line + c, Lanes::NegativeOr(v, Lanes::Abs(v)));
        }
        for (; c < endColumn; ++c) line[c] = row[c] < 0 ? row[c] : std::fabs(row[c]);
      }
      if (k == 0) line[-1] = -std::fabs(line[0]);
      if (k + 1 == chunks_) line[cols_] = -std::fabs(line[cols_ - 1]);
    }
    float* strip = Strip(s);
    for (int32_t b = from; b < to; b += W) {
      V tile[W];
      for (int i = 0; i < W; ++i) tile[i] = Lanes::Load(Line(k, i) + b - i);
      Lanes::Transpose(tile);
      for (int i = 0; i < W; ++i) Lanes::Store(strip + (b + i) * W, tile[i]);
    }
    RefreshBorders(s, k);
  }

  // Chunk k's cells of strip s back into the grid: in row i the columns of its blocks shifted
  // by i, so the chunks write disjoint cells.
  void SaveStrip(int32_t s, int32_t k) {
    const int32_t begin = ChunkStart(k), end = ChunkStart(k + 1);
    const float* strip = Strip(s);
    for (int32_t b = begin; b < end; b += W) {
      V tile[W];
      for (int i = 0; i < W; ++i) tile[i] = Lanes::Load(strip + (b + i) * W);
      Lanes::Transpose(tile);
      for (int i = 0; i < W; ++i) Lanes::Store(Line(k, i) + b - i, tile[i]);
    }
    for (int i = 0; i < W; ++i) {
      float* row = cells_ + static_cast<size_t>(s * W + i) * cols_;
      const float* line = Line(k, i);
      int32_t c = std::max(begin - i, 0);
      const int32_t endColumn = std::min(end - i, cols_);
      if (absolute_) {
        for (; c + W <= endColumn; c += W) Lanes::Store(row + c, Lanes::Abs(Lanes::Load(line + c)));
        for (; c < endColumn; ++c) row[c] = std::fabs(line[c]);
      } else if (c < endColumn) {
        std::memcpy(row + c, line + c, sizeof(float) * (endColumn - c));
      }
    }
  }

  // Chunk k's border copies of strip s (columns -1 and cols, in the first and the last chunk),
  // and its part of the edge rows when s is the first or the last strip, as the next pass over
  // them reads them. The edge rows are read by the chunk that writes them.
  void RefreshBorders(int32_t s, int32_t k) {
    const int32_t begin = ChunkStart(k), end = ChunkStart(k + 1);
    float* strip = Strip(s);
    for (int i = 0; i < W; ++i) {
      if (k == 0) strip[(i - 1) * W + i] = -std::fabs(strip[i * W + i]);
      if (k + 1 == chunks_) strip[(cols_ + i) * W + i] = -std::fabs(strip[(cols_ - 1 + i) * W + i]);
    }
    if (s == 0) {
      // Row -1 at block c + W - 1, read when block c of strip 0 is swept.
      float* below = Strip(-1);
      for (int32_t c = std::max(begin, 0); c < std::min(end, cols_); ++c) {
        below[(c + W - 1) * W + W - 1] = strip[c * W];
      }
    }
    if (s == strips_ - 1) {
      // Row rows at block c, read when block c + W - 1 of the last strip is swept.
      float* above = Strip(strips_);
      for (int32_t c = std::max(begin - W + 1, 0); c < std::min(end - W + 1, cols_); ++c) {
        above[c * W] = strip[(c + W - 1) * W + W - 1];
      }
    }
  }

  // One pass over blocks [from, to) of each of the strips first, first - 1, .. first - N + 1, in
  // the same steps; each lower strip is one pass further. at[0] is the strip above the first,
  // at[N + 1] the one below the last.
  template <int N>
  void Sweep(int32_t first, int32_t from, int32_t to) {
    if (from >= to) return;
    float* at[N + 2];
    for (int j = 0; j < N + 2; ++j) at[j] = Strip(first + 1 - j);
    V left[N];  // the previous block of each strip, already new; the rest is reloaded
    for (int j = 0; j < N; ++j) left[j] = Lanes::Load(at[j + 1] + (from - 1) * W);
    const ptrdiff_t end = static_cast<ptrdiff_t>(to) * W;
    for (ptrdiff_t o = static_cast<ptrdiff_t>(from) * W; o != end; o += W) {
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

  void SweepChains(int32_t first, int count, int32_t from, int32_t to) {
    switch (count) {
      case 1:
        return Sweep<1>(first, from, to);
      case 2:
        return Sweep<2>(first, from, to);
      case 3:
        return Sweep<3>(first, from, to);
      case 4:
        return Sweep<4>(first, from, to);
      case 5:
        return Sweep<5>(first, from, to);
      case 6:
        return Sweep<6>(first, from, to);
      case 7:
        return Sweep<7>(first, from, to);
      case 8:
        return Sweep<8>(first, from, to);
      default:
        return;
    }
  }

  static_assert(kSmoothingPasses <= 8, "one chain per pass");
};

}  // namespace
