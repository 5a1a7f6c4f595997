// The level files: the GRF block archive, the PID texture directory and the SWP texel store,
// and the one bounds-checked byte reader through which every file and block is parsed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/safefile.h"

// ---- Byte reader ------------------------------------------------------------------------------

// A little-endian cursor over bytes it does not own. Every read is checked against the end;
// a read that does not fit fails, leaves the output untouched and marks the reader failed.
// The fixed-width reads are defined here so that parsing loops inline them.
class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t Size() const { return size_; }
  size_t Position() const { return position_; }
  size_t Remaining() const { return size_ - position_; }
  bool Has(size_t count) const { return count <= Remaining(); }
  bool Failed() const { return failed_; }

  bool Seek(size_t offset) {
    if (offset > size_) return Fail();
    position_ = offset;
    return true;
  }
  bool Skip(size_t count) {
    if (!Has(count)) return Fail();
    position_ += count;
    return true;
  }
  bool ReadU8(uint8_t& out) { return Advance(U8At(position_, out), 1); }
  bool ReadU16(uint16_t& out) { return Advance(U16At(position_, out), 2); }
  bool ReadU32(uint32_t& out) { return Advance(U32At(position_, out), 4); }
  bool ReadI32(int32_t& out) { return Advance(I32At(position_, out), 4); }
  bool ReadF32(float& out) { return Advance(F32At(position_, out), 4); }
  bool ReadBytes(void* out, size_t count);
  // Text up to and including a zero byte, which must lie within the bytes.
  bool ReadCString(std::string& out);
  // A reader over the next count bytes; this reader moves past them.
  bool Sub(size_t count, ByteReader& out);

  // Points out at the count bytes at offset, when they lie within the bytes; no cursor move.
  bool ViewAt(size_t offset, size_t count, const uint8_t*& out) const;

  // Reads at an absolute offset without moving the cursor.
  bool U8At(size_t offset, uint8_t& out) const {
    if (offset >= size_) return false;
    out = data_[offset];
    return true;
  }
  bool U16At(size_t offset, uint16_t& out) const {
    if (!Fits(offset, 2)) return false;
    out = static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
    return true;
  }
  bool U32At(size_t offset, uint32_t& out) const {
    if (!Fits(offset, 4)) return false;
    out = LoadU32(data_ + offset);
    return true;
  }
  bool I32At(size_t offset, int32_t& out) const {
    if (!Fits(offset, 4)) return false;
    out = static_cast<int32_t>(LoadU32(data_ + offset));
    return true;
  }
  bool F32At(size_t offset, float& out) const {
    if (!Fits(offset, 4)) return false;
    uint32_t bits = LoadU32(data_ + offset);
    std::memcpy(&out, &bits, sizeof out);
    return true;
  }
  // count 32-bit words at offset, checked once for the whole run (records of a table).
  bool U32sAt(size_t offset, uint32_t* out, size_t count) const {
    if (offset > size_ || count > (size_ - offset) / 4) return false;
    for (size_t i = 0; i < count; ++i) out[i] = LoadU32(data_ + offset + 4 * i);
    return true;
  }

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }
  bool Advance(bool read, size_t count) {
    if (!read) return Fail();
    position_ += count;
    return true;
  }
  // count bytes at offset lie within the bytes; no sum that could wrap around.
  bool Fits(size_t offset, size_t count) const {
    return offset <= size_ && size_ - offset >= count;
  }
  static uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
  bool failed_ = false;
};

// ---- GRF block archive ------------------------------------------------------------------------

class GrfFile;

constexpr uint32_t kGrfMagic = 0x0ACEBABE;
constexpr uint32_t kGrfHandleMask = 0x0FFFFFFF;
constexpr uint32_t kGrfNewBlockFlag = 0x80000000;
constexpr uint32_t kGrfFreeBlock = 0xFFFFFFFF;
constexpr uint32_t kGrfMainBlock = 4;

class GrfBlock {
 public:
  uint32_t type = 0;
  uint32_t size = 0;
  // size bytes, null for a block without data. Loaded blocks point into the one buffer that
  // holds the whole file; SetData gives a block bytes of its own.
  const uint8_t* data = nullptr;
  uint32_t handle = 0;
  uint32_t nameSymbol = 0;  // change it through Rename, which keeps the name index right
  GrfFile* owner = nullptr;
  uint32_t fileOffset = 0;

  const char* Name() const;
  void Rename(const char* newName);
  // Replaces the block's bytes with a copy (the editing side; writers and tests).
  void SetData(const uint8_t* bytes, uint32_t count);
  // The block's bytes to change in place (the editing side): a copy of its own is made on the
  // first call, and again when a copy of the block shares it. Null for a block without data.
  uint8_t* MutableData();
  ByteReader Reader() const { return ByteReader(data, size); }

