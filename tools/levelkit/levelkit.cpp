/*
 * Builds the bytes of level files in memory, from single little-endian values up to whole archives
 * and texture sets. The archive builder adds symbols and blocks straight to its GrfFile, and the
 * blocks refer to one another by handles that follow from the order of adding. The texture builder
 * keeps the directory records and the texel store in step: a record stores the offset at which its
 * texels begin, so the two outputs belong together. Positions known only late, such as block
 * offsets, are left as zeros and patched afterwards.
 */
#include "levelkit/levelkit.h"

#include <algorithm>
#include <cstring>

// ---- Bytes ------------------------------------------------------------------------------------

ByteWriter& ByteWriter::U8(uint8_t value) {
  bytes.push_back(value);
  return *this;
}

// The low byte goes first: 0x1234 is written as 34 12.
ByteWriter& ByteWriter::U16(uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
  return *this;
}

ByteWriter& ByteWriter::U32(uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return *this;
}

ByteWriter& ByteWriter::I32(int32_t value) {
  return U32(static_cast<uint32_t>(value));
}

// The bit pattern is copied with memcpy, since reading a float through an integer pointer is
// undefined in C++. 1.0f is 0x3F800000 and is written as 00 00 80 3F.
ByteWriter& ByteWriter::F32(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return U32(bits);
}

// data must not point into this writer's own buffer: the insert may move the buffer while it is
// still being read.
ByteWriter& ByteWriter::Bytes(const void* data, size_t count) {
  const uint8_t* first = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), first, first + count);
  return *this;
}

ByteWriter& ByteWriter::Bytes(const std::vector<uint8_t>& data) {
  return Bytes(data.data(), data.size());
}

// The + 1 takes in the terminator that c_str() guarantees, so "ab" adds three bytes. A zero inside
// the text is written too, and a reader that stops at the first zero would end there.
ByteWriter& ByteWriter::CString(const std::string& text) {
  return Bytes(text.c_str(), text.size() + 1);
}

ByteWriter& ByteWriter::Zeros(size_t count) {
  bytes.insert(bytes.end(), count, 0);
  return *this;
}

void ByteWriter::PatchU32(size_t offset, uint32_t value) {
  ::PatchU32(bytes, offset, value);
}

void PatchU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  // The gap opened by growing is filled with zeros. Patching offset 10 of a 4-byte buffer makes it
  // 14 bytes long, with bytes 4 to 9 zero.
  if (bytes.size() < offset + 4) bytes.resize(offset + 4);
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  // An empty vector's data() may be null, which fwrite must not be given.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed even after a failed write. Its result counts
  // because buffered bytes may reach the disk only now, and a full disk can show up here for the
  // first time.
  return std::fclose(file) == 0 && ok;
}

// If the file cannot be opened, bytes keeps its old contents. After a read error it holds what was
// read up to then, so the result has to be checked before bytes is used.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bytes.clear();
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  // fread returns 0 both at the end of the file and on an error, and ferror tells the two apart.
  // It must be asked before fclose, which ends the use of the stream.
  bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

// ---- GRF archive ------------------------------------------------------------------------------

int32_t GrfBuilder::Symbol(const std::string& name) {
  // emplace stores the position only when the name is new. That position is symbols.size() before
  // the push_back below, which is exactly the slot the new symbol will take.
  auto [found, added] = symbolPositions_.emplace(name, archive_.symbols.size());
  if (added) {
    GrfSymbol symbol;
    symbol.handle = nextSymbol_;
    symbol.text = name;
    // Handles go up in steps of 16: 0x100000, 0x100010, 0x100020. They are not indices into the
    // symbol list, which is why the position is kept separately.
    nextSymbol_ += 16;
    archive_.symbols.push_back(std::move(symbol));
  }
  GrfSymbol& symbol = archive_.symbols[found->second];
  ++symbol.useCount;
  return symbol.handle;
}

uint32_t GrfBuilder::AddBlock(const std::string& name, const std::vector<uint8_t>& bytes,
                              uint32_t type, uint32_t handleFlags) {
  GrfBlock block;
  block.type = type;
  // The handle comes from the current block count, so it must be computed before the push_back.
  // Flag bits that overlap the index part are masked off and cannot turn the handle into that of
  // another block.
  block.handle = NextBlockHandle() | (handleFlags & ~kGrfHandleMask);
  block.nameSymbol = static_cast<uint32_t>(Symbol(name));
  block.owner = &archive_;
  block.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  archive_.blocks.push_back(std::move(block));
  return archive_.blocks.back().handle;
}

