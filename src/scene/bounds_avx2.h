// The eight-lane kernel of the bounds of placed objects (internal to the scene).
#pragma once

#include <cstddef>

// The lowest and highest of the turned positions orientation · (scale × p) per axis, and the
// largest squared length, over count positions (a multiple of eight) given as three arrays; with
// each turned position's products and sums in the same order as SceneObject::ComputeBounds.
// NaN candidates leave the running values; of equal candidates +0 and -0 either may be given.
// radiusSquared comes in as the starting value.
void TurnedExtentAvx2(const float* x, const float* y, const float* z, size_t count, float scale,
                      const float orientation[9], float low[3], float high[3],
                      float& radiusSquared);