 private:
  friend class GrfFile;
  std::shared_ptr<std::vector<uint8_t>> ownData_;  // bytes of its own (SetData, MutableData)
};

class GrfSymbol {
 public:
  int32_t handle = 0;
  int32_t useCount = 0;
  std::string text;
  // The record's bytes after the text: its terminating zero and whatever the file's writer left
  // after it within the stated length (empty for a record without the zero). Saved as loaded.
  std::string padding = std::string(1, '\0');
};

class GrfIndex;
class GrfFrame;
class GrfLayout;

// Frees the bytes of a loaded archive: mapped ones by their mapped length, others by delete[].
class FileBytesRelease {
 public:
  size_t mappedLength = 0;
  void operator()(uint8_t* bytes) const;
};
using FileBytes = std::unique_ptr<uint8_t[], FileBytesRelease>;
// size bytes (at least one) for a file's contents; null when there is not enough memory. Buffers
// of 32 MiB and more lie on huge pages where the system offers them: reading a file of tens of
// megabytes into fresh memory otherwise spends most of its time on page faults.
FileBytes AllocateFileBytes(size_t size);

// Lookups keep the first match of a linear scan but answer from indexes, so a level load with
// tens of thousands of names stays linear. The editing operations keep the indexes right; code
// that changes blocks or symbols directly calls Reindex afterwards.
class GrfFile {
 public:
  char path[256] = {};
  std::vector<GrfBlock> blocks;  // AddBlock may move them: hold handles, not pointers, across it
  // AddSymbol and the releases move symbols: a text pointer stays valid until the next of them.
  std::vector<GrfSymbol> symbols;
  std::string loadError;  // why the last Load failed (one line), empty after a good one

  GrfFile();
  ~GrfFile();
  GrfFile(const GrfFile&) = delete;
  GrfFile& operator=(const GrfFile&) = delete;

  bool Load(const char* fileName);
  // Load from bytes in memory (fuzzing, tests); name goes into path.
  bool LoadFromMemory(const uint8_t* bytes, size_t size, const char* name);
  // A loaded archive is saved as it was framed: the header's and the directory's reserved words,
  // the blocks' offsets and order, the gaps between them, the symbols' stated lengths and bytes
  // and the bytes after the symbol table stay. A block or symbol table that changed is written
  // where it was when it fits there (or ends the file); otherwise it goes after the file's end,
  // its old bytes staying. Unchanged, the archive saves byte for byte as loaded. An archive built
  // in memory is laid out afresh: the directory at 48, the blocks back to back, the symbols.
  bool Save(const char* fileName);
  // The bytes Save would write (fileOffset is updated the same way).
  bool SaveToMemory(std::vector<uint8_t>& out);
  // Save's bytes through the safe writer, leaving path as it is; with a check, the written file
  // is first read back and compared byte for byte, then checked. False with *error (when not
  // null) saying why.
  bool WriteTo(const std::string& fileName, std::string* error, const SafeFileCheck& check);
  GrfBlock* GetBlock(uint32_t handle);
  // -1 when absent. Blocks made by AddBlock carry 0x80000000 and so read as negative: compare
  // with -1, not with 0.
  int32_t FindBlockHandle(const char* name) const;
  GrfBlock* FindBlock(const char* name);
  int32_t FindSymbol(const char* name) const;    // -1 when absent
  const char* SymbolText(int32_t handle) const;  // null when absent
  int32_t AddSymbol(const char* name);
  void ReleaseSymbol(const char* name);
  void ReleaseSymbolHandle(int32_t handle);
  GrfBlock& AddBlock(const char* name);
  void FreeBlock(uint32_t handle);
  void Clear();
  void Reindex();

 private:
  friend class GrfBlock;
  FileBytes fileBytes_;
  std::unique_ptr<GrfIndex> index_;
  std::unique_ptr<GrfFrame> frame_;
  bool Parse(size_t fileSize);
  void TakeFrame(size_t fileSize, const uint32_t* header);
  bool Fail(std::string reason);
  bool LayOut(GrfLayout& layout, std::string& error);
  template <class Put>
  void Emit(const GrfLayout& layout, Put&& put) const;
  void EraseSymbol(size_t position);
  void SetBlockName(size_t position, uint32_t nameSymbol);
};

extern GrfFile grf;

// AddSymbol's process-wide handle counter back to its start (tests).
void ResetSymbolHandleCounter();

// The whole of a regular file (never a FIFO or a device); false with reason saying why not.
bool ReadRegularFile(const char* path, std::vector<uint8_t>& bytes, std::string& reason);

// The reader that GrfFile::Load reads through: a plain file behind the four operations. Read
// succeeds only when it got every byte asked for. Open accepts regular files only.
class LzFileReader {
 public:
  virtual ~LzFileReader();
  virtual bool Open(const char* fileName, const char* mode);
  virtual bool Read(void* buffer, uint32_t count);
  virtual bool Seek(int32_t offset, int origin);
  virtual bool Close();
  virtual bool Length(uint64_t& out);

