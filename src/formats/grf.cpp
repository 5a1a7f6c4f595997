/*
 * Reads a GRF archive from a file or a memory buffer, answers lookups by name and handle, and
 * edits its blocks and symbols. Load and LoadFromMemory fill fileBytes_ and pass it to Parse,
 * which leaves the blocks pointing into that buffer and records the loaded layout in frame_. The
 * tables in index_ lead from a symbol's text, a symbol's handle or a block's name symbol to the
 * first matching position. Reindex rebuilds them whole, while AddSymbol, EraseSymbol and
 * SetBlockName patch them in step with the vectors. A change to a text, handle, name symbol or
 * position by another route leaves the lookups stale until Reindex runs.
 */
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

// AddSymbol adds the step before it takes a handle, so the first one given out is 0xAF0010, then
// 0xAF0020.
constexpr int32_t kSymbolCounterStart = 0xAF0000;
constexpr int32_t kSymbolCounterStep = 16;

// Shared by every archive; handles read from files do not move it.
int32_t gSymbolCounter = kSymbolCounterStart;

// Use counts come from the file: they wrap around instead of overflowing.
void AddUse(int32_t& useCount) {
  // The sum is done unsigned because signed overflow is undefined; 2147483647 becomes -2147483648.
  useCount = static_cast<int32_t>(static_cast<uint32_t>(useCount) + 1);
}

// True when this was the last use.
bool DropUse(int32_t& useCount) {
  // Only a count of exactly 1 reports the last use. A count of 0 read from a file drops to -1 and
  // the symbol stays.
  int32_t before = useCount;
  useCount = static_cast<int32_t>(static_cast<uint32_t>(useCount) - 1);
  return before == 1;
}

uint32_t PositionOfText(const FirstPositionTable& table, const std::vector<GrfSymbol>& symbols,
                        std::string_view text) {
  // The lambda compares the real text, so an equal hash alone is no match. The table's positions
  // must fit the vector as it stands now.
  return table.Find(TextHash(text), [&](uint32_t q) { return symbols[q].text == text; });
}

uint32_t PositionOfHandle(const FirstPositionTable& table, const std::vector<GrfSymbol>& symbols,
                          int32_t handle) {
  return table.Find(WordHash(handle), [&](uint32_t q) { return symbols[q].handle == handle; });
}

}  // namespace

