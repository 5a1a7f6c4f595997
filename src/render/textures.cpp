// Texture upload: GL texture objects for the decoded texels of materials and the sky.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "geometry/geometry.h"
#include "render/render.h"
#include "ui/ui.h"

namespace {

bool Redecode(TextureEntry& entry) {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  if (!GetTexels(entry.recordIndex, width, height, rgba)) return false;
  SetTexels(entry, width, height, std::move(rgba));
  return true;
}

void FreeTexels(TextureEntry& entry) {
  std::vector<uint8_t>().swap(entry.texels);
}

// The GL hands out 0 only when something is badly wrong; retry a few times, as a fresh decode
// each time, then give up on the texture.
GLuint NewTextureName(TextureEntry& entry) {
  for (int attempt = 1;; ++attempt) {
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name != 0) return name;
    if (attempt >= kTextureNameAttempts || !Redecode(entry)) return 0;
  }
}

}  // namespace

void Upload(TextureEntry& entry) {
  size_t expected = static_cast<size_t>(entry.width) * static_cast<size_t>(entry.height) * 4;
  if (entry.width <= 0 || entry.height <= 0 || entry.texels.size() != expected) {
    FreeTexels(entry);
    return;
  }
  GLuint name = NewTextureName(entry);
  if (name == 0) {
    LogMessage("\n *** no GL texture name for texture record %d ***", entry.recordIndex);
    FreeTexels(entry);
    return;
  }
  entry.glName = name;
  glBindTexture(GL_TEXTURE_2D, name);
  if (entry.clampable) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  if (entry.transparent || !IsPowerOfTwo(entry.width) || !IsPowerOfTwo(entry.height) ||
      !gAutoGenMipmaps) {
    // GLU also rescales sides that are not powers of two.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, entry.width, entry.height, GL_RGBA, GL_UNSIGNED_BYTE,
                      entry.texels.data());
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB5, entry.width, entry.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 entry.texels.data());
  }
  FreeTexels(entry);
}

bool LoadAndUpload(TextureEntry& entry) {
  if (entry.glName != 0) return true;
  if (!Redecode(entry)) return false;
  Upload(entry);
  return entry.glName != 0;
}

void ReleaseTexture(TextureEntry& entry) {
  if (entry.glName != 0) {
    glDeleteTextures(1, &entry.glName);
    entry.glName = 0;
  }
  FreeTexels(entry);
}

void LoadModelTextures(ObjectModel& model) {
  gModelReleaseHook = ReleaseModelGL;
  for (ObjectMaterial& material : model.materials) {
    if (material.textured && material.texture.glName == 0 && !LoadAndUpload(material.texture)) {
      material.textured = 0;
    }
  }
}
