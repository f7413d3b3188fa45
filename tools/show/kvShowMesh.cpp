/*
 * Generates the show's meshes as plain triangle lists without shared vertices. The shape functions
 * compute corners, mostly by stepping an angle around the y axis, and pass them to a builder that
 * appends positions, normals, texture coordinates and material ids in step. Corner order decides
 * which way a face looks, as flat normals come from the cross product of its edges. Finish
 * measures the bounding sphere, so it has to follow the last triangle. The tentacle adds bone
 * weights afterwards, in the same corner order.
 */
#include "kvShowMesh.h"

#include "kvClassTable.h"

#include <cmath>

namespace {

kvFloat3 F3(kvVec3 v)
{
    return {v.x, v.y, v.z};
}

// Angle 0 points along +x and a quarter turn along -z, so growing angles run counter-clockwise
// seen from above. A quad listed lower a0, lower a1, upper a1, upper a0 therefore faces outwards.
kvVec3 Around(float angle, float radius, float y)
{
    return {radius * std::cos(angle), y, -radius * std::sin(angle)};
}

} // namespace

kvMeshBuilder::kvMeshBuilder(kvcMeshEx* m) : mesh(m), uv(m->AddChannel(kvShowUvChannel)) {}

// Corner i of face f lands at index 3 * f + i in all three corner arrays, with one material id per
// face; kvMakeSkyDome and the tentacle's weights rely on this.
void kvMeshBuilder::Triangle(const kvVec3 p[3], const kvVec3 n[3], const kvUv t[3], uint32_t material)
{
    for (int i = 0; i < 3; ++i) {
        mesh->positions.Add(F3(p[i]));
        mesh->normals.Add(F3(n[i]));
        uv->elements.Add({t[i].u, t[i].v, 0, 0});
    }
    mesh->materialIds.Add(material);
}

void kvMeshBuilder::Flat(kvVec3 a, kvVec3 b, kvVec3 c, kvUv ua, kvUv ub, kvUv uc)
{
    // A triangle without area gets a zero normal, since Normalised leaves a zero vector alone.
    const kvVec3 n = Normalised(Cross(b - a, c - a));
    const kvVec3 p[3] = {a, b, c}, ns[3] = {n, n, n};
    const kvUv t[3] = {ua, ub, uc};
    Triangle(p, ns, t);
}

// The corners must run in order round the outline; the quad is cut along a-c, and each half gets
// its own normal.
void kvMeshBuilder::Quad(kvVec3 a, kvVec3 b, kvVec3 c, kvVec3 d, kvUv ua, kvUv ub, kvUv uc, kvUv ud)
{
    Flat(a, b, c, ua, ub, uc);
    Flat(a, c, d, ua, uc, ud);
}

kvcMeshEx* kvMeshBuilder::Finish()
{
    // The sphere sits at the centre of the bounding box and reaches to the farthest corner: a card
    // with half sides 3 and 4 gets radius 5. With no positions the two extremes cancel to centre 0
    // and radius 0, as for a text of spaces only.
    kvVec3 low = {1e30f, 1e30f, 1e30f}, high = {-1e30f, -1e30f, -1e30f};
    for (const kvFloat3& p : mesh->positions) {
        low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
        high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
    }
    const kvVec3 centre = Lerp(low, high, 0.5f);
    float radius = 0;
    for (const kvFloat3& p : mesh->positions) {
        const kvVec3 d = kvVec3{p.x, p.y, p.z} - centre;
        radius = std::fmax(radius, std::sqrt(Dot(d, d)));
    }
    mesh->sphere = {centre.x, centre.y, centre.z, radius};
    return mesh;
}

kvcMeshEx* kvNewMesh()
{
    return static_cast<kvcMeshEx*>(CreateObject(kvClassMeshEx));
}

