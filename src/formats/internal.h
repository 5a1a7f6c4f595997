// Helpers shared by the readers of the formats folder; not part of its interface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "formats/formats.h"

// An open-addressing table of positions into one array. For every distinct key it holds the
// lowest position that carries the key: the answer of a first-match linear scan. Keys are not
// stored; callers pass a predicate that tells whether the element at a position has the key.
class FirstPositionTable {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  void Reset(size_t expected) {
    size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    used_ = 0;
  }

  template <class Matches>
  uint32_t Find(uint32_t hash, Matches matches) const {
    if (slots_.empty()) return kNone;
    size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.position == kNone) return kNone;
      if (slot.hash == hash && matches(slot.position)) return slot.position;
    }
  }

  // Records that position carries the key, unless a lower position already does.
  template <class Matches>
  void Offer(uint32_t hash, uint32_t position, Matches matches) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.position == kNone) {
        slot = Slot{hash, position};
        ++used_;
        return;
      }
      if (slot.hash == hash && matches(slot.position)) {
        if (position < slot.position) slot.position = position;
        return;
      }
    }
  }

  template <class Matches>
  void Remove(uint32_t hash, Matches matches) {
    if (slots_.empty()) return;
    size_t mask = slots_.size() - 1;
    size_t hole = hash & mask;
    for (;; hole = (hole + 1) & mask) {
      if (slots_[hole].position == kNone) return;
      if (slots_[hole].hash == hash && matches(slots_[hole].position)) break;
    }
    // Backward-shift deletion: pull later members of the probe run into the hole.
    slots_[hole] = Slot{};
    --used_;
    for (size_t j = (hole + 1) & mask; slots_[j].position != kNone; j = (j + 1) & mask) {
      size_t home = slots_[j].hash & mask;
      bool staysPut = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
      if (staysPut) continue;
      slots_[hole] = slots_[j];
      slots_[j] = Slot{};
      hole = j;
    }
  }

  // Every position at or above from moves by delta (an insert or erase in the array).
  void Shift(uint32_t from, int delta) {
    for (Slot& slot : slots_) {
      if (slot.position != kNone && slot.position >= from) slot.position += delta;
    }
  }

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t position = kNone;
  };

  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.position == kNone) continue;
      size_t i = slot.hash & mask;
      while (slots_[i].position != kNone) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

class GrfIndex {
 public:
  FirstPositionTable symbolByText;
  FirstPositionTable symbolByHandle;
  FirstPositionTable blockByNameSymbol;
};

// The archive's fixed sizes: the header, a directory entry, a symbol record's words.
constexpr size_t kHeaderSize = 48;
constexpr size_t kDirectoryEntrySize = 32;
constexpr size_t kSymbolHeaderSize = 12;

// A block as the loaded file framed it.
class GrfFrameBlock {
 public:
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t reserved[3] = {};  // directory words 1, 4 and 5
  // Its bytes overlap the header, the directory, another block or the symbol table.
  bool shared = false;
  bool last = false;  // it ends the file, so it can grow where it is
};

// The layout of the file an archive was loaded from: what a save keeps. An archive built in
// memory has an empty frame, and its save lays everything out afresh.
class GrfFrame {
 public:
  size_t fileSize = 0;
  uint32_t header[12] = {kGrfMagic, 0, 0, 0, 0, 0, 0, 12, 10, 0, 0, 0};
  std::vector<GrfFrameBlock> blocks;  // by position in the directory
  uint32_t tableOffset = 0;           // the symbol records as loaded
  uint32_t tableSize = 0;
  bool tableShared = false;
  bool tableLast = false;
  // The end of the last byte that belongs to no part of the archive: gaps and trailing bytes
  // up to here are kept.
  uint64_t keptEnd = 0;
};

// Where a save puts each part of the archive, and the bytes it writes besides the blocks'.
class GrfLayout {
 public:
  std::vector<uint32_t> offsets;      // per block
  std::vector<uint8_t> blockWritten;  // per block: its bytes go into the file (changed or moved)
  std::vector<uint8_t> table;         // the symbol records
  uint32_t tableOffset = 0;
  bool tableWritten = false;
  std::vector<uint8_t> head;  // the header and the directory
  uint64_t size = 0;
};

// printf-style formatting into a string of at most 255 characters (load failure reasons).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens path for binary reading when it is a regular file. A directory, a named pipe or a device
// is refused at once, without reading from it; reason says why ("is a directory", ...).
FILE* OpenRegularFile(const char* path, std::string& reason);

uint32_t TextHash(std::string_view text);
uint32_t WordHash(uint32_t word);
