// The JSON text writer of the subcommands that print JSON.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "math/mathlib.h"

// Writes JSON text; commas between the members of an object or array come by themselves.
class JsonWriter {
 public:
  std::string out;

  void BeginObject(const char* key = nullptr) { Open(key, '{'); }
  void BeginArray(const char* key = nullptr) { Open(key, '['); }
  void End() {
    out += open_.back();
    open_.pop_back();
    first_ = false;
  }

  void Field(const char* key, const std::string& text) {
    Key(key);
    String(text);
  }
  void Field(const char* key, const char* text) { Field(key, std::string(text)); }
  void Field(const char* key, long long value) {
    Key(key);
    out += std::to_string(value);
  }
  void Field(const char* key, int value) { Field(key, static_cast<long long>(value)); }
  void Field(const char* key, uint32_t value) { Field(key, static_cast<long long>(value)); }
  void Field(const char* key, bool value) {
    Key(key);
    out += value ? "true" : "false";
  }
  void Field(const char* key, float value) {
    Key(key);
    Float(value);
  }
  void Field(const char* key, const Vector3& v) {
    const float values[3] = {v.x, v.y, v.z};
    Floats(key, values, 3);
  }
  void Floats(const char* key, const float* values, size_t count) {
    BeginArray(key);
    for (size_t i = 0; i < count; ++i) Field(nullptr, values[i]);
    End();
  }
  void Null(const char* key) {
    Key(key);
    out += "null";
  }

 private:
  std::string open_;  // closing brackets of the open objects and arrays
  bool first_ = true;

  void Open(const char* key, char bracket) {
    Key(key);
    out += bracket;
    open_ += bracket == '{' ? '}' : ']';
    first_ = true;
  }
  // The separator, then the key when inside an object.
  void Key(const char* key) {
    if (!first_) out += ',';
    first_ = false;
    if (!key) return;
    String(key);
    out += ':';
  }
  // Bytes of names are data: anything outside printable ASCII is escaped as \u00XX, so the
  // output stays valid UTF-8 and each byte can be read back.
  void String(const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c < 0x20 || c >= 0x7F) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out += escape;
      } else {
        out += static_cast<char>(c);
      }
    }
    out += '"';
  }
  // Nine significant digits give every float back exactly; JSON has no NaN or infinity.
  void Float(float value) {
    if (!std::isfinite(value)) {
      out += "null";
      return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    out += text;
  }
};
