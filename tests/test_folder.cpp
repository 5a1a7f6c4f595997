#include "test_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char kFolderVariable[] = "VV_TEST_FOLDER";

}  // namespace

int RunTestsInTemporaryFolder() {
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // The child of a death test in the threadsafe style starts again in the folder the program
  // started in; it goes back into its parent's, which the environment names.
  if (!GTEST_FLAG_GET(internal_run_death_test).empty()) {
    const char* parent = std::getenv(kFolderVariable);
    if (parent && chdir(parent) != 0) return 1;
    return RUN_ALL_TESTS();
  }

  std::error_code error;
  std::string folder = (std::filesystem::temp_directory_path(error) / "veldview_test_XXXXXX");
  if (error || !mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) {
    std::perror("test: cannot make a temporary working folder");
    return 1;
  }
  setenv(kFolderVariable, folder.c_str(), 1);
  int result = RUN_ALL_TESTS();
  if (chdir("/") == 0 && result == 0) {
    std::filesystem::remove_all(folder, error);
  } else {
    std::fprintf(stderr, "test: the files of this run are kept in %s\n", folder.c_str());
  }
  return result;
}
