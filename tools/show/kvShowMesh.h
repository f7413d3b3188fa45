// Mesh builders of the show generator. Faces are wound counter-clockwise seen from their
// front (the device's culling then keeps them, through the view's z flip); texture
// coordinates go to channel kvShowUvChannel. Build time, single-threaded; every mesh comes
// back as CreateObject gives it (reference count 0).
#pragma once

#include "kvShowFont.h"
#include "kvShowMath.h"
#include "kvcMeshEx.h"
#include "kvcMeshSkinEx.h"

#include <string>
#include <vector>

constexpr uint32_t kvShowUvChannel = 1;

struct kvUv {
    float u, v;
};

// Appends faces to a mesh and closes it with its bounding sphere.
class kvMeshBuilder {
public:
    explicit kvMeshBuilder(kvcMeshEx* mesh);
    void Triangle(const kvVec3 p[3], const kvVec3 n[3], const kvUv uv[3], uint32_t material = 0);
    // A flat triangle, its normal from the winding.
    void Flat(kvVec3 a, kvVec3 b, kvVec3 c, kvUv ua = {0, 0}, kvUv ub = {1, 0}, kvUv uc = {1, 1});
    // Two flat triangles a b c, a c d.
    void Quad(kvVec3 a, kvVec3 b, kvVec3 c, kvVec3 d, kvUv ua, kvUv ub, kvUv uc, kvUv ud);
    // The sphere around every position (centre of the bounding box).
    kvcMeshEx* Finish();

private:
    kvcMeshEx* mesh;
    kvcMeshChannel* uv;
};

kvcMeshEx* kvNewMesh();
// A crystal standing on the ground: a prism of `sides` sides and radius r from height 0
// to h under a pointed top (its tip t above h), open below, where the ground hides it.
kvcMeshEx* kvMakeCrystal(int sides, float r, float h, float t);
// A square grid in the y = 0 plane, facing up: half size, cells per side, texture repeats.
kvcMeshEx* kvMakeFloor(float half, int cells, float repeats);
// A sphere seen from inside (the sky), u around, v from top to bottom.
kvcMeshEx* kvMakeSkyDome(float radius, int around, int down);
// A surface of revolution about y of the (radius, height) profile, smooth normals, facing
// out; u around, v along the profile.
kvcMeshEx* kvMakeLathe(const std::vector<kvVec3>& profile, int around, float uRepeat);
// An open band around y: radius, half height, the texture repeated uRepeat times around.
kvcMeshEx* kvMakeBand(float radius, float halfHeight, int around, float uRepeat);
// A flat ring in the y = 0 plane facing up, from inner to outer radius.
kvcMeshEx* kvMakeRing(float inner, float outer, int around);
// A star of three crossed squares of half size s (two-sided materials show it from anywhere).
kvcMeshEx* kvMakeStar(float s);
// A square of half size s in the x-y plane facing +z.
kvcMeshEx* kvMakeCard(float w, float h);
// One line of text in the x-y plane facing +z, centred on the origin, `height` units per
// font unit; glyph quads mapped onto the font's atlas.
kvcMeshEx* kvMakeTextLine(const kvShowFont& font, const std::string& text, float scale);

// A tube along +y of `bones` (2 to 4) equal segments of `length`, tapering from base to
// tip radius; every ring of vertices weighted between its two nearest bones. Bone i sits
// at height i * length in its parent's frame (a chain), so bone matrix i is the inverse of
// that bind position in the tube's own frame. Every vertex lists every bone in order
// (index j in place j, most weights 0): devices that blend their first world matrices by
// weight position, ignoring the palette indices (Wine's Direct3D 9), draw it the same.
kvcMeshSkinEx* kvMakeTentacle(int bones, float length, float base, float tip, int around, int rings);
