// The height field as one triangle mesh: the quadtree's leaves at one depth, then simplified by
// the library of Debian's libmeshoptimizer-dev as far as a measured vertical bound allows.
#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "core/core.h"
#include "export/export.h"
#include "export/internal.h"
#include "terrain/terrain.h"

namespace {

// The library's error is relative to the mesh's extent and is a mean over the planes a vertex
// has gathered, weighted by their areas, not a largest vertical distance: a small bump merged
// into a wide flat counts for little. So each try is measured, and the next one pins what broke
// the bound and halves the library's error.
constexpr int kSimplifyTries = 12;
// Rings of vertices pinned around a corner of a triangle that came out turned over, more for
// every try that turns one over there again.
constexpr int kFoldPinGrowth = 3;
// Tiles along each side of the full grid, and threads that simplify them.
constexpr int kTileSide = 4;
constexpr size_t kThreads = 8;
// At most this many buckets along each side of the lattice that finds a point's triangle.
constexpr int kMaxBuckets = 256;

// Twice the signed area of (a, b, p) seen from above: positive when p lies to the left of a→b.
double Edge(const float* a, const float* b, double px, double py) {
  return (double{b[0]} - a[0]) * (py - a[1]) - (double{b[1]} - a[1]) * (px - a[0]);
}

// The surface's triangles by the buckets of a square lattice over its extent.
class TriangleBuckets {
 public:
  explicit TriangleBuckets(const TerrainMesh& surface) : surface_(surface) {
    const std::vector<float>& p = surface.positions;
    if (p.empty()) return;
    lowX_ = highX_ = p[0];
    lowY_ = highY_ = p[1];
    for (size_t i = 0; i < p.size(); i += 3) {
      lowX_ = std::min(lowX_, double{p[i]});
      highX_ = std::max(highX_, double{p[i]});
      lowY_ = std::min(lowY_, double{p[i + 1]});
      highY_ = std::max(highY_, double{p[i + 1]});
    }
    size_t triangles = surface.indices.size() / 3;
    side_ = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(triangles))), 1, kMaxBuckets);
    width_ = std::max(highX_ - lowX_, 1e-9) / side_;
    height_ = std::max(highY_ - lowY_, 1e-9) / side_;
    buckets_.resize(static_cast<size_t>(side_) * side_);
    for (size_t t = 0; t < triangles; ++t) {
      double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
      for (int k = 0; k < 3; ++k) {
        const float* v = Vertex(surface.indices[3 * t + k]);
        x0 = std::min(x0, double{v[0]});
        x1 = std::max(x1, double{v[0]});
        y0 = std::min(y0, double{v[1]});
        y1 = std::max(y1, double{v[1]});
      }
      for (int r = Row(y0); r <= Row(y1); ++r)
        for (int c = Column(x0); c <= Column(x1); ++c)
          buckets_[static_cast<size_t>(r) * side_ + c].push_back(static_cast<uint32_t>(t));
    }
  }

  // The surface's height above (x, y), or false when no triangle lies there.
  bool HeightAbove(double x, double y, double& z) const {
    if (buckets_.empty() || x < lowX_ || x > highX_ || y < lowY_ || y > highY_) return false;
    for (uint32_t t : buckets_[static_cast<size_t>(Row(y)) * side_ + Column(x)]) {
      const float* a = Vertex(surface_.indices[3 * t]);
      const float* b = Vertex(surface_.indices[3 * t + 1]);
      const float* c = Vertex(surface_.indices[3 * t + 2]);
      double wa = Edge(b, c, x, y), wb = Edge(c, a, x, y), wc = Edge(a, b, x, y);
      double area = wa + wb + wc;
      if (!(area > 0) || wa < 0 || wb < 0 || wc < 0) continue;
      z = (wa * a[2] + wb * b[2] + wc * c[2]) / area;
      return true;
    }
    return false;
  }

 private:
  const TerrainMesh& surface_;
  double lowX_ = 0, highX_ = 0, lowY_ = 0, highY_ = 0, width_ = 1, height_ = 1;
  int side_ = 0;
  std::vector<std::vector<uint32_t>> buckets_;

  const float* Vertex(uint32_t index) const { return &surface_.positions[3 * size_t{index}]; }
  int Column(double x) const {
    return std::clamp(static_cast<int>((x - lowX_) / width_), 0, side_ - 1);
  }
  int Row(double y) const {
    return std::clamp(static_cast<int>((y - lowY_) / height_), 0, side_ - 1);
  }
};

