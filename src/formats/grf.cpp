#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>

#include "core/safefile.h"
#include "formats/formats.h"
#include "formats/internal.h"

GrfFile grf;

namespace {

constexpr size_t kHeaderSize = 48;
constexpr size_t kDirectoryEntrySize = 32;
constexpr size_t kSymbolHeaderSize = 12;
constexpr int32_t kSymbolCounterStart = 0xAF0000;
constexpr int32_t kSymbolCounterStep = 16;

// Shared by every archive; handles read from files do not move it.
int32_t gSymbolCounter = kSymbolCounterStart;

// Use counts come from the file: they wrap around instead of overflowing.
void AddUse(int32_t& useCount) {
  useCount = static_cast<int32_t>(static_cast<uint32_t>(useCount) + 1);
}

// True when this was the last use.
bool DropUse(int32_t& useCount) {
  int32_t before = useCount;
  useCount = static_cast<int32_t>(static_cast<uint32_t>(useCount) - 1);
  return before == 1;
}

uint32_t PositionOfText(const FirstPositionTable& table, const std::vector<GrfSymbol>& symbols,
                        std::string_view text) {
  return table.Find(TextHash(text), [&](uint32_t q) { return symbols[q].text == text; });
}

uint32_t PositionOfHandle(const FirstPositionTable& table, const std::vector<GrfSymbol>& symbols,
                          int32_t handle) {
  return table.Find(WordHash(handle), [&](uint32_t q) { return symbols[q].handle == handle; });
}

}  // namespace

