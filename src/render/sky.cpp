// The sky: a cloud plane hanging above the camera with the level's sky texture drifting across
// it, and the sun as a soft point in the direction the light comes from.
#include <GL/gl.h>

#include <cmath>

#include "camera/camera.h"
#include "geometry/geometry.h"
#include "level/level.h"
#include "render/render.h"

namespace {

constexpr double kDriftPerSecond = 0.005;  // texture repeats per second along s
constexpr float kCameraShift = 0.025f;     // of the camera's motion, in texture repeats
constexpr float kPlaneHeight = 10;         // above the camera
constexpr float kSunSize = 15;

// Repeats of the texture across the plane, and the plane's side: both follow the far plane.
float Repeats() {
  return gFarPlane * 0.02f;
}

void GenerateTextureCoordinates(float radius, float side) {
  float m = 1 / side * Repeats();
  const float sPlane[4] = {m, 0, 0, m * radius};
  const float tPlane[4] = {0, m, 0, m * radius};
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGenfv(GL_S, GL_OBJECT_PLANE, sPlane);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGenfv(GL_T, GL_OBJECT_PLANE, tPlane);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

// The level's release deletes the sky's texture through this.
void ReleaseSkyGL(TextureEntry& sky) {
  if (sky.glName != 0) glDeleteTextures(1, &sky.glName);
  sky.glName = 0;
}

void DrawPlane(float r) {
  const float corners[10][2] = {{0, 0},  {r, 0},   {r, r},  {0, r},  {-r, r},
                                {-r, 0}, {-r, -r}, {0, -r}, {r, -r}, {r, 0}};
  glBegin(GL_TRIANGLE_FAN);
  for (const auto& corner : corners) glVertex3f(corner[0], corner[1], kPlaneHeight);
  glEnd();
}

void DrawSun() {
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1, 1, 1, 1);
  glPointSize(kSunSize);
  glBegin(GL_POINTS);
  glVertex3f(-gLightDir.x, -gLightDir.y, -gLightDir.z);
  glEnd();
  glDisable(GL_BLEND);
}

}  // namespace

void SkyTextureOffset(double time, const Vector3& camera, float& sOffset, float& tOffset) {
  float scroll = static_cast<float>(std::fmod(time * kDriftPerSecond, 1.0));
  float radius = gFarPlane;
  float perUnit = Repeats() / (2 * radius) * kCameraShift;
  sOffset = camera.x * perUnit + scroll;
  tOffset = camera.y * perUnit;
}

void DrawSky() {
  if (!gSkyTexture) return;
  glEnable(GL_TEXTURE_2D);
  bool relight = glIsEnabled(GL_LIGHTING);
  if (relight) glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);

  if (gSkyTexture->glName == 0 && !LoadAndUpload(*gSkyTexture)) {
    // A sky texture that cannot be decoded: the level has no sky from now on.
    gSkyTexture.reset();
    glDisable(GL_TEXTURE_2D);
    if (relight) glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    return;
  }
  gLevelGLHooks.releaseSky = ReleaseSkyGL;
  glBindTexture(GL_TEXTURE_2D, gSkyTexture->glName);
  glPushMatrix();

  float radius = gFarPlane;
  float side = 2 * radius;
  float sOffset = 0, tOffset = 0;
  SkyTextureOffset(gFrameStartTime, gCameraPos, sOffset, tOffset);
  glTranslatef(gCameraPos.x, gCameraPos.y, gCameraPos.z);
  glColor4f(1, 1, 1, 1);
  GenerateTextureCoordinates(radius, side);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glTranslatef(sOffset, tOffset, 0);
  glDisable(GL_CULL_FACE);
  DrawPlane(radius);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glPopMatrix();

  DrawSun();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  if (relight) glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
}
