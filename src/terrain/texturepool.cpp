// The terrain textures: created on demand, recycled through the free stack, deleted at exit.
#include <GL/gl.h>

#include "terrain/terrain_gl.h"

TexturePool gTexturePool;

void ReleaseTerrainTexture(TerrainTexture* texture) {
  gTexturePool.Release(texture);
}

TerrainTexture* TexturePool::Acquire() {
  gTerrainTextureRelease = ReleaseTerrainTexture;
  if (!free.empty()) {
    TerrainTexture* texture = free.back();
    free.pop_back();
    return texture;
  }
  auto* texture = new TerrainTexture;
  texture->width = kTerrainTextureSize;
  texture->height = kTerrainTextureSize;
  GLuint name = 0;
  glGenTextures(1, &name);
  texture->name = name;
  glBindTexture(GL_TEXTURE_2D, name);
  // Clamped to the edge texels: GL_CLAMP would blend the border colour into the quad's edges and
  // draw a dark seam between neighbouring quads wherever the driver implements it to the letter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB5, texture->width, texture->height, 0, GL_RGB, GL_FLOAT,
               nullptr);
  all.push_back(texture);
  return texture;
}

void TexturePool::Release(TerrainTexture* texture) {
  free.push_back(texture);
}

void TexturePool::Clear() {
  for (TerrainTexture* texture : all) {
    GLuint name = texture->name;
    if (name) glDeleteTextures(1, &name);
    delete texture;
  }
  all.clear();
  free.clear();
}
