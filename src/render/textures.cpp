// Texture upload: GL texture objects for the decoded texels of materials and the sky.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <map>
#include <tuple>

#include "geometry/geometry.h"
#include "render/render.h"
#include "render/texels.h"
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

// Materials whose textures decode to the same picture and take the same upload path share one GL
// texture: same record, same transparency (decoding and mipmap path) and same edge clamping.
class SharedKey {
 public:
  int32_t recordIndex;
  uint8_t transparent;
  uint8_t clampable;

  bool operator<(const SharedKey& other) const {
    return std::tie(recordIndex, transparent, clampable) <
           std::tie(other.recordIndex, other.transparent, other.clampable);
  }
};

class SharedTexture {
 public:
  GLuint glName = 0;
  int32_t width = 0;
  int32_t height = 0;
  int users = 0;
};

std::map<SharedKey, SharedTexture> gSharedTextures;
std::map<GLuint, SharedKey> gSharedKeyOfName;

SharedKey KeyOf(const TextureEntry& entry) {
  return {entry.recordIndex, entry.transparent, entry.clampable};
}

// A later user of a texture that is already uploaded: counted as the decoding it stands for.
void TakeShared(TextureEntry& entry, SharedTexture& shared) {
  SetTexels(entry, shared.width, shared.height, {});
  entry.glName = shared.glName;
  shared.users += 1;
}

void AddShared(const TextureEntry& entry) {
  SharedTexture& shared = gSharedTextures[KeyOf(entry)];
  shared.glName = entry.glName;
  shared.width = entry.width;
  shared.height = entry.height;
  shared.users = 1;
  gSharedKeyOfName[entry.glName] = KeyOf(entry);
}

// False when name is not a shared texture. Otherwise drops one user and deletes the texture
// with the last.
bool DropShared(GLuint name) {
  auto key = gSharedKeyOfName.find(name);
  if (key == gSharedKeyOfName.end()) return false;
  auto shared = gSharedTextures.find(key->second);
  if (shared != gSharedTextures.end() && --shared->second.users > 0) return true;
  glDeleteTextures(1, &name);
  if (shared != gSharedTextures.end()) gSharedTextures.erase(shared);
  gSharedKeyOfName.erase(key);
  return true;
}

// The material's texture: a shared one of the same picture, or a new upload that later
// materials share.
bool LoadAndUploadShared(TextureEntry& entry) {
  if (entry.glName != 0) return true;
  auto shared = gSharedTextures.find(KeyOf(entry));
  if (shared != gSharedTextures.end()) {
    TakeShared(entry, shared->second);
    return true;
  }
  if (!LoadAndUpload(entry)) return false;
  AddShared(entry);
  return true;
}

}  // namespace

void ResetTextureSharing() {
  gSharedTextures.clear();
  gSharedKeyOfName.clear();
}

int SharedTextureCount() {
  return static_cast<int>(gSharedTextures.size());
}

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
    if (!DropShared(entry.glName)) glDeleteTextures(1, &entry.glName);
    entry.glName = 0;
  }
  FreeTexels(entry);
}

void LoadModelTextures(ObjectModel& model) {
  gModelReleaseHook = ReleaseModelGL;
  for (ObjectMaterial& material : model.materials) {
    if (material.textured && material.texture.glName == 0 &&
        !LoadAndUploadShared(material.texture)) {
      material.textured = 0;
    }
  }
}
