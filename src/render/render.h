// Drawing the level, the options the menu and keys toggle for it, and the selection.
#pragma once

class SceneObject;

// ---- Options (the menu and the keys toggle them; the drawing reads them) --------------------

extern bool gFog;                         // menu "Fog"
extern bool gShadows;                     // menu "Shadows", key L
extern bool gDrawOutline;                 // menu "Draw Outline": the terrain mesh outline
extern bool gFreezeUpdate;                // menu "Freeze Update": no terrain refinement or baking
extern bool gLighting;                    // key L
extern bool gDrawModelsWithoutMaterials;  // key M
extern bool gAutoGenMipmaps;              // the GL accepts automatic mipmap generation (InitGL)

// ---- Selection ------------------------------------------------------------------------------

extern SceneObject* gSelected;  // outlined by DrawScene; null when nothing is selected
extern int gSelectedTri;        // the picked triangle of gSelected
extern bool gPicking;           // set only while PickObject draws the scene

// Restores the start values of the options and the selection (tests).
void ResetRenderOptions();

// Draws the scene with the current matrices and light. Draws nothing until the scene drawing
// lands.
void DrawScene();

// The names of the nearest hit under the client position (x, y), y downwards: names[0] the
// object's id, names[1] its triangle. False when nothing was hit; finds nothing until the scene
// is drawn in selection mode.
bool PickObject(int x, int y, unsigned names[2]);
