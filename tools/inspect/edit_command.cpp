// veldview-inspect edit LEVEL.swp [--grf G] [--pid P] (-o OUT.grf | --in-place) EDIT...: loads
// the level, applies the edits in order to the object each --object selects, and saves the
// archive. Any failure writes nothing.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "edit/edit.h"
#include "inspect.h"
#include "platform/platform.h"
#include "scene/scene.h"

namespace {

constexpr const char* kUsage =
    "veldview-inspect edit LEVEL.swp (-o OUT.grf | --in-place) --object ID EDIT...";

// The options that take a value, and the edit each one makes.
const std::vector<std::string> kValueOptions = {"-o",       "--object",   "--move", "--offset",
                                                "--rotate", "--scale",    "--set",  "--add",
                                                "--remove", "--duplicate"};

// Numbers go through the same parser as float properties. Its error text is dropped because
// ParseRequest words its own, and out keeps its old value on failure.
bool ParseFloat(const std::string& text, float& out) {
  if (text.empty()) return false;
  PropertyValue value;
  std::string error;
  if (!ParsePropertyValue(ValueType::Float, text, value, error)) return false;
  out = value.floatValue;
  return true;
}

bool ParseVector(const std::string& text, Vector3& out) {
  // Without a comma, first + 1 wraps to 0 and the second search just repeats the first, so the
  // npos test below still catches it. For "1,2,3" the commas are at 1 and 3; a further comma would
  // stay in the last piece for ParseFloat to judge.
  size_t first = text.find(','), second = text.find(',', first + 1);
  if (first == std::string::npos || second == std::string::npos) return false;
  return ParseFloat(text.substr(0, first), out.x) &&
         ParseFloat(text.substr(first + 1, second - first - 1), out.y) &&
         ParseFloat(text.substr(second + 1), out.z);
}

// One EDIT of the command line, parsed before the level loads.
class EditRequest {
 public:
  std::string option;
  std::string text;  // as given
  // For --move, --offset, --rotate and --duplicate, as typed: a rotation is still in degrees here.
  Vector3 vector;
  float number = 0;
  std::string name;       // --set, --add, --remove
  std::string valueText;  // --set, --add
  // Set by --add alone. --set takes its type from the stored property, which is known only once
  // the level is loaded.
  ValueType type = ValueType::Bool;
};

// Checks the form of an edit only, so a mistyped one fails before the slow part, the load. The
// values of --set and --add stay text until MakeOperation knows or looks up their type. --delete
// matches no branch and passes with an empty text.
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
    ok = ParseFloat(text, request.number);
    if (!ok) error = "--scale needs a finite number, not '" + text + "'";
  } else if (option == "--set") {
    // The first '=' splits, so the value may hold more of them: "a=b=c" sets a to "b=c". An empty
    // value passes here and is judged when it is parsed for its type.
    size_t equals = text.find('=');
    ok = equals != std::string::npos && equals > 0;
    if (ok) {
      request.name = text.substr(0, equals);
      request.valueText = text.substr(equals + 1);
    } else {
      error = "--set needs NAME=VALUE, not '" + text + "'";
    }
  } else if (option == "--add") {
    size_t colon = text.find(':'), equals = text.find('=');
    // The position tests must come before the substr, whose length would wrap if the colon came
    // after the equals sign. In "speed:float=1.5" the colon is at 5 and the equals sign at 11, so
    // the type is the 5 characters from 6, "float".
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
    // Dividing by kRadToDeg turns the degrees of the command line into radians: 90 becomes about
    // 1.571.
    return std::make_unique<RotateObject>(id, request.vector * static_cast<float>(1 / kRadToDeg));
  }
  if (option == "--scale") return std::make_unique<ScaleObject>(id, request.number);
  if (option == "--delete") return std::make_unique<DeleteObject>(id);
  if (option == "--duplicate") return std::make_unique<DuplicateObject>(id, request.vector);
  if (option == "--remove") return std::make_unique<RemoveProperty>(id, request.name);
  if (option == "--offset") {
    // MoveObject takes an absolute position, so the offset has to be resolved first. This reads
    // the scene as the earlier edits of the same command left it, since RunEdit makes each
    // operation only when its turn comes.
    SceneObject* object = FindEditableObject(id);
    if (!object) {
      error = "no object " + std::to_string(id) + " in the scene";
      return nullptr;
    }
    // From the entry's own position: a terrain-surface object's stored height counts too.
    const GrfBlock* region = grf.FindBlock(".region");
    RegionEntry entry;
    if (!region || !ReadRegionEntry(*region, object->regionIndex, entry)) {
      error = "object " + std::to_string(id) + " does not match its .region entry";
      return nullptr;
    }
    // An entry at 10,20,5 with --offset 1,0,-2 gives a move to 11,20,3.
    return std::make_unique<MoveObject>(id, entry.position + request.vector);
  }
  PropertyValue value;
  if (option == "--add") {
    if (!ParsePropertyValue(request.type, request.valueText, value, error)) return nullptr;
    return std::make_unique<AddProperty>(id, request.name, value);
  }
  // --set: typed as the stored value.
  SceneObject* object = FindEditableObject(id);
  const Value* list = object ? gValueTable.At(object->propertiesIndex) : nullptr;
  const Value* stored = nullptr;
  if (list) stored = gValueTable.FindMember(object->propertiesIndex, request.name);
  // Bool is only a filler for when the object or the property is not found. No value is parsed
  // then, and the operation is still made, so the outcome rests with its Apply.
  ValueType type = stored ? static_cast<ValueType>(stored->type) : ValueType::Bool;
  if (stored && !ParsePropertyValue(type, request.valueText, value, error)) {
    // The right side is built in full before the assignment, so the parser's message survives as
    // the tail of the new one.
    error = "object " + std::to_string(id) + "'s " + request.name + ": " + error;
    return nullptr;
  }
  value.type = type;
  return std::make_unique<SetProperty>(id, request.name, value);
}

