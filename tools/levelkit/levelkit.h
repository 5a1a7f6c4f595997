// Writers for level files: the byte writer that every block writer builds on, the GRF archive
// builder and the PID/SWP writer. Used by tests, fuzz seeds, benchmarks and the demo level;
// the viewer never links it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/formats.h"

// ---- Bytes ------------------------------------------------------------------------------------

// Appends little-endian values to a growing buffer.
class ByteWriter {
 public:
  std::vector<uint8_t> bytes;

  size_t Size() const { return bytes.size(); }
  ByteWriter& U8(uint8_t value);
  ByteWriter& U16(uint16_t value);
  ByteWriter& U32(uint32_t value);
  ByteWriter& I32(int32_t value);
  ByteWriter& F32(float value);
  ByteWriter& Bytes(const void* data, size_t count);
  ByteWriter& Bytes(const std::vector<uint8_t>& data);
  ByteWriter& CString(const std::string& text);  // the text and its zero byte
  ByteWriter& Zeros(size_t count);
  // Overwrites four bytes already written.
  void PatchU32(size_t offset, uint32_t value);
};

// Overwrites four bytes of a buffer with a little-endian value (grows it when needed).
void PatchU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

// ---- GRF archive ------------------------------------------------------------------------------

// Builds an archive in memory, one named block at a time, and writes it with GrfFile::Save.
// Cheap for any number of blocks: names are interned here, not through GrfFile::AddSymbol.
class GrfBuilder {
 public:
  // Interns a name and counts one reference to it; returns its symbol handle.
  int32_t Symbol(const std::string& name);
  // Appends a block named name; returns its handle (its index, plus any flag bits given).
  uint32_t AddBlock(const std::string& name, const std::vector<uint8_t>& bytes, uint32_t type = 0,
                    uint32_t handleFlags = 0);
  // The handle the next AddBlock will return without flags (for blocks that refer forward).
  uint32_t NextBlockHandle() const { return static_cast<uint32_t>(archive_.blocks.size()); }
  void SetBlockBytes(uint32_t handle, const std::vector<uint8_t>& bytes);
  // The archive with its lookups ready.
  GrfFile& Archive();
  bool Save(const std::string& path);
  std::vector<uint8_t> Bytes();

 private:
  GrfFile archive_;
  std::unordered_map<std::string, size_t> symbolPositions_;
  int32_t nextSymbol_ = 0x100000;
};

// The archive as another writer might frame it, all of which the reader accepts: the header's
// and the directory's reserved words set, the blocks' bytes in reverse directory order with gaps
// of 0xCD between them, each symbol's text followed by its zero and padding bytes within its
// stated length, and bytes after the symbol table that fileLength (the table's end) leaves out.
// variant changes the gaps' and paddings' lengths.
std::vector<uint8_t> FramedByAnotherWriter(const GrfFile& archive, uint32_t variant = 0);

// ---- PID texture directory and SWP texel store ------------------------------------------------

PaletteEntry Colour(uint8_t red, uint8_t green, uint8_t blue);

class TextureSpec {
 public:
  int32_t width = 0;
  int32_t height = 0;
  uint32_t bitsPerTexel = 8;  // 8 or 16; other depths write no texels
  // 0: rows back to back. A pitch wider than the row pads each row with 0xEE; a narrower one
  // is not supported.
  uint32_t rowPitch = 0;
  uint32_t transparent = 0;
  uint32_t flags = 0;
  int32_t palette = -1;
  uint32_t key = 0;
  uint32_t level = 0;
  uint16_t lowBits = 0;  // the unused low ten bits of every 16-bit texel
};

// Collects palettes and textures; writes the PID directory and the SWP texels that go with it.
class PidBuilder {
 public:
  std::vector<std::vector<PaletteEntry>> palettes;
  std::vector<TextureRecord> records;
  std::vector<uint8_t> swp;

  int AddPalette(const std::vector<PaletteEntry>& entries);
  // One record; indices holds width x height palette indices, row 0 first (16-bit texels keep
  // the low six bits of each). Returns the record index.
  int AddTexture(const TextureSpec& layout, const std::vector<uint8_t>& indices);
  // The full-size record followed by reducedLevels records of half the size each (every second
  // texel of every second row), with the same key and level = the level's width.
  int AddTextureWithLevels(const TextureSpec& layout, const std::vector<uint8_t>& indices,
                           int reducedLevels);
  std::vector<uint8_t> PidBytes() const;
  bool Save(const std::string& pidPath, const std::string& swpPath) const;
};
