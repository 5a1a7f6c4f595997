// veldview-inspect diff LEVEL.swp OTHER.grf [--grf G] [--json]: what changed between the level's
// GRF archive and another version of it, in the edit operations' terms: objects added, deleted,
// moved, turned, scaled, properties set, added or removed (by entry and name), then the blocks
// that are not objects. Exit status 0: the same, 1: they differ, 2: trouble.
//
// Entries are paired in order: first those whose every field is the same (unique ones, in the
// longest run that keeps their order), then, between those, entries of the same geometry and
// name, which are the changed ones; the rest were deleted or added.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "edit/edit.h"
#include "formats/formats.h"
#include "inspect.h"
#include "jsonwriter.h"
#include "scene/scene.h"

namespace {

constexpr int kExitSame = 0, kExitDiffer = 1, kExitTrouble = 2;

int RunDiff(const std::vector<std::string>& args);

const InspectCommand gDiffCommand(
    "diff", "LEVEL.swp OTHER.grf [--grf G] [--json]",
    "compares the level's GRF archive with another version of it and prints each change as an "
    "edit makes it (objects added, deleted, moved, turned, scaled, properties set, added, "
    "removed; then other blocks); exit status 0 same, 1 different, 2 trouble",
    RunDiff);

// One version of the level: its archive, value table and region entries.
class Version {
 public:
  GrfFile archive;
  ValueTable table;
  std::vector<RegionEntry> entries;
  std::vector<std::string> names;

  bool Load(const std::string& path, std::string& error) {
    if (!archive.Load(path.c_str())) {
      error = path + ": " + LoadReason(archive.loadError);
      return false;
    }
    if (const GrfBlock* values = archive.FindBlock(".valuetable")) {
      table.LoadBlock(values->data, values->size);
    }
    const GrfBlock* region = archive.FindBlock(".region");
    entries.resize(region ? RegionEntryCount(*region) : 0);
    for (uint32_t i = 0; i < entries.size(); ++i) {
      ReadRegionEntry(*region, i, entries[i]);
      const char* name = archive.SymbolText(static_cast<int32_t>(entries[i].nameSymbol));
      names.push_back(name ? name : "");
    }
    return true;
  }