// A prism of height h under a pointed cap of height t, open at the bottom; six sides make 18
// triangles. The texture wraps once around, with v from 0.8 at the foot through 0.2 at the
// shoulder to 0 at the tip.
kvcMeshEx* kvMakeCrystal(int sides, float r, float h, float t)
{
    kvMeshBuilder b(kvNewMesh());
    const kvVec3 top = {0, h + t, 0};
    for (int i = 0; i < sides; ++i) {
        const float a0 = 2 * kvPi * float(i) / float(sides), a1 = 2 * kvPi * float(i + 1) / float(sides);
        const kvVec3 p0 = Around(a0, r, 0), p1 = Around(a1, r, 0), q0 = Around(a0, r, h), q1 = Around(a1, r, h);
        const float u0 = float(i) / float(sides), u1 = float(i + 1) / float(sides);
        b.Quad(p0, p1, q1, q0, {u0, 0.8f}, {u1, 0.8f}, {u1, 0.2f}, {u0, 0.2f});
        b.Flat(q0, q1, top, {u0, 0.2f}, {u1, 0.2f}, {(u0 + u1) / 2, 0});
    }
    return b.Finish();
}

kvcMeshEx* kvMakeFloor(float half, int cells, float repeats)
{
    kvMeshBuilder b(kvNewMesh());
    const float step = 2 * half / float(cells), uvStep = repeats / float(cells);
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const float x0 = -half + step * float(i), z0 = -half + step * float(j);
            const float u0 = uvStep * float(i), v0 = uvStep * float(j);
            // Going along z before x makes the face normal point up. With half 10, 4 cells and 8
            // repeats, a cell is 5 units wide and spans 2 repeats, so coordinates run beyond 1.
            b.Quad({x0, 0, z0}, {x0, 0, z0 + step}, {x0 + step, 0, z0 + step}, {x0 + step, 0, z0}, {u0, v0},
                   {u0, v0 + uvStep}, {u0 + uvStep, v0 + uvStep}, {u0 + uvStep, v0});
        }
    return b.Finish();
}

kvcMeshEx* kvMakeSkyDome(float radius, int around, int down)
{
    std::vector<kvVec3> profile;
    // From the bottom pole up: the lathe faces out, so the sky is turned inside out after.
    for (int k = 0; k <= down; ++k) {
        const float a = kvPi * float(k) / float(down) - kvPi / 2;
        profile.push_back({radius * std::cos(a), radius * std::sin(a), 0});
    }
    // The sphere computed in here stays valid, because the loop below only reorders points within
    // each face.
    kvcMeshEx* mesh = kvMakeLathe(profile, around, 1);
    // Reverse each face and its normals to face inwards.
    for (int32_t f = 0; f < mesh->FaceCount(); ++f) {
        // Exchanging two corners reverses the winding; the texture coordinates move with their
        // positions, so the picture stays in place.
        kvFloat3 t = mesh->positions[3 * f + 1];
        mesh->positions[3 * f + 1] = mesh->positions[3 * f + 2];
        mesh->positions[3 * f + 2] = t;
        kvFloat4 u = mesh->channels[0].elements[3 * f + 1];
        mesh->channels[0].elements[3 * f + 1] = mesh->channels[0].elements[3 * f + 2];
        mesh->channels[0].elements[3 * f + 2] = u;
    }
    for (kvFloat3& n : mesh->normals)
        n = {-n.x, -n.y, -n.z};
    return mesh;
}

