// The 8-lane smoothing, compiled for AVX2; used only where the processor has it.
#include <immintrin.h>

#include "terrain/smoothing.h"
#include "terrain/smoothing_kernel.h"

namespace {

class Avx2Lanes {
 public:
  using V = __m256;
  static constexpr int kWidth = 8;

  static V Load(const float* p) { return _mm256_loadu_ps(p); }
  static void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
  static V Abs(V v) { return _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff))); }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Scale(V v) { return _mm256_mul_ps(_mm256_set1_ps(0.2f), v); }
  // (x7, l0, .. l6): the halves (x4..x7, l0..l3) and (l0..l3, l4..l7) shifted by three lanes.
  static V Down(V l, V x) {
    __m256 joined = _mm256_permute2f128_ps(x, l, 0x21);
    return _mm256_castsi256_ps(
        _mm256_alignr_epi8(_mm256_castps_si256(l), _mm256_castps_si256(joined), 12));
  }
  // (r1, .. r7, y0): the halves (r0..r3, r4..r7) and (r4..r7, y0..y3) shifted by one lane.
  static V Up(V r, V y) {
    __m256 joined = _mm256_permute2f128_ps(r, y, 0x21);
    return _mm256_castsi256_ps(
        _mm256_alignr_epi8(_mm256_castps_si256(joined), _mm256_castps_si256(r), 4));
  }
  static V Keep(V smoothed, V cell) { return _mm256_blendv_ps(smoothed, cell, cell); }
  static V Spread4(const float* p) { return _mm256_set_m128(_mm_set1_ps(p[1]), _mm_set1_ps(p[0])); }
  static V NegativeOr(V v, V other) {
    return _mm256_blendv_ps(other, v, _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_LT_OQ));
  }
  static void Transpose(V (&m)[8]) {
    __m256 a[8], b[8];
    for (int i = 0; i < 8; i += 2) {
      a[i] = _mm256_unpacklo_ps(m[i], m[i + 1]);
      a[i + 1] = _mm256_unpackhi_ps(m[i], m[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
      b[i] = _mm256_shuffle_ps(a[i], a[i + 2], 0x44);
      b[i + 1] = _mm256_shuffle_ps(a[i], a[i + 2], 0xEE);
      b[i + 2] = _mm256_shuffle_ps(a[i + 1], a[i + 3], 0x44);
      b[i + 3] = _mm256_shuffle_ps(a[i + 1], a[i + 3], 0xEE);
    }
    for (int i = 0; i < 4; ++i) {
      m[i] = _mm256_permute2f128_ps(b[i], b[i + 4], 0x20);
      m[i + 4] = _mm256_permute2f128_ps(b[i], b[i + 4], 0x31);
    }
  }
};

SkewedStrips<Avx2Lanes> gStrips;  // kept between rebuilds

}  // namespace

void SmoothSkewedAvx2(float* cells, int32_t cols, int32_t rows, const float* coarse,
                      int32_t coarseCols, int32_t coarseRows, bool absolute, size_t threads) {
  gStrips.Run(cells, cols, rows, coarse, coarseCols, coarseRows, absolute, threads);
}
