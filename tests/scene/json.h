// A small JSON reader and a schema check for the inspector's output (tests only).
#pragma once

#include <string>
#include <utility>
#include <vector>

class Json {
 public:
  enum Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;                            // kArray
  std::vector<std::pair<std::string, Json>> members;  // kObject, in document order

  // The member named key; a null value when there is none.
  const Json& operator[](const std::string& key) const;
  const Json& operator[](size_t index) const;
  size_t size() const { return type == kArray ? items.size() : members.size(); }
};

bool ParseJson(const std::string& text, Json& out, std::string& error);

// Checks value against a schema written in JSON: an object lists the keys, in order, with the
// schema of each value; [S] is an array whose items all match S; "string", "bool", "int",
// "number" (null allowed for a non-finite float), "number[N]" and "int[N]" are leaves; an
// object {"nullable": S} allows null or S. Returns the first mismatch ("" when none).
std::string CheckSchema(const Json& value, const Json& schema, const std::string& path = "$");
