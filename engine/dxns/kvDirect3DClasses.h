// The Direct3D classes of the registry (group 2) and the one graphics device they draw with.
#pragma once

struct kvDisplaySettings;

// Installs every Direct3D class as the override of its neutral class, creates the graphics
// device, makes it kvCurrentGfx and returns its initialisation (0, or 3 without a usable
// display or device). -1 when RegisterClasses has not run.
int RegisterDirect3DClasses(const kvDisplaySettings& settings);
// Releases the graphics device (after its last frame) and removes the Direct3D classes.
void UnregisterDirect3DClasses();
