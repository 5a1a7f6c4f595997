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
// The same, cell by cell in the order just described (small grids; the reference).
void SmoothUnmeasuredInOrder(float* cells, int32_t cols, int32_t rows);
