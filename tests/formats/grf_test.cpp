/*
 * Checks how GRF archives are loaded, edited and saved, mostly by handing bytes to a GrfFile and
 * comparing what comes back. Well-formed input comes from GrfBuilder; ByteWriter and PatchU32 lay
 * out or damage single words where a test needs duplicates, wrong counts or shared bytes. The save
 * tests read words of the result at fixed offsets or load it again, so one archive passes through
 * builder, save and load. Symbol handles come from a counter that lives outside the archives, so
 * tests that expect exact handles reset it first. Some tests also write files under relative names
 * in the working directory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "core/safefile.h"
#include "formats/formats.h"
#include "levelkit/levelkit.h"
#include "test_files.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// A null block, a block without data and an empty block all give "", so a test that must tell them
// apart has to check the pointer or the size itself.
std::string BlockText(const GrfBlock* block) {
  return block && block->data ? std::string(block->data, block->data + block->size) : "";
}

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value = 0;
  ByteReader(bytes.data(), bytes.size()).U32At(offset, value);
  return value;
}

// A header and the given directory entries, nothing else.
std::vector<uint8_t> HeaderAndDirectory(const std::vector<std::array<uint32_t, 8>>& entries) {
  // The layout the tests rely on: a 48-byte header with the file length at 4, block count at 8,
  // symbol count at 12, symbol table size at 16 and its offset at 20. Directory entries of 32
  // bytes follow, each with the name's symbol handle first, the data offset at 8, the size at 12
  // and the block handle in the last word. The file length stays 0 here, which the loader accepts.
  ByteWriter file;
  file.U32(kGrfMagic).U32(0).U32(static_cast<uint32_t>(entries.size())).U32(0).U32(0).U32(0);
  file.U32(0).U32(12).U32(10).Zeros(12);
  for (const auto& entry : entries) {
    for (uint32_t word : entry) file.U32(word);
  }
  return file.bytes;
}

// Three blocks (the second and third share a name) and a fourth symbol that names no block.
void AddThreeBlocks(GrfBuilder& builder) {
  builder.AddBlock(".valuetable", Bytes("values"), 7);
  // The last argument puts a flag bit on the handle: the block at index 1 gets 0x80000001, which
  // the handle tests look for.
  builder.AddBlock("Tree", Bytes("first tree"), kGrfMainBlock, 0x80000000);
  builder.AddBlock("Tree", Bytes("second tree"), kGrfMainBlock);
  // Differs from the block name "Tree" in case alone, so a lookup that ignored case would find a
  // block here.
  builder.Symbol("tree");
}

std::vector<uint8_t> ThreeBlocks() {
  GrfBuilder builder;
  AddThreeBlocks(builder);
  return builder.Bytes();
}

// The name is only a label that ends up in archive.path; the bytes come from memory.
bool LoadBytes(GrfFile& archive, const std::vector<uint8_t>& bytes) {
  return archive.LoadFromMemory(bytes.data(), bytes.size(), "test.grf");
}

TEST(GrfLoad, EmptyArchiveLoads) {
  GrfFile archive;
  // With no symbols, a symbol table offset of 0 is accepted, although it points at the header.
  EXPECT_TRUE(LoadBytes(archive, HeaderAndDirectory({})));
  EXPECT_TRUE(archive.blocks.empty());
  EXPECT_TRUE(archive.symbols.empty());
  EXPECT_EQ(archive.GetBlock(0), nullptr);
  EXPECT_EQ(archive.FindBlock(".region"), nullptr);
  EXPECT_STREQ(archive.path, "test.grf");
}

TEST(GrfLoad, WrongMagicIsRefusedAndLeavesTheArchiveEmpty) {
  GrfFile archive;
  std::vector<uint8_t> good = ThreeBlocks();
  // A good load comes first, so that the refused one has blocks and symbols to clear; on a fresh
  // archive the emptiness checks below would prove nothing.
  ASSERT_TRUE(LoadBytes(archive, good));
  std::vector<uint8_t> bad = good;
  bad[3] = 0x0B;
  EXPECT_FALSE(LoadBytes(archive, bad));
  EXPECT_TRUE(archive.blocks.empty());
  EXPECT_TRUE(archive.symbols.empty());
  EXPECT_EQ(archive.loadError, "not a GRF archive (wrong magic)");
}

TEST(GrfLoad, MissingFileFails) {
  GrfFile archive;
  EXPECT_FALSE(archive.Load("no-such-level.grf"));
  // The path is set even when the load fails.
  EXPECT_STREQ(archive.path, "no-such-level.grf");
  EXPECT_NE(archive.loadError.find("cannot open"), std::string::npos);
}

TEST(GrfLoad, HandleMismatchNamesTheHandleAndBlockNumberOne) {
  GrfFile archive;
  // An entry's handle, with its flag bits taken off, must equal its index. Entry 1 holds
  // 0x40000002, which gives 2, so loading stops there. Entry 2 is well formed but is not reached,
  // which is why one block remains below. Truncated files differ: they leave no blocks at all.
  std::vector<uint8_t> file = HeaderAndDirectory(
      {{5, 0, 0, 0, 0, 0, 4, 0}, {6, 0, 0, 0, 0, 0, 4, 0x40000002}, {7, 0, 0, 0, 0, 0, 4, 2}});
  // The message goes to standard output, and the comparison is exact: the handle is printed in
  // hexadecimal with its flag bits, and the line break counts.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(LoadBytes(archive, file));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: block handle 40000002 does not match in block number 1\n");
  // The block before the bad entry stays, without data.
  ASSERT_EQ(archive.blocks.size(), 1u);
  EXPECT_EQ(archive.blocks[0].nameSymbol, 5u);
  EXPECT_EQ(archive.blocks[0].data, nullptr);
  EXPECT_TRUE(archive.symbols.empty());
}

TEST(GrfLoad, FlagBitsOnHandlesAndInGetBlockArguments) {
  GrfFile archive;
  ASSERT_TRUE(LoadBytes(archive, ThreeBlocks()));
  ASSERT_EQ(archive.blocks.size(), 3u);
  EXPECT_EQ(archive.blocks[1].handle, 0x80000001u);
  // The top four bits play no part in a lookup: each of these leaves index 1. The same holds for a
  // miss, so 3 and 0x80000003 both find nothing among three blocks.
  for (uint32_t handle : {0x1u, 0x80000001u, 0xF0000001u, 0x30000001u}) {
    EXPECT_EQ(archive.GetBlock(handle), &archive.blocks[1]) << std::hex << handle;
  }
  EXPECT_EQ(archive.GetBlock(3), nullptr);
  EXPECT_EQ(archive.GetBlock(0x80000003), nullptr);
}

TEST(GrfLoad, LookupsTakeTheFirstMatchAndAreCaseSensitive) {
  GrfFile archive;
  ASSERT_TRUE(LoadBytes(archive, ThreeBlocks()));
  EXPECT_EQ(BlockText(archive.FindBlock("Tree")), "first tree");
  // A handle with the top bit set is negative as int32_t: 0x80000001 is -2147483647. Only -1 means
  // not found, so a test for a negative result would take this block for a missing one.
  EXPECT_EQ(archive.FindBlockHandle("Tree"), static_cast<int32_t>(0x80000001));
  EXPECT_EQ(BlockText(archive.FindBlock(".valuetable")), "values");
  EXPECT_EQ(archive.FindBlock(".region"), nullptr);
  EXPECT_EQ(archive.FindSymbol("TREE"), -1);
  EXPECT_NE(archive.FindSymbol("tree"), -1);
  // A symbol that names no block.
  EXPECT_EQ(archive.FindBlockHandle("tree"), -1);
  // The second "Tree" cannot be reached by name, but it is there and can be reached by its index
  // or handle.
  EXPECT_STREQ(archive.blocks[2].Name(), "Tree");
  EXPECT_EQ(archive.SymbolText(0x7777), nullptr);
}

TEST(GrfLoad, DuplicateSymbolsResolveToTheFirstInFileOrder) {
  ByteWriter file;
  // Two blocks and three symbols; the table starts at 48 + 2 * 32 = 112. Each symbol is a handle,
  // a text length that counts the zero byte, a use count and the text.
  file.U32(kGrfMagic).U32(0).U32(2).U32(3).U32(0).U32(112).Zeros(24);
  file.U32(0x20).Zeros(20).U32(0).U32(0);  // block 0 named by handle 0x20
  file.U32(0x10).Zeros(20).U32(0).U32(1);  // block 1 named by handle 0x10
  file.U32(0x10).U32(4).U32(1).CString("dup");
  file.U32(0x20).U32(4).U32(1).CString("dup");
  file.U32(0x10).U32(6).U32(1).CString("other");
  GrfFile archive;
  ASSERT_TRUE(LoadBytes(archive, file.bytes));
  // The first "dup" in the file has handle 0x10, though block 0 is named by the second one, 0x20.
  // The name leads to 0x10 and from there to the first block with that name symbol, block 1.
  // "other" has handle 0x10 too, so it finds the same block, while the text of 0x10 stays that of
  // its first symbol.
  EXPECT_EQ(archive.FindSymbol("dup"), 0x10);
  EXPECT_STREQ(archive.SymbolText(0x10), "dup");
  EXPECT_EQ(archive.FindBlockHandle("dup"), 1);
  EXPECT_EQ(archive.FindBlockHandle("other"), 1);
}

TEST(GrfLoad, ZeroSizeBlockAndUnterminatedSymbolText) {
  ByteWriter file;
  file.U32(kGrfMagic).U32(0).U32(1).U32(1).U32(0).U32(80).Zeros(24);
  // The data offset lies far past the end of the file. That is accepted because the size is 0 and
  // no byte is read; a block with data and such an offset fails to load.
  file.U32(0x30).U32(0).U32(0xFFFFFF00).U32(0).Zeros(8).U32(2).U32(0);
  // The length 3 covers just the letters. The loader has to end the text itself, since Name()
  // hands it out as a C string.
  file.U32(0x30).U32(3).U32(1).Bytes("abc", 3);  // no zero byte
  GrfFile archive;
  ASSERT_TRUE(LoadBytes(archive, file.bytes));
  ASSERT_EQ(archive.blocks.size(), 1u);
  EXPECT_EQ(archive.blocks[0].size, 0u);
  EXPECT_EQ(archive.blocks[0].Reader().Remaining(), 0u);
  EXPECT_STREQ(archive.blocks[0].Name(), "abc");
  EXPECT_EQ(archive.symbols[0].text, "abc");
}

TEST(GrfSave, SaveThenLoadReproducesBlocksAndSymbolsInOrder) {
  GrfBuilder builder;
  AddThreeBlocks(builder);
  builder.AddBlock("empty", {}, 0);
  // A reference, because Save also updates the archive it writes: its path and the file offsets of
  // its blocks are checked below.
  GrfFile& original = builder.Archive();
  ASSERT_TRUE(original.Save("roundtrip.grf"));
  EXPECT_STREQ(original.path, "roundtrip.grf");

  std::vector<uint8_t> file;
  ASSERT_TRUE(ReadFileBytes("roundtrip.grf", file));
  size_t blockCount = original.blocks.size();
  EXPECT_EQ(WordAt(file, 0), kGrfMagic);
  EXPECT_EQ(WordAt(file, 4), file.size());
  EXPECT_EQ(WordAt(file, 8), blockCount);
  EXPECT_EQ(WordAt(file, 12), original.symbols.size());
  // The symbol table is the last part of the file, so its size is the distance from its offset to
  // the end.
  EXPECT_EQ(WordAt(file, 16), file.size() - WordAt(file, 20));
  EXPECT_EQ(WordAt(file, 28), 12u);
  EXPECT_EQ(WordAt(file, 32), 10u);
  // The directory at 48, the first block's data right after it.
  EXPECT_EQ(WordAt(file, 48 + 8), 48 + 32 * blockCount);
  EXPECT_EQ(original.blocks[0].fileOffset, 48 + 32 * blockCount);
  EXPECT_EQ(std::string(file.begin() + 48 + 32 * blockCount, file.begin() + 54 + 32 * blockCount),
            "values");

  GrfFile loaded;
  ASSERT_TRUE(loaded.Load("roundtrip.grf"));
  ASSERT_EQ(loaded.blocks.size(), blockCount);
  for (size_t i = 0; i < blockCount; ++i) {
    EXPECT_EQ(loaded.blocks[i].type, original.blocks[i].type);
    EXPECT_EQ(loaded.blocks[i].handle, original.blocks[i].handle);
    EXPECT_STREQ(loaded.blocks[i].Name(), original.blocks[i].Name());
    EXPECT_EQ(BlockText(&loaded.blocks[i]), BlockText(&original.blocks[i]));
  }
  ASSERT_EQ(loaded.symbols.size(), original.symbols.size());
  for (size_t i = 0; i < loaded.symbols.size(); ++i) {
    EXPECT_EQ(loaded.symbols[i].handle, original.symbols[i].handle);
    EXPECT_EQ(loaded.symbols[i].useCount, original.symbols[i].useCount);
    EXPECT_EQ(loaded.symbols[i].text, original.symbols[i].text);
  }
}

// Megabytes of blocks of every size, some of their bytes changed in memory, and many symbols:
// the file Save streams is the bytes SaveToMemory builds, and saving it loaded gives them again.
TEST(GrfSave, TheStreamedFileIsTheArchiveInMemoryByteForByte) {
  GrfBuilder builder;
  // Every seventh block is empty and the others have up to 4999 bytes: block 100 has 3700. Names
  // repeat after 900, so block 0 and block 900 are both "block0".
  for (uint32_t i = 0; i < 3000; ++i) {
    std::vector<uint8_t> bytes(i % 7 == 0 ? 0 : (i * 37) % 5000);
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(i + k * 3);
    builder.AddBlock("block" + std::to_string(i % 900), bytes, i % 5);
  }
  GrfFile& archive = builder.Archive();
  for (uint32_t i = 1; i < 3000; i += 500) {
    // Block 1001 is empty, as 1001 is a multiple of 7, and MutableData gives null for a block
    // without data. The other five blocks picked are changed.
    if (archive.blocks[i].size) archive.blocks[i].MutableData()[0] ^= 0xFF;
  }
  std::vector<uint8_t> inMemory;
  ASSERT_TRUE(archive.SaveToMemory(inMemory));
  // Guards the test itself: the archive has to stay large enough for streaming to matter.
  ASSERT_GT(inMemory.size(), 5u << 20);
  ASSERT_TRUE(archive.Save("streamed.grf"));
  std::vector<uint8_t> file;
  ASSERT_TRUE(ReadFileBytes("streamed.grf", file));
  EXPECT_TRUE(file == inMemory);

  GrfFile loaded;
  ASSERT_TRUE(loaded.Load("streamed.grf"));
  ASSERT_TRUE(loaded.Save("again.grf"));
  ASSERT_TRUE(ReadFileBytes("again.grf", file));
  EXPECT_TRUE(file == inMemory);
}

class ByteRange {
 public:
  uint64_t from, to;  // to exclusive
};

// The first offset at which the second file differs from the first outside the ranges given
// (bytes it adds count as different); -1 when there is none. Also sets any to whether they
// differ at all.
int64_t ChangeOutside(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                      const std::vector<ByteRange>& allowed, bool& any) {
  any = false;
  // Runs to the longer size, so bytes missing from the second file count as differences as well.
  // If the first has 100 bytes and the second 113, offsets 100 to 112 all differ and need an
  // allowed range.
  for (size_t at = 0; at < std::max(a.size(), b.size()); ++at) {
    if (at < a.size() && at < b.size() && a[at] == b[at]) continue;
    any = true;
    bool inside = false;
    for (const ByteRange& range : allowed) inside = inside || (range.from <= at && at < range.to);
    if (!inside) return static_cast<int64_t>(at);
  }
  return -1;
}

// An archive framed by another writer saves as it was: unchanged byte for byte, changed only
// where the edit changed it, a part that grew after the file's end.
TEST(GrfSave, AnArchiveFramedByAnotherWriterKeepsItsFrame) {
  GrfBuilder builder;
  AddThreeBlocks(builder);
  const std::vector<uint8_t> framed = FramedByAnotherWriter(builder.Archive());
  const uint32_t tableEnd = WordAt(framed, 4);
  // The file length word gives the end of the symbol table in this frame, so it serves as the
  // table's end in the ranges below.
  ASSERT_LT(tableEnd, framed.size());  // bytes after the table that fileLength leaves out

  class Case {
   public:
    const char* what;
    std::function<void(GrfFile&)> edit;
    std::vector<ByteRange> changes;  // where the save may differ from the file
  };
  auto entry = [](size_t block) { return ByteRange{48 + 32 * block, 48 + 32 * block + 32}; };
  GrfFile loaded;
  ASSERT_TRUE(LoadBytes(loaded, framed));
  auto block = [&](size_t i) {
    // Widened to 64 bits before the size is added, so that the end cannot wrap. The offsets come
    // from an archive loaded once and left unedited; each case edits a fresh one.
    return ByteRange{loaded.blocks[i].fileOffset,
                     uint64_t{loaded.blocks[i].fileOffset} + loaded.blocks[i].size};
  };
  const uint32_t tableOffset = WordAt(framed, 20);
  // The ranges are also a statement about the header. Growing a block may change its directory
  // entry and add 13 bytes at the end, but not the file length word at 4, which is not listed.
  // Releasing a symbol may change that word, the symbol count at 12 and the table size at 16.
  const std::vector<Case> cases = {
      {"no edit", [](GrfFile&) {}, {}},
      {"a byte of a block changed in place",
       [](GrfFile& a) { a.blocks[1].MutableData()[3] ^= 0xFF; },
       {{block(1).from + 3, block(1).from + 4}}},
      {"a block that grew goes after the file's end",
       [](GrfFile& a) { a.blocks[0].SetData(Bytes("longer values").data(), 13); },
       {entry(0), {framed.size(), framed.size() + 13}}},
      {"a block that shrank stays where it was",
       [](GrfFile& a) { a.blocks[2].SetData(Bytes("tree").data(), 4); },
       {entry(2), block(2)}},
      {"a released symbol: the table is rewritten where it was",
       [](GrfFile& a) { a.ReleaseSymbol("tree"); },
       {{4, 8}, {12, 20}, {tableOffset, tableEnd}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GrfFile archive;
    ASSERT_TRUE(LoadBytes(archive, framed));
    c.edit(archive);
    std::vector<uint8_t> saved;
    ASSERT_TRUE(archive.SaveToMemory(saved));
    bool any = false;
    EXPECT_EQ(ChangeOutside(framed, saved, c.changes, any), -1);
    // Without this, a save that dropped the edit would pass the check above. For the case with no
    // edit it demands that not one byte differs.
    EXPECT_EQ(any, !c.changes.empty());
    GrfFile reloaded;
    ASSERT_TRUE(LoadBytes(reloaded, saved)) << reloaded.loadError;
    ASSERT_EQ(reloaded.blocks.size(), archive.blocks.size());
    for (size_t i = 0; i < archive.blocks.size(); ++i) {
      EXPECT_EQ(BlockText(&reloaded.blocks[i]), BlockText(&archive.blocks[i]));
    }
    ASSERT_EQ(reloaded.symbols.size(), archive.symbols.size());
    for (size_t i = 0; i < archive.symbols.size(); ++i) {
      EXPECT_EQ(reloaded.symbols[i].text, archive.symbols[i].text);
      EXPECT_EQ(reloaded.symbols[i].padding, archive.symbols[i].padding);
    }
    // The file written is the bytes in memory.
    ASSERT_TRUE(archive.Save("framed.grf"));
    std::vector<uint8_t> file;
    ASSERT_TRUE(ReadFileBytes("framed.grf", file));
    EXPECT_TRUE(file == saved);
  }
}

// A block whose bytes lie under the directory, or inside another block's, cannot change in
// place: it moves, and the part it shared keeps its bytes.
TEST(GrfSave, BytesSharedByTwoPartsAreNeverOverwritten) {
  GrfBuilder builder;
  builder.AddBlock("outer", Bytes("abcdefgh"));
  builder.AddBlock("inner", Bytes("cdef"));
  std::vector<uint8_t> bytes = builder.Bytes();
  const uint32_t outer = WordAt(bytes, 48 + 8);
  // Offset 88 is the data offset in the second directory entry. The size stays 4, so the block
  // reads "cdef", and the 4 bytes it had before remain in the file with no block naming them.
  PatchU32(bytes, 48 + 32 + 8, outer + 2);  // inner now reads "cdef" inside outer
  GrfFile archive;
  ASSERT_TRUE(LoadBytes(archive, bytes));
  std::vector<uint8_t> saved;
  ASSERT_TRUE(archive.SaveToMemory(saved));
  EXPECT_TRUE(saved == bytes);

  archive.blocks[1].MutableData()[0] = 'X';
  ASSERT_TRUE(archive.SaveToMemory(saved));
  GrfFile reloaded;
  ASSERT_TRUE(LoadBytes(reloaded, saved));
  EXPECT_EQ(BlockText(&reloaded.blocks[0]), "abcdefgh");
  EXPECT_EQ(BlockText(&reloaded.blocks[1]), "Xdef");
  // The changed block went to the end of the file, after the bytes nothing refers to; those are
  // not reused.
  EXPECT_EQ(reloaded.blocks[1].fileOffset, bytes.size());

  // A new block grows the directory over the first block's bytes, which move.
  archive.AddBlock("third");
  ASSERT_TRUE(archive.SaveToMemory(saved));
  ASSERT_TRUE(LoadBytes(reloaded, saved)) << reloaded.loadError;
  EXPECT_EQ(BlockText(&reloaded.blocks[0]), "abcdefgh");
  EXPECT_EQ(BlockText(&reloaded.blocks[1]), "Xdef");
}

TEST(GrfSave, FailsWhenTheFileCannotBeCreated) {
  GrfFile archive;
  // Save does not create a missing directory.
  EXPECT_FALSE(archive.Save("no-such-directory/out.grf"));
}

// A full disk leaves the earlier archive byte for byte, with no temporary file beside it.
TEST(GrfSave, AFullDiskKeepsTheEarlierFile) {
  GrfBuilder builder;
  AddThreeBlocks(builder);
  WriteFile("full-disk/out.grf", "the earlier archive");
  // The header alone has 48 bytes, so a limit of 16 stops the save partway. The limit outlives the
  // call and has to be set back before other tests save; EXPECT rather than ASSERT on the save
  // lets the test reach that line even when the check fails.
  SetSafeFileWriteLimit(16);
  EXPECT_FALSE(builder.Archive().Save("full-disk/out.grf"));
  SetSafeFileWriteLimit(-1);
  EXPECT_EQ(ReadFile("full-disk/out.grf"), "the earlier archive");
  EXPECT_TRUE(HiddenEntries("full-disk").empty());
}

// Every way the bytes can run short or a count can claim too much: a failed load, no crash, an
// empty archive.
TEST(GrfLoad, TruncatedFilesAndOverlongCountsFail) {
  std::vector<uint8_t> good = ThreeBlocks();
  GrfFile archive;
  // Every shorter length has to fail, down to a file that lacks only its last byte. Length 0 also
  // passes an empty vector's data(), which may be null.
  for (size_t length = 0; length < good.size(); ++length) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + length);
    EXPECT_FALSE(LoadBytes(archive, cut)) << "length " << length;
    EXPECT_TRUE(archive.blocks.empty() && archive.symbols.empty()) << "length " << length;
  }

  uint32_t tableOffset = WordAt(good, 20);
  uint32_t firstData = 48 + 32 * 3;
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  } cases[] = {
      {"block count", 8, static_cast<uint32_t>((good.size() - 48) / 32 + 1)},
      {"huge block count", 8, 0xFFFFFFFF},
      {"symbol count", 12, 5},
      {"huge symbol count", 12, 0x40000000},
      {"symbol table offset", 20, static_cast<uint32_t>(good.size()) + 1},
      {"block offset past the end", 48 + 8, static_cast<uint32_t>(good.size())},
      {"block offset wraps", 48 + 8, 0xFFFFFFFE},
      {"block size", 48 + 12, static_cast<uint32_t>(good.size())},
      {"huge block size", 48 + 12, 0xFFFFFFFF},
      {"symbol length", tableOffset + 4, 0x7FFFFFF0},
      {"last symbol length", good.size() - 5 - 8, 6},
  };
  ASSERT_EQ(WordAt(good, 48 + 8), firstData);
  ASSERT_EQ(WordAt(good, good.size() - 5 - 8), 5u);  // "tree" and its zero
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    PatchU32(bad, c.offset, c.value);
    EXPECT_FALSE(LoadBytes(archive, bad)) << c.what;
    EXPECT_TRUE(archive.blocks.empty() && archive.symbols.empty()) << c.what;
    EXPECT_FALSE(archive.loadError.empty()) << c.what;
  }
}

TEST(GrfEdit, AddSymbolCountsUsesAndInsertsInByteOrder) {
  // After a reset the handles run 0xAF0010, 0xAF0020 and so on, in the order symbols are first
  // added and not in the order they are stored.
  ResetSymbolHandleCounter();
  GrfFile archive;
  int32_t b = archive.AddSymbol("b");
  EXPECT_EQ(b, 0xAF0010);
  EXPECT_EQ(archive.AddSymbol("B"), 0xAF0020);
  EXPECT_EQ(archive.AddSymbol("a"), 0xAF0030);
  // Adding a text that exists returns its handle and raises the use count to 2, so it takes the
  // two releases below to remove it.
  EXPECT_EQ(archive.AddSymbol("b"), b);
  ASSERT_EQ(archive.symbols.size(), 3u);
  EXPECT_EQ(archive.symbols[0].text, "B");
  EXPECT_EQ(archive.symbols[1].text, "a");
  EXPECT_EQ(archive.symbols[2].text, "b");
  EXPECT_EQ(archive.symbols[2].useCount, 2);

  int32_t c = archive.AddSymbol("c");
  archive.ReleaseSymbol("c");
  EXPECT_EQ(archive.FindSymbol("c"), -1);
  EXPECT_EQ(archive.SymbolText(c), nullptr);
  archive.ReleaseSymbol("c");  // already gone: nothing happens
  EXPECT_EQ(archive.symbols.size(), 3u);

  archive.ReleaseSymbolHandle(b);
  EXPECT_EQ(archive.symbols[2].useCount, 1);
  archive.ReleaseSymbolHandle(b);
  EXPECT_EQ(archive.FindSymbol("b"), -1);
  EXPECT_EQ(archive.FindSymbol("a"), 0xAF0030);
}

TEST(GrfEdit, MutableDataIsACopyOfItsOwnThatNoOtherBlockSees) {
  GrfBuilder builder;
  builder.AddBlock("a", Bytes("abc"));
  std::vector<uint8_t> file = builder.Bytes();
  GrfFile archive;
  ASSERT_TRUE(archive.LoadFromMemory(file.data(), file.size(), "a.grf"));
  GrfBlock& block = archive.blocks[0];
  const uint8_t* loaded = block.data;
  uint8_t* bytes = block.MutableData();
  EXPECT_NE(bytes, loaded);  // loaded bytes live in the one buffer of the file
  bytes[0] = 'x';
  EXPECT_EQ(BlockText(&block), "xbc");
  EXPECT_EQ(block.MutableData(), bytes);  // made once

  // Copying a block does not copy its bytes, so the first write through either copy must give that
  // copy bytes of its own; otherwise the 'y' would show up in both.
  GrfBlock copy = block;  // shares the bytes until one of them changes them
  copy.MutableData()[1] = 'y';
  EXPECT_EQ(BlockText(&copy), "xyc");
  EXPECT_EQ(BlockText(&block), "xbc");
  GrfBlock empty;
  EXPECT_EQ(empty.MutableData(), nullptr);
}

TEST(GrfEdit, AddBlockRenameAndFreeBlock) {
  ResetSymbolHandleCounter();
  GrfFile archive;
  uint32_t first = archive.AddBlock("rock").handle;
  EXPECT_EQ(first, 0x80000000u);
  archive.blocks[0].SetData(reinterpret_cast<const uint8_t*>("abc"), 3);
  uint32_t second = archive.AddBlock("stone").handle;
  EXPECT_EQ(second, 0x80000001u);
  EXPECT_EQ(archive.FindBlockHandle("stone"), static_cast<int32_t>(second));

  // Renaming lets go of the old name, and as no other block uses "stone" the symbol disappears.
  archive.GetBlock(second)->Rename("pebble");
  EXPECT_EQ(archive.FindBlockHandle("stone"), -1);
  EXPECT_EQ(archive.FindSymbol("stone"), -1);
  EXPECT_EQ(archive.FindBlockHandle("pebble"), static_cast<int32_t>(second));
  archive.GetBlock(second)->Rename("pebble");  // same name: nothing changes
  EXPECT_EQ(archive.symbols.size(), 2u);

  // Freeing empties the slot but keeps it in the list, so the handles of later blocks still match
  // their indexes.
  archive.FreeBlock(first);
  EXPECT_EQ(archive.blocks[0].type, kGrfFreeBlock);
  EXPECT_EQ(archive.blocks[0].size, 0u);
  EXPECT_EQ(archive.blocks[0].data, nullptr);
  archive.FreeBlock(0x12345);  // no such block

  // The free slot is reused; its old name is released.
  GrfBlock& reused = archive.AddBlock("boulder");
  EXPECT_EQ(&reused, &archive.blocks[0]);
  EXPECT_EQ(reused.handle, first);
  EXPECT_EQ(archive.FindSymbol("rock"), -1);
  EXPECT_EQ(archive.FindBlockHandle("boulder"), static_cast<int32_t>(first));
}

// The indexes against the linear scans they stand for, across random edits of an archive
// loaded with duplicate texts and handles.
TEST(GrfEdit, IndexesAgreeWithLinearScansAcrossEdits) {
  const char* names[] = {"a", "b", "c", "d", "e", "A"};
  ByteWriter file;
  file.U32(kGrfMagic).U32(0).U32(4).U32(6).U32(0).U32(48 + 4 * 32).Zeros(24);
  // Blocks 0 and 2 share a name symbol. Among the symbols, the text "b" stands under 0x5 and 0x6,
  // while 0x5 and 0xAF0020 each carry two texts. 0xAF0020 is also the second handle the counter
  // gives after a reset, so added symbols can meet loaded ones.
  const uint32_t blockNames[] = {0xAF0020, 0x5, 0xAF0020, 0x6};
  for (uint32_t i = 0; i < 4; ++i) file.U32(blockNames[i]).Zeros(20).U32(0).U32(i);
  const int32_t handles[] = {0x5, 0xAF0020, 0x5, 0x6, 0x7, 0xAF0020};
  const char* texts[] = {"b", "a", "c", "b", "d", "e"};
  for (int i = 0; i < 6; ++i) file.U32(handles[i]).U32(2).U32(2).CString(texts[i]);

  ResetSymbolHandleCounter();
  GrfFile archive;
  ASSERT_TRUE(LoadBytes(archive, file.bytes));
  // A fixed seed: mt19937 gives the same numbers everywhere, so a failing step number can be
  // reproduced.
  std::mt19937 random(7);
  for (int step = 0; step < 3000; ++step) {
    const char* name = names[random() % 6];
    switch (random() % 6) {
      case 0:
        archive.AddSymbol(name);
        break;
      case 1:
        archive.ReleaseSymbol(name);
        break;
      case 2:
        // The remainder by a size of 0 would be undefined, and releases can empty the table. The
        // blocks below get the same check.
        if (!archive.symbols.empty()) {
          archive.ReleaseSymbolHandle(archive.symbols[random() % archive.symbols.size()].handle);
        }
        break;
      case 3:
        archive.AddBlock(name);
        break;
      case 4:
        // The archive starts with four blocks, so handles 4 to 7 at first name none and the call
        // must do nothing.
        archive.FreeBlock(static_cast<uint32_t>(random() % 8));
        break;
      case 5:
        if (!archive.blocks.empty()) archive.blocks[random() % archive.blocks.size()].Rename(name);
        break;
    }
    for (const char* wanted : names) {
      int32_t symbol = -1;
      for (const GrfSymbol& s : archive.symbols) {
        if (s.text == wanted) {
          symbol = s.handle;
          break;
        }
      }
      ASSERT_EQ(archive.FindSymbol(wanted), symbol) << "step " << step << " " << wanted;
      int32_t block = -1;
      for (const GrfBlock& b : archive.blocks) {
        // Without the check for -1, a name with no symbol would be compared as 0xFFFFFFFF. Free
        // blocks are not skipped: they keep their name symbol until the slot is reused, and the
        // lookup has to find them as this scan does.
        if (symbol != -1 && b.nameSymbol == static_cast<uint32_t>(symbol)) {
          block = static_cast<int32_t>(b.handle);
          break;
        }
      }
      ASSERT_EQ(archive.FindBlockHandle(wanted), block) << "step " << step << " " << wanted;
    }
    for (const GrfSymbol& s : archive.symbols) {
      const char* text = nullptr;
      for (const GrfSymbol& t : archive.symbols) {
        if (t.handle == s.handle) {
          text = t.text.c_str();
          break;
        }
      }
      // Compares pointers, not texts: SymbolText has to return the text stored in the first symbol
      // with that handle, so a copy, or an equal text from another symbol, fails.
      ASSERT_EQ(archive.SymbolText(s.handle), text) << "step " << step;
    }
  }
}

}  // namespace
