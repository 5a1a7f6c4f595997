// The input of fuzz_pid_load: a 32-bit little-endian length L, L bytes of PID file, then the
// SWP file (the rest). A length past the end takes all that is there.
#pragma once

#include <cstdint>
#include <vector>

#include "levelkit/levelkit.h"

inline std::vector<uint8_t> PidFuzzInput(const std::vector<uint8_t>& pidFile,
                                         const std::vector<uint8_t>& swpFile) {
  ByteWriter input;
  input.U32(static_cast<uint32_t>(pidFile.size())).Bytes(pidFile).Bytes(swpFile);
  return input.bytes;
}