double TwiceArea(const TerrainMesh& mesh, size_t first) {
  const float* a = &mesh.positions[3 * size_t{mesh.indices[first]}];
  const float* b = &mesh.positions[3 * size_t{mesh.indices[first + 1]}];
  const float* c = &mesh.positions[3 * size_t{mesh.indices[first + 2]}];
  return Edge(a, b, c[0], c[1]);
}

uint64_t EdgeKey(uint32_t from, uint32_t to) {
  return uint64_t{from} << 32 | to;
}

// The library may leave flaps: triangles whose corners lie on one line seen from above, where
// vertices were drawn onto a line of others. Each flap goes; the triangle across its long edge
// is split at the flap's middle corner, which closes the gap the flap stood in. False when that
// does not come to an end.
bool RemoveFlaps(TerrainMesh& mesh) {
  std::vector<uint32_t>& ix = mesh.indices;
  std::unordered_map<uint64_t, uint32_t> owner;  // directed edge → triangle
  owner.reserve(ix.size());
  std::vector<uint32_t> flaps;
  for (uint32_t t = 0; 3 * size_t{t} < ix.size(); ++t) {
    for (int k = 0; k < 3; ++k) owner[EdgeKey(ix[3 * t + k], ix[3 * t + (k + 1) % 3])] = t;
    if (TwiceArea(mesh, 3 * size_t{t}) == 0) flaps.push_back(t);
  }
  std::vector<bool> removed(ix.size() / 3);
  auto forget = [&](uint32_t t) {
    for (int k = 0; k < 3; ++k) {
      auto found = owner.find(EdgeKey(ix[3 * t + k], ix[3 * t + (k + 1) % 3]));
      if (found != owner.end() && found->second == t) owner.erase(found);
    }
  };
  auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
    uint32_t t = static_cast<uint32_t>(ix.size() / 3);
    ix.insert(ix.end(), {a, b, c});
    removed.push_back(false);
    for (int k = 0; k < 3; ++k) owner[EdgeKey(ix[3 * t + k], ix[3 * t + (k + 1) % 3])] = t;
    if (TwiceArea(mesh, 3 * size_t{t}) == 0) flaps.push_back(t);
  };
  size_t budget = 4 * ix.size() / 3 + 16;
  while (!flaps.empty()) {
    if (budget-- == 0) return false;
    uint32_t f = flaps.back();
    flaps.pop_back();
    if (removed[f]) continue;
    // The middle corner lies between the other two along the line's longer extent.
    const uint32_t corners[3] = {ix[3 * f], ix[3 * f + 1], ix[3 * f + 2]};
    auto along = [&](uint32_t v, int axis) { return mesh.positions[3 * size_t{v} + axis]; };
    float spanX = std::max({along(corners[0], 0), along(corners[1], 0), along(corners[2], 0)}) -
                  std::min({along(corners[0], 0), along(corners[1], 0), along(corners[2], 0)});
    float spanY = std::max({along(corners[0], 1), along(corners[1], 1), along(corners[2], 1)}) -
                  std::min({along(corners[0], 1), along(corners[1], 1), along(corners[2], 1)});
    int axis = spanX >= spanY ? 0 : 1;
    int middle = 0;
    for (int k = 0; k < 3; ++k) {
      float here = along(corners[k], axis), next = along(corners[(k + 1) % 3], axis),
            last = along(corners[(k + 2) % 3], axis);
      if ((here - next) * (here - last) < 0) middle = k;
    }
    uint32_t b = corners[middle], a = corners[(middle + 1) % 3], c = corners[(middle + 2) % 3];
    forget(f);
    removed[f] = true;
    for (uint64_t key : {EdgeKey(a, c), EdgeKey(c, a)}) {
      auto found = owner.find(key);
      if (found == owner.end()) continue;
      uint32_t t = found->second;
      uint32_t p = static_cast<uint32_t>(key >> 32), q = static_cast<uint32_t>(key);
      uint32_t d = 0;
      for (int k = 0; k < 3; ++k)
        if (ix[3 * t + k] != p && ix[3 * t + k] != q) d = ix[3 * t + k];
      forget(t);
      removed[t] = true;
      add(p, b, d);
      add(b, q, d);
      break;
    }
  }
  std::vector<uint32_t> kept;
  kept.reserve(ix.size());
  for (size_t t = 0; t < removed.size(); ++t)
    if (!removed[t]) kept.insert(kept.end(), ix.begin() + 3 * t, ix.begin() + 3 * t + 3);
  ix = std::move(kept);
  return true;
}