  // Same geometry and name: the entry an edit of placement or properties leaves.
  std::string LooseKey(uint32_t i) const {
    return std::to_string(entries[i].objectHandle) + '\0' + names[i];
  }
  // Every field the same.
  std::string StrictKey(uint32_t i) const {
    const RegionEntry& e = entries[i];
    const float fields[] = {e.position.x, e.position.y, e.position.z, e.rotation.x,
                            e.rotation.y, e.rotation.z, e.scale};
    std::string key = LooseKey(i) + '\0';
    key.append(reinterpret_cast<const char*>(fields), sizeof fields);
    return key + std::to_string(e.propertiesIndex) + ' ' + std::to_string(e.hasProperties);
  }
  // The members of the entry's property list, in stored order (absent ones left out).
  std::vector<const Value*> Properties(uint32_t i) const {
    std::vector<const Value*> members;
    const RegionEntry& e = entries[i];
    const Value* list = e.hasProperties ? table.At(e.propertiesIndex) : nullptr;
    if (!list || list->type != static_cast<int32_t>(ValueType::List)) return members;
    for (int32_t index : list->members) {
      if (const Value* member = table.At(index)) members.push_back(member);
    }
    return members;
  }
};

// ---- Pairing ----------------------------------------------------------------------------------

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// The pairs of entries in [a0, a1) and [b0, b1) whose keys are equal and unique on both sides,
// thinned to the longest run increasing on both sides.
Pairs UniquePairs(const Version& a, const Version& b, uint32_t a0, uint32_t a1, uint32_t b0,
                  uint32_t b1) {
  std::map<std::string, std::pair<int, uint32_t>> inA, inB;  // count, last index
  for (uint32_t i = a0; i < a1; ++i) {
    auto& slot = inA[a.StrictKey(i)];
    slot = {slot.first + 1, i};
  }
  for (uint32_t j = b0; j < b1; ++j) {
    auto& slot = inB[b.StrictKey(j)];
    slot = {slot.first + 1, j};
  }
  Pairs candidates;
  for (uint32_t i = a0; i < a1; ++i) {
    const auto& x = inA[a.StrictKey(i)];
    auto y = inB.find(a.StrictKey(i));
    if (x.first == 1 && y != inB.end() && y->second.first == 1) {
      candidates.emplace_back(i, y->second.second);
    }
  }
  // Longest increasing run of the b indices (patience sorting).
  std::vector<size_t> tails, previous(candidates.size());
  for (size_t k = 0; k < candidates.size(); ++k) {
    auto at =
        std::lower_bound(tails.begin(), tails.end(), candidates[k].second,
                         [&](size_t t, uint32_t value) { return candidates[t].second < value; });
    previous[k] = at == tails.begin() ? SIZE_MAX : *(at - 1);
    if (at == tails.end()) {
      tails.push_back(k);
    } else {
      *at = k;
    }
  }
  Pairs run;
  for (size_t k = tails.empty() ? SIZE_MAX : tails.back(); k != SIZE_MAX; k = previous[k]) {
    run.push_back(candidates[k]);
  }
  std::reverse(run.begin(), run.end());
  return run;
}

// Entries of the same geometry and name, in order, within a stretch between unchanged ones: each
// entry of a with the first one of b after the last paired.
void LoosePairs(const Version& a, const Version& b, uint32_t a0, uint32_t a1, uint32_t b0,
                uint32_t b1, Pairs& pairs) {
  std::map<std::string, std::vector<uint32_t>> inB;
  for (uint32_t j = b0; j < b1; ++j) inB[b.LooseKey(j)].push_back(j);
  uint32_t next = b0;
  for (uint32_t i = a0; i < a1; ++i) {
    auto found = inB.find(a.LooseKey(i));
    if (found == inB.end()) continue;
    auto at = std::lower_bound(found->second.begin(), found->second.end(), next);
    if (at == found->second.end()) continue;
    pairs.emplace_back(i, *at);
    next = *at + 1;
  }
}

Pairs PairEntries(const Version& a, const Version& b) {
  const uint32_t n = static_cast<uint32_t>(a.entries.size());
  const uint32_t m = static_cast<uint32_t>(b.entries.size());
  Pairs anchors = UniquePairs(a, b, 0, n, 0, m);
  anchors.emplace_back(n, m);  // the end
  Pairs pairs;
  uint32_t a0 = 0, b0 = 0;
  for (const auto& [i, j] : anchors) {
    LoosePairs(a, b, a0, i, b0, j, pairs);
    if (i < n) pairs.emplace_back(i, j);
    a0 = i + 1;
    b0 = j + 1;
  }
  return pairs;
}

// ---- Changes ----------------------------------------------------------------------------------

class Change {
 public:
  std::string kind;  // "moved", "property set", "block changed", ...
  int64_t entry = -1, otherEntry = -1;
  std::string name;      // of the object or the block
  std::string property;  // the property changes'
  Vector3 oldVector, newVector;
  float oldNumber = 0, newNumber = 0;
  const Value* oldValue = nullptr;
  const Value* newValue = nullptr;
  uint32_t oldSize = 0, newSize = 0;
};

Change NewChange(const char* kind, int64_t entry, int64_t otherEntry, const std::string& name) {
  Change change;
  change.kind = kind;
  change.entry = entry;
  change.otherEntry = otherEntry;
  change.name = name;
  return change;
}

bool SameBits(float x, float y) {
  return std::memcmp(&x, &y, sizeof x) == 0;
}

bool SameBits(const Vector3& x, const Vector3& y) {
  return SameBits(x.x, y.x) && SameBits(x.y, y.y) && SameBits(x.z, y.z);
}

bool SameValue(const ValueTable& ta, const Value& x, const ValueTable& tb, const Value& y,
               int depth = 0) {
  if (x.type != y.type) return false;
  switch (static_cast<ValueType>(x.type)) {
    case ValueType::Bool:
      return x.boolValue == y.boolValue;
    case ValueType::Int:
      return x.intValue == y.intValue;
    case ValueType::Float:
      return SameBits(x.floatValue, y.floatValue);
    case ValueType::String:
      return x.stringValue == y.stringValue;
    case ValueType::List:
      if (x.members.size() != y.members.size()) return false;
      if (depth > 8) return x.members == y.members;  // a list that holds itself
      for (size_t k = 0; k < x.members.size(); ++k) {
        const Value* mx = ta.At(x.members[k]);
        const Value* my = tb.At(y.members[k]);
        if (!mx || !my) {
          if (mx != my) return false;
        } else if (mx->name != my->name || !SameValue(ta, *mx, tb, *my, depth + 1)) {
          return false;
        }
      }
      return true;
    default:
      return true;
  }
}

const Value* Named(const std::vector<const Value*>& members, const std::string& name) {
  for (const Value* member : members) {
    if (member->name == name) return member;
  }
  return nullptr;
}

void PropertyChanges(const Version& a, uint32_t i, const Version& b, uint32_t j, const Change& base,
                     std::vector<Change>& changes) {
  const std::vector<const Value*> old = a.Properties(i), now = b.Properties(j);
  auto add = [&](const char* kind, const std::string& property, const Value* was, const Value* is) {
    Change change = base;
    change.kind = kind;
    change.property = property;
    change.oldValue = was;
    change.newValue = is;
    changes.push_back(change);
  };
  for (const Value* was : old) {
    if (Named(old, was->name) != was) continue;  // lookups answer from the first of a name
    const Value* is = Named(now, was->name);
    if (!is || is->type != was->type) add("property removed", was->name, was, nullptr);
    if (is && is->type != was->type) add("property added", is->name, nullptr, is);
    if (is && is->type == was->type && !SameValue(a.table, *was, b.table, *is)) {
      add("property set", was->name, was, is);
    }
  }
  for (const Value* is : now) {
    if (Named(now, is->name) == is && !Named(old, is->name)) {
      add("property added", is->name, nullptr, is);
    }
  }
}

void EntryChanges(const Version& a, const Version& b, std::vector<Change>& changes) {
  const Pairs pairs = PairEntries(a, b);
  std::vector<bool> pairedA(a.entries.size()), pairedB(b.entries.size());
  std::vector<Change> added;
  for (const auto& [i, j] : pairs) {
    pairedA[i] = pairedB[j] = true;
    const RegionEntry &x = a.entries[i], &y = b.entries[j];
    Change base;
    base.entry = i;
    base.otherEntry = j;
    base.name = a.names[i];
    auto placement = [&](const char* kind, const Vector3& was, const Vector3& is) {
      Change change = base;
      change.kind = kind;
      change.oldVector = was;
      change.newVector = is;
      changes.push_back(change);
    };
    if (!SameBits(x.position, y.position)) placement("moved", x.position, y.position);
    if (!SameBits(x.rotation, y.rotation)) placement("turned", x.rotation, y.rotation);
    if (!SameBits(x.scale, y.scale)) {
      Change change = base;
      change.kind = "scaled";
      change.oldNumber = x.scale;
      change.newNumber = y.scale;
      changes.push_back(change);
    }
    PropertyChanges(a, i, b, j, base, changes);
  }
  for (uint32_t i = 0; i < a.entries.size(); ++i) {
    if (!pairedA[i]) changes.push_back(NewChange("deleted", i, -1, a.names[i]));
  }
  for (uint32_t j = 0; j < b.entries.size(); ++j) {
    if (pairedB[j]) continue;
    Change change = NewChange("added", -1, j, b.names[j]);
    change.newVector = b.entries[j].position;
    changes.push_back(change);
  }
}

// A block's name, or its handle for one without a name.
std::string BlockKey(const GrfBlock& block) {
  return block.Name() ? block.Name() : "#" + std::to_string(block.handle);
}

bool SameBlock(const GrfBlock& x, const GrfBlock& y) {
  return x.type == y.type && x.size == y.size &&
         (x.size == 0 || std::memcmp(x.data, y.data, x.size) == 0);
}

// The blocks that are not objects; .region and .valuetable only when no object change shows
// what changed in them.
void BlockChanges(const Version& a, const Version& b, bool objectsChanged,
                  std::vector<Change>& changes) {
  std::map<std::string, const GrfBlock*> inB;
  for (const GrfBlock& block : b.archive.blocks) inB.emplace(BlockKey(block), &block);
  std::map<std::string, const GrfBlock*> inA;
  for (const GrfBlock& block : a.archive.blocks) {
    const std::string key = BlockKey(block);
    if (!inA.emplace(key, &block).second) continue;
    const bool scene = key == ".region" || key == ".valuetable";
    auto other = inB.find(key);
    Change change = NewChange(other == inB.end() ? "block removed" : "block changed", -1, -1, key);
    change.oldSize = block.size;
    if (other != inB.end()) {
      if (SameBlock(block, *other->second) || (scene && objectsChanged)) continue;
      change.newSize = other->second->size;
    }
    changes.push_back(change);
  }
  for (const GrfBlock& block : b.archive.blocks) {
    if (inA.count(BlockKey(block))) continue;
    Change change = NewChange("block added", -1, -1, BlockKey(block));
    change.newSize = block.size;
    changes.push_back(change);
    inA.emplace(change.name, &block);
  }
}

// ---- Output -----------------------------------------------------------------------------------

std::string ValueText(const Value& value) {
  switch (static_cast<ValueType>(value.type)) {
    case ValueType::Bool:
      return value.boolValue ? "true" : "false";
    case ValueType::Int:
      return std::to_string(value.intValue);
    case ValueType::Float:
      return FloatText(value.floatValue);
    case ValueType::String:
      return QuotedText(value.stringValue.c_str());
    case ValueType::List:
      return "(a list of " + std::to_string(value.members.size()) + ")";
    case ValueType::Empty:
      return "(empty)";
    default:
      return "(type " + std::to_string(value.type) + ")";
  }
}

std::string ChangeText(const Change& c) {
  if (c.kind.rfind("block", 0) == 0) {
    std::string line = "block " + QuotedText(c.name.c_str()) + ": " + c.kind.substr(6);
    if (c.kind == "block changed") {
      line += " (" + std::to_string(c.oldSize) + " -> " + std::to_string(c.newSize) + " bytes)";
    }
    return line;
  }
  if (c.kind == "archive changed") return "archive: " + c.name;
  std::string who = "entry " + std::to_string(c.entry >= 0 ? c.entry : c.otherEntry);
  if (c.entry >= 0 && c.otherEntry >= 0 && c.entry != c.otherEntry) {
    who += " (now " + std::to_string(c.otherEntry) + ")";
  }
  who += " " + QuotedText(c.name.c_str()) + ": ";
  if (c.kind == "moved") {
    return who + "moved " + VectorText(c.oldVector) + " -> " + VectorText(c.newVector);
  }
  if (c.kind == "turned") {
    return who + "turned (degrees) " + DegreesText(c.oldVector) + " -> " + DegreesText(c.newVector);
  }
  if (c.kind == "scaled") {
    return who + "scaled " + FloatText(c.oldNumber) + " -> " + FloatText(c.newNumber);
  }
  if (c.kind == "added") return who + "added at " + VectorText(c.newVector);
  if (c.kind == "deleted") return who + "deleted";
  // "property set", "property added", "property removed", with the values as an edit prints
  // them: "(none)" for the side without the property.
  return who + "property " + c.property + " " + c.kind.substr(9) + " " +
         (c.oldValue ? ValueText(*c.oldValue) : "(none)") + " -> " +
         (c.newValue ? ValueText(*c.newValue) : "(none)");
}

void WriteValue(JsonWriter& json, const char* key, const Value* value) {
  if (!value) return json.Null(key);
  switch (static_cast<ValueType>(value->type)) {
    case ValueType::Bool:
      return json.Field(key, value->boolValue);
    case ValueType::Int:
      return json.Field(key, value->intValue);
    case ValueType::Float:
      return json.Field(key, value->floatValue);
    case ValueType::String:
      return json.Field(key, value->stringValue);
    default:
      return json.Field(key, ValueText(*value));
  }
}

void WriteChange(JsonWriter& json, const Change& c) {
  json.BeginObject();
  json.Field("change", c.kind);
  if (c.kind.rfind("block", 0) == 0 || c.kind == "archive changed") {
    json.Field(c.kind == "archive changed" ? "difference" : "block", c.name);
    if (c.kind != "block added" && c.kind != "archive changed") json.Field("old_size", c.oldSize);
    if (c.kind == "block added" || c.kind == "block changed") json.Field("new_size", c.newSize);
    json.End();
    return;
  }
  auto entry = [&](const char* key, int64_t value) {
    if (value < 0) return json.Null(key);
    json.Field(key, static_cast<long long>(value));
  };
  entry("entry", c.entry);
  entry("other_entry", c.otherEntry);
  json.Field("name", c.name);
  if (c.kind == "moved" || c.kind == "turned") {
    json.Field("old", c.oldVector);
    json.Field("new", c.newVector);
  } else if (c.kind == "scaled") {
    json.Field("old", c.oldNumber);
    json.Field("new", c.newNumber);
  } else if (c.kind == "added") {
    json.Field("position", c.newVector);
  } else if (c.kind != "deleted") {
    json.Field("property", c.property);
    WriteValue(json, "old", c.oldValue);
    WriteValue(json, "new", c.newValue);
  }
  json.End();
}

int RunDiff(const std::vector<std::string>& args) {
  LevelOptions options;
  std::string error;
  if (!ParseLevelOptions(args, {{"--json"}}, kGrfOption, 2, options, error)) {
    InspectUsageError(gDiffCommand, error);
    return kExitTrouble;
  }
  if (!LevelSwpReadable(options)) return kExitTrouble;
  const std::string otherPath = options.line.operands[0];
  Version a, b;
  if (!a.Load(options.grfPath, error) || !b.Load(otherPath, error)) {
    InspectFailure("%s", error.c_str());
    return kExitTrouble;
  }
  std::vector<Change> changes;
  EntryChanges(a, b, changes);
  BlockChanges(a, b, !changes.empty(), changes);
  const std::string rest = ArchiveDifference(a.archive, b.archive);
  if (changes.empty() && !rest.empty())
    changes.push_back(NewChange("archive changed", -1, -1, rest));

  if (options.line.Has("--json")) {
    JsonWriter json;
    json.BeginObject();
    json.Field("level", options.grfPath);
    json.Field("other", otherPath);
    json.Field("same", changes.empty());
    json.BeginArray("changes");
    for (const Change& change : changes) WriteChange(json, change);
    json.End();
    json.End();
    std::printf("%s\n", json.out.c_str());
  } else {
    for (const Change& change : changes) std::printf("%s\n", ChangeText(change).c_str());
  }
  return changes.empty() ? kExitSame : kExitDiffer;
}

}  // namespace
