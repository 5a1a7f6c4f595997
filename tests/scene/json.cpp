/*
 * Reads JSON text into a tree of Json values by recursive descent and compares such a tree with a
 * schema that is itself a Json tree. ParseJson drives one Parser, whose methods share the position
 * pos and stop at the first failure. CheckSchema then walks value and schema side by side, hands
 * leaves to CheckLeaf and passes the path down so that a mismatch says where it is.
 */
#include "scene/json.h"

#include <cmath>
#include <cstdlib>

namespace {

// Both operator[] return this for a missing entry, so lookups can be chained without checks. Its
// number reads as 0 and its text as empty, so a missing key looks like a zero until CheckSchema
// has passed.
const Json kNullJson;

class Parser {
 public:
  // A reference, not a copy: the text must outlive the parser.
  const std::string& s;
  size_t pos = 0;
  std::string error;

  explicit Parser(const std::string& text) : s(text) {}

  // Keeps the first error and the offset where it arose. It returns false so that callers can
  // report and leave in one statement.
  bool Fail(const std::string& why) {
    if (error.empty()) error = why + " at offset " + std::to_string(pos);
    return false;
  }
  void Space() {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\n' || s[pos] == '\r' || s[pos] == '\t'))
      ++pos;
  }
  // Checks only the word itself. For "truex" it succeeds with pos at 4, and the x is rejected by
  // whoever reads on.
  bool Literal(const char* word) {
    std::string w(word);
    if (s.compare(pos, w.size(), w) != 0) return Fail("expected " + w);
    pos += w.size();
    return true;
  }
  bool String(std::string& out) {
    if (pos >= s.size() || s[pos] != '"') return Fail("expected a string");
    ++pos;
    while (pos < s.size() && s[pos] != '"') {
      char c = s[pos++];
      // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
      // taken for control characters.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos >= s.size()) return Fail("cut escape");
      char e = s[pos++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (pos + 4 > s.size()) return Fail("cut \\u escape");
          unsigned code = std::strtoul(s.substr(pos, 4).c_str(), nullptr, 16);
          pos += 4;
          if (code > 0xFF) return Fail("\\u escape above 0xFF (not written by the inspector)");
          out += static_cast<char>(code);
          break;
        }
        default:
          return Fail("bad escape");
      }
    }
    if (pos >= s.size()) return Fail("unterminated string");
    ++pos;
    return true;
  }
  // Expects out to be freshly constructed, since null leaves it untouched and String appends to
  // its text.
  bool Value(Json& out) {
    Space();
    if (pos >= s.size()) return Fail("unexpected end");
    char c = s[pos];
    if (c == '{') return Object(out);
    if (c == '[') return Array(out);
    if (c == '"') {
      out.type = Json::kString;
      return String(out.text);
    }
    if (c == 't' || c == 'f') {
      out.type = Json::kBool;
      out.boolean = c == 't';
      return Literal(out.boolean ? "true" : "false");
    }
    if (c == 'n') return Literal("null");
    char* end = nullptr;
    out.number = std::strtod(s.c_str() + pos, &end);
    // strtod consumed nothing, so no number starts here, as with the ] in "[1,]".
    if (end == s.c_str() + pos) return Fail("expected a value");
    out.type = Json::kNumber;
    pos = end - s.c_str();
    return true;
  }
  bool Array(Json& out) {
    out.type = Json::kArray;
    ++pos;
    Space();
    // The empty array is handled before the loop, because the loop demands a value after each
    // comma.
    if (pos < s.size() && s[pos] == ']') return ++pos, true;
    while (true) {
      out.items.emplace_back();
      if (!Value(out.items.back())) return false;
      Space();
      if (pos < s.size() && s[pos] == ',') {
        ++pos;
        continue;
      }
      if (pos < s.size() && s[pos] == ']') return ++pos, true;
      return Fail("expected , or ]");
    }
  }
  bool Object(Json& out) {
    out.type = Json::kObject;
    ++pos;
    Space();
    if (pos < s.size() && s[pos] == '}') return ++pos, true;
    while (true) {
      Space();
      std::string key;
      if (!String(key)) return false;
      Space();
      if (pos >= s.size() || s[pos] != ':') return Fail("expected :");
      ++pos;
      // Duplicate keys are all kept, in order; a lookup finds the first, and CheckSchema counts
      // each of them.
      out.members.emplace_back(key, Json());
      if (!Value(out.members.back().second)) return false;
      Space();
      if (pos < s.size() && s[pos] == ',') {
        ++pos;
        continue;
      }
      if (pos < s.size() && s[pos] == '}') return ++pos, true;
      return Fail("expected , or }");
    }
  }
};

