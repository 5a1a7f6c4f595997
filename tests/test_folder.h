// Test programs run their tests in a temporary folder of their own, so that the logs and files
// they write never land in the tree.
#pragma once

// Runs the tests (after InitGoogleTest) in a new temporary working folder and returns what
// RUN_ALL_TESTS returned. The folder is removed when they pass and kept, its path printed, when
// one fails.
int RunTestsInTemporaryFolder();
