// The writer: the built model's JSON chunk, then the binary glTF file (header, JSON chunk, binary
// chunk) streamed into one safe write from where its parts lie.
#include <cstdint>
#include <string>

#include "core/safefile.h"
#include "export/export.h"
#include "export/gltfmodel.h"
#include "export/internal.h"

namespace {

constexpr uint32_t kGlbMagic = 0x46546C67;   // "glTF"
constexpr uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr uint32_t kBinChunk = 0x004E4942;   // "BIN"
constexpr size_t kHeaderBytes = 12, kChunkHeaderBytes = 8;
// The file's length is a 32-bit field.
constexpr uint64_t kMaxGlbBytes = UINT32_MAX;

size_t PaddingTo4(size_t bytes) {
  return (4 - bytes % 4) % 4;
}

void PutU32(SafeFileOutput& out, uint32_t value) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i) & 0xFF);
  out.Put(bytes, sizeof bytes);
}

void PutPadding(SafeFileOutput& out, size_t count, uint8_t fill) {
  const uint8_t bytes[3] = {fill, fill, fill};
  out.Put(bytes, count);
}

bool Fail(ExportReport& report, const std::string& error) {
  report.error = error;
  return false;
}

}  // namespace

bool ExportGltf(const std::string& path, const ExportOptions& options, ExportReport& report) {
  report = ExportReport();
  if (path.empty()) return Fail(report, "no file name given");
  GltfBuilder builder(options, report);
  if (!builder.Build()) return false;
  const GltfModel& model = builder.Model();

  rapidjson::StringBuffer json;
  // More than the JSON takes (a node takes about 250 bytes, the other records less): the buffer
  // never grows by copying, and the pages it does not use are never touched.
  json.Reserve(4096 + 320 * model.nodes.size() +
               160 * (model.accessors.size() + model.bufferViews.size() + model.materials.size() +
                      model.meshes.size() + model.images.size()));
  if (!WriteGltfJson(model, json)) {
    return Fail(report, "the glTF writer failed: a number is not finite");
  }

  // JSON chunk padded with spaces, binary chunk (only with bytes) padded with zeros.
  const size_t jsonBytes = json.GetSize(), jsonPadding = PaddingTo4(jsonBytes);
  const size_t binBytes = model.buffer.size(), binPadding = PaddingTo4(binBytes);
  const uint64_t size = kHeaderBytes + kChunkHeaderBytes + uint64_t{jsonBytes} + jsonPadding +
                        (binBytes ? kChunkHeaderBytes + uint64_t{binBytes} + binPadding : 0);
  if (size > kMaxGlbBytes) return Fail(report, "the level is too large for one glTF file");
  auto produce = [&](SafeFileOutput& out) {
    PutU32(out, kGlbMagic);
    PutU32(out, 2);
    PutU32(out, static_cast<uint32_t>(size));
    PutU32(out, static_cast<uint32_t>(jsonBytes + jsonPadding));
    PutU32(out, kJsonChunk);
    out.PutLasting(reinterpret_cast<const uint8_t*>(json.GetString()), jsonBytes);
    PutPadding(out, jsonPadding, ' ');
    if (binBytes == 0) return;
    PutU32(out, static_cast<uint32_t>(binBytes + binPadding));
    PutU32(out, kBinChunk);
    out.PutLasting(model.buffer.data(), binBytes);
    PutPadding(out, binPadding, 0);
  };
  std::string error;
  if (!WriteFileSafely(path, size, produce, &error)) return Fail(report, error);
  report.bytes = static_cast<size_t>(size);
  return true;
}