// The corners of the triangles that are turned over seen from above.
std::vector<uint32_t> FoldedCorners(const TerrainMesh& mesh) {
  std::vector<uint32_t> corners;
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    if (!(TwiceArea(mesh, t) > 0)) {
      corners.insert(corners.end(), mesh.indices.begin() + t, mesh.indices.begin() + t + 3);
    }
  }
  return corners;
}

// The surface is the graph of a height over the full mesh's square: every triangle turns
// counter-clockwise seen from above, their areas add up to the full mesh's, and every edge is
// shared by two triangles in opposite directions unless it lies on the square's outline.
bool IsHeightSurface(const TerrainMesh& full, const TerrainMesh& surface) {
  long double fullArea = 0, surfaceArea = 0;
  for (size_t t = 0; t + 2 < full.indices.size(); t += 3) fullArea += TwiceArea(full, t);
  std::unordered_set<uint64_t> edges;
  edges.reserve(surface.indices.size());
  for (size_t t = 0; t + 2 < surface.indices.size(); t += 3) {
    double twice = TwiceArea(surface, t);
    if (!(twice > 0)) return false;
    surfaceArea += twice;
    for (int k = 0; k < 3; ++k)
      edges.insert(EdgeKey(surface.indices[t + k], surface.indices[t + (k + 1) % 3]));
  }
  if (std::fabs(static_cast<double>(fullArea - surfaceArea)) > 1e-9 * static_cast<double>(fullArea))
    return false;
  float lowX = full.positions[0], highX = lowX, lowY = full.positions[1], highY = lowY;
  for (size_t i = 0; i < full.positions.size(); i += 3) {
    lowX = std::min(lowX, full.positions[i]);
    highX = std::max(highX, full.positions[i]);
    lowY = std::min(lowY, full.positions[i + 1]);
    highY = std::max(highY, full.positions[i + 1]);
  }
  auto onOutline = [&](uint32_t a, uint32_t b) {
    const float* p = &surface.positions[3 * size_t{a}];
    const float* q = &surface.positions[3 * size_t{b}];
    return (p[0] == q[0] && (p[0] == lowX || p[0] == highX)) ||
           (p[1] == q[1] && (p[1] == lowY || p[1] == highY));
  };
  for (uint64_t key : edges) {
    uint32_t from = static_cast<uint32_t>(key >> 32), to = static_cast<uint32_t>(key);
    if (!edges.count(EdgeKey(to, from)) && !onOutline(from, to)) return false;
  }
  return true;
}

// The largest vertical distance of the vertices of full from the surface, infinite when one of
// them lies outside it; over: the vertices farther than bound.
double MeasureVertically(const TerrainMesh& full, const TerrainMesh& surface, double bound,
                         std::vector<uint32_t>& over) {
  TriangleBuckets buckets(surface);
  double largest = 0;
  over.clear();
  for (size_t i = 0; i + 2 < full.positions.size(); i += 3) {
    double z;
    if (!buckets.HeightAbove(full.positions[i], full.positions[i + 1], z)) {
      return std::numeric_limits<double>::infinity();
    }
    double distance = std::fabs(z - full.positions[i + 2]);
    largest = std::max(largest, distance);
    if (distance > bound) over.push_back(static_cast<uint32_t>(i / 3));
  }
  return largest;
}

