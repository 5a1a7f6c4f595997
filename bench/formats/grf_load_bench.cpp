// GrfFile::Load of a large generated archive against reading the same file into memory in one
// call. The "ratio" counter is Load time over raw read time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "formats/formats.h"
#include "levelkit/levelkit.h"

namespace {

constexpr int kBlockCount = 50000;

// The archive's file name in storage that outlives every static object: the exit handler that
// removes the file runs after the path string below has been destroyed.
char gArchiveName[] = "/tmp/veldview-bench-XXXXXX.grf";

// A level-like archive of 50 000 blocks of 600 to 1599 bytes (about 55 MB), each with its own
// path-like name, written once to a temporary file.
const std::string& ArchivePath() {
  static std::string path = [] {
    char* name = gArchiveName;
    int fd = mkstemps(name, 4);
    if (fd < 0) return std::string();
    close(fd);
    GrfBuilder builder;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < kBlockCount; ++i) {
      bytes.assign(600 + (i * 7919) % 1000, static_cast<uint8_t>(i));
      char blockName[64];
      std::snprintf(blockName, sizeof blockName, "objects\\region%02d\\props\\crate_%05d", i % 40,
                    i);
      builder.AddBlock(blockName, bytes, i % 5 == 0 ? kGrfMainBlock : 1);
    }
    std::atexit([] { std::remove(gArchiveName); });
    if (!builder.Save(name)) return std::string();
    return std::string(name);
  }();
  return path;
}

// The baseline: the whole file into a fresh buffer with one read.
bool ReadWholeFile(const char* path, size_t& size) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0;
  size = ok ? static_cast<size_t>(info.st_size) : 0;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
  ok = ok && read(fd, buffer.get(), size) == static_cast<ssize_t>(size);
  benchmark::DoNotOptimize(buffer.get());
  close(fd);
  return ok;
}

double SecondsOf(const std::chrono::steady_clock::duration& elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

void BM_GrfLoadAgainstRawRead(benchmark::State& state) {
  const std::string& path = ArchivePath();
  if (path.empty()) {
    state.SkipWithError("cannot write the archive");
    return;
  }
  GrfFile archive;
  double readSeconds = 0, loadSeconds = 0;
  size_t fileSize = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!ReadWholeFile(path.c_str(), fileSize)) {
      state.SkipWithError("cannot read the archive");
      return;
    }
    auto read = std::chrono::steady_clock::now();
    if (!archive.Load(path.c_str())) {
      state.SkipWithError(archive.loadError.c_str());
      return;
    }
    auto loaded = std::chrono::steady_clock::now();
    readSeconds += SecondsOf(read - start);
    loadSeconds += SecondsOf(loaded - read);
    state.SetIterationTime(SecondsOf(loaded - read));
  }
  if (archive.blocks.size() != kBlockCount) state.SkipWithError("wrong block count");
  state.counters["ratio"] = loadSeconds / readSeconds;
  state.counters["read_ms"] = 1000 * readSeconds / state.iterations();
  state.counters["load_ms"] = 1000 * loadSeconds / state.iterations();
  state.counters["file_MB"] = fileSize / 1e6;
  state.counters["blocks"] = static_cast<double>(archive.blocks.size());
}
BENCHMARK(BM_GrfLoadAgainstRawRead)->UseManualTime()->Unit(benchmark::kMillisecond);

// The lookups a level load makes, once per placed object, on the loaded archive.
void BM_GrfFindBlock(benchmark::State& state) {
  GrfFile archive;
  if (ArchivePath().empty() || !archive.Load(ArchivePath().c_str())) {
    state.SkipWithError("cannot load the archive");
    return;
  }
  int i = 0;
  char name[64];
  for (auto _ : state) {
    std::snprintf(name, sizeof name, "objects\\region%02d\\props\\crate_%05d", i % 40, i);
    benchmark::DoNotOptimize(archive.FindBlock(name));
    i = (i + 7) % kBlockCount;
  }
}
BENCHMARK(BM_GrfFindBlock);

}  // namespace
