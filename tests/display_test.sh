#!/usr/bin/env bash
# CTest's launcher for the test programs labelled "display": each test process gets a virtual X
# server of its own (with_xvfb.sh). Listing the tests needs none.
set -euo pipefail
for argument in "$@"; do
  [[ "$argument" != --gtest_list_tests ]] || exec "$@"
done
exec "$(dirname "$0")/e2e/with_xvfb.sh" "$@"
