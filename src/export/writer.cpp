// The writer: the built model through the glTF library into the bytes of a binary glTF file,
// every "handle" made a JSON integer, then one safe write of the file.
#include <cstdint>
#include <cstring>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "core/safefile.h"
#include "export/export.h"
#include "export/internal.h"
#include "formats/formats.h"

namespace {

constexpr uint32_t kGlbMagic = 0x46546C67;   // "glTF"
constexpr uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr size_t kHeaderBytes = 12, kChunkHeaderBytes = 8;
constexpr char kHandleKey[] = "\"handle\":";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The text with ".0" dropped after the digits of every "handle" key's value. A key inside a
// string would stand behind a backslash (the quotes of strings are escaped).
std::string WithIntegralHandles(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  size_t from = 0;
  for (size_t at = json.find(kHandleKey); at != std::string::npos;
       at = json.find(kHandleKey, at + 1)) {
    if (at > 0 && json[at - 1] == '\\') continue;
    size_t end = at + sizeof kHandleKey - 1;
    while (end < json.size() && IsDigit(json[end])) ++end;
    if (end + 2 > json.size() || json.compare(end, 2, ".0") != 0) continue;
    if (end + 2 < json.size() && IsDigit(json[end + 2])) continue;
    out.append(json, from, end - from);
    from = end + 2;
  }
  out.append(json, from, std::string::npos);
  return out;
}

void PutU32(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

bool Fail(ExportReport& report, const std::string& error) {
  report.error = error;
  return false;
}

}  // namespace

bool WriteHandlesAsIntegers(std::string& glb) {
  ByteReader file(reinterpret_cast<const uint8_t*>(glb.data()), glb.size());
  uint32_t magic = 0, version = 0, length = 0, jsonLength = 0, type = 0;
  if (!file.ReadU32(magic) || !file.ReadU32(version) || !file.ReadU32(length) ||
      !file.ReadU32(jsonLength) || !file.ReadU32(type) || !file.Has(jsonLength)) {
    return false;
  }
  if (magic != kGlbMagic || type != kJsonChunk || length != glb.size()) return false;
  const size_t jsonStart = kHeaderBytes + kChunkHeaderBytes;
  std::string json = WithIntegralHandles(glb.substr(jsonStart, jsonLength));
  json.append((4 - json.size() % 4) % 4, ' ');
  std::string out;
  out.reserve(glb.size() - jsonLength + json.size());
  out.append(glb, 0, jsonStart).append(json).append(glb, jsonStart + jsonLength);
  PutU32(out, 8, static_cast<uint32_t>(out.size()));
  PutU32(out, kHeaderBytes, static_cast<uint32_t>(json.size()));
  glb.swap(out);
  return true;
}

bool ExportGltf(const std::string& path, const ExportOptions& options, ExportReport& report) {
  report = ExportReport();
  if (path.empty()) return Fail(report, "no file name given");
  GltfBuilder builder(options, report);
  if (!builder.Build()) return false;

  std::string bytes;
  try {
    std::ostringstream glb;
    tinygltf::TinyGLTF writer;
    if (!writer.WriteGltfSceneToStream(&builder.Model(), glb, false, true))
      return Fail(report, "the glTF writer failed");
    bytes = glb.str();
  } catch (const std::exception& e) {
    return Fail(report, std::string("the glTF writer failed: ") + e.what());
  }
  if (!WriteHandlesAsIntegers(bytes)) return Fail(report, "the glTF writer failed");
  std::string error;
  auto produce = [&bytes](SafeFileOutput& out) {
    out.PutLasting(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  };
  if (!WriteFileSafely(path, bytes.size(), produce, &error)) return Fail(report, error);
  report.bytes = bytes.size();
  return true;
}