// The library moves many vertices in one pass, and two moves that are each fine may together
// turn a triangle over. The vertices around such a triangle are pinned for the next try, and so
// are those that broke the bound: the triangles of the full grid at them are left out of what
// the library sees, which makes their corners border vertices that stay where they are, and are
// put back after.
class Pins {
 public:
  explicit Pins(const TerrainMesh& mesh)
      : pinned(mesh.indices.size() / 3),
        mesh_(mesh),
        ringStart_(mesh.positions.size() / 3 + 1),
        rings_(mesh.indices.size()),
        radius_(mesh.positions.size() / 3) {
    for (uint32_t v : mesh.indices) ++ringStart_[v + 1];
    for (size_t v = 0; v + 1 < ringStart_.size(); ++v) ringStart_[v + 1] += ringStart_[v];
    std::vector<uint32_t> filled(ringStart_.begin(), ringStart_.end() - 1);
    for (size_t i = 0; i < mesh.indices.size(); ++i)
      rings_[filled[mesh.indices[i]]++] = static_cast<uint32_t>(i / 3);
  }

  // Pins grow more rings of triangles around vertex than the last time.
  void Around(uint32_t vertex, int grow) {
    int radius = radius_[vertex] += grow;
    std::vector<uint32_t> frontier = {vertex}, next;
    for (int step = 0; step < radius; ++step) {
      next.clear();
      for (uint32_t v : frontier) {
        for (uint32_t k = ringStart_[v]; k < ringStart_[v + 1]; ++k) {
          uint32_t t = rings_[k];
          pinned[t] = true;
          next.insert(next.end(), mesh_.indices.begin() + 3 * t, mesh_.indices.begin() + 3 * t + 3);
        }
      }
      std::sort(next.begin(), next.end());
      next.erase(std::unique(next.begin(), next.end()), next.end());
      frontier.swap(next);
    }
  }

  std::vector<bool> pinned;  // by triangle of the full grid

 private:
  const TerrainMesh& mesh_;
  std::vector<uint32_t> ringStart_, rings_;  // the triangles at each vertex
  std::vector<int> radius_;
};

// The vertices the indices use, in their order of first use; normals follow their positions.
void DropUnusedVertices(TerrainMesh& mesh) {
  size_t count = mesh.positions.size() / 3;
  std::vector<unsigned int> remap(count);
  size_t kept = meshopt_optimizeVertexFetchRemap(remap.data(), mesh.indices.data(),
                                                 mesh.indices.size(), count);
  meshopt_remapIndexBuffer(mesh.indices.data(), mesh.indices.data(), mesh.indices.size(),
                           remap.data());
  std::vector<float> positions(3 * kept), normals(3 * kept);
  meshopt_remapVertexBuffer(positions.data(), mesh.positions.data(), count, 3 * sizeof(float),
                            remap.data());
  meshopt_remapVertexBuffer(normals.data(), mesh.normals.data(), count, 3 * sizeof(float),
                            remap.data());
  mesh.positions = std::move(positions);
  mesh.normals = std::move(normals);
}

// A part of the full grid with its own vertices; ids: the full grid's id of each.
class Tile {
 public:
  TerrainMesh mesh;
  std::vector<uint32_t> ids;
};

