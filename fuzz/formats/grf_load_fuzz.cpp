// GrfFile::LoadFromMemory on any bytes, then every lookup on what loaded and a save and reload,
// which must give the same archive.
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
  GrfFile reloaded;
  Check(reloaded.LoadFromMemory(saved.data(), saved.size(), "saved.grf"));
  Check(reloaded.blocks.size() == archive.blocks.size());
  Check(reloaded.symbols.size() == archive.symbols.size());
  for (size_t i = 0; i < archive.blocks.size(); ++i) {
    const GrfBlock& a = archive.blocks[i];
    const GrfBlock& b = reloaded.blocks[i];
    Check(a.handle == b.handle && a.type == b.type && a.size == b.size);
    Check(a.size == 0 || std::memcmp(a.data, b.data, a.size) == 0);
  }
  for (size_t i = 0; i < archive.symbols.size(); ++i) {
    Check(archive.symbols[i].text == reloaded.symbols[i].text);
    Check(archive.symbols[i].handle == reloaded.symbols[i].handle);
  }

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
  return 0;
}
