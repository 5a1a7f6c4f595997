// veldview-inspect blocks FILE.grf: the archive's header counts, its blocks and its symbols.
#include <cstdio>
#include <string>
#include <vector>

#include "formats/formats.h"
#include "inspect.h"

namespace {

// Names are data: quote them and escape what would break the one-line-per-entry layout.
std::string Quoted(const char* text) {
  // A null name prints as a bare dash, while an empty one prints as a pair of quotes, so the two
  // stay distinct in the listing.
  if (!text) return "-";
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    // Where plain char is signed, byte 0xE9 would be negative: it would pass as below 0x20 and
    // sign-extend in the %02x. As unsigned it stays 233 and prints as \xe9.
    unsigned char byte = static_cast<unsigned char>(*c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += *c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      // Room for the backslash, the x, two hex digits and the terminator: a newline (10) becomes
      // \x0a.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    } else {
      out += *c;
    }
  }
  return out + "\"";
}

int RunBlocks(const std::vector<std::string>& args) {
  // A leading '-' is refused, so a mistyped option gets the usage line and not a failed load.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    return InspectFailure("usage: veldview-inspect blocks FILE.grf");
  }
  GrfFile archive;
  if (!archive.Load(args[0].c_str())) {
    return InspectFailure("cannot load GRF file '%s': %s", args[0].c_str(),
                          archive.loadError.c_str());
  }
  std::printf("archive %s\nblocks %zu\nsymbols %zu\n", Quoted(archive.path).c_str(),
              archive.blocks.size(), archive.symbols.size());
  for (size_t i = 0; i < archive.blocks.size(); ++i) {
    const GrfBlock& block = archive.blocks[i];
    // The string Quoted returns is a temporary that lives until this full statement ends, so its
    // c_str() is valid only within the call.
    std::printf("block %zu handle 0x%08x type %u size %u name %s\n", i, block.handle, block.type,
                block.size, Quoted(block.Name()).c_str());
  }
  for (const GrfSymbol& symbol : archive.symbols) {
    std::printf("symbol handle 0x%08x uses %d text %s\n", static_cast<uint32_t>(symbol.handle),
                symbol.useCount, Quoted(symbol.text.c_str()).c_str());
  }
  return 0;
}

const InspectCommand gBlocksCommand("blocks", "FILE.grf",
                                    "the header counts, then every block (index, handle, type, "
                                    "size, name) and every symbol (handle, use count, text)",
                                    RunBlocks);

}  // namespace