// The full grid cut into kTileSide x kTileSide tiles by where its triangles lie.
std::vector<Tile> SplitIntoTiles(const TerrainMesh& mesh) {
  const std::vector<float>& p = mesh.positions;
  float lowX = p[0], highX = p[0], lowY = p[1], highY = p[1];
  for (size_t i = 0; i < p.size(); i += 3) {
    lowX = std::min(lowX, p[i]);
    highX = std::max(highX, p[i]);
    lowY = std::min(lowY, p[i + 1]);
    highY = std::max(highY, p[i + 1]);
  }
  double width = (double{highX} - lowX) / kTileSide, height = (double{highY} - lowY) / kTileSide;
  std::vector<Tile> tiles(kTileSide * kTileSide);
  std::vector<std::vector<uint32_t>> localIds(tiles.size());  // per tile, by full grid id
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    double x = 0, y = 0;
    for (int c = 0; c < 3; ++c) {
      x += p[3 * size_t{mesh.indices[t + c]}];
      y += p[3 * size_t{mesh.indices[t + c]} + 1];
    }
    int column = std::clamp(static_cast<int>((x / 3 - lowX) / width), 0, kTileSide - 1);
    int row = std::clamp(static_cast<int>((y / 3 - lowY) / height), 0, kTileSide - 1);
    size_t k = static_cast<size_t>(row) * kTileSide + column;
    Tile& tile = tiles[k];
    std::vector<uint32_t>& local = localIds[k];
    if (local.empty()) local.assign(p.size() / 3, UINT32_MAX);
    for (int c = 0; c < 3; ++c) {
      uint32_t v = mesh.indices[t + c];
      if (local[v] == UINT32_MAX) {
        local[v] = static_cast<uint32_t>(tile.ids.size());
        tile.ids.push_back(v);
        tile.mesh.positions.insert(tile.mesh.positions.end(), p.begin() + 3 * size_t{v},
                                   p.begin() + 3 * size_t{v} + 3);
      }
      tile.mesh.indices.push_back(local[v]);
    }
  }
  return tiles;
}

// The tiles' triangles on the full grid's vertices.
TerrainMesh JoinTiles(const TerrainMesh& mesh, const std::vector<Tile>& tiles) {
  TerrainMesh joined;
  joined.positions = mesh.positions;
  joined.normals = mesh.normals;
  for (const Tile& tile : tiles) {
    for (uint32_t v : tile.mesh.indices) joined.indices.push_back(tile.ids[v]);
  }
  return joined;
}

// The loop of tries on one tile of the full grid (its own vertices, its outline kept).
bool SimplifyTile(TerrainMesh& mesh, float bound, double& error) {
  error = 0;
  size_t count = mesh.positions.size() / 3;
  if (!(bound > 0) || mesh.indices.empty()) return false;
  float scale = meshopt_simplifyScale(mesh.positions.data(), count, 3 * sizeof(float));
  if (!(scale > 0)) return false;
  Pins pins(mesh);
  std::vector<uint32_t> input, simplified(mesh.indices.size());
  TerrainMesh candidate;
  candidate.positions = mesh.positions;
  float target = bound / scale;
  for (int attempt = 0; attempt < kSimplifyTries; ++attempt) {
    input.clear();
    std::vector<uint32_t> kept;
    for (size_t t = 0; t < pins.pinned.size(); ++t) {
      std::vector<uint32_t>& into = pins.pinned[t] ? kept : input;
      into.insert(into.end(), mesh.indices.begin() + 3 * t, mesh.indices.begin() + 3 * t + 3);
    }
    size_t written =
        meshopt_simplify(simplified.data(), input.data(), input.size(), mesh.positions.data(),
                         count, 3 * sizeof(float), 0, target, meshopt_SimplifyLockBorder, nullptr);
    if (written + kept.size() == mesh.indices.size()) return false;  // nothing removed
    candidate.indices.assign(simplified.begin(), simplified.begin() + written);
    candidate.indices.insert(candidate.indices.end(), kept.begin(), kept.end());
    if (!RemoveFlaps(candidate)) return false;
    std::vector<uint32_t> folded = FoldedCorners(candidate);
    if (!folded.empty()) {
      std::sort(folded.begin(), folded.end());
      folded.erase(std::unique(folded.begin(), folded.end()), folded.end());
      for (uint32_t corner : folded) pins.Around(corner, kFoldPinGrowth);
      continue;
    }
    std::vector<uint32_t> over;
    double measured = MeasureVertically(mesh, candidate, bound, over);
    if (measured > bound) {
      for (uint32_t vertex : over) pins.Around(vertex, 1);
      target /= 2;
      continue;
    }
    error = measured;
    mesh.indices = std::move(candidate.indices);
    return true;
  }
  return false;
}

}  // namespace

