// The writer: the built model's JSON chunk, then the binary glTF file (header, JSON chunk, binary
// chunk) streamed into one safe write from where its parts lie.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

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

// The file's bytes as pieces, each written from where it lies.
class FilePieces {
 public:
  uint64_t size = 0;

  void Put(const void* bytes, size_t count) {
    pieces_.emplace_back(static_cast<const uint8_t*>(bytes), count);
    size += count;
  }
  void PutU32(uint32_t value) {
    std::vector<uint8_t>& bytes = owned_.emplace_back(4);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i) & 0xFF);
    Put(bytes.data(), bytes.size());
  }
  void PutPadding(size_t count, uint8_t fill) {
    if (count == 0) return;
    Put(owned_.emplace_back(count, fill).data(), count);
  }

  bool WriteTo(const std::string& path, std::string& error) const {
    if (path == "-") return WriteToStandardOutput(error);
    auto produce = [&](SafeFileOutput& out) {
      for (const auto& [bytes, count] : pieces_) out.PutLasting(bytes, count);
    };
    return WriteFileSafely(path, size, produce, &error);
  }

 private:
  std::vector<std::pair<const uint8_t*, size_t>> pieces_;
  std::deque<std::vector<uint8_t>> owned_;  // the small pieces; a deque keeps them in place

  bool WriteToStandardOutput(std::string& error) const {
    for (const auto& [bytes, count] : pieces_) {
      if (count && std::fwrite(bytes, 1, count, stdout) != count) break;
    }
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    error = std::string("cannot write to standard output: ") + std::strerror(errno);
    return false;
  }
};

std::string Base64(const std::vector<unsigned char>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    const uint32_t word = uint32_t{bytes[i]} << 16 | (left > 1 ? uint32_t{bytes[i + 1]} << 8 : 0) |
                          (left > 2 ? bytes[i + 2] : 0);
    out += kDigits[word >> 18 & 63];
    out += kDigits[word >> 12 & 63];
    out += left > 1 ? kDigits[word >> 6 & 63] : '=';
    out += left > 2 ? kDigits[word & 63] : '=';
  }
  return out;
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
                      model.meshes.size() + model.images.size()) +
               (options.json ? model.buffer.size() / 3 * 4 + 64 : 0));
  const std::string uri = options.json && !model.buffer.empty()
                              ? "data:application/octet-stream;base64," + Base64(model.buffer)
                              : "";
  if (!WriteGltfJson(model, json, uri)) {
    return Fail(report, "the glTF writer failed: a number is not finite");
  }

  FilePieces file;
  const size_t jsonBytes = json.GetSize(), jsonPadding = PaddingTo4(jsonBytes);
  const size_t binBytes = model.buffer.size(), binPadding = PaddingTo4(binBytes);
  if (options.json) {
    file.Put(json.GetString(), jsonBytes);
  } else {
    // JSON chunk padded with spaces, binary chunk (only with bytes) padded with zeros.
    const uint64_t size = kHeaderBytes + kChunkHeaderBytes + uint64_t{jsonBytes} + jsonPadding +
                          (binBytes ? kChunkHeaderBytes + uint64_t{binBytes} + binPadding : 0);
    if (size > kMaxGlbBytes) return Fail(report, "the level is too large for one glTF file");
    file.PutU32(kGlbMagic);
    file.PutU32(2);
    file.PutU32(static_cast<uint32_t>(size));
    file.PutU32(static_cast<uint32_t>(jsonBytes + jsonPadding));
    file.PutU32(kJsonChunk);
    file.Put(json.GetString(), jsonBytes);
    file.PutPadding(jsonPadding, ' ');
    if (binBytes) {
      file.PutU32(static_cast<uint32_t>(binBytes + binPadding));
      file.PutU32(kBinChunk);
      file.Put(model.buffer.data(), binBytes);
      file.PutPadding(binPadding, 0);
    }
  }
  std::string error;
  if (!file.WriteTo(path, error)) return Fail(report, error);
  const uint64_t size = file.size;
  report.bytes = static_cast<size_t>(size);
  return true;
}