  FILE* file = nullptr;
  std::string openError;  // why the last Open failed
};

// Whether path is a regular file that may be opened for reading, found without blocking on a
// named pipe; otherwise reason says why ("No such file or directory", "is a named pipe", ...).
bool IsReadableRegularFile(const std::string& path, std::string& reason);
// Whether a readable regular file may be an SWP texel store. The store has no header, so only
// what it plainly is instead tells: a GRF archive (its magic) or a PID texture directory (a file
// that loads as one). False with reason ("is a GRF archive, not an SWP texel store").
bool MayBeSwpFile(const std::string& path, std::string& reason);

// ---- PID texture directory and SWP texel store ----------------------------------------------

class TextureRecord {
 public:
  uint32_t swpOffset = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t rowPitch = 0;
  uint32_t bitsPerTexel = 0;
  uint32_t transparent = 0;
  uint32_t flags = 0;
  int32_t palette = 0;  // -1: the built-in last palette
  uint32_t key = 0;
  uint32_t level = 0;  // 0 full size; else the low byte is this level's width
};

class PaletteEntry {
 public:
  uint8_t blue = 0, green = 0, red = 0, unused = 0;
};

constexpr uint32_t kPidVersion = 304;
constexpr int kBuiltInPaletteSize = 256;
// Largest width or height ReadTexelIndices accepts; far beyond any texture the viewer draws.
constexpr int kMaxTextureSide = 4096;

// The bytes a texel of a record takes in the SWP file: bitsPerTexel / 8 rounded up, at least 1.
// Only 8 and 16 bits are read; records of other depths are bounded by the same measure, so that
// a record cannot claim more texels than the file could hold for it.
uint64_t SwpTexelBytes(const TextureRecord& record);

// The offset just past the last texel byte of a record in the SWP file; 0 for a record with a
// side out of range.
uint64_t SwpEndOf(const TextureRecord& record);

// How many texels of a record lie whole within the first swpSize bytes of the SWP file; 0 for a
// record with a side out of range.
uint64_t SwpTexelsWithin(const TextureRecord& record, uint64_t swpSize);
// Whether at least half the texels of a record, of any depth, lie within the SWP file. Less
// would be mostly made-up zeros at the full size's cost (a few bytes of file could claim a
// texture of 64 MB), so such a record is not decoded.
bool MostlyWithinSwp(const TextureRecord& record, uint64_t swpSize);

// The palette index of a 16-bit texel: its top six bits.
inline uint8_t TexelIndex16(uint16_t texel) {
  return static_cast<uint8_t>((texel >> 10) & 0xFF);
}

class PidFile {
 public:
  std::vector<TextureRecord> records;
  // The file's palettes, then the built-in one; each vector's size is that palette's entry count.
  std::vector<std::vector<PaletteEntry>> palettes;
  FILE* swp = nullptr;
  std::map<uint32_t, int> keyIndex;  // key of each full-size record (the later wins)
  int maxTextureSize = 64;
  std::string loadError;      // why the last Load or OpenSwp failed (one line)
  std::set<int> swpReported;  // records whose shortfall in the SWP file was logged

  PidFile() = default;
  ~PidFile();
  PidFile(const PidFile&) = delete;
  PidFile& operator=(const PidFile&) = delete;

  void Clear();
  bool Load(const char* fileName);
  bool LoadFromMemory(const uint8_t* bytes, size_t size);
  int FindTexture(uint32_t key) const;  // record index, or -1
  bool OpenSwp(const char* fileName);
  // The SWP file's current size; false without one.
  bool SwpSize(uint64_t& size) const;
  // The largest SwpEndOf of the records: the size the SWP file needs to hold every texel.
  uint64_t SwpBytesNeeded() const;
  // The palette a record is coloured from (-1: the built-in one); null for a bad index.
  const std::vector<PaletteEntry>* PaletteOf(const TextureRecord& record) const;
  // Reads up to count bytes at offset of the SWP file; returns how many were read.
  size_t ReadSwp(uint64_t offset, uint8_t* out, size_t count) const;
  // The palette index of every texel of a record, row 0 first (width x height bytes). Rows or
  // parts of rows past the end of the SWP file, and depths other than 8 and 16 (nothing is read
  // for them), give index 0. False for a bad record index, a side below 0 or above
  // kMaxTextureSide, no SWP file, or a record of which less than half the texels lie within the
  // SWP file (MostlyWithinSwp), whatever its depth.
  bool ReadTexelIndices(int recordIndex, std::vector<uint8_t>& indices) const;

 private:
  bool Fail(std::string reason);
};

extern PidFile pid;