// A profile point's x is its distance from the axis and its y the height. Points must run upwards
// for the faces to look outwards; fewer than two give no faces.
kvcMeshEx* kvMakeLathe(const std::vector<kvVec3>& profile, int around, float uRepeat)
{
    kvMeshBuilder b(kvNewMesh());
    const size_t n = profile.size();
    // Profile normals: perpendicular to the neighbouring chord, pointing away from the axis.
    std::vector<kvVec3> normals(n);
    for (size_t k = 0; k < n; ++k) {
        // An end point has one neighbour, so it stands in for the missing one and the chord is a
        // single segment.
        const kvVec3 prev = profile[k > 0 ? k - 1 : k], next = profile[k + 1 < n ? k + 1 : k];
        const float dr = next.x - prev.x, dy = next.y - prev.y;
        // For a wall going straight up, dr is 0 and the normal is (1, 0, 0), away from the axis;
        // where the shape narrows upwards, the normal tilts up.
        normals[k] = Normalised({dy, -dr, 0});
    }
    for (int i = 0; i < around; ++i) {
        const float a0 = 2 * kvPi * float(i) / float(around), a1 = 2 * kvPi * float(i + 1) / float(around);
        const float u0 = uRepeat * float(i) / float(around), u1 = uRepeat * float(i + 1) / float(around);
        for (size_t k = 0; k + 1 < n; ++k) {
            // v falls from 1 to 0 by point number, not by distance: five points give 1, 0.75, 0.5,
            // 0.25, 0, however unevenly they are spaced.
            const float v0 = 1 - float(k) / float(n - 1), v1 = 1 - float(k + 1) / float(n - 1);
            const kvVec3 p[4] = {Around(a0, profile[k].x, profile[k].y), Around(a1, profile[k].x, profile[k].y),
                                 Around(a1, profile[k + 1].x, profile[k + 1].y),
                                 Around(a0, profile[k + 1].x, profile[k + 1].y)};
            const kvVec3 q[4] = {Around(a0, normals[k].x, normals[k].y), Around(a1, normals[k].x, normals[k].y),
                                 Around(a1, normals[k + 1].x, normals[k + 1].y),
                                 Around(a0, normals[k + 1].x, normals[k + 1].y)};
            const kvUv t[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
            const kvVec3 pa[3] = {p[0], p[1], p[2]}, na[3] = {q[0], q[1], q[2]};
            const kvUv ta[3] = {t[0], t[1], t[2]};
            const kvVec3 pb[3] = {p[0], p[2], p[3]}, nb[3] = {q[0], q[2], q[3]};
            const kvUv tb[3] = {t[0], t[2], t[3]};
            // The first triangle has its edge on the lower ring and the second on the upper one.
            // Where that ring has shrunk to a point the triangle has no area and is left out.
            if (profile[k].x > 0)
                b.Triangle(pa, na, ta);
            if (profile[k + 1].x > 0)
                b.Triangle(pb, nb, tb);
        }
    }
    return b.Finish();
}

kvcMeshEx* kvMakeBand(float radius, float halfHeight, int around, float uRepeat)
{
    kvMeshBuilder b(kvNewMesh());
    for (int i = 0; i < around; ++i) {
        const float a0 = 2 * kvPi * float(i) / float(around), a1 = 2 * kvPi * float(i + 1) / float(around);
        const float u0 = uRepeat * float(i) / float(around), u1 = uRepeat * float(i + 1) / float(around);
        // The band is open above and below and faces outwards only, flat across each step.
        b.Quad(Around(a0, radius, -halfHeight), Around(a1, radius, -halfHeight), Around(a1, radius, halfHeight),
               Around(a0, radius, halfHeight), {u0, 1}, {u1, 1}, {u1, 0}, {u0, 0});
    }
    return b.Finish();
}

kvcMeshEx* kvMakeRing(float inner, float outer, int around)
{
    kvMeshBuilder b(kvNewMesh());
    for (int i = 0; i < around; ++i) {
        const float a0 = 2 * kvPi * float(i) / float(around), a1 = 2 * kvPi * float(i + 1) / float(around);
        const float u0 = float(i) / float(around), u1 = float(i + 1) / float(around);
        // Inner to outer, then on to the next angle, makes the ring face up; v runs from 0 at the
        // inner edge to 1 at the outer.
        b.Quad(Around(a0, inner, 0), Around(a0, outer, 0), Around(a1, outer, 0), Around(a1, inner, 0), {u0, 0},
               {u0, 1}, {u1, 1}, {u1, 0});
    }
    return b.Finish();
}

kvcMeshEx* kvMakeStar(float s)
{
    kvMeshBuilder b(kvNewMesh());
    // Three crossed squares of side 2 * s, facing +z, +x and +y in turn, each showing the whole
    // texture.
    b.Quad({-s, -s, 0}, {s, -s, 0}, {s, s, 0}, {-s, s, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0});
    b.Quad({0, -s, s}, {0, -s, -s}, {0, s, -s}, {0, s, s}, {0, 1}, {1, 1}, {1, 0}, {0, 0});
    b.Quad({-s, 0, s}, {s, 0, s}, {s, 0, -s}, {-s, 0, -s}, {0, 1}, {1, 1}, {1, 0}, {0, 0});
    return b.Finish();
}

kvcMeshEx* kvMakeCard(float w, float h)
{
    kvMeshBuilder b(kvNewMesh());
    // w and h are half sizes: the card is 2 * w by 2 * h, centred on the origin and facing +z.
    b.Quad({-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0});
    return b.Finish();
}

kvcMeshEx* kvMakeTextLine(const kvShowFont& font, const std::string& text, float scale)
{
    kvMeshBuilder b(kvNewMesh());
    // Starting half the advance to the left centres the line on x = 0, while subtracting from the
    // font's centre value puts that height on y = 0.
    float pen = -font.Advance(text) / 2;
    const float lift = font.centre;
    for (uint16_t index : font.Indices(text)) {
        const kvGlyph& g = font.glyphs[index];
        // A glyph without width, such as a space, adds no quad but still moves the pen below.
        if (g.x1 > g.x0) {
            // Font units grow downward; the scene's y grows upward.
            const float x0 = (pen + g.x0) * scale, x1 = (pen + g.x1) * scale;
            const float y0 = (lift - g.y1) * scale, y1 = (lift - g.y0) * scale;
            b.Quad({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {g.u0, g.v1}, {g.u1, g.v1}, {g.u1, g.v0},
                   {g.u0, g.v0});
        }
        pen += float(g.advance);
    }
    return b.Finish();
}

kvcMeshSkinEx* kvMakeTentacle(int bones, float length, float base, float tip, int around, int rings)
{
    auto* mesh = static_cast<kvcMeshSkinEx*>(CreateObject(kvClassMeshSkinEx));
    kvMeshBuilder b(mesh);
    const float total = length * float(bones);
    auto radius = [&](float y) { return base + (tip - base) * (y / total); };
    // Between the centres of two segments the weight moves from one bone to the next.
    auto bind = [&](float y) {
        std::vector<float> weights(size_t(bones), 0.0f);
        // With length 2 and 4 bones, y = 3 is the middle of segment 1 and gives bone 1 full
        // weight; y = 4 splits evenly between bones 1 and 2. The clamps leave the first and last
        // half segments wholly to their end bones. The pair needs at least two bones.
        float u = y / length - 0.5f;
        int lower = u < 0 ? 0 : int(u);
        lower = lower > bones - 2 ? bones - 2 : lower;
        u -= float(lower);
        u = u < 0 ? 0 : u > 1 ? 1 : u;
        weights[size_t(lower)] = 1 - u;
        weights[size_t(lower) + 1] = u;
        return weights;
    };
    std::vector<std::vector<float>> influences;
    for (int i = 0; i < around; ++i) {
        const float a0 = 2 * kvPi * float(i) / float(around), a1 = 2 * kvPi * float(i + 1) / float(around);
        for (int k = 0; k < rings; ++k) {
            const float y0 = total * float(k) / float(rings), y1 = total * float(k + 1) / float(rings);
            const kvVec3 p[4] = {Around(a0, radius(y0), y0), Around(a1, radius(y0), y0), Around(a1, radius(y1), y1),
                                 Around(a0, radius(y1), y1)};
            // The normals are level and leave the taper out of account.
            const kvVec3 n[4] = {Around(a0, 1, 0), Around(a1, 1, 0), Around(a1, 1, 0), Around(a0, 1, 0)};
            const float u0 = float(i) / float(around), u1 = float(i + 1) / float(around);
            const float v0 = float(k) / float(rings), v1 = float(k + 1) / float(rings);
            const kvUv t[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
            const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& tri : order) {
                const kvVec3 pp[3] = {p[tri[0]], p[tri[1]], p[tri[2]]}, nn[3] = {n[tri[0]], n[tri[1]], n[tri[2]]};
                const kvUv tt[3] = {t[tri[0]], t[tri[1]], t[tri[2]]};
                b.Triangle(pp, nn, tt);
                // One weight set per corner, pushed in the order Triangle stores them, so both
                // lists stay aligned.
                for (const kvVec3& corner : pp)
                    influences.push_back(bind(corner.y));
            }
        }
    }
    b.Finish();
    // Each corner stores an entry for every bone, zeros included, so the count per corner equals
    // the number of bones.
    mesh->influences = bones;
    for (const std::vector<float>& weights : influences)
        for (int j = 0; j < bones; ++j) {
            mesh->boneIndices.Add(j);
            mesh->weights.Add(weights[size_t(j)]);
        }
    for (int i = 0; i < bones; ++i) {
        kvMatrix m = kvIdentityMatrix;
        // Moves mesh space into the bone's own space, whose origin is the foot of its segment: for
        // length 2, bone 2 shifts y by -4.
        m.m[13] = -length * float(i);
        mesh->boneMatrices.Add(m);
    }
    return mesh;
}
