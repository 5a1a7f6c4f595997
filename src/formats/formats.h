// The level files: the GRF block archive, the PID texture directory and the SWP texel store,
// and the one bounds-checked byte reader through which every file and block is parsed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// ---- Byte reader ------------------------------------------------------------------------------

// A little-endian cursor over bytes it does not own. Every read is checked against the end;
// a read that does not fit fails, leaves the output untouched and marks the reader failed.
class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t Size() const { return size_; }
  size_t Position() const { return position_; }
  size_t Remaining() const { return size_ - position_; }
  bool Has(size_t count) const { return count <= Remaining(); }
  bool Failed() const { return failed_; }

  bool Seek(size_t offset);
  bool Skip(size_t count);
  bool ReadU8(uint8_t& out);
  bool ReadU16(uint16_t& out);
  bool ReadU32(uint32_t& out);
  bool ReadI32(int32_t& out);
  bool ReadF32(float& out);
  bool ReadBytes(void* out, size_t count);
  // Text up to and including a zero byte, which must lie within the bytes.
  bool ReadCString(std::string& out);
  // A reader over the next count bytes; this reader moves past them.
  bool Sub(size_t count, ByteReader& out);

  // Reads at an absolute offset without moving the cursor.
  bool U8At(size_t offset, uint8_t& out) const;
  bool U16At(size_t offset, uint16_t& out) const;
  bool U32At(size_t offset, uint32_t& out) const;
  bool I32At(size_t offset, int32_t& out) const;
  bool F32At(size_t offset, float& out) const;

 private:
  bool Fail() {
    failed_ = true;
    return false;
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
  const uint8_t* data = nullptr;  // size bytes owned by the archive, null without data
  uint32_t handle = 0;
  uint32_t nameSymbol = 0;
  GrfFile* owner = nullptr;
  uint32_t fileOffset = 0;

  const char* Name() const;
  void Rename(const char* newName);
  // Replaces the block's bytes with a copy (the editing side; writers and tests).
  void SetData(const uint8_t* bytes, uint32_t count);
  ByteReader Reader() const { return ByteReader(data, size); }

 private:
  friend class GrfFile;
  std::vector<uint8_t> ownData_;  // bytes given with SetData; loaded bytes live in the archive
};

class GrfSymbol {
 public:
  int32_t handle = 0;
  int32_t useCount = 0;
  std::string text;
};

// Lookups keep the first match of a linear scan but answer from indexes, so a level load with
// tens of thousands of names stays linear.
class GrfFile {
 public:
  char path[256] = {};
  std::vector<GrfBlock> blocks;  // AddBlock may move them: hold handles, not pointers, across it
  std::vector<GrfSymbol> symbols;

  bool Load(const char* fileName);
  bool Save(const char* fileName);
  GrfBlock* GetBlock(uint32_t handle);
  int32_t FindBlockHandle(const char* name) const;  // -1 when absent
  GrfBlock* FindBlock(const char* name);
  int32_t FindSymbol(const char* name) const;    // -1 when absent
  const char* SymbolText(int32_t handle) const;  // null when absent
  int32_t AddSymbol(const char* name);
  void ReleaseSymbol(const char* name);
  void ReleaseSymbolHandle(int32_t handle);
  GrfBlock& AddBlock(const char* name);
  void FreeBlock(uint32_t handle);
  void Clear();

 private:
  friend class GrfBlock;
  std::vector<uint8_t> fileBytes_;
  std::unordered_map<std::string, size_t> symbolByText_;
  std::unordered_map<int32_t, size_t> symbolByHandle_;
  std::unordered_map<uint32_t, size_t> blockByNameSymbol_;
  void RebuildIndexes();
};

extern GrfFile grf;

// The reader that GrfFile::Load reads through: a plain file behind the four operations.
class LzFileReader {
 public:
  virtual ~LzFileReader();
  virtual bool Open(const char* fileName, const char* mode);
  virtual bool Read(void* buffer, uint32_t count);
  virtual bool Seek(int32_t offset, int origin);
  virtual bool Close();

  FILE* file = nullptr;
};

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

class PidFile {
 public:
  std::vector<TextureRecord> records;
  std::vector<std::vector<PaletteEntry>> palettes;  // the file's, then the built-in one
  FILE* swp = nullptr;
  std::map<uint32_t, int> keyIndex;  // key of each full-size record (the later wins)
  int maxTextureSize = 64;

  ~PidFile();
  void Clear();
  bool Load(const char* fileName);
  int FindTexture(uint32_t key) const;  // record index, or -1
  bool OpenSwp(const char* fileName);
  // The palette a record is coloured from (-1: the built-in one); null for a bad index.
  const std::vector<PaletteEntry>* PaletteOf(const TextureRecord& record) const;
  // Reads up to count bytes at offset of the SWP file; returns how many were read.
  size_t ReadSwp(uint64_t offset, uint8_t* out, size_t count) const;
};

extern PidFile pid;