std::string FormatText(const char* format, ...) {
  // Longer messages are cut to 255 characters.
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

uint32_t TextHash(std::string_view text) {
  uint64_t hash = std::hash<std::string_view>{}(text);
  // Folds the upper half into the lower so that both count. std::hash promises equal values only
  // within one run, so the result must not be stored in a file.
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

uint32_t WordHash(uint32_t word) {
  // The product is 64 bits wide and its upper half is kept: 1 gives 0x9E3779B9 and 16 gives
  // 0xE3779B97. Generated handles are multiples of 16 with equal low bits, which this spreads out.
  return static_cast<uint32_t>((word * 0x9E3779B97F4A7C15ull) >> 32);
}

void ResetSymbolHandleCounter() {
  // Symbols that already have handles keep them; the next new symbol gets 0xAF0010 again.
  gSymbolCounter = kSymbolCounterStart;
}

// ---- LzFileReader -----------------------------------------------------------------------------

LzFileReader::~LzFileReader() {
  Close();
}

bool LzFileReader::Open(const char* fileName, const char* mode) {
  Close();
  // The mode is only checked for an 'r'; it has no say in how the file is then opened.
  if (!mode || !std::strchr(mode, 'r')) {
    openError = "the file can only be read";
    return false;
  }
  file = OpenRegularFile(fileName, openError);
  return file != nullptr;
}

bool LzFileReader::Read(void* buffer, uint32_t count) {
  if (!file) return false;
  // A short read counts as failure, though the buffer may be partly filled by then. A count of 0
  // succeeds.
  return std::fread(buffer, 1, count, file) == count;
}

bool LzFileReader::Seek(int32_t offset, int origin) {
  if (!file) return false;
  // Origin 1 counts from the current position and 2 from the end; other values count from the
  // start.
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  return fseeko(file, offset, whence) == 0;
}

bool LzFileReader::Close() {
  if (file) std::fclose(file);
  // Resetting the pointer makes a second Close harmless, such as the destructor's after Load has
  // closed the reader itself.
  file = nullptr;
  return true;
}

bool LzFileReader::Length(uint64_t& out) {
  if (!file) return false;
  // The position is remembered and restored, so asking for the length does not disturb a read in
  // progress. On failure out is left unset.
  off_t here = ftello(file);
  if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return false;
  off_t end = ftello(file);
  if (end < 0 || fseeko(file, here, SEEK_SET) != 0) return false;
  out = static_cast<uint64_t>(end);
  return true;
}

// ---- GrfBlock ---------------------------------------------------------------------------------

const char* GrfBlock::Name() const {
  // The text belongs to the owner's symbol, so the pointer holds only until the symbols change.
  return owner ? owner->SymbolText(nameSymbol) : nullptr;
}

void GrfBlock::Rename(const char* newName) {
  if (!owner || !newName) return;
  const char* current = Name();
  if (current && std::strcmp(current, newName) == 0) return;
  // Both texts may live in the symbol array, which the release below rearranges.
  std::string wanted = newName;
  // Releasing first lets a symbol whose last use this was disappear before the new name is added.
  if (current) owner->ReleaseSymbol(std::string(current).c_str());
  uint32_t symbol = static_cast<uint32_t>(owner->AddSymbol(wanted.c_str()));
  size_t position = handle & kGrfHandleMask;
  // A block may be a copy held outside the archive. Only the address tells it from the real one,
  // since both carry the same handle.
  bool inArchive = position < owner->blocks.size() && &owner->blocks[position] == this;
  if (inArchive) {
    owner->SetBlockName(position, symbol);
  } else {
    // A copy is not in the block index, so only its own field changes.
    nameSymbol = symbol;
  }
}

uint8_t* GrfBlock::MutableData() {
  if (size == 0) return nullptr;
  // Copy on write: bytes still in the file buffer, or shared with a copy of this block, are
  // duplicated first, so that writing through the result changes this block alone.
  if (!ownData_ || ownData_.use_count() > 1 || ownData_->data() != data) SetData(data, size);
  return ownData_->data();
}

void GrfBlock::SetData(const uint8_t* bytes, uint32_t count) {
  // The copy is complete before ownData_ is replaced, because bytes may point into the old vector,
  // as when MutableData passes the block's own data.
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
  // Pointers to blocks and symbol texts handed out earlier end here. The path and loadError are
  // left as they are.
  blocks.clear();
  symbols.clear();
  fileBytes_.reset();
  *frame_ = GrfFrame();
  Reindex();
}

bool GrfFile::Fail(std::string reason) {
  // Leaves the archive empty, so that no half-read content can be used. The constant false lets
  // callers write return Fail(...).
  Clear();
  loadError = std::move(reason);
  return false;
}

bool GrfFile::Load(const char* fileName) {
  Clear();
  // Copied because fileName may be path itself, and snprintf must not read from the buffer it
  // writes. The file is opened by this full name even when path has to cut it short.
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
  // The cast loses nothing after the size check above. A file that shrank since its length was
  // taken fails here.
  if (!reader.Read(fileBytes_.get(), static_cast<uint32_t>(length))) {
    return Fail("cannot read the file");
  }
  reader.Close();
  return Parse(length);
}

bool GrfFile::LoadFromMemory(const uint8_t* bytes, size_t size, const char* name) {
  // This runs before the copy below, so bytes must not point into this archive's own data.
  Clear();
  std::string copiedName = name ? name : "";
  std::snprintf(path, sizeof path, "%s", copiedName.c_str());
  if (size > UINT32_MAX) return Fail("the file is larger than 4 GiB");
  fileBytes_ = AllocateFileBytes(size);
  if (!fileBytes_) return Fail("not enough memory for the file");
  // Without bytes to copy the pointer may be null; Parse then refuses the input as shorter than
  // the header.
  if (size) std::memcpy(fileBytes_.get(), bytes, size);
  return Parse(size);
}

namespace {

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
  // The head is listed so that others can overlap it; its own two results are not used.
  bool headShared = false, headLast = false;
  std::vector<Part> parts;
  parts.push_back({0, kHeaderSize + kDirectoryEntrySize * uint64_t{frame.blocks.size()},
                   &headShared, &headLast});
  for (GrfFrameBlock& block : frame.blocks) {
    // An empty block covers no bytes, so it can neither overlap nor end the file.
    if (block.size)
      parts.push_back(
          {block.offset, uint64_t{block.offset} + block.size, &block.shared, &block.last});
  }
  if (frame.tableSize) {
    parts.push_back({frame.tableOffset, uint64_t{frame.tableOffset} + frame.tableSize,
                     &frame.tableShared, &frame.tableLast});
  }
  // The order by start lets the loop below judge each part by its next neighbour and the furthest
  // end so far.
  std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  uint64_t reach = 0;  // the furthest end of the parts before
  frame.keptEnd = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    const Part& part = parts[k];
    bool overlapsEarlier = k > 0 && part.start < reach;
    // If any later part starts before this one ends, the next one does too. Parts that merely
    // touch do not overlap.
    bool overlapsLater = k + 1 < parts.size() && parts[k + 1].start < part.end;
    *part.shared = overlapsEarlier || overlapsLater;
    if (part.start > reach) frame.keptEnd = part.start;  // a gap ends here
    reach = std::max(reach, part.end);
  }
  // Bytes after the last part belong to no part either. With parts at 0-112, 112-200 and 240-300,
  // the gap sets keptEnd to 240; a file of 320 bytes raises it to 320, one of 300 leaves it at
  // 240.
  if (reach < frame.fileSize) frame.keptEnd = frame.fileSize;
  // A part that ends the file and overlaps nothing can grow where it is when the archive is saved.
  for (const Part& part : parts) *part.last = !*part.shared && part.end == frame.fileSize;
}

}  // namespace

