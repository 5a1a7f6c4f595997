// fuzz-seeds CORPUSDIR: writes every registered target's seeds into CORPUSDIR/<target>/.
#include "seeds.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Collects the writers that constructors register during static initialisation, then runs each one
// in its own folder under the corpus path.
std::vector<const SeedWriter*>& Writers() {
  // Local to the function, so that it exists at the first registration, whichever source file is
  // initialised first.
  static std::vector<const SeedWriter*> writers;
  return writers;
}

bool MakeFolder(const std::string& path) {
  return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

SeedWriter::SeedWriter(const char* target, Write write) : target(target), write(write) {
  // Only the address is kept, so a writer has to live until main has run it.
  Writers().push_back(this);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz-seeds CORPUSDIR\n");
    return 2;
  }
  std::string corpus = argv[1];
  if (!MakeFolder(corpus)) {
    std::fprintf(stderr, "fuzz-seeds: cannot create %s: %s\n", corpus.c_str(),
                 std::strerror(errno));
    return 1;
  }
  int failures = 0;
  // A failed target is reported and counted without stopping the others; the exit code is then 1.
  for (const SeedWriter* writer : Writers()) {
    std::string folder = corpus + "/" + writer->target;
    if (!MakeFolder(folder) || !writer->write(folder)) {
      std::fprintf(stderr, "fuzz-seeds: cannot write the seeds of %s\n", writer->target);
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
