// The level as the viewer shows it, written as one binary glTF 2.0 file: a node per placed
// object, a mesh per model, a material per model material with its decoded texture, the terrain
// layers' tiles, the height field around the player start, the sun and the player start.
// Headless: it reads the scene, the texture directory and the SWP file, never GL.
//
// Axes: the level is z-up; one root node turns it into glTF's y-up (x stays, +z becomes +y,
// +y becomes -z). Everything below the root is in the level's own coordinates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Quadtree depth of the height-field mesh: leaves of 8 x 8 units, 256 x 256 of them over the
// height field's 2048 x 2048 units.
constexpr int kExportTerrainDepth = 10;
// The height-field mesh is simplified as long as no vertex of the full grid of leaves lies
// farther than this many world units above or below it.
constexpr float kExportTerrainError = 0.05f;
// Each terrain layer lies this much above the one before, so later layers cover earlier ones
// as they do in the baked terrain textures.
constexpr float kExportLayerLift = 0.01f;
constexpr const char* kExportRootName = "Level";
constexpr const char* kExportLayersName = "Terrain layers";
constexpr const char* kExportTerrainName = "Terrain";
constexpr const char* kExportSunName = "Sun";
constexpr const char* kExportCameraName = "Player start";

class ExportOptions {
 public:
  // Only these objects (ids of gSceneObjects or of the terrain layers' tiles), with their
  // models and textures; one object alone is put at the origin. Empty: the whole level.
  std::vector<int32_t> objectIds;
  bool terrain = true;  // the height-field mesh of a whole-level export
  int terrainDepth = kExportTerrainDepth;
  float terrainError = kExportTerrainError;  // 0: the full grid of leaves
  // glTF JSON (.gltf) with the buffer inside it as a base64 data URI, instead of binary glTF.
  bool json = false;
};

class ExportReport {
 public:
  size_t objects = 0;  // object nodes: placed objects and terrain tiles
  size_t meshes = 0;
  size_t materials = 0;
  size_t images = 0;
  size_t bytes = 0;                  // size of the file written
  std::vector<std::string> skipped;  // what the file lacks and why, one line each
  std::string error;                 // why no file was written
};

// Writes the file at path through a temporary file in the same folder, renamed at the end, or to
// standard output for the path "-". On failure no file is left behind (an existing file at path
// stays as it was) and error says why.
bool ExportGltf(const std::string& path, const ExportOptions& options, ExportReport& report);

// The unit quaternion (x, y, z, w) of a row-major rotation matrix acting on column vectors.
void QuaternionFromMatrix(const double m[9], double q[4]);
// The turn the viewer gives a placed object: about z by angles.z, then y, then x (radians).
void OrientationQuaternion(float ax, float ay, float az, double q[4]);

// ---- The height-field mesh --------------------------------------------------------------------

class TerrainMesh {
 public:
  std::vector<float> positions;   // x, y, z of each vertex, in world units
  std::vector<float> normals;     // the height field's unit normal at each vertex
  std::vector<uint32_t> indices;  // three per triangle, counter-clockwise seen from above
};

class HeightGrid;

// The quadtree's leaves at depth that lie inside the grid's square, each a fan of four
// triangles about its centre, at the grid's heights. False when no leaf fits.
bool BuildTerrainMesh(const HeightGrid& grid, int depth, TerrainMesh& mesh);
// Fewer triangles, keeping every vertex of mesh within bound vertically of the result, which
// keeps the mesh's outline and uses only its vertices (and their normals). error: the largest
// vertical distance measured. False, and mesh as it was, when no simplification kept the bound.
bool SimplifyTerrainMesh(TerrainMesh& mesh, float bound, double& error);
// The largest vertical distance of the vertices of full from the surface; infinite when one of
// them lies outside it seen from above.
double VerticalError(const TerrainMesh& full, const TerrainMesh& surface);