bool GrfFile::Parse(size_t fileSize) {
  // Callers have run Clear and filled fileBytes_ with fileSize bytes, so blocks and symbols start
  // out empty.
  ByteReader file(fileBytes_.get(), fileSize);
  uint32_t header[kHeaderSize / 4] = {};
  if (!file.U32sAt(0, header, kHeaderSize / 4) || !file.Seek(kHeaderSize)) {
    return Fail("the file is shorter than the 48-byte header");
  }
  const uint32_t magic = header[0], blockCount = header[2], symbolCount = header[3];
  const uint32_t tableOffset = header[5];
  if (magic != kGrfMagic) return Fail("not a GRF archive (wrong magic)");
  // Dividing the remaining bytes avoids a product that could overflow, and bounds the count before
  // memory is reserved for it.
  if (blockCount > file.Remaining() / kDirectoryEntrySize) {
    return Fail(FormatText("the directory of %u blocks runs past the end of the file", blockCount));
  }

  // Built locally and moved to frame_ only at the end, so a failed parse leaves the empty frame
  // from Clear.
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
    // GetBlock uses these low bits as the position, so each block must sit where its handle says.
    if ((block.handle & kGrfHandleMask) != i) {
      std::printf("ERROR: block handle %x does not match in block number %x\n", block.handle, i);
      std::fflush(stdout);
      // The blocks before it stay, without data; there are no symbols.
      fileBytes_.reset();
      // Fail would drop the blocks already read. GetBlock still reaches them, but lookups by name
      // find nothing without symbols.
      Reindex();
      loadError = FormatText("block handle %x does not match block number %x", block.handle, i);
      return false;
    }
    blocks.push_back(block);
    // Words 1, 4 and 5 have no field in GrfBlock; the frame keeps them so that a save can write
    // them back.
    frame.blocks.push_back({entry[2], entry[3], {entry[1], entry[4], entry[5]}});
  }

  for (size_t i = 0; i < blocks.size(); ++i) {
    GrfBlock& block = blocks[i];
    // An empty block keeps a null data pointer, and its offset is not checked.
    if (block.size == 0) continue;
    if (!file.ViewAt(block.fileOffset, block.size, block.data)) {
      return Fail(FormatText("block %zu: its %u bytes at offset %u lie outside the file", i,
                             block.size, block.fileOffset));
    }
  }

  // Without symbols the table offset is not checked and may hold any value.
  if (symbolCount > 0) {
    if (!file.Seek(tableOffset)) {
      return Fail(FormatText("the symbol table offset %u lies outside the file", tableOffset));
    }
    // Checked before the resize below, so a false count cannot ask for more symbols than the file
    // has room for.
    if (symbolCount > file.Remaining() / kSymbolHeaderSize) {
      return Fail(FormatText("the table of %u symbols runs past the end of the file", symbolCount));
    }
  }
  symbols.resize(symbolCount);
  for (uint32_t i = 0; i < symbolCount; ++i) {
    GrfSymbol& symbol = symbols[i];
    uint32_t length = 0;
    const uint8_t* text = nullptr;
    // The record order is handle, length, use count, text. The view does not advance the reader,
    // hence the Skip.
    if (!file.ReadI32(symbol.handle) || !file.ReadU32(length) || !file.ReadI32(symbol.useCount) ||
        !file.ViewAt(file.Position(), length, text) || !file.Skip(length)) {
      return Fail(FormatText("symbol %u runs past the end of the file", i));
    }
    // The text ends at its first zero byte, or at the record's end when the zero is missing.
    const char* chars = reinterpret_cast<const char*>(text);
    // A length of 8 over "abc", a zero and four more bytes gives a text of 3 and a padding of 5,
    // which together restore the record on saving.
    size_t textLength = strnlen(chars, length);
    symbol.text.assign(chars, textLength);
    symbol.padding.assign(chars + textLength, length - textLength);
  }
  frame.tableOffset = tableOffset;
  // The table's size is not taken from the header but measured by where the last record ended.
  frame.tableSize = symbolCount > 0 ? static_cast<uint32_t>(file.Position() - tableOffset) : 0;
  MarkSharedParts(frame);
  *frame_ = std::move(frame);

  loadError.clear();
  Reindex();
  return true;
}

// ---- GrfFile: lookups -------------------------------------------------------------------------

