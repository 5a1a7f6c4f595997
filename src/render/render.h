// Drawing the level: textures, model display lists, the sky, the scene per frame and picking;
// the options the menu and keys toggle for it, and the selection. GL + GLU (vv_render): needs
// the window's GL context current. The headless texture decoding is render/texels.h.
#pragma once

#include <cstddef>
#include <cstdint>

class ObjectMaterial;
class ObjectModel;
class SceneObject;
class TextureEntry;
class Vector3;

// ---- Options (the menu and the keys toggle them; the drawing reads them) --------------------

extern bool gFog;                         // command 40005: linear fog
extern bool gShadows;                     // command 40006, key L
extern bool gDrawOutline;                 // command 40003: the terrain mesh outline
extern bool gFreezeUpdate;                // command 40001: no terrain refinement or baking
extern bool gLighting;                    // key L
extern bool gDrawModelsWithoutMaterials;  // key M
extern bool gAutoGenMipmaps;              // the GL accepts automatic mipmap generation (InitGL)

// ---- Selection ------------------------------------------------------------------------------

extern SceneObject* gSelected;  // outlined by DrawScene; null when nothing is selected
extern int gSelectedTri;        // the picked triangle of gSelected
extern bool gPicking;           // set only while PickObject draws the scene

// The time the sky drifts by: TimeNow() at the start of the current frame (the main loop sets
// it).
extern double gFrameStartTime;

// Restores the start values of the options and the selection and forgets the shared textures
// (tests).
void ResetRenderOptions();

// ---- Textures (vv_render) -------------------------------------------------------------------

// Tries this many GL texture names, decoding the texels again before each retry, then gives up.
constexpr int kTextureNameAttempts = 4;

// Creates the entry's mipmapped GL texture from its texels and frees them.
void Upload(TextureEntry& entry);
// Decodes and uploads the entry unless it has a GL texture. False when it has none afterwards.
bool LoadAndUpload(TextureEntry& entry);
// Deletes the GL texture (a shared one with its last user) and frees the texels.
void ReleaseTexture(TextureEntry& entry);
// Uploads every textured material of the model that has no GL texture yet. Materials of the same
// record, transparency and clamping share one GL texture, uploaded by the first of them; each
// later one counts in "gTex256" or "gTexOther" as its own decoding would. A material whose
// texture cannot be decoded becomes untextured.
void LoadModelTextures(ObjectModel& model);
// The distinct GL textures the materials share now.
int SharedTextureCount();
// Forgets the shared textures without a GL call, for a fresh GL context (tests).
void ResetTextureSharing();

// ---- Models (vv_render) ---------------------------------------------------------------------

// Multiplies the current GL matrix by the object's placement (facing the camera when alwaysFace).
void ApplyTransform(const SceneObject& object);
// The object in the current GL state: its selection names while gPicking, else its model's
// display list, compiled on first use.
void Draw(SceneObject& object);
// The model's triangles: the display list's contents (loadTextures false), or the triangles
// under their selection names while gPicking (loadTextures true).
void DrawFaces(ObjectModel& model, bool loadTextures);
// The object's silhouette for the terrain shadows, in the GL state the shadow step sets.
void DrawShadowCaster(SceneObject& object);
// Every object of gSceneObjects inside gModelFrustum whose radius is at least a fiftieth of its
// distance from the camera.
void DrawObjects();
// gModelReleaseHook: deletes the model's display list and GL textures. Installed by model
// drawing the first time it creates a GL object.
void ReleaseModelGL(ObjectModel& model);

// ---- Sky (vv_render) ------------------------------------------------------------------------

// The texture offset of the cloud plane at time seconds with the camera at camera.
void SkyTextureOffset(double time, const Vector3& camera, float& sOffset, float& tOffset);
// The cloud plane above the camera and the sun point; nothing without gSkyTexture.
void DrawSky();

// ---- Scene (vv_render) ----------------------------------------------------------------------

// The terrain's per-frame drawing, called by DrawScene after the objects. The terrain's GL
// target sets it; null draws no terrain.
extern void (*gTerrainDrawHook)();

// Draws the scene with the current matrices and light: fog, sky, objects, terrain, selection
// outline.
void DrawScene();

// ---- Picking (vv_render) --------------------------------------------------------------------

// Entries of the selection buffer: room for about 800 object-triangle hit records.
constexpr size_t kSelectBufferSize = 4096;

// The names of the nearest hit under the client position (x, y), y downwards: names[0] the
// object's id, names[1] its triangle. False when nothing was hit and when the nearest hit has
// no names (sky or terrain in front): the caller keeps its selection then.
bool PickObject(int x, int y, unsigned names[2]);
// The nearest of the hit records in buffer[0 … used): smallest minimum depth, a later equal one
// winning. hits < 0 (the buffer overflowed) takes the whole records that fit. False when there
// is no record or the nearest one has no names; names[1] is 0xFFFFFFFF for a record of one name.
bool NearestHitNames(const uint32_t* buffer, size_t used, int hits, unsigned names[2]);
