// The input of fuzz_edit: one byte choosing the level (its value modulo kFuzzEditLevels: the
// quirky level of the edit tests or the demo level) and its framing (the value divided by
// kFuzzEditLevels, modulo kFuzzEditFramings: 0 as this project writes it, others as
// FramedByAnotherWriter frames it), then operations of eight bytes each: kind, object (an index
// into the objects the scene holds at that moment), property name, and five bytes of values.
#pragma once

#include <cstdint>

constexpr int kFuzzEditLevels = 2;
constexpr int kFuzzEditFramings = 4;
constexpr int kFuzzEditKinds =
    9;  // move, rotate, scale, set, add, remove, delete, duplicate, offset
constexpr int kFuzzEditOperationSize = 8;
constexpr int kFuzzEditMaxOperations = 16;

inline const char* const kFuzzEditNames[] = {"Visible", "Shadow", "Unlit",  "AlwaysFace", "Class",
                                             "Note",    "Count",  "Height", "Diffuse",    "New"};
