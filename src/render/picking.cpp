// Object picking: the scene drawn once more in GL selection mode through a one-pixel region.
#include <GL/gl.h>
#include <GL/glu.h>

#include "camera/camera.h"
#include "render/render.h"

namespace {

constexpr size_t kHitHeader = 3;  // name count, minimum depth, maximum depth
constexpr unsigned kNoTriangle = 0xFFFFFFFFu;

}  // namespace

bool NearestHitNames(const uint32_t* buffer, size_t used, int hits, unsigned names[2]) {
  const uint32_t* nearest = nullptr;
  size_t offset = 0;
  // An overflowing pick (hits < 0) still wrote whole records until the buffer was full.
  for (int record = 0; hits < 0 || record < hits; ++record) {
    if (offset + kHitHeader > used) break;
    uint32_t nameCount = buffer[offset];
    if (nameCount > used - offset - kHitHeader) break;
    // A later record with an equal minimum depth wins.
    if (!nearest || buffer[offset + 1] <= nearest[1]) nearest = buffer + offset;
    offset += kHitHeader + nameCount;
  }
  if (!nearest || nearest[0] == 0) return false;
  names[0] = nearest[kHitHeader];
  names[1] = nearest[0] >= 2 ? nearest[kHitHeader + 1] : kNoTriangle;
  return true;
}

bool PickObject(int x, int y, unsigned names[2]) {
  static GLuint buffer[kSelectBufferSize];
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glSelectBuffer(static_cast<GLsizei>(kSelectBufferSize), buffer);
  glRenderMode(GL_SELECT);
  glInitNames();

  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPickMatrix(x, viewport[3] - y, 1, 1, viewport);
  gluPerspective(kFieldOfView, static_cast<double>(viewport[2]) / viewport[3], gNearPlane,
                 gFarPlane);
  SetupCamera();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  gPicking = true;
  DrawScene();
  gPicking = false;

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  int hits = glRenderMode(GL_RENDER);
  if (hits == 0) return false;
  return NearestHitNames(buffer, kSelectBufferSize, hits, names);
}