bool BuildTerrainMesh(const HeightGrid& grid, int depth, TerrainMesh& mesh) {
  mesh = TerrainMesh();
  double side = (double{kTerrainRootMax} - kTerrainRootMin) / (1 << depth);
  auto firstLeaf = [&](double low) {
    return static_cast<int>(std::ceil((low - kTerrainRootMin) / side));
  };
  int c0 = firstLeaf(grid.origin.x), r0 = firstLeaf(grid.origin.y);
  int c1 = static_cast<int>(std::floor((grid.origin.x + grid.sizeX - kTerrainRootMin) / side));
  int r1 = static_cast<int>(std::floor((grid.origin.y + grid.sizeY - kTerrainRootMin) / side));
  int columns = c1 - c0, rows = r1 - r0;
  if (columns <= 0 || rows <= 0) return false;

  size_t points =
      static_cast<size_t>(columns + 1) * (rows + 1) + static_cast<size_t>(columns) * rows;
  mesh.positions.reserve(3 * points);
  mesh.normals.reserve(3 * points);
  auto surfacePoint = [&](double x, double y) {
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    mesh.positions.insert(mesh.positions.end(), {fx, fy, grid.HeightAt(fx, fy)});
    Vector3 n = grid.CellNormalAt(fx, fy);
    float unit[3];
    UnitNormal(n.x, n.y, n.z, unit);
    mesh.normals.insert(mesh.normals.end(), unit, unit + 3);
  };
  // Corner (i, j) of the leaf grid, then the leaves' centres.
  for (int j = 0; j <= rows; ++j) {
    for (int i = 0; i <= columns; ++i) {
      surfacePoint(kTerrainRootMin + (c0 + i) * side, kTerrainRootMin + (r0 + j) * side);
    }
  }
  auto corner = [&](int i, int j) { return static_cast<uint32_t>(j * (columns + 1) + i); };
  uint32_t firstCentre = corner(0, rows + 1);
  mesh.indices.reserve(static_cast<size_t>(columns) * rows * 12);
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      surfacePoint(kTerrainRootMin + (c0 + i + 0.5) * side,
                   kTerrainRootMin + (r0 + j + 0.5) * side);
      // The leaf's fan without edge midpoints: centre, corners 0 to 3 counter-clockwise.
      uint32_t centre = firstCentre + static_cast<uint32_t>(j * columns + i);
      const uint32_t ring[4] = {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1),
                                corner(i, j + 1)};
      for (int k = 0; k < 4; ++k)
        mesh.indices.insert(mesh.indices.end(), {centre, ring[k], ring[(k + 1) % 4]});
    }
  }
  return true;
}

double VerticalError(const TerrainMesh& full, const TerrainMesh& surface) {
  std::vector<uint32_t> over;
  return MeasureVertically(full, surface, std::numeric_limits<double>::infinity(), over);
}

bool SimplifyTerrainMesh(TerrainMesh& mesh, float bound, double& error) {
  error = 0;
  if (!(bound > 0) || mesh.indices.empty()) return false;
  // Tiles of the full grid are simplified on their own and at the same time; the vertices on
  // their outlines stay, so the tiles meet without gaps, and a tile that no try keeps within
  // the bound keeps its full grid.
  std::vector<Tile> tiles = SplitIntoTiles(mesh);
  std::vector<double> errors(tiles.size());
  std::vector<uint8_t> simplified(tiles.size());
  RunInParallel(tiles.size(), kThreads,
                [&](size_t k) { simplified[k] = SimplifyTile(tiles[k].mesh, bound, errors[k]); });
  if (std::find(simplified.begin(), simplified.end(), 1) == simplified.end()) return false;
  TerrainMesh joined = JoinTiles(mesh, tiles);
  if (!IsHeightSurface(mesh, joined)) return false;
  error = *std::max_element(errors.begin(), errors.end());
  DropUnusedVertices(joined);
  mesh = std::move(joined);
  return true;
}
