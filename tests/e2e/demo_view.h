// The demo level's first view in the program's screenshots: where a world point appears, and how
// many pixels of a part of the picture pass a test.
#pragma once

#include <QImage>
#include <cmath>

#include "demolevel.h"

// Where a world point appears in the 800 x 600 view of the player start (yaw 0, pitch 0, 60
// degrees vertical field of view), image coordinates with the top row 0.
inline void Project(Vector3 point, int& x, int& y) {
  const float focal = 300 / std::tan(30 * 3.14159265f / 180);
  Vector3 d = point - kDemoPlayerStart;
  x = static_cast<int>(400 + d.x / d.y * focal);
  y = static_cast<int>(300 - d.z / d.y * focal);
}

// Counts the pixels of [x0, x1) x [y0, y1) for which test(red, green, blue) holds.
template <typename Test>
int CountPixels(const QImage& image, int x0, int y0, int x1, int y1, Test test) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      QRgb pixel = image.pixel(x, y);
      count += test(qRed(pixel), qGreen(pixel), qBlue(pixel)) ? 1 : 0;
    }
  }
  return count;
}
