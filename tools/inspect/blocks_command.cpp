// veldview-inspect blocks FILE.grf: the archive's header counts, its blocks and its symbols.
#include <cstdio>
#include <string>
#include <vector>

#include "formats/formats.h"
#include "inspect.h"
#include "jsonwriter.h"

namespace {

std::string BlocksJson(const GrfFile& archive) {
  JsonWriter json;
  json.BeginObject();
  json.Field("archive", archive.path);
  json.BeginArray("blocks");
  for (size_t i = 0; i < archive.blocks.size(); ++i) {
    const GrfBlock& block = archive.blocks[i];
    json.BeginObject();
    json.Field("index", static_cast<long long>(i));
    json.Field("handle", block.handle);
    json.Field("type", block.type);
    json.Field("size", block.size);
    if (block.Name()) {
      json.Field("name", block.Name());
    } else {
      json.Null("name");
    }
    json.End();
  }
  json.End();
  json.BeginArray("symbols");
  for (const GrfSymbol& symbol : archive.symbols) {
    json.BeginObject();
    json.Field("handle", static_cast<uint32_t>(symbol.handle));
    json.Field("uses", symbol.useCount);
    json.Field("text", symbol.text);
    json.End();
  }
  json.End();
  json.End();
  return json.out + "\n";
}

void PrintBlocks(const GrfFile& archive) {
  std::printf("archive %s\nblocks %zu\nsymbols %zu\n", QuotedText(archive.path).c_str(),
              archive.blocks.size(), archive.symbols.size());
  for (size_t i = 0; i < archive.blocks.size(); ++i) {
    const GrfBlock& block = archive.blocks[i];
    std::printf("block %zu handle 0x%08x type %u size %u name %s\n", i, block.handle, block.type,
                block.size, QuotedText(block.Name()).c_str());
  }
  for (const GrfSymbol& symbol : archive.symbols) {
    std::printf("symbol handle 0x%08x uses %d text %s\n", static_cast<uint32_t>(symbol.handle),
                symbol.useCount, QuotedText(symbol.text.c_str()).c_str());
  }
}

int RunBlocks(const std::vector<std::string>& args);

const InspectCommand gBlocksCommand("blocks", "FILE.grf [--json]",
                                    "the header counts, then every block (index, handle, type, "
                                    "size, name) and every symbol (handle, use count, text); "
                                    "--json prints them as JSON",
                                    RunBlocks);

int RunBlocks(const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(args, {{"--json"}}, line, error)) {
    return InspectUsageError(gBlocksCommand, error);
  }
  if (line.operands.size() != 1) {
    return InspectUsageError(
        gBlocksCommand, line.operands.empty() ? "no FILE.grf given"
                                              : "unexpected argument '" + line.operands[1] + "'");
  }
  const std::string& path = line.operands[0];
  GrfFile archive;
  if (!archive.Load(path.c_str())) {
    return InspectFailure("%s: %s", path.c_str(), LoadReason(archive.loadError).c_str());
  }
  if (line.Has("--json")) {
    const std::string json = BlocksJson(archive);
    std::fwrite(json.data(), 1, json.size(), stdout);
  } else {
    PrintBlocks(archive);
  }
  return 0;
}

}  // namespace
