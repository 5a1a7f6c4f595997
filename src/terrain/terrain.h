// The terrain: height field, quadtree, drawing, baking and shadows.
// Placeholder until the terrain lands: the terrain stays off and only its release runs.
#pragma once

// Set by the extension set-up when the off-screen buffer exists.
extern bool gTerrainEnabled;

// Builds the height field and the quadtree root around the camera start (terrain on only).
void InitTerrain();
// Deletes the terrain-surface objects of gTerrainLayers.
void KillTerrain();
