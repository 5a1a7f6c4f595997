// Whole numbers in the JSON of a written binary glTF file (internal to the export).
#pragma once

#include <string>

// Rewrites the JSON chunk of the binary glTF file in glb so that every "handle" is a JSON
// integer: the glTF library holds 32-bit integers only and writes a larger handle (one with the
// top bit set) as a number such as 2147485382.0. The chunk keeps its padding to four bytes and
// the file's lengths follow. False, glb untouched, when it is no binary glTF file.
bool WriteHandlesAsIntegers(std::string& glb);