void GrfBuilder::SetBlockBytes(uint32_t handle, const std::vector<uint8_t>& bytes) {
  // Allows a block to be added early, so that others can refer to its handle, and filled later. A
  // handle for which no block is found changes nothing.
  GrfBlock* block = archive_.GetBlock(handle);
  if (block) block->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

GrfFile& GrfBuilder::Archive() {
  // Symbol and AddBlock push into the lists directly, so the lookups are rebuilt here. Call this
  // again after adding more. The reference is to the builder's own member and must not outlive the
  // builder.
  archive_.Reindex();
  return archive_;
}

bool GrfBuilder::Save(const std::string& path) {
  return archive_.Save(path.c_str());
}

std::vector<uint8_t> GrfBuilder::Bytes() {
  std::vector<uint8_t> bytes;
  archive_.SaveToMemory(bytes);
  return bytes;
}

std::vector<uint8_t> FramedByAnotherWriter(const GrfFile& archive, uint32_t variant) {
  const uint32_t blockCount = static_cast<uint32_t>(archive.blocks.size());
  ByteWriter file;
  // Room for a header of 12 words and a directory of 8 words per block. Both are patched at the
  // end, when the offsets are known.
  file.Zeros(48 + 32 * size_t{blockCount});
  std::vector<uint32_t> offsets(blockCount);
  // Walks from the last block to the first; the test before the decrement lets the unsigned
  // counter stop after 0. With two blocks and variant 0, the data starts at 48 + 64 = 112, block 1
  // gets a gap of 3 + 1 = 4 bytes and lies at 116, and block 0 follows behind it.
  for (uint32_t i = blockCount; i-- > 0;) {
    const GrfBlock& block = archive.blocks[i];
    file.bytes.insert(file.bytes.end(), 3 + (i + variant) % 11, 0xCD);
    offsets[i] = static_cast<uint32_t>(file.Size());
    // An empty block still gets an offset, but its data pointer is not touched.
    if (block.size) file.Bytes(block.data, block.size);
  }
  file.bytes.insert(file.bytes.end(), 5 + variant % 4, 0xCD);
  const uint32_t tableOffset = static_cast<uint32_t>(file.Size());
  for (size_t i = 0; i < archive.symbols.size(); ++i) {
    const GrfSymbol& symbol = archive.symbols[i];
    // The stated length covers the text, its zero and the padding. Symbol 2 with the text "abc"
    // and variant 0 has padding 2 and length 3 + 1 + 2 = 6, and its two padding bytes are 0xE2.
    const size_t padding = (i + variant) % 4;
    file.I32(symbol.handle)
        .U32(static_cast<uint32_t>(symbol.text.size() + 1 + padding))
        .I32(symbol.useCount)
        .CString(symbol.text);
    file.bytes.insert(file.bytes.end(), padding, static_cast<uint8_t>(0xE0 + i % 16));
  }
  // Taken before the trailing bytes are added, so that those lie beyond the length the header
  // states.
  const uint32_t tableEnd = static_cast<uint32_t>(file.Size());
  for (uint32_t i = 0; i < 16 + variant % 8; ++i) file.U8(static_cast<uint8_t>(0x70 + i));

  const uint32_t header[12] = {kGrfMagic,
                               tableEnd,
                               blockCount,
                               static_cast<uint32_t>(archive.symbols.size()),
                               tableEnd - tableOffset,
                               tableOffset,
                               7,
                               0xDEADBEEF,
                               3,
                               1,
                               2,
                               0xFFFFFFFF};
  for (size_t w = 0; w < 12; ++w) file.PatchU32(4 * w, header[w]);
  for (uint32_t i = 0; i < blockCount; ++i) {
    const GrfBlock& block = archive.blocks[i];
    const uint32_t entry[8] = {block.nameSymbol, i + 1,           offsets[i], block.size,
                               0xA5A5A5A5,       i * 3 + variant, block.type, block.handle};
    // Entry i begins at 48 + 32 * i. The data offset is its word 2, so for block 1 it lands at 48
    // + 32 + 8 = 88.
    for (size_t w = 0; w < 8; ++w) file.PatchU32(48 + 32 * size_t{i} + 4 * w, entry[w]);
  }
  return file.bytes;
}

// ---- PID texture directory and SWP texel store ------------------------------------------------

PaletteEntry Colour(uint8_t red, uint8_t green, uint8_t blue) {
  PaletteEntry entry;
  entry.red = red;
  entry.green = green;
  entry.blue = blue;
  return entry;
}

int PidBuilder::AddPalette(const std::vector<PaletteEntry>& entries) {
  palettes.push_back(entries);
  return static_cast<int>(palettes.size()) - 1;
}

int PidBuilder::AddTexture(const TextureSpec& layout, const std::vector<uint8_t>& indices) {
  TextureRecord record;
  // The texels are appended at the end of this method, so the present size of swp is where they
  // will begin. Taking it after the insert would point past them.
  record.swpOffset = static_cast<uint32_t>(swp.size());
  record.width = layout.width;
  record.height = layout.height;
  record.bitsPerTexel = layout.bitsPerTexel;
  record.transparent = layout.transparent;
  record.flags = layout.flags;
  record.palette = layout.palette;
  record.key = layout.key;
  record.level = layout.level;
  // A negative width counts as 0 here, as the cast would otherwise turn it into a huge row size.
  // The record itself keeps the negative width. Three 16-bit texels give 3 * 2 = 6 bytes.
  uint32_t rowBytes = static_cast<uint32_t>(std::max(layout.width, 0)) * (layout.bitsPerTexel / 8);
  record.rowPitch = layout.rowPitch ? layout.rowPitch : rowBytes;
  records.push_back(record);

  ByteWriter texels;
  for (int32_t y = 0; y < layout.height; ++y) {
    size_t rowStart = texels.Size();
    for (int32_t x = 0; x < layout.width; ++x) {
      size_t k = static_cast<size_t>(y) * layout.width + x;
      // A list of indices shorter than width x height is filled up with index 0, and surplus ones
      // are ignored.
      uint8_t index = k < indices.size() ? indices[k] : 0;
      if (layout.bitsPerTexel == 8) texels.U8(index);
      if (layout.bitsPerTexel == 16) {
        // The index goes into the top six bits and the cast drops what does not fit. Index 0x41
        // shifted by 10 is 0x10400, which becomes 0x0400, the same as index 1.
        texels.U16(static_cast<uint16_t>(index << 10 | (layout.lowBits & 0x3FF)));
      }
    }
    while (texels.Size() - rowStart < record.rowPitch) texels.U8(0xEE);
  }
  swp.insert(swp.end(), texels.bytes.begin(), texels.bytes.end());
  return static_cast<int>(records.size()) - 1;
}

// The smaller records follow the full-size one directly. An 8 x 8 texture with two reduced levels
// gives 8 x 8, 4 x 4 and 2 x 2 at first, first + 1 and first + 2. Halving rounds down, so 5
// becomes 2, and asking for too many levels adds records of size 0.
int PidBuilder::AddTextureWithLevels(const TextureSpec& layout, const std::vector<uint8_t>& indices,
                                     int reducedLevels) {
  int first = AddTexture(layout, indices);
  TextureSpec level = layout;
  std::vector<uint8_t> texels = indices;
  for (int i = 0; i < reducedLevels; ++i) {
    TextureSpec smaller = level;
    smaller.width = level.width / 2;
    smaller.height = level.height / 2;
    smaller.level = static_cast<uint32_t>(smaller.width);
    // The pitch copied from the larger level would pad the narrower rows out to the old width, so
    // 0 lets AddTexture work it out anew.
    smaller.rowPitch = 0;
    std::vector<uint8_t> reduced;
    for (int32_t y = 0; y < smaller.height; ++y) {
      for (int32_t x = 0; x < smaller.width; ++x) {
        size_t k = static_cast<size_t>(2 * y) * level.width + 2 * x;
        reduced.push_back(k < texels.size() ? texels[k] : 0);
      }
    }
    AddTexture(smaller, reduced);
    // The size and the texels must move on together: the next round computes k with level.width,
    // which has to be the row length of texels.
    level = smaller;
    texels = std::move(reduced);
  }
  return first;
}

std::vector<uint8_t> PidBuilder::PidBytes() const {
  ByteWriter paletteBytes;
  for (const std::vector<PaletteEntry>& palette : palettes) {
    // A palette takes 12 bytes before its entries, 4 per entry and 4 after them, so 256 entries
    // make 1040 bytes.
    paletteBytes.U32(0).U32(static_cast<uint32_t>(palette.size())).U32(0);
    for (const PaletteEntry& entry : palette) {
      paletteBytes.U8(entry.blue).U8(entry.green).U8(entry.red).U8(entry.unused);
    }
    paletteBytes.U32(0);
  }
  ByteWriter file;
  // The records begin after the eight header words and the palettes; with a single 256-entry
  // palette that is 32 + 1040 = 1072. A record is 14 words, or 56 bytes. Adding a word to the
  // header or to a palette must be reflected here.
  uint32_t recordOffset = static_cast<uint32_t>(32 + paletteBytes.Size());
  file.U32(kPidVersion).U32(0).U32(recordOffset).U32(static_cast<uint32_t>(records.size()));
  file.U32(0).U32(static_cast<uint32_t>(palettes.size())).U32(0).U32(0);
  file.Bytes(paletteBytes.bytes);
  for (const TextureRecord& record : records) {
    file.U32(0).U32(record.swpOffset).I32(record.width).I32(record.height).U32(record.rowPitch);
    file.U32(record.bitsPerTexel).U32(0).U32(record.transparent).U32(0).U32(record.flags);
    file.I32(record.palette).U32(0).U32(record.key).U32(record.level);
  }
  return file.bytes;
}

bool PidBuilder::Save(const std::string& pidPath, const std::string& swpPath) const {
  // The texel file is not attempted when the directory cannot be written. If only the second write
  // fails, the new directory file stays behind without its matching texels.
  return WriteFileBytes(pidPath, PidBytes()) && WriteFileBytes(swpPath, swp);
}
