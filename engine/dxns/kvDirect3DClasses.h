// The Direct3D classes of the registry (group 2) and the one graphics device they draw with.
#pragma once

struct kvDisplaySettings;

// Installs every Direct3D class as the override of its neutral class, creates the graphics
// device, makes it kvCurrentGfx and returns its initialisation (0, or 3 without a usable
// display or device). -1 when RegisterClasses has not run.
int RegisterDirect3DClasses(const kvDisplaySettings& settings);
// Releases the graphics device (after its last frame) and removes the Direct3D classes.
void UnregisterDirect3DClasses();

// Between these two calls the registry creates the neutral classes again, so that a scene
// built to be saved while the show runs (a glTF scene imported anew) stores the ids a
// fresh start stores; the device and the objects made before stay as they are. Main
// thread, with the render side idle.
void kvSuspendDirect3DClasses();
// 0, or -1 when the Direct3D classes cannot be installed again.
int kvResumeDirect3DClasses();
