// Terrain drawing tests: a 128 x 128 window-less GL context with a framebuffer object of the
// off-screen buffer's kind bound, a clean terrain, pool and scene, and helpers that place
// terrain-surface tiles and shadow casters and read a terrain texture back.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <memory>
#include <vector>

#include "render/render_fixture.h"
#include "terrain/terrain.h"
#include "terrain/terrain_gl.h"

// A framebuffer object of one colour renderbuffer, bound while it exists.
class BoundFramebuffer {
 public:
  BoundFramebuffer(GLenum format, int width, int height) {
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  ~BoundFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteFramebuffers(1, &framebuffer_);
  }
  bool Complete() const { return complete_; }

 private:
  GLuint framebuffer_ = 0, colour_ = 0;
  bool complete_ = false;
};

// The texels of a terrain texture, RGB, row 0 (minY) first.
class TexturePicture {
 public:
  std::vector<uint8_t> rgb;

  explicit TexturePicture(const TerrainTexture& texture) {
    rgb.resize(static_cast<size_t>(texture.width) * texture.height * 3);
    glBindTexture(GL_TEXTURE_2D, texture.name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  }
  std::array<int, 3> At(int column, int row) const {
    const size_t i = (static_cast<size_t>(row) * kTerrainTextureSize + column) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// One step of a 5-bit channel, the precision of the terrain textures.
constexpr int kFiveBitStep = 9;
constexpr int kBackgroundByte = 204;  // 0.8

inline bool Near(const std::array<int, 3>& texel, const std::array<int, 3>& expected,
                 int tolerance = kFiveBitStep) {
  for (int k = 0; k < 3; ++k) {
    if (std::abs(texel[k] - expected[k]) > tolerance) return false;
  }
  return true;
}

inline const std::array<int, 3> kBackground{kBackgroundByte, kBackgroundByte, kBackgroundByte};

class TerrainGLTest : public RenderTest {
 protected:
  TerrainGLTest() : RenderTest(kTerrainTextureSize, kTerrainTextureSize) {}

  std::unique_ptr<BoundFramebuffer> framebuffer;

  void SetUp() override {
    RenderTest::SetUp();
    if (HasFatalFailure()) return;
    ResetTerrainDrawing();
    BindFramebuffer(GL_RGBA8);
  }
  void TearDown() override {
    ResetTerrainDrawing();
    framebuffer.reset();
    RenderTest::TearDown();
  }

  static void ResetTerrainDrawing() {
    ResetTerrain();
    gTexturePool.Clear();
    gTerrainTextureRelease = nullptr;
    gShadowsBaked = false;
    gBakesThisFrame = gTexturedQuads = gTextureLeaves = 0;
    gTerrainQuadsDrawn = gTextureQuadsDrawn = 0;
  }

  void BindFramebuffer(GLenum format) {
    framebuffer.reset();
    framebuffer = std::make_unique<BoundFramebuffer>(format, Width(), Height());
    ASSERT_TRUE(framebuffer->Complete());
  }

  // The terrain on, its flat height field (1.0 everywhere without objects) and root built around
  // the camera at position.
  static void StartTerrain(Vector3 camera) {
    LookFrom(camera);
    gTerrainEnabled = true;
    InitTerrain();
  }

  // A flat tile of a side x side texture of one palette index over (x0, y0)-(x1, y1), in layer
  // key, placed at the rectangle's centre as the scene places terrain-surface objects.
  SceneObject& AddTile(int32_t key, uint8_t index, float x0, float y0, float x1, float y1) {
    const int record = AddTexture(8, index);
    ObjectModel& model = AddModel({record});
    const float hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
    AddTriangle(model, 0, Vector3(-hx, -hy, 0), Vector3(hx, -hy, 0), Vector3(hx, hy, 0));
    AddTriangle(model, 0, Vector3(-hx, -hy, 0), Vector3(hx, hy, 0), Vector3(-hx, hy, 0));
    auto* object = new SceneObject();
    object->model = &model;
    object->position = Vector3(x0 + hx, y0 + hy, 0);
    object->ComputeBounds();
    gTerrainLayers[key].push_back(object);
    return *object;
  }

  // An untextured shadow caster: a small horizontal triangle height above its foot, placed at
  // foot. Its bounds reach from the foot to the triangle.
  SceneObject& AddCaster(Vector3 foot, float height) {
    ObjectModel& model = AddModel({-1});
    AddTriangle(model, 0, Vector3(-1, -1, height), Vector3(1, -1, height),
                Vector3(0, 1.5f, height));
    return Place(model, foot);
  }

  // A texture quad over (x0, y0)-(x1, y1) outside any tree, with a texture from the pool.
  static std::unique_ptr<TerrainNode> TextureQuad(float x0, float y0, float x1, float y1) {
    auto node = std::make_unique<TerrainNode>(x0, y0, x1, y1, 0, nullptr);
    node->isTextureLeaf = true;
    node->UpdateBounds();
    node->texture = gTexturePool.Acquire();
    node->needsBake = true;
    return node;
  }

  // The texel of a texture quad over which the world point (x, y) lies.
  static std::array<int, 2> TexelOf(const TerrainNode& node, float x, float y) {
    const float w = node.maxX - node.minX, h = node.maxY - node.minY;
    return {static_cast<int>((x - node.minX) / w * kTerrainTextureSize),
            static_cast<int>((y - node.minY) / h * kTerrainTextureSize)};
  }
};
