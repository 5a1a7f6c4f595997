#include "terrain/smoothing.h"

#include <algorithm>
#include <cmath>

#include "terrain/terrain.h"

void FillCells(float* cells, size_t count, float value) {
  std::fill(cells, cells + count, value);
}

void AbsoluteCells(float* cells, size_t count) {
  for (size_t i = 0; i < count; ++i) cells[i] = std::fabs(cells[i]);
}

void SmoothUnmeasuredInOrder(float* cells, int32_t cols, int32_t rows) {
  for (int pass = 0; pass < kSmoothingPasses; ++pass) {
    for (int32_t r = 0; r < rows; ++r) {
      float* row = cells + static_cast<size_t>(r) * cols;
      const float* below = cells + static_cast<size_t>(std::max(r - 1, 0)) * cols;
      const float* above = cells + static_cast<size_t>(std::min(r + 1, rows - 1)) * cols;
      for (int32_t c = 0; c < cols; ++c) {
        float cell = row[c];
        if (cell < 0) continue;
        float left = std::fabs(row[std::max(c - 1, 0)]);
        float right = std::fabs(row[std::min(c + 1, cols - 1)]);
        row[c] = 0.2f * (cell + left + right + std::fabs(below[c]) + std::fabs(above[c]));
      }
    }
  }
}

void SmoothUnmeasured(float* cells, int32_t cols, int32_t rows) {
  SmoothUnmeasuredInOrder(cells, cols, rows);
}