// Goes by value and not by spelling, so 2.0 and 1e3 pass as integers.
bool IsInt(const Json& v) {
  return v.type == Json::kNumber && std::floor(v.number) == v.number;
}

// Handles fixed-size arrays by recursion: "number[3]" splits into the count 3 and the kind
// "number", and each of exactly three items is checked under a path such as $.light_dir[1].
std::string CheckLeaf(const Json& value, const std::string& kind, const std::string& path) {
  size_t bracket = kind.find('[');
  if (bracket != std::string::npos) {
    size_t count = std::strtoul(kind.c_str() + bracket + 1, nullptr, 10);
    if (value.type != Json::kArray || value.items.size() != count) {
      return path + ": expected " + kind;
    }
    std::string item = kind.substr(0, bracket);
    for (size_t i = 0; i < count; ++i) {
      std::string problem = CheckLeaf(value.items[i], item, path + "[" + std::to_string(i) + "]");
      if (!problem.empty()) return problem;
    }
    return "";
  }
  // Null passes for "number" but not for "int". A kind that is not listed here matches nothing, so
  // a typing error in the schema shows up as a mismatch.
  bool ok = (kind == "string" && value.type == Json::kString) ||
            (kind == "bool" && value.type == Json::kBool) || (kind == "int" && IsInt(value)) ||
            (kind == "number" && (value.type == Json::kNumber || value.type == Json::kNull));
  return ok ? "" : path + ": expected " + kind;
}

}  // namespace

const Json& Json::operator[](const std::string& key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return value;
  }
  return kNullJson;
}

const Json& Json::operator[](size_t index) const {
  return index < items.size() ? items[index] : kNullJson;
}

bool ParseJson(const std::string& text, Json& out, std::string& error) {
  Parser parser(text);
  out = Json();
  bool ok = parser.Value(out);
  parser.Space();
  // The whole text must be used up: "1 2" fails at offset 2. On failure out keeps what was read so
  // far.
  if (ok && parser.pos != text.size()) ok = parser.Fail("text after the value");
  error = parser.error;
  return ok;
}

std::string CheckSchema(const Json& value, const Json& schema, const std::string& path) {
  if (schema.type == Json::kString) return CheckLeaf(value, schema.text, path);
  if (schema.type == Json::kArray) {
    if (value.type != Json::kArray) return path + ": expected an array";
    // An empty array passes whatever its item schema is. The schema array must hold one element,
    // which serves for all items.
    for (size_t i = 0; i < value.items.size(); ++i) {
      std::string problem =
          CheckSchema(value.items[i], schema.items[0], path + "[" + std::to_string(i) + "]");
      if (!problem.empty()) return problem;
    }
    return "";
  }
  // An object whose only key is "nullable" is a marker, so a real object of that shape cannot be
  // described.
  if (schema.members.size() == 1 && schema.members[0].first == "nullable") {
    if (value.type == Json::kNull) return "";
    return CheckSchema(value, schema.members[0].second, path);
  }
  if (value.type != Json::kObject) return path + ": expected an object";
  // Equal counts keep the index into value.members in range in the loop below.
  if (value.members.size() != schema.members.size()) {
    return path + ": expected " + std::to_string(schema.members.size()) + " keys, found " +
           std::to_string(value.members.size());
  }
  for (size_t i = 0; i < schema.members.size(); ++i) {
    const std::string& key = schema.members[i].first;
    if (value.members[i].first != key) {
      return path + ": key " + std::to_string(i) + " is '" + value.members[i].first +
             "', expected '" + key + "'";
    }
    std::string problem =
        CheckSchema(value.members[i].second, schema.members[i].second, path + "." + key);
    if (!problem.empty()) return problem;
  }
  return "";
}
