// Helpers shared by the files of the export folder; not part of its interface.
#pragma once

// glTF wants unit normals: (nx, ny, nz) scaled to length 1; a zero or broken normal points up.
void UnitNormal(float nx, float ny, float nz, float out[3]);
