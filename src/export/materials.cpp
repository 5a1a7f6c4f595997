// Materials and images of the builder: a glTF material per model material and way of drawing
// it (alpha mode, unlit, double-sided), the decoded texture records as PNG images in the binary
// buffer, their textures and the two samplers (repeat, clamp).
#include <string>
#include <vector>

#include "export/export.h"
#include "export/internal.h"
#include "geometry/geometry.h"
#include "image/image.h"
#include "render/texels.h"

int GltfBuilder::SamplerOf(bool clampable) {
  int& sampler = samplers_[clampable ? 1 : 0];
  if (sampler >= 0) return sampler;
  GltfSampler s;
  s.wrap = clampable ? kGltfClampToEdge : kGltfRepeat;
  model_.samplers.push_back(s);
  sampler = static_cast<int>(model_.samplers.size() - 1);
  return sampler;
}

const ImageEntry& GltfBuilder::ImageOf(const ObjectModel& model, const ObjectMaterial& material) {
  int32_t record = material.texture.recordIndex;
  auto found = images_.find(record);
  if (found != images_.end()) return found->second;
  ImageEntry& entry = images_[record];
  RgbaImage picture;
  if (!GetTexels(record, picture.width, picture.height, picture.rgba)) {
    report_.skipped.push_back("texture record " + std::to_string(record) + " of material '" +
                              Utf8(material.name) + "' (model '" + Utf8(model.name) +
                              "') cannot be decoded: the material is exported untextured");
    return entry;
  }
  std::vector<uint8_t> png;
  std::string error;
  if (!EncodePng(picture, png, error)) {
    report_.skipped.push_back("texture record " + std::to_string(record) +
                              " cannot be encoded: " + error);
    return entry;
  }
  for (size_t i = 3; i < picture.rgba.size(); i += 4) {
    if (picture.rgba[i] != 255) {
      entry.hasClearTexels = true;
      break;
    }
  }
  entry.width = picture.width;
  entry.height = picture.height;
  GltfImage image;
  image.name = "record " + std::to_string(record);
  image.bufferView = AddView(png.data(), png.size(), 0);
  model_.images.push_back(std::move(image));
  entry.image = static_cast<int>(model_.images.size() - 1);
  ++report_.images;
  return entry;
}

int GltfBuilder::TextureOf(int image, bool clampable) {
  auto key = std::make_tuple(image, clampable);
  auto found = textures_.find(key);
  if (found != textures_.end()) return found->second;
  GltfTexture texture;
  texture.source = image;
  texture.sampler = SamplerOf(clampable);
  model_.textures.push_back(texture);
  int index = static_cast<int>(model_.textures.size() - 1);
  textures_[key] = index;
  return index;
}

int GltfBuilder::MaterialOf(const ObjectModel& model, size_t index, const DrawStyle& style) {
  auto key = std::make_tuple(&model, index, style.unlit, style.doubleSided);
  auto found = materials_.find(key);
  if (found != materials_.end()) return found->second;
  const ObjectMaterial& m = model.materials[index];
  GltfMaterial material;
  material.name =
      m.name.empty() ? Utf8(model.name) + " material " + std::to_string(index) : Utf8(m.name);
  material.metallicFactor = 0;
  material.doubleSided = style.doubleSided;
  bool textured = false;
  if (m.textured) {
    const ImageEntry& image = ImageOf(model, m);
    if (image.image >= 0) {
      textured = true;
      material.baseColorTexture = TextureOf(image.image, m.texture.clampable != 0);
      // The alpha test (greater than 0.5) is on for every model that does not blend. The
      // upload keeps the alpha through GLU; the GL_RGB5 path of opaque power-of-two textures
      // drops it.
      bool alphaKept =
          m.texture.transparent || !IsPowerOfTwo(image.width) || !IsPowerOfTwo(image.height);
      if (m.texture.transparent || (alphaKept && image.hasClearTexels)) {
        material.alphaMode = "MASK";
      }
    }
  }
  if (!textured) {
    // The untextured pass draws every untextured triangle in the first material's colour.
    const Vector4& c = model.materials[0].colour;
    material.baseColorFactor[0] = FiniteOr(c.x, 1);
    material.baseColorFactor[1] = FiniteOr(c.y, 1);
    material.baseColorFactor[2] = FiniteOr(c.z, 1);
  }
  if (model.translucent) material.alphaMode = "BLEND";
  material.unlit = style.unlit;
  model_.materials.push_back(std::move(material));
  int result = static_cast<int>(model_.materials.size() - 1);
  materials_[key] = result;
  ++report_.materials;
  return result;
}
