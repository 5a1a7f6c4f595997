// The glTF library's code, compiled here once: with RapidJSON, several times faster than the
// library's default JSON code on files of many nodes, and without the library's own image
// codecs (PNG pictures go through src/image).
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_USE_RAPIDJSON
#include <tiny_gltf.h>
