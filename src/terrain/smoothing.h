// Whole-grid passes of the height field rebuild (internal to the terrain).
#pragma once

#include <cstddef>
#include <cstdint>

void FillCells(float* cells, size_t count, float value);
// Every cell becomes its absolute value.
void AbsoluteCells(float* cells, size_t count);

// The smoothing of a hole fill: eight passes in row-major order over the cells that are not
// negative, each becoming 0.2 x (itself + |left| + |right| + |below| + |above|) with indices
// clamped to the grid. In place, so a cell sees the new values of the cells before it in the
// same pass; negative (measured) cells never change.
void SmoothUnmeasured(float* cells, int32_t cols, int32_t rows);
// First every cell that is not negative takes |coarse(c / 4, r / 4)| (the last cells of sizes
// that are not multiples of 4 fold into the last coarse column and row), then the smoothing;
// with absolute set, every cell ends as its absolute value. Grids wide enough are smoothed on up
// to threads threads at once, with the same bits.
void FillFromCoarseAndSmooth(float* cells, int32_t cols, int32_t rows, const float* coarse,
                             int32_t coarseCols, int32_t coarseRows, bool absolute, size_t threads);
// The smoothing cell by cell in the order described (small or odd-shaped grids).
void SmoothUnmeasuredInOrder(float* cells, int32_t cols, int32_t rows);

// Whether the smoothing uses 8-lane AVX2 strips; true where the processor has them. The results
// are the same bits either way (tests run both).
extern bool gSmoothWithAvx2;
// The 8-lane smoothing; rows must be a multiple of 8 (smoothing_avx2.cpp).
void SmoothSkewedAvx2(float* cells, int32_t cols, int32_t rows, const float* coarse,
                      int32_t coarseCols, int32_t coarseRows, bool absolute, size_t threads);