std::string FormatText(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

uint32_t TextHash(std::string_view text) {
  uint64_t hash = std::hash<std::string_view>{}(text);
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

uint32_t WordHash(uint32_t word) {
  return static_cast<uint32_t>((word * 0x9E3779B97F4A7C15ull) >> 32);
}

void ResetSymbolHandleCounter() {
  gSymbolCounter = kSymbolCounterStart;
}

// ---- LzFileReader -----------------------------------------------------------------------------

LzFileReader::~LzFileReader() {
  Close();
}

bool LzFileReader::Open(const char* fileName, const char* mode) {
  Close();
  if (!mode || !std::strchr(mode, 'r')) {
    openError = "the file can only be read";
    return false;
  }
  file = OpenRegularFile(fileName, openError);
  return file != nullptr;
}

bool LzFileReader::Read(void* buffer, uint32_t count) {
  if (!file) return false;
  return std::fread(buffer, 1, count, file) == count;
}

bool LzFileReader::Seek(int32_t offset, int origin) {
  if (!file) return false;
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  return fseeko(file, offset, whence) == 0;
}

bool LzFileReader::Close() {
  if (file) std::fclose(file);
  file = nullptr;
  return true;
}

bool LzFileReader::Length(uint64_t& out) {
  if (!file) return false;
  off_t here = ftello(file);
  if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return false;
  off_t end = ftello(file);
  if (end < 0 || fseeko(file, here, SEEK_SET) != 0) return false;
  out = static_cast<uint64_t>(end);
  return true;
}

// ---- GrfBlock ---------------------------------------------------------------------------------

const char* GrfBlock::Name() const {
  return owner ? owner->SymbolText(nameSymbol) : nullptr;
}

void GrfBlock::Rename(const char* newName) {
  if (!owner || !newName) return;
  const char* current = Name();
  if (current && std::strcmp(current, newName) == 0) return;
  // Both texts may live in the symbol array, which the release below rearranges.
  std::string wanted = newName;
  if (current) owner->ReleaseSymbol(std::string(current).c_str());
  uint32_t symbol = static_cast<uint32_t>(owner->AddSymbol(wanted.c_str()));
  size_t position = handle & kGrfHandleMask;
  bool inArchive = position < owner->blocks.size() && &owner->blocks[position] == this;
  if (inArchive) {
    owner->SetBlockName(position, symbol);
  } else {
    nameSymbol = symbol;
  }
}

uint8_t* GrfBlock::MutableData() {
  if (size == 0) return nullptr;
  if (!ownData_ || ownData_.use_count() > 1 || ownData_->data() != data) SetData(data, size);
  return ownData_->data();
}

void GrfBlock::SetData(const uint8_t* bytes, uint32_t count) {
  auto copy = std::make_shared<std::vector<uint8_t>>();
  if (count) copy->assign(bytes, bytes + count);
  ownData_ = std::move(copy);
  data = count ? ownData_->data() : nullptr;
  size = count;
}

// ---- GrfFile: loading and saving ----------------------------------------------------------------

GrfFile::GrfFile() : index_(std::make_unique<GrfIndex>()), frame_(std::make_unique<GrfFrame>()) {}
GrfFile::~GrfFile() = default;

void GrfFile::Clear() {
  blocks.clear();
  symbols.clear();
  fileBytes_.reset();
  *frame_ = GrfFrame();
  Reindex();
}

bool GrfFile::Fail(std::string reason) {
  Clear();
  loadError = std::move(reason);
  return false;
}

bool GrfFile::Load(const char* fileName) {
  Clear();
  std::string name = fileName ? fileName : "";
  std::snprintf(path, sizeof path, "%s", name.c_str());
  LzFileReader reader;
  if (!reader.Open(name.c_str(), "rb")) return Fail(reader.openError);
  if (!reader.Seek(0, 0)) return Fail("cannot read the file");
  uint64_t length = 0;
  if (!reader.Length(length)) return Fail("cannot read the file");
  // Every offset in the archive is 32 bits wide.
  if (length > UINT32_MAX) return Fail("the file is larger than 4 GiB");
  fileBytes_ = AllocateFileBytes(length);
  if (!fileBytes_) return Fail("not enough memory for the file");
  if (!reader.Read(fileBytes_.get(), static_cast<uint32_t>(length))) {
    return Fail("cannot read the file");
  }
  reader.Close();
  return Parse(length);
}

bool GrfFile::LoadFromMemory(const uint8_t* bytes, size_t size, const char* name) {
  Clear();
  std::string copiedName = name ? name : "";
  std::snprintf(path, sizeof path, "%s", copiedName.c_str());
  if (size > UINT32_MAX) return Fail("the file is larger than 4 GiB");
  fileBytes_ = AllocateFileBytes(size);
  if (!fileBytes_) return Fail("not enough memory for the file");
  if (size) std::memcpy(fileBytes_.get(), bytes, size);
  return Parse(size);
}

namespace {

enum class Placement : uint8_t { kMoves, kStays, kStaysWritten };

// Where a part of the archive that the file held (at offset, loadedSize bytes) goes: where it
// was when its bytes are those of the file, or when they changed but fit there without touching
// another part; else after the end. size bytes at bytes now.
Placement PlacementOf(const uint8_t* base, const uint8_t* bytes, uint64_t size, uint32_t offset,
                      uint32_t loadedSize, bool shared, bool last) {
  if (size == loadedSize &&
      (size == 0 || bytes == base + offset || std::memcmp(bytes, base + offset, size) == 0)) {
    return Placement::kStays;
  }
  if (loadedSize == 0 || shared) return Placement::kMoves;
  return size <= loadedSize || last ? Placement::kStaysWritten : Placement::kMoves;
}

void PutWords(std::vector<uint8_t>& out, std::initializer_list<uint32_t> values) {
  for (uint32_t value : values) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

// Marks the parts of the file (the header with the directory, each block's bytes, the symbol
// records) that overlap another, the one that ends the file, and how far the bytes that belong
// to no part reach.
void MarkSharedParts(GrfFrame& frame) {
  class Part {
   public:
    uint64_t start, end;
    bool* shared;
    bool* last;
  };
  bool headShared = false, headLast = false;
  std::vector<Part> parts;
  parts.push_back({0, kHeaderSize + kDirectoryEntrySize * uint64_t{frame.blocks.size()},
                   &headShared, &headLast});
  for (GrfFrameBlock& block : frame.blocks) {
    if (block.size)
      parts.push_back(
          {block.offset, uint64_t{block.offset} + block.size, &block.shared, &block.last});
  }
  if (frame.tableSize) {
    parts.push_back({frame.tableOffset, uint64_t{frame.tableOffset} + frame.tableSize,
                     &frame.tableShared, &frame.tableLast});
  }
  std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  uint64_t reach = 0;  // the furthest end of the parts before
  frame.keptEnd = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    const Part& part = parts[k];
    bool overlapsEarlier = k > 0 && part.start < reach;
    bool overlapsLater = k + 1 < parts.size() && parts[k + 1].start < part.end;
    *part.shared = overlapsEarlier || overlapsLater;
    if (part.start > reach) frame.keptEnd = part.start;  // a gap ends here
    reach = std::max(reach, part.end);
  }
  if (reach < frame.fileSize) frame.keptEnd = frame.fileSize;
  for (const Part& part : parts) *part.last = !*part.shared && part.end == frame.fileSize;
}

}  // namespace

bool GrfFile::Parse(size_t fileSize) {
  ByteReader file(fileBytes_.get(), fileSize);
  uint32_t header[kHeaderSize / 4] = {};
  if (!file.U32sAt(0, header, kHeaderSize / 4) || !file.Seek(kHeaderSize)) {
    return Fail("the file is shorter than the 48-byte header");
  }
  const uint32_t magic = header[0], blockCount = header[2], symbolCount = header[3];
  const uint32_t tableOffset = header[5];
  if (magic != kGrfMagic) return Fail("not a GRF archive (wrong magic)");
  if (blockCount > file.Remaining() / kDirectoryEntrySize) {
    return Fail(FormatText("the directory of %u blocks runs past the end of the file", blockCount));
  }

  GrfFrame frame;
  frame.fileSize = fileSize;
  std::copy(header, header + kHeaderSize / 4, frame.header);
  blocks.reserve(blockCount);
  frame.blocks.reserve(blockCount);
  for (uint32_t i = 0; i < blockCount; ++i) {
    uint32_t entry[8] = {};
    for (uint32_t& word : entry) file.ReadU32(word);  // fits: checked against the count above
    GrfBlock block;
    block.nameSymbol = entry[0];
    block.fileOffset = entry[2];
    block.size = entry[3];
    block.type = entry[6];
    block.handle = entry[7];
    block.owner = this;
    if ((block.handle & kGrfHandleMask) != i) {
      std::printf("ERROR: block handle %x does not match in block number %x\n", block.handle, i);
      std::fflush(stdout);
      // The blocks before it stay, without data; there are no symbols.
      fileBytes_.reset();
      Reindex();
      loadError = FormatText("block handle %x does not match block number %x", block.handle, i);
      return false;
    }
    blocks.push_back(block);
    frame.blocks.push_back({entry[2], entry[3], {entry[1], entry[4], entry[5]}});
  }

  for (size_t i = 0; i < blocks.size(); ++i) {
    GrfBlock& block = blocks[i];
    if (block.size == 0) continue;
    if (!file.ViewAt(block.fileOffset, block.size, block.data)) {
      return Fail(FormatText("block %zu: its %u bytes at offset %u lie outside the file", i,
                             block.size, block.fileOffset));
    }
  }

  if (symbolCount > 0) {
    if (!file.Seek(tableOffset)) {
      return Fail(FormatText("the symbol table offset %u lies outside the file", tableOffset));
    }
    if (symbolCount > file.Remaining() / kSymbolHeaderSize) {
      return Fail(FormatText("the table of %u symbols runs past the end of the file", symbolCount));
    }
  }
  symbols.resize(symbolCount);
  for (uint32_t i = 0; i < symbolCount; ++i) {
    GrfSymbol& symbol = symbols[i];
    uint32_t length = 0;
    const uint8_t* text = nullptr;
    if (!file.ReadI32(symbol.handle) || !file.ReadU32(length) || !file.ReadI32(symbol.useCount) ||
        !file.ViewAt(file.Position(), length, text) || !file.Skip(length)) {
      return Fail(FormatText("symbol %u runs past the end of the file", i));
    }
    // The text ends at its first zero byte, or at the record's end when the zero is missing.
    const char* chars = reinterpret_cast<const char*>(text);
    size_t textLength = strnlen(chars, length);
    symbol.text.assign(chars, textLength);
    symbol.padding.assign(chars + textLength, length - textLength);
  }
  frame.tableOffset = tableOffset;
  frame.tableSize = symbolCount > 0 ? static_cast<uint32_t>(file.Position() - tableOffset) : 0;
  MarkSharedParts(frame);
  *frame_ = std::move(frame);

  loadError.clear();
  Reindex();
  return true;
}

bool GrfFile::LayOut(GrfLayout& layout, std::string& error) {
  const GrfFrame& frame = *frame_;
  const uint8_t* base = fileBytes_.get();
  const size_t count = blocks.size();
  const uint64_t directoryEnd = kHeaderSize + kDirectoryEntrySize * uint64_t{count};

  layout.table.clear();
  for (const GrfSymbol& symbol : symbols) {
    uint64_t length = symbol.text.size() + symbol.padding.size();
    if (length > UINT32_MAX) {
      error = "a symbol does not fit the format's 4 GiB";
      return false;
    }
    PutWords(layout.table, {static_cast<uint32_t>(symbol.handle), static_cast<uint32_t>(length),
                            static_cast<uint32_t>(symbol.useCount)});
    layout.table.insert(layout.table.end(), symbol.text.begin(), symbol.text.end());
    layout.table.insert(layout.table.end(), symbol.padding.begin(), symbol.padding.end());
  }

  // A part that stays unchanged under the header or the directory stays only while their bytes
  // are its bytes; otherwise it is moved and everything placed again.
  std::vector<uint8_t> forced(count + 1, 0);  // the last one: the symbol table
  auto overlapsHead = [&](uint32_t offset, uint64_t size) {
    return size > 0 && offset < directoryEnd;
  };
  for (;;) {
    layout.offsets.assign(count, 0);
    layout.blockWritten.assign(count, 0);
    std::vector<Placement> placements(count + 1, Placement::kMoves);
    uint64_t end = std::max<uint64_t>(directoryEnd, frame.keptEnd);
    for (size_t i = 0; i <= count; ++i) {
      if (forced[i]) continue;
      const bool isTable = i == count;
      if (!isTable && i >= frame.blocks.size()) continue;
      const uint64_t size = isTable ? layout.table.size() : blocks[i].size;
      const uint8_t* bytes = isTable ? layout.table.data() : blocks[i].data;
      const uint32_t offset = isTable ? frame.tableOffset : frame.blocks[i].offset;
      const uint32_t loadedSize = isTable ? frame.tableSize : frame.blocks[i].size;
      const bool shared = (isTable ? frame.tableShared : frame.blocks[i].shared) ||
                          overlapsHead(offset, loadedSize);
      const bool last = isTable ? frame.tableLast : frame.blocks[i].last;
      if (isTable && !base) continue;
      placements[i] = PlacementOf(base, bytes, size, offset, loadedSize, shared, last);
      if (placements[i] == Placement::kMoves) continue;
      if (size > 0) end = std::max(end, offset + size);
      if (isTable) {
        layout.tableOffset = offset;
        layout.tableWritten = placements[i] == Placement::kStaysWritten;
      } else {
        layout.offsets[i] = offset;
        layout.blockWritten[i] = placements[i] == Placement::kStaysWritten;
      }
    }
    for (size_t i = 0; i <= count; ++i) {
      if (placements[i] != Placement::kMoves) continue;
      const bool isTable = i == count;
      if (isTable) {
        layout.tableOffset = static_cast<uint32_t>(end);
        layout.tableWritten = true;
      } else {
        layout.offsets[i] = static_cast<uint32_t>(end);
        layout.blockWritten[i] = 1;
      }
      end += isTable ? layout.table.size() : blocks[i].size;
      if (end > UINT32_MAX) {
        error = "the archive does not fit the format's 4 GiB";
        return false;
      }
    }
    layout.size = end;

    // The length fields are kept as the file had them, and kept right where they were right.
    const uint64_t loadedTableEnd = uint64_t{frame.tableOffset} + frame.tableSize;
    uint32_t fileLength = frame.header[1];
    if (fileLength == frame.fileSize) {
      fileLength = static_cast<uint32_t>(end);
    } else if (fileLength == loadedTableEnd) {
      fileLength = static_cast<uint32_t>(layout.tableOffset + layout.table.size());
    }
    uint32_t tableSize = frame.header[4];
    if (tableSize == frame.tableSize) tableSize = static_cast<uint32_t>(layout.table.size());
    layout.head.clear();
    layout.head.reserve(directoryEnd);
    PutWords(layout.head, {frame.header[0], fileLength, static_cast<uint32_t>(count),
                           static_cast<uint32_t>(symbols.size()), tableSize, layout.tableOffset});
    for (size_t w = 6; w < kHeaderSize / 4; ++w) PutWords(layout.head, {frame.header[w]});
    for (size_t i = 0; i < count; ++i) {
      const GrfBlock& block = blocks[i];
      static const GrfFrameBlock kNewBlock;
      const uint32_t* reserved =
          i < frame.blocks.size() ? frame.blocks[i].reserved : kNewBlock.reserved;
      PutWords(layout.head, {block.nameSymbol, reserved[0], layout.offsets[i], block.size,
                             reserved[1], reserved[2], block.type, block.handle});
    }

    bool again = false;
    auto verify = [&](size_t i, uint32_t offset, uint64_t size) {
      if (placements[i] != Placement::kStays || !overlapsHead(offset, size)) return;
      uint64_t overlap = std::min<uint64_t>(directoryEnd, offset + size) - offset;
      if (std::memcmp(layout.head.data() + offset, base + offset, overlap) != 0) {
        forced[i] = 1;
        again = true;
      }
    };
    for (size_t i = 0; i < count && i < frame.blocks.size(); ++i) {
      verify(i, frame.blocks[i].offset, blocks[i].size);
    }
    verify(count, frame.tableOffset, layout.table.size());
    if (!again) break;
  }
  for (size_t i = 0; i < count; ++i) blocks[i].fileOffset = layout.offsets[i];
  return true;
}

// The laid-out archive in file order: put(bytes, count), the bytes staying as they are while
// the archive is written.
template <class Put>
void GrfFile::Emit(const GrfLayout& layout, Put&& put) const {
  class Piece {
   public:
    uint64_t offset;
    const uint8_t* bytes;
    uint64_t size;
  };
  std::vector<Piece> pieces{{0, layout.head.data(), layout.head.size()}};
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (layout.blockWritten[i] && blocks[i].size) {
      pieces.push_back({layout.offsets[i], blocks[i].data, blocks[i].size});
    }
  }
  if (layout.tableWritten && !layout.table.empty()) {
    pieces.push_back({layout.tableOffset, layout.table.data(), layout.table.size()});
  }
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
  static const uint8_t kZeros[4096] = {};
  const uint8_t* base = fileBytes_.get();
  const uint64_t baseSize = frame_->fileSize;
  uint64_t at = 0;
  // The file's own bytes up to until; zeros past its end (never reached: nothing is placed
  // beyond what precedes it).
  auto keep = [&](uint64_t until) {
    if (at < until && at < baseSize) {
      uint64_t count = std::min(until, baseSize) - at;
      put(base + at, count);
      at += count;
    }
    while (at < until) {
      uint64_t count = std::min<uint64_t>(until - at, sizeof kZeros);
      put(kZeros, count);
      at += count;
    }
  };
  for (const Piece& piece : pieces) {
    keep(piece.offset);
    put(piece.bytes, piece.size);
    at += piece.size;
  }
  keep(layout.size);
}

bool GrfFile::SaveToMemory(std::vector<uint8_t>& out) {
  GrfLayout layout;
  std::string error;
  if (!LayOut(layout, error)) return false;
  out.clear();
  out.reserve(layout.size);
  Emit(layout,
       [&](const uint8_t* bytes, size_t count) { out.insert(out.end(), bytes, bytes + count); });
  return true;
}

bool GrfFile::WriteTo(const std::string& fileName, std::string* error, const SafeFileCheck& check) {
  GrfLayout layout;
  std::string why;
  if (!LayOut(layout, why)) {
    if (error) *error = why;
    return false;
  }
  auto produce = [&](SafeFileOutput& out) {
    Emit(layout, [&](const uint8_t* bytes, size_t count) { out.PutLasting(bytes, count); });
  };
  // A checked save reads the written file back first: its bytes are the ones laid out, gaps
  // included. (An unchecked one, a plain Save, trusts the writer as before.)
  if (!check) return WriteFileSafely(fileName, layout.size, produce, error);
  auto readBack = [&](const std::string& tempPath, std::string* reason) {
    std::string openError;
    FILE* file = OpenRegularFile(tempPath.c_str(), openError);
    bool same = file != nullptr;
    std::vector<uint8_t> buffer(size_t{1} << 20);
    Emit(layout, [&](const uint8_t* bytes, size_t count) {
      while (same && count > 0) {
        size_t chunk = std::min(count, buffer.size());
        same = std::fread(buffer.data(), 1, chunk, file) == chunk &&
               std::memcmp(buffer.data(), bytes, chunk) == 0;
        bytes += chunk;
        count -= chunk;
      }
    });
    if (file) {
      same = same && std::fgetc(file) == EOF;
      std::fclose(file);
    }
    if (!same) {
      if (reason) *reason = "the written file does not read back as the bytes written";
      return false;
    }
    return check(tempPath, reason);
  };
  return WriteFileSafely(fileName, layout.size, produce, error, readBack);
}

bool GrfFile::Save(const char* fileName) {
  std::string name = fileName ? fileName : "";
  std::snprintf(path, sizeof path, "%s", name.c_str());
  return WriteTo(name, nullptr, SafeFileCheck());
}

// ---- GrfFile: lookups -------------------------------------------------------------------------

void GrfFile::Reindex() {
  index_->symbolByText.Reset(symbols.size());
  index_->symbolByHandle.Reset(symbols.size());
  index_->blockByNameSymbol.Reset(blocks.size());
  for (uint32_t i = 0; i < symbols.size(); ++i) {
    const std::string& text = symbols[i].text;
    index_->symbolByText.Offer(TextHash(text), i,
                               [&](uint32_t p) { return symbols[p].text == text; });
    int32_t handle = symbols[i].handle;
    index_->symbolByHandle.Offer(WordHash(handle), i,
                                 [&](uint32_t p) { return symbols[p].handle == handle; });
  }
  for (uint32_t i = 0; i < blocks.size(); ++i) {
    uint32_t name = blocks[i].nameSymbol;
    index_->blockByNameSymbol.Offer(WordHash(name), i,
                                    [&](uint32_t p) { return blocks[p].nameSymbol == name; });
  }
}

GrfBlock* GrfFile::GetBlock(uint32_t handle) {
  size_t position = handle & kGrfHandleMask;
  return position < blocks.size() ? &blocks[position] : nullptr;
}

int32_t GrfFile::FindSymbol(const char* name) const {
  if (!name) return -1;
  uint32_t p = PositionOfText(index_->symbolByText, symbols, name);
  return p == FirstPositionTable::kNone ? -1 : symbols[p].handle;
}

const char* GrfFile::SymbolText(int32_t handle) const {
  uint32_t p = PositionOfHandle(index_->symbolByHandle, symbols, handle);
  return p == FirstPositionTable::kNone ? nullptr : symbols[p].text.c_str();
}

int32_t GrfFile::FindBlockHandle(const char* name) const {
  if (!name) return -1;
  uint32_t s = PositionOfText(index_->symbolByText, symbols, name);
  if (s == FirstPositionTable::kNone) return -1;
  uint32_t symbol = static_cast<uint32_t>(symbols[s].handle);
  uint32_t b = index_->blockByNameSymbol.Find(
      WordHash(symbol), [&](uint32_t q) { return blocks[q].nameSymbol == symbol; });
  return b == FirstPositionTable::kNone ? -1 : static_cast<int32_t>(blocks[b].handle);
}

GrfBlock* GrfFile::FindBlock(const char* name) {
  int32_t handle = FindBlockHandle(name);
  return handle == -1 ? nullptr : GetBlock(static_cast<uint32_t>(handle));
}

// ---- GrfFile: editing -------------------------------------------------------------------------

int32_t GrfFile::AddSymbol(const char* name) {
  // name may point into a symbol's text, which the insert below can move.
  std::string text = name ? name : "";
  uint32_t hash = TextHash(text);
  auto hasText = [&](uint32_t q) { return symbols[q].text == text; };
  uint32_t found = index_->symbolByText.Find(hash, hasText);
  if (found != FirstPositionTable::kNone) {
    AddUse(symbols[found].useCount);
    return symbols[found].handle;
  }

  gSymbolCounter += kSymbolCounterStep;
  int32_t handle = gSymbolCounter;
  // Merge the one new symbol into the existing order: before the first greater text.
  size_t at = 0;
  while (at < symbols.size() && !(text < symbols[at].text)) ++at;
  GrfSymbol symbol;
  symbol.handle = handle;
  symbol.useCount = 1;
  symbol.text = text;
  symbols.insert(symbols.begin() + at, std::move(symbol));

  uint32_t position = static_cast<uint32_t>(at);
  index_->symbolByText.Shift(position, 1);
  index_->symbolByHandle.Shift(position, 1);
  index_->symbolByText.Offer(hash, position, hasText);
  index_->symbolByHandle.Offer(WordHash(handle), position,
                               [&](uint32_t q) { return symbols[q].handle == handle; });
  return handle;
}

void GrfFile::ReleaseSymbol(const char* name) {
  if (!name) return;
  uint32_t p = PositionOfText(index_->symbolByText, symbols, name);
  if (p == FirstPositionTable::kNone) return;
  if (DropUse(symbols[p].useCount)) EraseSymbol(p);
}

void GrfFile::ReleaseSymbolHandle(int32_t handle) {
  uint32_t p = PositionOfHandle(index_->symbolByHandle, symbols, handle);
  if (p == FirstPositionTable::kNone) return;
  if (DropUse(symbols[p].useCount)) EraseSymbol(p);
}

void GrfFile::EraseSymbol(size_t position) {
  uint32_t at = static_cast<uint32_t>(position);
  const std::string text = symbols[position].text;
  const int32_t handle = symbols[position].handle;
  uint32_t textHash = TextHash(text);
  uint32_t handleHash = WordHash(handle);
  auto hasText = [&](uint32_t q) { return symbols[q].text == text; };
  auto hasHandle = [&](uint32_t q) { return symbols[q].handle == handle; };
  if (PositionOfText(index_->symbolByText, symbols, text) == at) {
    index_->symbolByText.Remove(textHash, hasText);
  }
  if (PositionOfHandle(index_->symbolByHandle, symbols, handle) == at) {
    index_->symbolByHandle.Remove(handleHash, hasHandle);
  }
  symbols.erase(symbols.begin() + position);
  index_->symbolByText.Shift(at + 1, -1);
  index_->symbolByHandle.Shift(at + 1, -1);
  // A later symbol with the same text or handle may now be the first one.
  for (uint32_t q = at; q < symbols.size(); ++q) {
    if (hasText(q)) {
      index_->symbolByText.Offer(textHash, q, hasText);
      break;
    }
  }
  for (uint32_t q = at; q < symbols.size(); ++q) {
    if (hasHandle(q)) {
      index_->symbolByHandle.Offer(handleHash, q, hasHandle);
      break;
    }
  }
}

void GrfFile::SetBlockName(size_t position, uint32_t nameSymbol) {
  uint32_t at = static_cast<uint32_t>(position);
  uint32_t old = blocks[position].nameSymbol;
  if (old != nameSymbol) {
    auto hasOld = [&](uint32_t q) { return blocks[q].nameSymbol == old; };
    if (index_->blockByNameSymbol.Find(WordHash(old), hasOld) == at) {
      index_->blockByNameSymbol.Remove(WordHash(old), hasOld);
      for (uint32_t q = at + 1; q < blocks.size(); ++q) {
        if (hasOld(q)) {
          index_->blockByNameSymbol.Offer(WordHash(old), q, hasOld);
          break;
        }
      }
    }
  }
  blocks[position].nameSymbol = nameSymbol;
  index_->blockByNameSymbol.Offer(WordHash(nameSymbol), at,
                                  [&](uint32_t q) { return blocks[q].nameSymbol == nameSymbol; });
}

GrfBlock& GrfFile::AddBlock(const char* name) {
  std::string text = name ? name : "";
  size_t position = 0;
  while (position < blocks.size() && blocks[position].type != kGrfFreeBlock) ++position;
  if (position < blocks.size()) {
    ReleaseSymbolHandle(static_cast<int32_t>(blocks[position].nameSymbol));
  } else {
    GrfBlock block;
    block.handle = static_cast<uint32_t>(position) | kGrfNewBlockFlag;
    blocks.push_back(block);
  }
  GrfBlock& block = blocks[position];
  block.size = 0;
  block.data = nullptr;
  block.ownData_.reset();
  block.owner = this;
  SetBlockName(position, static_cast<uint32_t>(AddSymbol(text.c_str())));
  return block;
}

void GrfFile::FreeBlock(uint32_t handle) {
  GrfBlock* block = GetBlock(handle);
  if (!block) return;
  block->ownData_.reset();
  block->data = nullptr;
  block->size = 0;
  block->type = kGrfFreeBlock;
}
