// The glTF library's code, compiled here once for the tests that read exported files back: on
// RapidJSON, several times faster than the library's default JSON code on files of many nodes,
// and without the library's own image codecs (the tests decode PNG pictures through src/image).
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_USE_RAPIDJSON
#include <tiny_gltf.h>
