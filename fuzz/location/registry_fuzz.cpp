// The settings file and the Wine registry text, as any bytes a damaged file may hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "location/location.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const char key[] = "SOFTWARE\\Quellmark\\Veldmoor";
  std::string value;
  FindSettingsValue(bytes, key, "Data Drive", value);
  FindWineRegistryValue(bytes, key, "Data Drive", value);
  // The same bytes inside the game's key, so that every input reaches the value parser.
  const std::string inKey =
      "WINE REGISTRY Version 2\n[Software\\\\Quellmark\\\\Veldmoor]\n" + std::string(bytes);
  FindWineRegistryValue(inKey, key, "Data Drive", value);
  FindWineRegistryValue(inKey, key, "", value);
  return 0;
}
