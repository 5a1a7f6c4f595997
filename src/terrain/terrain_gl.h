// The terrain, drawing half (vv_terrain_gl): the pool of 128 x 128 terrain textures, the texture
// pass that keeps the texture quads in range baked, the bake of one quad with its shadows, and
// the per-frame step that refines the quadtree in the off-screen buffer and draws the mesh.
#pragma once

#include <cstdint>
#include <vector>

#include "terrain/terrain.h"

// ---- Texture pool -----------------------------------------------------------------------------

constexpr int32_t kTerrainTextureSize = 128;  // side of every terrain texture and of the buffer

// Every terrain texture ever created; those no node holds are on the free stack.
class TexturePool {
 public:
  std::vector<TerrainTexture*> all;   // in creation order
  std::vector<TerrainTexture*> free;  // pushed and popped at the end

  TexturePool() = default;
  TexturePool(const TexturePool&) = delete;
  TexturePool& operator=(const TexturePool&) = delete;
  ~TexturePool() { Clear(); }

  // A free texture, or a new 128 x 128 GL_RGB5 texture (contents undefined until baked).
  // Installs Release as gTerrainTextureRelease.
  TerrainTexture* Acquire();
  void Release(TerrainTexture* texture);
  // Deletes every texture (GL names and records) in the current context; empties the pool.
  void Clear();
};

extern TexturePool gTexturePool;

// gTerrainTextureRelease while the pool is in use: gives the texture back to gTexturePool.
void ReleaseTerrainTexture(TerrainTexture* texture);

// ---- Texture pass and baking ------------------------------------------------------------------

constexpr int kBakeBudget = 9;  // bakes per frame; later requests wait for the next frame
constexpr float kBakeBackground = 0.8f;
constexpr float kBakeNear = -500.0f;
constexpr float kBakeFar = 2500.0f;
// An object is drawn into a quad's picture when texture width / the quad's bounds radius x the
// object's bounds radius reaches this.
constexpr float kSmallestBakedObject = 5.0f;

extern bool gShadowsBaked;  // bakes add shadows (kept by the per-frame step)
extern int gTexturedQuads;  // nodes holding a texture, visited by the texture pass this frame
extern int gTextureLeaves;  // texture quads visited by the texture pass this frame
extern int gBakesThisFrame;

// Objects farther than this from the camera cast no shadow.
extern float gShadowDistance;
// Oblique projection along the light, column-major; elements 8 and 9 are set before each use.
extern float gShadowMatrix[16];

// Renders the node's area from above into its texture, within the frame's bake budget. Needs a
// GL context.
void Bake(TerrainNode& node);
// The texture pass: refines and coarsens the texture quads, gives the quads within the camera's
// range a texture and bakes those that need it. Runs in the off-screen context.
void UpdateTextures(TerrainNode& node, LodVisitor& rule);
// The size rule of baking and shadows: an object of radius objectRadius is large enough for the
// picture of a quad whose bounds have radius quadRadius.
bool LargeEnoughToBake(float quadRadius, float objectRadius);
// The shadow step of a bake: darkens the node's picture where the casters' shadows fall. Needs
// the bake's projection, an identity modelview and 8 alpha bits. Does nothing for a horizontal
// light (gLightDir.z = 0), whose shadows would be infinitely long.
void BakeShadows(const TerrainNode& node);

// ---- Per-frame step ---------------------------------------------------------------------------

extern int gTerrainQuadsDrawn;  // nodes that passed the view-volume test while drawing
extern int gTextureQuadsDrawn;  // texture quads whose texture was bound while drawing

// The part of DrawTerrain that runs in the off-screen context: identity matrices, the alpha-bits
// check with gShadowsBaked, the mesh pass and the texture pass (which bakes).
void RefineTerrain();
// Draws the subtree as textured, lit triangle fans (culled by gTerrainFrustum).
void DrawMesh(TerrainNode& node);
// Draws the whole tree again as a cyan wire outline.
void DrawOutline();
// The part of DrawTerrain in the window's context: the mesh, the outline with "Draw Outline",
// the three statistics lines.
void DrawTerrainMesh();
// The terrain's step of every frame (gTerrainDrawHook): re-centres the height field, refines
// and bakes in the off-screen buffer unless picking or gFreezeUpdate, then draws the mesh and,
// with gDrawOutline, its outline, and prints the statistics.
void DrawTerrain();
