// veldview-inspect edit LEVEL.swp [--grf G] [--pid P] (-o OUT.grf | --in-place) EDIT...: loads
// the level, applies the edits in order to the object each --object, --entry or --name selects,
// and saves the archive. Any failure writes nothing. Each change prints one line naming the
// object as the saved file numbers it.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/safefile.h"
#include "edit/edit.h"
#include "inspect.h"
#include "platform/platform.h"
#include "scene/scene.h"

namespace {

// Turns a command line into a plan, runs the plan on the level loaded in memory, and saves the
// archive only if no step failed. Parsing touches no level data. The selections are then resolved
// to scene objects before the first edit runs, so they refer to the level as loaded. An edit
// becomes an operation just before it is applied, so it can read what earlier edits left. Applied
// operations are kept past the save, because the printed lines number objects by the final entry
// order. The scene, the archive and the value table are globals these steps share.
constexpr const char* kLevelGrfFile = "the level's GRF file (--in-place replaces it)";

// The options that take a value: the output, the selections, then the edits.
const std::vector<OptionRule> kSpecs = {{"-o", true},
                                        {"--in-place"},
                                        {"--object", true, true},
                                        {"--entry", true, true},
                                        {"--name", true, true},
                                        {"--move", true, true},
                                        {"--offset", true, true},
                                        {"--rotate", true, true},
                                        {"--scale", true, true},
                                        {"--set", true, true},
                                        {"--add", true, true},
                                        {"--remove", true, true},
                                        {"--delete", false, true},
                                        {"--duplicate", true, true}};

// Uses the parser of float property values, after refusing empty text itself; out changes only on
// success.
bool ParseFloat(const std::string& text, float& out) {
  if (text.empty()) return false;
  PropertyValue value;
  std::string error;
  if (!ParsePropertyValue(ValueType::Float, text, value, error)) return false;
  out = value.floatValue;
  return true;
}

// Cuts the text at its first two commas: in 1,2,3 they are at 1 and 3, which gives the pieces 1, 2
// and 3. With no comma at all, first + 1 wraps to 0 and the second search repeats the first; the
// test of first below covers that. A bad piece leaves earlier components already written, so out
// counts only when the result is true.
bool ParseVector(const std::string& text, Vector3& out) {
  size_t first = text.find(','), second = text.find(',', first + 1);
  if (first == std::string::npos || second == std::string::npos) return false;
  return ParseFloat(text.substr(0, first), out.x) &&
         ParseFloat(text.substr(first + 1, second - first - 1), out.y) &&
         ParseFloat(text.substr(second + 1), out.z);
}

// What an --object, --entry or --name option names, resolved to an object once the level loads.
class Selection {
 public:
  std::string option;  // as given: "--entry"
  std::string text;
  int32_t number = 0;  // --object, --entry
  // Null until ResolveSelection finds exactly one match; points into the loaded scene without
  // owning the object.
  SceneObject* object = nullptr;
  uint32_t loadedEntry = 0;  // the object's entry in the file as loaded
};

// One EDIT of the command line, parsed before the level loads.
class EditRequest {
 public:
  std::string option;
  std::string text;      // as given
  size_t selection = 0;  // index into EditPlan::selections
  Vector3 vector;
  float number = 0;
  std::string name;       // --set, --add, --remove
  std::string valueText;  // --set, --add
  ValueType type = ValueType::Bool;
};

// Checks only the form of an edit, since no level is loaded yet. The type of a --set value is
// unknown here, so its text is kept for MakeOperation. --delete matches no branch and passes with
// just its option and text stored.
bool ParseRequest(const std::string& option, const std::string& text, EditRequest& request,
                  std::string& error) {
  request.option = option;
  request.text = text;
  bool ok = true;
  if (option == "--move" || option == "--offset" || option == "--rotate" ||
      option == "--duplicate") {
    ok = ParseVector(text, request.vector);
    if (!ok) error = option + " needs X,Y,Z with three finite numbers, not '" + text + "'";
  } else if (option == "--scale") {
    ok = ParseFloat(text, request.number) && request.number > 0;
    if (!ok) error = "--scale needs a finite number above 0, not '" + text + "'";
  } else if (option == "--set") {
    size_t equals = text.find('=');
    // The first '=' ends the name, so A=B=C sets A to B=C; =5 is refused because its name is
    // empty.
    ok = equals != std::string::npos && equals > 0;
    if (ok) {
      request.name = text.substr(0, equals);
      request.valueText = text.substr(equals + 1);
    } else {
      error = "--set needs NAME=VALUE, not '" + text + "'";
    }
  } else if (option == "--add") {
    size_t colon = text.find(':'), equals = text.find('=');
    // For Speed:float=1.5 the colon is at 5 and the equals sign at 11, so the type is the 5
    // characters from 6. Requiring the colon first refuses A=b:c, while later colons and equals
    // signs stay in the value.
    ok = colon != std::string::npos && equals != std::string::npos && colon > 0 && colon < equals &&
         ParsePropertyType(text.substr(colon + 1, equals - colon - 1), request.type);
    if (ok) {
      request.name = text.substr(0, colon);
      request.valueText = text.substr(equals + 1);
    } else {
      error =
          "--add needs NAME:TYPE=VALUE with TYPE bool, int, float or string, not '" + text + "'";
    }
  } else if (option == "--remove") {
    request.name = text;
    ok = !text.empty();
    if (!ok) error = "--remove needs a property name";
  }
  return ok;
}

// The operation of a request on object id; null with error set.
std::unique_ptr<EditOperation> MakeOperation(const EditRequest& request, int32_t id,
                                             std::string& error) {
  const std::string& option = request.option;
  if (option == "--move") return std::make_unique<MoveObject>(id, request.vector);
  if (option == "--rotate") {
    // The command line gives degrees and the operation gets radians: 90 becomes about 1.5708.
    return std::make_unique<RotateObject>(id, request.vector * static_cast<float>(1 / kRadToDeg));
  }
  if (option == "--scale") return std::make_unique<ScaleObject>(id, request.number);
  if (option == "--delete") return std::make_unique<DeleteObject>(id);
  if (option == "--duplicate") return std::make_unique<DuplicateObject>(id, request.vector);
  if (option == "--remove") return std::make_unique<RemoveProperty>(id, request.name);
  if (option == "--offset") {
    SceneObject* object = FindEditableObject(id);
    if (!object) {
      error = "no object " + std::to_string(id) + " in the scene";
      return nullptr;
    }
    // From the entry's own position: a terrain-surface object's stored height counts too.
    const GrfBlock* region = grf.FindBlock(".region");
    RegionEntry entry;
    // Offsets start from the position read here, after earlier edits of the same command were
    // applied, and become an absolute move.
    if (!region || !ReadRegionEntry(*region, object->regionIndex, entry)) {
      error = "object " + std::to_string(id) + " does not match its .region entry";
      return nullptr;
    }
    return std::make_unique<MoveObject>(id, entry.position + request.vector);
  }
  PropertyValue value;
  if (option == "--add") {
    if (!ParsePropertyValue(request.type, request.valueText, value, error)) return nullptr;
    return std::make_unique<AddProperty>(id, request.name, value);
  }
  // --set: typed as the stored value.
  SceneObject* object = FindEditableObject(id);
  // Either lookup may come back null, for the object or for its property list; the member is
  // searched for only when both exist.
  const Value* list = object ? gValueTable.At(object->propertiesIndex) : nullptr;
  const Value* stored = nullptr;
  if (list) stored = gValueTable.FindMember(object->propertiesIndex, request.name);
  // Text such as 1 could be several types, so the stored member decides how it is read. Without a
  // stored member the text is not parsed at all; a Bool value goes into the operation and the
  // outcome is left to Apply.
  ValueType type = stored ? static_cast<ValueType>(stored->type) : ValueType::Bool;
  if (stored && !ParsePropertyValue(type, request.valueText, value, error)) {
    error = "object " + std::to_string(id) + "'s " + request.name + ": " + error;
    return nullptr;
  }
  value.type = type;
  return std::make_unique<SetProperty>(id, request.name, value);
}

// The parsed command line. The selections must not be added to or removed once edits run, because
// AppliedEdit points into that vector.
class EditPlan {
 public:
  std::string output;
  bool inPlace = false;
  std::vector<Selection> selections;
  std::vector<EditRequest> requests;
};

// Walks the options in order, and a selection holds for the edits after it until the next one.
// With --object 3 --scale 2 --name Tower --delete, the scale gets selection 0 and the delete
// selection 1.
bool ParsePlan(const CommandLine& line, EditPlan& plan, std::string& error) {
  plan.output = line.Value("-o");
  plan.inPlace = line.Has("--in-place");
  for (const auto& [option, value] : line.options) {
    if (option == "-o" || option == "--in-place") continue;
    if (option == "--object" || option == "--entry" || option == "--name") {
      // The braces fill option and text by position, so those two must stay the first members of
      // Selection.
      Selection selection{option, value};
      bool number = option != "--name";
      // Ids start at 1 but entries at 0, so 0 is refused for --object alone.
      if (number && (!ParseIndex(value, selection.number) ||
                     (option == "--object" && selection.number == 0))) {
        error = option == "--object"
                    ? "--object needs an object id (a whole number from 1), not '" + value + "'"
                    : "--entry needs an entry index (a whole number from 0), not '" + value + "'";
        return false;
      }
      if (!number && value.empty()) {
        error = "--name needs an object name";
        return false;
      }
      plan.selections.push_back(selection);
      continue;
    }
    EditRequest request;
    if (!ParseRequest(option, value, request, error)) return false;
    if (plan.selections.empty()) {
      error = option + " needs an --object ID, --entry N or --name NAME before it";
      return false;
    }
    // An index rather than a pointer, because later selections may make the vector reallocate.
    request.selection = plan.selections.size() - 1;
    plan.requests.push_back(request);
  }
  // Equal sides mean that both outputs were given (true, true) or neither was (false, false); just
  // one of them passes.
  if (plan.inPlace == !plan.output.empty()) {
    error = "give either -o OUT.grf or --in-place";
    return false;
  }
  return true;
}

// Every placed object of the loaded level: the mesh objects, then the terrain layers' tiles.
std::vector<SceneObject*> PlacedObjects() {
  // A copy, so adding the tiles leaves the scene's own list alone.
  std::vector<SceneObject*> objects = gSceneObjects;
  for (const auto& [key, layer] : gTerrainLayers) {
    objects.insert(objects.end(), layer.begin(), layer.end());
  }
  return objects;
}

// Scans the placed objects and accepts exactly one match. Otherwise error says why: several
// matches are listed by entry, and no match is explained according to the option used.
bool ResolveSelection(Selection& selection, std::string& error) {
  std::vector<SceneObject*> matches;
  for (SceneObject* object : PlacedObjects()) {
    if ((selection.option == "--object" && object->id == selection.number) ||
        (selection.option == "--entry" &&
         object->regionIndex == static_cast<uint32_t>(selection.number)) ||
        (selection.option == "--name" && object->name == selection.text)) {
      matches.push_back(object);
    }
  }
  const std::string what = selection.option + " " + selection.text + ": ";
  if (matches.size() == 1) {
    selection.object = matches[0];
    // Kept now because edits may follow; the line for a deleted object still needs the entry it
    // was loaded from.
    selection.loadedEntry = matches[0]->regionIndex;
    return true;
  }
  if (matches.size() > 1) {
    // Sorted so that the message lists the entries in ascending order, whichever list the objects
    // came from.
    std::sort(matches.begin(), matches.end(), [](const SceneObject* a, const SceneObject* b) {
      return a->regionIndex < b->regionIndex;
    });
    error = what + std::to_string(matches.size()) + " objects have this name, at entries";
    for (const SceneObject* object : matches) error += " " + std::to_string(object->regionIndex);
    error += " (--entry N selects one)";
    return false;
  }
  // Without a .region block the count is 0, and any --entry number is then reported as not in the
  // level.
  const GrfBlock* region = grf.FindBlock(".region");
  const uint32_t entries = region ? RegionEntryCount(*region) : 0;
  if (selection.option == "--object") {
    error = what + "no object " + selection.text + " in the scene";
  } else if (selection.option == "--name") {
    // Entries count from 0, so in a level of 40 the number 40 is already missing, while 39 exists
    // and gets the last message if it made no object.
    error = what + "no object of the scene has this name";
  } else if (static_cast<uint32_t>(selection.number) >= entries) {
    error = what + "the level has no entry " + selection.text + " (it has " +
            std::to_string(entries) + ")";
  } else {
    error = what + "entry " + selection.text +
            " makes no object of the scene (its class, \"Visible\" or geometry), so it cannot be "
            "edited";
  }
  return false;
}

// How the saved file will number the objects: ids 1, 2, 3, ... in entry order over the objects
// the scene shows.
class SavedNumbering {
 public:
  // Filled by RunEdit as deletes are applied, and compared by pointer, not by id.
  std::set<const SceneObject*> deleted;

