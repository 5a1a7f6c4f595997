// The seed writer: each fuzz target registers one function that writes its seed files, made by
// the project's own writers (WriteFileBytes of the level kit), into the target's corpus folder.
#pragma once

#include <string>

class SeedWriter {
 public:
  using Write = bool (*)(const std::string& folder);

  // target: the fuzz target's name, which is also its corpus folder's name.
  SeedWriter(const char* target, Write write);

  const char* target;
  Write write;
};
