// The level load that the scene and heights subcommands share.
#include <unistd.h>

#include <cstdio>

#include "inspect.h"
#include "level/level.h"

namespace {

// The object loader's progress lines go to standard output, which carries the JSON here: they
// are sent to standard error while the level loads.
class StdoutToStderr {
 public:
  StdoutToStderr() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    if (saved_ >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  ~StdoutToStderr() {
    std::fputc('\n', stdout);  // ends the last progress line, which a later message would join
    std::fflush(stdout);
    if (saved_ < 0) return;
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  StdoutToStderr(const StdoutToStderr&) = delete;
  StdoutToStderr& operator=(const StdoutToStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

bool LoadLevelHeadless(const LevelOptions& options, HeadlessPlatform& platform) {
  std::string grfBeside, pidBeside;
  LevelFilesBeside(options.swpPath, grfBeside, pidBeside);
  size_t slash = grfBeside.find_last_of('/');
  std::string name = grfBeside.substr(slash == std::string::npos ? 0 : slash + 1);
  SetLevelFiles(name.substr(0, name.size() - 4),  // without ".grf"
                options.grfPath, options.pidPath, options.swpPath);

  platform.echoBoxesToStderr = true;
  platform.echoProgram = "veldview-inspect";
  SetPlatform(&platform);
  StdoutToStderr redirect;
  return InitModels();
}

void ReleaseLevelHeadless() {
  KillModels();
  SetPlatform(nullptr);
}