  // Snapshots the entry order. It has to run after the last edit and before the first Label, which
  // would otherwise count against an empty or outdated list.
  void Take() {
    entries_.clear();
    for (const SceneObject* object : PlacedObjects()) entries_.push_back(object->regionIndex);
    std::sort(entries_.begin(), entries_.end());
  }

  // "object 46 (entry 52, "Tower")"; "object -" for an entry the scene does not show.
  std::string Label(const SceneObject* object, uint32_t loadedEntry) const {
    const std::string name = QuotedText(object->name.c_str());
    // Tested first, since a deleted object has no place in the new numbering; it is named by its
    // loaded entry instead.
    if (deleted.count(object)) {
      return "object - (was entry " + std::to_string(loadedEntry) + ", " + name + ")";
    }
    std::string id = "-";
    if (FindEditableObject(object->id) == object) {
      // The id is one more than the count of smaller entries: with entries 3, 7 and 52, the object
      // at 52 has two before it and becomes 3. The binary search relies on the sort in Take.
      id = std::to_string(std::lower_bound(entries_.begin(), entries_.end(), object->regionIndex) -
                          entries_.begin() + 1);
    }
    return "object " + id + " (entry " + std::to_string(object->regionIndex) + ", " + name + ")";
  }

 private:
  std::vector<uint32_t> entries_;
};

// One applied edit and what its line names.
class AppliedEdit {
 public:
  std::unique_ptr<EditOperation> operation;
  // Points into EditPlan::selections, so the plan must outlive this edit.
  const Selection* selection = nullptr;
  const SceneObject* copy = nullptr;  // of a duplicate
};

// Expects numbering to be taken already. Duplicates and deletes get their own wording; other edits
// reuse the operation's description.
std::string ChangeLine(const AppliedEdit& edit, const SavedNumbering& numbering) {
  const Selection& selection = *edit.selection;
  std::string line = numbering.Label(selection.object, selection.loadedEntry) + ": ";
  if (edit.copy) {
    // The cast holds because RunEdit sets copy only for an operation it has found to be a
    // DuplicateObject.
    const auto& duplicate = static_cast<const DuplicateObject&>(*edit.operation);
    return line + "duplicated as " + numbering.Label(edit.copy, edit.copy->regionIndex) +
           " at offset " + VectorText(duplicate.offset);
  }
  if (dynamic_cast<const DeleteObject*>(edit.operation.get())) return line + "deleted";
  // The operation names the object by its id in memory: the change follows the first ": ".
  const std::string described = edit.operation->Describe();
  // Relies on Describe having a ": " after the object: in "object 7: scaled" it is at 8, so the
  // text from 10 is kept.
  return line + described.substr(described.find(": ") + 2);
}

// The archive as a save writes it, read back and compared first, as a save checks its file.
bool WriteArchiveToStandardOutput(std::string& error) {
  std::vector<uint8_t> bytes;
  GrfFile back;
  // The order matters: the bytes must exist before they are loaded back, and be loaded before the
  // comparison. Nothing is output unless all three steps succeed.
  if (!grf.SaveToMemory(bytes) || !back.LoadFromMemory(bytes.data(), bytes.size(), "-") ||
      !ArchiveDifference(grf, back).empty()) {
    error = "the archive does not write as it is in memory";
    return false;
  }
  return WriteOutput(kStandardOutput, bytes, error);
}

// Declared early because gEditCommand takes its address, while its body names gEditCommand in
// usage errors.
int RunEdit(const std::vector<std::string>& args);

const InspectCommand gEditCommand(
    "edit",
    "LEVEL.swp (-o OUT.grf | -o - | --in-place) (--object ID | --entry N | --name NAME) EDIT... "
    "[--grf G] [--pid P]",
    "changes objects of the level and saves its archive; EDIT: --move X,Y,Z, --offset DX,DY,DZ, "
    "--rotate RX,RY,RZ (degrees), --scale S, --set NAME=VALUE, --add NAME:TYPE=VALUE, "
    "--remove NAME, --delete, --duplicate DX,DY,DZ",
    RunEdit);

// Returns early only before the load. From there on failures set status, later stages are skipped,
// and control still reaches the cleanup at the end.
int RunEdit(const std::vector<std::string>& args) {
  LevelOptions options;
  std::string error;
  EditPlan plan;
  if (!ParseLevelOptions(args, kSpecs, kGrfAndPidOptions, 1, options, error) ||
      !ParsePlan(options.line, plan, error)) {
    return InspectUsageError(gEditCommand, error);
  }
  if (!LevelSwpReadable(options)) return kExitFailure;

  HeadlessPlatform platform;
  bool loaded = LoadLevelHeadless(options, platform);
  std::fputc('\n', stderr);  // after the loader's progress lines, which end without one
  StartEditing(loaded);
  int status = 0;
  // A failed load is not tested here directly: StartEditing was told of it, and the refusal text
  // decides whether editing goes on.
  std::string refusal = EditRefusal();
  if (!refusal.empty()) status = InspectFailure("cannot edit the level: %s", refusal.c_str());
  for (Selection& selection : plan.selections) {
    if (status == 0 && !ResolveSelection(selection, error))
      status = InspectFailure("%s", error.c_str());
  }
  // Applied in order; the changes stay in memory until the save, so a failure writes nothing.
  std::vector<AppliedEdit> done;
  SavedNumbering numbering;
  for (const EditRequest& request : plan.requests) {
    if (status != 0) break;
    const Selection& selection = plan.selections[request.selection];
    // Built inside the loop, not beforehand, because --offset and --set read the current state of
    // the object.
    std::unique_ptr<EditOperation> operation = MakeOperation(request, selection.object->id, error);
    if (!operation || !operation->Apply(gDocument, error)) {
      status =
          InspectFailure("%s %s: %s", request.option.c_str(), request.text.c_str(), error.c_str());
      break;
    }
    // The operation has moved into edit, so the casts below must go through edit.operation; the
    // local pointer is null from here.
    AppliedEdit edit{std::move(operation), &selection};
    if (auto* duplicate = dynamic_cast<DuplicateObject*>(edit.operation.get())) {
      edit.copy = FindEditableObject(duplicate->newId);
    }
    if (dynamic_cast<DeleteObject*>(edit.operation.get()))
      numbering.deleted.insert(selection.object);
    done.push_back(std::move(edit));
  }
  if (status == 0) {
    const std::string target = plan.inPlace ? options.grfPath : plan.output;
    const bool toStandardOutput = target == kStandardOutput;
    // -o names another file: the level's own archive is replaced only by --in-place.
    if (!plan.inPlace) SetFileKeptFromWriting(kLevelGrfFile, options.grfPath);
    if (!(toStandardOutput ? WriteArchiveToStandardOutput(error)
                           : SaveLevelArchive(target, error))) {
      status = InspectFailure("%s", error.c_str());
    } else {
      // Only now is the entry order final, so the labels match the saved archive.
      numbering.Take();
      // The lines go where the archive does not.
      for (const AppliedEdit& edit : done) {
        std::fprintf(toStandardOutput ? stderr : stdout, "%s\n",
                     ChangeLine(edit, numbering).c_str());
      }
      // Only a note: the archive is already saved and status stays 0.
      if (!gSceneGap.empty())
        std::fprintf(stderr, "veldview-inspect: note: %s\n", gSceneGap.c_str());
    }
  }
  SetFileKeptFromWriting(kLevelGrfFile, "");
  // The applied edits point at scene objects, so they are dropped before editing stops and the
  // level is released.
  done.clear();
  StopEditing();
  ReleaseLevelHeadless();
  return status;
}

}  // namespace
