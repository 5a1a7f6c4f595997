// Seeds for the registry target: a settings file and the Wine registry's entries of the game's key.
#include <string>

#include "levelkit/levelkit.h"
#include "seeds.h"

namespace {

// Writes three sample texts for the registry target: a settings file, a registry file and a bare
// registry entry. Constructing gRegistrySeeds registers the writer at static initialisation, and
// the seed program later calls it with the target's folder.
bool WriteText(const std::string& path, const std::string& text) {
  return WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The value seed needs no header or key line, since the target also parses its input behind its
// own. Once unescaped, its text reads E:\data "x"\.
bool WriteRegistrySeeds(const std::string& folder) {
  return WriteText(folder + "/settings",
                   "[General]\nwindow=1\n\n[SOFTWARE\\Quellmark\\Veldmoor]\n"
                   "Data Drive=/media/disc/\nInstalled Directory=/opt/game/\n") &&
         WriteText(folder + "/system.reg",
                   "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
                   "[Software\\\\Quellmark\\\\Veldmoor] 1600000000\n#time=1d6f\n"
                   "\"Data Drive\"=\"D:\\\\\"\n"
                   "\"Installed Directory\"=str(2):\"C:\\\\Games\\\\Veldmoor\\\\\"\n"
                   "\"Version\"=dword:00000082\n"
                   "\"Path\"=hex(2):44,00,3a,00,5c,00,\\\n  00,00\n") &&
         WriteText(folder + "/value", "\"Data Drive\"=\"E:\\\\data \\\"x\\\"\\\\\"\n");
}

const SeedWriter gRegistrySeeds("registry_fuzz", WriteRegistrySeeds);

}  // namespace
