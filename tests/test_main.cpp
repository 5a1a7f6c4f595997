// The main of every test program made with vv_test.
#include <gtest/gtest.h>

#include "test_folder.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RunTestsInTemporaryFolder();
}
