// GrfFile::LoadFromMemory on any bytes, then every lookup on what loaded, a save, which must give
// the loaded bytes back exactly, and a save after edits, which must load as the edited archive.
#include <cstring>

#include "formats/formats.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void ReadAll(const GrfBlock& block) {
  ByteReader bytes = block.Reader();
  uint8_t byte;
  unsigned sum = 0;
  while (bytes.ReadU8(byte)) sum += byte;
  Check(bytes.Position() == block.size || sum == ~0u);
}

void CheckSameArchive(const GrfFile& archive, const GrfFile& loaded) {
  Check(loaded.blocks.size() == archive.blocks.size());
  Check(loaded.symbols.size() == archive.symbols.size());
  for (size_t i = 0; i < archive.blocks.size(); ++i) {
    const GrfBlock& a = archive.blocks[i];
    const GrfBlock& b = loaded.blocks[i];
    Check(a.handle == b.handle && a.type == b.type && a.size == b.size);
    Check(a.size == 0 || std::memcmp(a.data, b.data, a.size) == 0);
  }
  for (size_t i = 0; i < archive.symbols.size(); ++i) {
    const GrfSymbol& a = archive.symbols[i];
    const GrfSymbol& b = loaded.symbols[i];
    Check(a.text == b.text && a.handle == b.handle && a.padding == b.padding);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GrfFile archive;
  if (!archive.LoadFromMemory(data, size, "fuzz.grf")) {
    Check(!archive.loadError.empty());
    return 0;
  }
  for (GrfBlock& block : archive.blocks) {
    Check(archive.GetBlock(block.handle) == &block);
    ReadAll(block);
    const char* name = block.Name();
    // The first symbol with the name may carry another handle than this block's.
    if (name && archive.FindSymbol(name) == static_cast<int32_t>(block.nameSymbol)) {
      Check(archive.FindBlock(name) != nullptr);
    }
  }
  // The indexes give the first match of a linear scan.
  for (size_t i = 0; i < archive.symbols.size() && i < 512; ++i) {
    const GrfSymbol& symbol = archive.symbols[i];
    size_t firstText = 0, firstHandle = 0;
    while (archive.symbols[firstText].text != symbol.text) ++firstText;
    while (archive.symbols[firstHandle].handle != symbol.handle) ++firstHandle;
    Check(archive.FindSymbol(symbol.text.c_str()) == archive.symbols[firstText].handle);
    Check(archive.SymbolText(symbol.handle) == archive.symbols[firstHandle].text.c_str());
  }

  std::vector<uint8_t> saved;
  Check(archive.SaveToMemory(saved));
  Check(saved.size() == size && (size == 0 || std::memcmp(saved.data(), data, size) == 0));
  GrfFile reloaded;
  Check(reloaded.LoadFromMemory(saved.data(), saved.size(), "saved.grf"));
  CheckSameArchive(archive, reloaded);

  // The editing side on loaded names.
  if (!archive.blocks.empty()) {
    GrfBlock& first = archive.blocks.front();
    first.Rename("fuzz");
    // As above: a block named "fuzz" through a later symbol of that text is not found by name,
    // and Rename leaves a block that already has the name as it is.
    if (archive.FindSymbol("fuzz") == static_cast<int32_t>(first.nameSymbol)) {
      Check(archive.FindBlock("fuzz") != nullptr);
    }
    archive.FreeBlock(archive.blocks.back().handle);
    archive.AddBlock(archive.symbols.empty() ? "" : archive.symbols.back().text.c_str());
  }
  if (!archive.symbols.empty()) archive.ReleaseSymbol(archive.symbols.front().text.c_str());
  if (!archive.blocks.empty() && archive.blocks.front().size) {
    archive.blocks.front().MutableData()[0] ^= 0x5A;
  }
  if (archive.SaveToMemory(saved)) {
    GrfFile edited;
    Check(edited.LoadFromMemory(saved.data(), saved.size(), "edited.grf"));
    CheckSameArchive(archive, edited);
  }
  return 0;
}
