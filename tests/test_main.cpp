// The main of every test program: the tests run in a temporary folder of their own, so that the
// logs and files they write never land in the tree. The folder is removed when they pass and kept
// (its path printed) when one fails. Its name holds no '-', which level paths treat specially.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  std::error_code error;
  std::string folder = (std::filesystem::temp_directory_path(error) / "veldview_test_XXXXXX");
  if (error || !mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) {
    std::perror("test: cannot make a temporary working folder");
    return 1;
  }
  int result = RUN_ALL_TESTS();
  if (chdir("/") == 0 && result == 0) {
    std::filesystem::remove_all(folder, error);
  } else {
    std::fprintf(stderr, "test: the files of this run are kept in %s\n", folder.c_str());
  }
  return result;
}
