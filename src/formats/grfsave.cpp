// The archive's save: the bytes of the loaded file with only the changed parts written, where they
// fit or after the end.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/safefile.h"
#include "formats/formats.h"
#include "formats/internal.h"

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

}  // namespace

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
