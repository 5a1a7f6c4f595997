// The level: its loading sequence, value table, scene objects and dumps.
#pragma once

// Loads the level named by the location globals. Failures are reported; the caller goes on.
void InitModels();
// Releases the models, the scene objects and the terrain objects.
void KillModels();