// The parsed command line, complete before the level loads. Each request carries its own object
// id, so RunEdit need not track the selection.
class EditPlan {
 public:
  std::string output;
  bool inPlace = false;
  // Each request with the object id in force for it (0: none selected yet).
  std::vector<std::pair<int32_t, EditRequest>> requests;
};

// Walks the arguments once, and an --object stays in force until the next one: "--object 3 --move
// 1,2,3 --delete --object 5 --scale 2" gives a move and a delete on 3, then a scale on 5.
bool ParsePlan(const std::vector<std::string>& rest, EditPlan& plan, std::string& error) {
  int32_t object = 0;
  for (size_t i = 0; i < rest.size(); ++i) {
    // The reference is bound before i advances to the value, so option still means the option in
    // the branches below.
    const std::string& option = rest[i];
    bool takesValue =
        std::find(kValueOptions.begin(), kValueOptions.end(), option) != kValueOptions.end();
    std::string value = takesValue ? rest[++i] : "";  // ParseLevelOptions paired them
    if (option == "-o") {
      plan.output = value;
    } else if (option == "--in-place") {
      plan.inPlace = true;
    } else if (option == "--object") {
      // ParseIndex accepts 0, but here 0 marks that no object is selected yet, so it has to be
      // refused separately.
      if (!ParseIndex(value, object) || object == 0) {
        error = "--object needs an object id (a whole number from 1), not '" + value + "'";
        return false;
      }
    } else if (takesValue || option == "--delete") {
      EditRequest request;
      if (!ParseRequest(option, value, request, error)) return false;
      if (object == 0) {
        error = option + " needs an --object ID before it";
        return false;
      }
      plan.requests.emplace_back(object, request);
    } else {
      error = "unexpected argument '" + option + "'";
      return false;
    }
  }
  // The two sides are equal when both targets are given (true and true) or neither is (false and
  // false), and both cases are errors. An empty -o value counts as not given.
  if (plan.inPlace == !plan.output.empty()) {
    error = "give either -o OUT.grf or --in-place";
    return false;
  }
  return true;
}

int RunEdit(const std::vector<std::string>& args) {
  LevelOptions options;
  std::string error;
  if (!ParseLevelOptions(args, kValueOptions, options, error)) {
    return InspectFailure("%s (usage: %s)", error.c_str(), kUsage);
  }
  EditPlan plan;
  if (!ParsePlan(options.rest, plan, error)) {
    return InspectFailure("%s (usage: %s)", error.c_str(), kUsage);
  }

  // Must outlive ReleaseLevelHeadless at the end, because the loader installs a pointer to it.
  HeadlessPlatform platform;
  bool loaded = LoadLevelHeadless(options, platform);
  std::fputc('\n', stderr);  // after the loader's progress lines, which end without one
  // From here on there is no early return: a failure goes into status, so that the teardown at the
  // end runs on each path.
  StartEditing(loaded);
  int status = 0;
  std::string refusal = EditRefusal();
  if (!refusal.empty()) status = InspectFailure("cannot edit the level: %s", refusal.c_str());
  // Applied in order; the changes stay in memory until the save, so a failure writes nothing.
  std::vector<std::unique_ptr<EditOperation>> done;
  std::string lines;
  for (const auto& [id, request] : plan.requests) {
    if (status != 0) break;
    // Made and applied one at a time, not all made first, because --offset and --set read the
    // current scene.
    std::unique_ptr<EditOperation> operation = MakeOperation(request, id, error);
    if (!operation || !operation->Apply(error)) {
      status =
          InspectFailure("%s %s: %s", request.option.c_str(), request.text.c_str(), error.c_str());
      break;
    }
    // Held back until the save has succeeded, so standard output does not report edits that never
    // reached a file.
    lines += operation->Describe() + "\n";
    done.push_back(std::move(operation));
  }
  if (status == 0) {
    // In place means the archive the level was loaded from: the --grf value, or the one
    // ParseLevelOptions filled in.
    const std::string target = plan.inPlace ? options.grfPath : plan.output;
    if (!SaveLevelArchive(target, error)) {
      status = InspectFailure("%s", error.c_str());
    } else {
      std::fwrite(lines.data(), 1, lines.size(), stdout);
      if (!gSceneGap.empty()) std::fprintf(stderr, "note: %s\n", gSceneGap.c_str());
    }
  }
  // Teardown runs in reverse of the set-up: the operations go while the scene they worked on still
  // exists, then the editing state, then the level and the platform.
  done.clear();
  StopEditing();
  ReleaseLevelHeadless();
  return status;
}

const InspectCommand gEditCommand(
    "edit", "LEVEL.swp (-o OUT.grf | --in-place) --object ID EDIT...",
    "changes objects of the level and saves its archive; EDIT: --move X,Y,Z, --offset DX,DY,DZ, "
    "--rotate RX,RY,RZ (degrees), --scale S, --set NAME=VALUE, --add NAME:TYPE=VALUE, "
    "--remove NAME, --delete, --duplicate DX,DY,DZ",
    RunEdit);

}  // namespace
