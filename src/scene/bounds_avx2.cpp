// Compiled for AVX2 (without fused multiply-adds, so that every product is rounded as in the
// other versions); called only on processors that have it.
#include <immintrin.h>

#include <limits>

#include "scene/bounds_avx2.h"

namespace {

// The lanes hold no NaN; where +0 and -0 tie either may come out, which the caller's sum with
// the position does not tell apart.
float LowestOf(__m256 v) {
  __m128 m = _mm_min_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  m = _mm_min_ps(m, _mm_movehl_ps(m, m));
  return _mm_cvtss_f32(_mm_min_ss(m, _mm_shuffle_ps(m, m, 1)));
}

float HighestOf(__m256 v) {
  __m128 m = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  m = _mm_max_ps(m, _mm_movehl_ps(m, m));
  return _mm_cvtss_f32(_mm_max_ss(m, _mm_shuffle_ps(m, m, 1)));
}

}  // namespace

void TurnedExtentAvx2(const float* px, const float* py, const float* pz, size_t count, float scale,
                      const float orientation[9], float low[3], float high[3],
                      float& radiusSquared) {
  const __m256 s = _mm256_set1_ps(scale);
  __m256 m[9];
  for (int k = 0; k < 9; ++k) m[k] = _mm256_set1_ps(orientation[k]);
  const float infinity = std::numeric_limits<float>::infinity();
  __m256 lowX = _mm256_set1_ps(infinity), lowY = lowX, lowZ = lowX;
  __m256 highX = _mm256_set1_ps(-infinity), highY = highX, highZ = highX;
  __m256 longest = _mm256_set1_ps(radiusSquared);
  for (size_t i = 0; i < count; i += 8) {
    __m256 x = _mm256_mul_ps(_mm256_loadu_ps(px + i), s);
    __m256 y = _mm256_mul_ps(_mm256_loadu_ps(py + i), s);
    __m256 z = _mm256_mul_ps(_mm256_loadu_ps(pz + i), s);
    __m256 wx = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m[0], x), _mm256_mul_ps(m[1], y)),
                              _mm256_mul_ps(m[2], z));
    __m256 wy = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m[3], x), _mm256_mul_ps(m[4], y)),
                              _mm256_mul_ps(m[5], z));
    __m256 wz = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m[6], x), _mm256_mul_ps(m[7], y)),
                              _mm256_mul_ps(m[8], z));
    __m256 lengthSquared = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(wx, wx), _mm256_mul_ps(wy, wy)), _mm256_mul_ps(wz, wz));
    // The running value second: it is what max and min give when the candidate is NaN.
    longest = _mm256_max_ps(lengthSquared, longest);
    lowX = _mm256_min_ps(wx, lowX);
    lowY = _mm256_min_ps(wy, lowY);
    lowZ = _mm256_min_ps(wz, lowZ);
    highX = _mm256_max_ps(wx, highX);
    highY = _mm256_max_ps(wy, highY);
    highZ = _mm256_max_ps(wz, highZ);
  }
  low[0] = LowestOf(lowX);
  low[1] = LowestOf(lowY);
  low[2] = LowestOf(lowZ);
  high[0] = HighestOf(highX);
  high[1] = HighestOf(highY);
  high[2] = HighestOf(highZ);
  radiusSquared = HighestOf(longest);
}
