// Levels to export and the exported files read back with the glTF library (tests only).
#pragma once

#include <tiny_gltf.h>

#include <string>
#include <vector>

#include "scene/level_fixture.h"

// A level with every model kind (kind 2, kind 1 with and without mapping), an opaque, a
// transparent and a 16-bit texture, an untextured and a never-drawn material, a shared model,
// an unlit and an always-facing object, three terrain layers (two of them translucent), a
// player start and a light. Written as folder/NAME.grf, NAME-130.pid and NAME-130.swp.
bool WriteGeneratedLevel(const std::string& folder, const std::string& name);

// Reads an exported file (binary glTF, or glTF JSON for FILE.gltf) with the library; images are
// decoded through the project's PNG code.
bool ReadGlb(const std::string& path, tinygltf::Model& model, std::string& error);

// The nodes of the file that stand for objects (those whose extras carry an id), in file order.
std::vector<const tinygltf::Node*> ObjectNodes(const tinygltf::Model& model);
int ExtraInt(const tinygltf::Node& node, const std::string& key);

// v turned by the unit quaternion q = (x, y, z, w).
void Rotate(const std::vector<double>& q, const double v[3], double out[3]);