void GrfFile::Reindex() {
  index_->symbolByText.Reset(symbols.size());
  index_->symbolByHandle.Reset(symbols.size());
  index_->blockByNameSymbol.Reset(blocks.size());
  // Positions are offered in rising order, so among duplicates from the file the first one is
  // found.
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
  // The bits outside the mask are ignored. The pointer holds until the block vector changes, for
  // example in AddBlock.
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
  // Points into the symbol itself: adding or erasing symbols can move it.
  return p == FirstPositionTable::kNone ? nullptr : symbols[p].text.c_str();
}

int32_t GrfFile::FindBlockHandle(const char* name) const {
  if (!name) return -1;
  uint32_t s = PositionOfText(index_->symbolByText, symbols, name);
  if (s == FirstPositionTable::kNone) return -1;
  // Goes from text to symbol handle to block: only the first symbol with this text is tried, and
  // the first block that names it wins.
  uint32_t symbol = static_cast<uint32_t>(symbols[s].handle);
  uint32_t b = index_->blockByNameSymbol.Find(
      WordHash(symbol), [&](uint32_t q) { return blocks[q].nameSymbol == symbol; });
  return b == FirstPositionTable::kNone ? -1 : static_cast<int32_t>(blocks[b].handle);
}

GrfBlock* GrfFile::FindBlock(const char* name) {
  int32_t handle = FindBlockHandle(name);
  // Leads back to the same block, because the low bits of every block handle in the archive are
  // its position.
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
    // A known text gains a use and keeps its handle, so each AddSymbol needs its own release.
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
  // Shift must follow the insert and precede Offer: an insert at 2 moves the old entry 2 to 3, and
  // a new entry offered earlier would be moved along with it.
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
  // The symbol goes only with its last use; an unknown name changes nothing.
  if (DropUse(symbols[p].useCount)) EraseSymbol(p);
}

void GrfFile::ReleaseSymbolHandle(int32_t handle) {
  uint32_t p = PositionOfHandle(index_->symbolByHandle, symbols, handle);
  if (p == FirstPositionTable::kNone) return;
  if (DropUse(symbols[p].useCount)) EraseSymbol(p);
}

void GrfFile::EraseSymbol(size_t position) {
  uint32_t at = static_cast<uint32_t>(position);
  // Text and handle are copied because the comparisons below still need them after the symbol is
  // gone.
  const std::string text = symbols[position].text;
  const int32_t handle = symbols[position].handle;
  uint32_t textHash = TextHash(text);
  uint32_t handleHash = WordHash(handle);
  auto hasText = [&](uint32_t q) { return symbols[q].text == text; };
  auto hasHandle = [&](uint32_t q) { return symbols[q].handle == handle; };
  // With duplicates the table may point to an earlier symbol, whose entry must stay. This has to
  // happen before the erase, while positions and symbols still agree.
  if (PositionOfText(index_->symbolByText, symbols, text) == at) {
    index_->symbolByText.Remove(textHash, hasText);
  }
  if (PositionOfHandle(index_->symbolByHandle, symbols, handle) == at) {
    index_->symbolByHandle.Remove(handleHash, hasHandle);
  }
  symbols.erase(symbols.begin() + position);
  // Entries behind the erased symbol move down by one to match the vector.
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
    // If this block was the one found under the old name, the entry passes to the next block with
    // that name. The comparison reads nameSymbol, so the old value must still be in place here.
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
  // Offered even when the name did not change, since a block just pushed by AddBlock is not in the
  // table yet.
  index_->blockByNameSymbol.Offer(WordHash(nameSymbol), at,
                                  [&](uint32_t q) { return blocks[q].nameSymbol == nameSymbol; });
}

GrfBlock& GrfFile::AddBlock(const char* name) {
  // Copied first: name may point into the text of the symbol released below.
  std::string text = name ? name : "";
  size_t position = 0;
  while (position < blocks.size() && blocks[position].type != kGrfFreeBlock) ++position;
  if (position < blocks.size()) {
    // The freed block kept its use of the old name until now. Its type still says free, so the
    // caller must set one or the next AddBlock picks this slot again.
    ReleaseSymbolHandle(static_cast<int32_t>(blocks[position].nameSymbol));
  } else {
    GrfBlock block;
    // The low bits carry the position, which GetBlock relies on.
    block.handle = static_cast<uint32_t>(position) | kGrfNewBlockFlag;
    blocks.push_back(block);
  }
  // Taken only after the push, which can move all blocks; the returned reference lasts until the
  // next such push.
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
  // The slot stays in the vector so that the positions and handles of other blocks remain valid.
  // The name stays too, and still finds this block, until AddBlock reuses the slot.
  block->ownData_.reset();
  block->data = nullptr;
  block->size = 0;
  block->type = kGrfFreeBlock;
}
