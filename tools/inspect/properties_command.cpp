// veldview-inspect properties LEVEL.swp [--object ID | --entry N] [--grf G] [--pid P]: the
// property list of one region entry, or of every one, as JSON: each member's name, type and
// value in stored order, and the other entries that share the list (an edit of one changes all).
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "inspect.h"
#include "jsonwriter.h"
#include "level/level.h"
#include "platform/platform.h"
#include "scene/scene.h"

namespace {

int RunProperties(const std::vector<std::string>& args);

const InspectCommand gPropertiesCommand(
    "properties", "LEVEL.swp [--object ID | --entry N] [--grf G] [--pid P]",
    "loads the level and prints the property list of the object (or of every region entry) as "
    "JSON: each member's name, type and value in stored order, and the entries sharing the list",
    RunProperties);

// The names of the value types; a code the table does not know is written as its number.
const char* TypeName(int32_t type) {
  switch (static_cast<ValueType>(type)) {
    case ValueType::Bool:
      return "bool";
    case ValueType::Empty:
      return "empty";
    case ValueType::Int:
      return "int";
    case ValueType::Float:
      return "float";
    case ValueType::String:
      return "string";
    case ValueType::List:
      return "list";
  }
  return nullptr;
}

// The members of list value listIndex, in stored order; a member index outside the table is
// absent, as the scene build reads it. open holds the lists being written, so a list that
// contains itself is written as null the second time.
void WriteMembers(JsonWriter& json, int32_t listIndex, std::set<int32_t>& open) {
  open.insert(listIndex);
  json.BeginArray("properties");
  for (int32_t index : gValueTable.values[listIndex].members) {
    const Value* member = gValueTable.At(index);
    if (!member) continue;
    json.BeginObject();
    json.Field("name", member->name);
    if (const char* name = TypeName(member->type)) {
      json.Field("type", name);
    } else {
      json.Field("type", member->type);
    }
    json.Field("index", index);
    switch (static_cast<ValueType>(member->type)) {
      case ValueType::Bool:
        json.Field("value", member->boolValue);
        break;
      case ValueType::Int:
        json.Field("value", member->intValue);
        break;
      case ValueType::Float:
        json.Field("value", member->floatValue);
        break;
      case ValueType::String:
        json.Field("value", member->stringValue);
        break;
      case ValueType::List:
        if (open.count(index)) {
          json.Null("properties");
        } else {
          WriteMembers(json, index, open);
        }
        break;
      default:
        json.Null("value");
    }
    json.End();
  }
  json.End();
  open.erase(listIndex);
}

class EntryFacts {
 public:
  RegionEntry entry;
  int32_t id = 0;  // 0: the scene shows no object for it
};

void WriteEntry(JsonWriter& json, const EntryFacts& facts,
                const std::map<int32_t, std::vector<uint32_t>>& sharing) {
  const RegionEntry& e = facts.entry;
  json.BeginObject();
  json.Field("entry", e.index);
  if (facts.id) {
    json.Field("id", facts.id);
  } else {
    json.Null("id");
  }
  const char* name = grf.SymbolText(static_cast<int32_t>(e.nameSymbol));
  json.Field("name", name ? name : "");
  const Value* list = e.hasProperties ? gValueTable.At(e.propertiesIndex) : nullptr;
  if (!e.hasProperties) {
    json.Null("list");
  } else {
    json.Field("list", e.propertiesIndex);
  }
  json.BeginArray("shared_with");
  if (e.hasProperties) {
    for (uint32_t other : sharing.at(e.propertiesIndex)) {
      if (other != e.index) json.Field(nullptr, other);
    }
  }
  json.End();
  if (list && list->type == static_cast<int32_t>(ValueType::List)) {
    std::set<int32_t> open;
    WriteMembers(json, e.propertiesIndex, open);
  } else {
    json.BeginArray("properties");
    json.End();
  }
  json.End();
}

// The ids of the objects the scene shows, by their entry.
std::map<uint32_t, int32_t> IdsByEntry() {
  std::map<uint32_t, int32_t> ids;
  for (const SceneObject* object : gSceneObjects) ids[object->regionIndex] = object->id;
  for (const auto& [key, layer] : gTerrainLayers) {
    for (const SceneObject* object : layer) ids[object->regionIndex] = object->id;
  }
  return ids;
}

int RunProperties(const std::vector<std::string>& args) {
  LevelOptions options;
  std::string error;
  const std::vector<OptionRule> rules = {{"--object", true}, {"--entry", true}};
  if (!ParseLevelOptions(args, rules, kGrfAndPidOptions, 1, options, error)) {
    return InspectUsageError(gPropertiesCommand, error);
  }
  const CommandLine& line = options.line;
  if (line.Has("--object") && line.Has("--entry")) {
    return InspectUsageError(gPropertiesCommand, "give --object ID or --entry N, not both");
  }
  int32_t wanted = -1;
  const std::string option = line.Has("--object") ? "--object" : "--entry";
  if (line.Has(option) && !ParseIndex(line.Value(option), wanted)) {
    return InspectUsageError(gPropertiesCommand,
                             option + " needs a whole number, not '" + line.Value(option) + "'");
  }
  if (!LevelSwpReadable(options)) return kExitFailure;

  HeadlessPlatform platform;
  const bool loaded = LoadLevelHeadless(options, platform);
  const GrfBlock* region = grf.FindBlock(".region");
  std::vector<EntryFacts> entries(region ? RegionEntryCount(*region) : 0);
  std::map<int32_t, std::vector<uint32_t>> sharing;
  const std::map<uint32_t, int32_t> ids = IdsByEntry();
  for (uint32_t i = 0; i < entries.size(); ++i) {
    ReadRegionEntry(*region, i, entries[i].entry);
    auto id = ids.find(i);
    if (id != ids.end()) entries[i].id = id->second;
    if (entries[i].entry.hasProperties) sharing[entries[i].entry.propertiesIndex].push_back(i);
  }

  int status = loaded ? 0 : InspectFailure("the level did not load completely");
  JsonWriter json;
  json.BeginObject();
  json.Field("level", gLevelName);
  json.BeginArray("objects");
  bool found = wanted < 0;
  for (const EntryFacts& facts : entries) {
    const bool chosen =
        wanted < 0 || (option == "--object" ? facts.id == wanted
                                            : facts.entry.index == static_cast<uint32_t>(wanted));
    if (!chosen) continue;
    WriteEntry(json, facts, sharing);
    found = true;
  }
  json.End();
  json.End();
  if (status == 0 && !found) {
    status = option == "--object"
                 ? InspectFailure("--object %d: no object %d in the scene", wanted, wanted)
                 : InspectFailure("--entry %d: the level has no entry %d (it has %zu)", wanted,
                                  wanted, entries.size());
  }
  if (status == 0) std::printf("%s\n", json.out.c_str());
  ReleaseLevelHeadless();
  return status;
}

}  // namespace
