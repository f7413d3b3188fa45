// Per-vertex lighting against Direct3D 9's lighting formulas: global ambient, each light
// type with range, attenuation and cone, Blinn-Phong specular with the local viewer,
// emissive, and their clamped sum.
#include "kvD3D9TestDevice.h"

#include <algorithm>

namespace {

// Works out an expected colour on the CPU and compares it with one pixel the device drew. Small
// vector helpers feed kvExpected, which lights a single corner from the same D3DLIGHT9 and
// D3DMATERIAL9 structures that are handed to the device. The first test runs a table of cases
// through both sides, averages the three corners and checks the centre pixel; the second covers
// storing a light. The device keeps its state from case to case, so every pass sets again whatever
// the table varies.
struct kvVec3 {
    float x, y, z;
};
kvVec3 operator+(kvVec3 a, kvVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
kvVec3 operator-(kvVec3 a, kvVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
kvVec3 operator*(kvVec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(kvVec3 a, kvVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Needs a nonzero vector, since it divides by the length.
kvVec3 Normalize(kvVec3 a) { return a * (1.0f / std::sqrt(Dot(a, a))); }
kvVec3 Rgb(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b}; }
kvVec3 Mul(kvVec3 a, kvVec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
kvVec3 Clamp(kvVec3 a) { return {std::clamp(a.x, 0.0f, 1.0f), std::clamp(a.y, 0.0f, 1.0f), std::clamp(a.z, 0.0f, 1.0f)}; }

// The lit colour of a vertex at P with normal N seen from the origin (camera space),
// by the documented formulas: diffuse = Me + Ma*(Ga + sum La*att*spot) + Md*sum(Ld*N.L*att*spot),
// specular = Ms * sum(Ls*(N.H)^P*att*spot) with H = norm(norm(-P) + L); each clamped,
// specular added after the texture stage (so returned apart, both clamped).
struct kvLit {
    kvVec3 diffuse, specular;
};
kvLit kvExpected(kvVec3 P, kvVec3 N, const std::vector<D3DLIGHT9>& lights, const D3DMATERIAL9& m, kvVec3 global,
                  bool specularOn)
{
    kvVec3 ambient = {0, 0, 0}, diffuse = {0, 0, 0}, specular = {0, 0, 0};
    for (const D3DLIGHT9& l : lights) {
        kvVec3 L;
        float att = 1;
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            // Direction is the way the light travels, while L points from the vertex to the light,
            // hence the signs. att stays 1 because distance plays no part.
            L = Normalize({-l.Direction.x, -l.Direction.y, -l.Direction.z});
        } else {
            kvVec3 d = kvVec3{l.Position.x, l.Position.y, l.Position.z} - P;
            float dist = std::sqrt(Dot(d, d));
            L = d * (1 / dist);
            // Beyond Range the light gives nothing, not even its ambient part. In the attenuation
            // case a corner is sqrt(3.25) = 1.803 away, so att = 1 / (0.5 + 0.361 + 0.325) =
            // 0.843.
            att = dist > l.Range ? 0 : 1 / (l.Attenuation0 + l.Attenuation1 * dist + l.Attenuation2 * dist * dist);
            if (l.Type == D3DLIGHT_SPOT) {
                float rho = Dot(Normalize({l.Direction.x, l.Direction.y, l.Direction.z}), L * -1);
                float ct = std::cos(l.Theta / 2), cp = std::cos(l.Phi / 2);
                // Cosines grow towards the axis, so rho above ct means the inner cone. In the
                // falloff case the corner (0, 1, 2) has rho 0.894, ct is 0.955 and cp 0.765: the
                // ratio is 0.680, and falloff 2 makes it 0.463. With equal angles one of the first
                // two tests holds, so the division by zero is not reached.
                att *= rho > ct ? 1 : rho <= cp ? 0 : std::pow((rho - cp) / (ct - cp), l.Falloff);
            }
        }
        // Added before the facing test below, so a light behind the surface still contributes
        // ambient.
        ambient = ambient + Rgb(l.Ambient) * att;
        // N is used as given and must have unit length; the tilted case normalizes its own and
        // gets 1 / 1.158 = 0.864 here.
        float ndl = Dot(N, L);
        if (ndl <= 0)
            continue;
        diffuse = diffuse + Rgb(l.Diffuse) * (ndl * att);
        // The eye is the origin, so the direction to it is -P and differs from corner to corner.
        kvVec3 H = Normalize(Normalize(P * -1) + L);
        float ndh = std::max(Dot(N, H), 0.0f);
        specular = specular + Rgb(l.Specular) * (std::pow(ndh, m.Power) * att);
    }
    // In the emissive case this gives 0.1 + 0.8 * 0.5 = 0.5 in red, and 0.5 in green and blue too.
    kvVec3 color = Clamp(Rgb(m.Emissive) + Mul(Rgb(m.Ambient), global + ambient) + Mul(Rgb(m.Diffuse), diffuse));
    return {color, specularOn ? Clamp(Mul(Rgb(m.Specular), specular)) : kvVec3{0, 0, 0}};
}

D3DLIGHT9 Directional(kvVec3 dir, D3DCOLORVALUE diffuse, D3DCOLORVALUE specular = {0, 0, 0, 0})
{
    D3DLIGHT9 l = {};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Direction = {dir.x, dir.y, dir.z};
    l.Diffuse = diffuse;
    l.Specular = specular;
    return l;
}

D3DLIGHT9 Point(kvVec3 at, D3DCOLORVALUE diffuse, float range, float a0, float a1, float a2)
{
    D3DLIGHT9 l = {};
    l.Type = D3DLIGHT_POINT;
    l.Position = {at.x, at.y, at.z};
    l.Diffuse = diffuse;
    l.Range = range;
    l.Attenuation0 = a0;
    l.Attenuation1 = a1;
    l.Attenuation2 = a2;
    return l;
}

D3DLIGHT9 Spot(kvVec3 at, kvVec3 dir, D3DCOLORVALUE diffuse, float theta, float phi, float falloff)
{
    // The long range and constant attenuation of 1 make the distance factor 1, which leaves the
    // cone as the only falloff.
    D3DLIGHT9 l = Point(at, diffuse, 100, 1, 0, 0);
    l.Type = D3DLIGHT_SPOT;
    l.Direction = {dir.x, dir.y, dir.z};
    l.Theta = theta;
    l.Phi = phi;
    l.Falloff = falloff;
    return l;
}

struct kvLitVertex {
    float x, y, z, nx, ny, nz;
};

TEST_F(kvD3D9Device, LightTypesAmbientSpecularAndTheirSum)
{
    struct Case {
        const char* name;
        std::vector<D3DLIGHT9> lights;
        D3DMATERIAL9 material;
        D3DCOLOR ambient;
        bool specular;
        kvVec3 normal;
    };
    // The groups are Diffuse, Ambient, Specular and Emissive, then Power. Diffuse and ambient
    // differ in every channel, so mixing them up changes the result.
    const D3DMATERIAL9 plain = {{0.8f, 0.6f, 0.4f, 1}, {0.5f, 1.0f, 0.25f, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
    D3DMATERIAL9 shiny = plain;
    shiny.Specular = {1, 0.5f, 0.25f, 1};
    shiny.Power = 8;
    D3DMATERIAL9 glowing = plain;
    glowing.Emissive = {0.1f, 0.2f, 0.3f, 0};
    D3DLIGHT9 withAmbient = Point({0, 0, 0.5f}, {0.5f, 0.5f, 0.5f, 1}, 10, 1, 0, 0);
    withAmbient.Ambient = {0.4f, 0.2f, 0.6f, 1};
    const kvVec3 facing = {0, 0, -1};
    const Case cases[] = {
        {"global ambient only", {}, plain, 0xFF404040, false, facing},
        {"directional", {Directional({0.3f, -0.4f, 1}, {1, 0.8f, 0.6f, 1})}, plain, 0, false, facing},
        {"directional from behind", {Directional({0, 0, -1}, {1, 1, 1, 1})}, plain, 0xFF202020, false, facing},
        {"point with attenuation", {Point({0, 0, 0.5f}, {1, 1, 1, 1}, 10, 0.5f, 0.2f, 0.1f)}, plain, 0, false, facing},
        {"point out of range", {Point({0, 0, 0.5f}, {1, 1, 1, 1}, 1.0f, 1, 0, 0)}, plain, 0xFF303030, false, facing},
        {"spot inside the inner cone", {Spot({0, 0, 0}, {0, 0, 1}, {1, 1, 1, 1}, 1.2f, 1.6f, 1)}, plain, 0, false, facing},
        {"spot in the falloff", {Spot({0, 0, 0}, {0, 0, 1}, {1, 1, 1, 1}, 0.6f, 1.4f, 2)}, plain, 0, false, facing},
        {"spot outside the outer cone", {Spot({0, 0, 0}, {0, 0, 1}, {1, 1, 1, 1}, 0.2f, 0.4f, 1)}, plain, 0, false, facing},
        {"light ambient", {withAmbient}, plain, 0, false, facing},
        {"emissive", {Directional({0, 0, 1}, {0.5f, 0.5f, 0.5f, 1})}, glowing, 0, false, facing},
        {"specular, local viewer", {Directional({0.2f, 0.1f, 1}, {0.2f, 0.2f, 0.2f, 1}, {1, 1, 1, 1})}, shiny, 0, true, facing},
        {"specular off", {Directional({0.2f, 0.1f, 1}, {0.2f, 0.2f, 0.2f, 1}, {1, 1, 1, 1})}, shiny, 0, false, facing},
        {"sum of three lights, clamped",
         {Directional({0, 0, 1}, {0.7f, 0.7f, 0.7f, 1}, {0.5f, 0.5f, 0.5f, 1}),
          Point({0.5f, 0, 1}, {0.6f, 0.3f, 0.1f, 1}, 10, 1, 0.1f, 0),
          Spot({0, 0, 0}, {0, 0, 1}, {0.2f, 0.4f, 0.9f, 1}, 0.6f, 1.4f, 1)},
         shiny, 0xFF202020, true, facing},
        {"tilted normal", {Directional({0, 0, 1}, {1, 1, 1, 1})}, plain, 0, false, Normalize({0.5f, 0.3f, -1})},
    };
    // An equilateral triangle around the view axis: its centroid lands on the centre pixel,
    // where the interpolated colours are the mean of the corners' colours.
    const float z = 2, r = 1;
    kvLitVertex tri[3];
    for (int k = 0; k < 3; ++k) {
        // The step is a third of a turn: the corners are (0, 1), (0.866, -0.5) and (-0.866, -0.5),
        // which sum to zero.
        float a = 2.0943951f * float(k);
        tri[k] = {r * std::sin(a), r * std::cos(a), z, 0, 0, 0};
    }
    const D3DMATRIX identity = kvMatrixIdentity();
    // A field of view of 90 degrees gives a scale of 1, so at z = 2 the corners lie 16 pixels from
    // the centre. Their equal depth keeps perspective from bending the interpolation.
    const D3DMATRIX projection = kvMatrixPerspective(1.5707963f, 1, 0.5f, 10);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The vertices carry no colours, so the lighting takes its colours from the material.
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearAll(0xFF000000);
        // Lights enabled by the previous case would otherwise still shine in this one.
        for (DWORD i = 0; i < 8; ++i)
            device->LightEnable(i, FALSE);
        for (DWORD i = 0; i < c.lights.size(); ++i) {
            ASSERT_EQ(device->SetLight(i, &c.lights[i]), D3D_OK);
            device->LightEnable(i, TRUE);
        }
        device->SetMaterial(&c.material);
        device->SetRenderState(D3DRS_AMBIENT, c.ambient);
        device->SetRenderState(D3DRS_SPECULARENABLE, c.specular);
        for (kvLitVertex& v : tri) {
            v.nx = c.normal.x;
            v.ny = c.normal.y;
            v.nz = c.normal.z;
        }
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof tri[0]), D3D_OK);
        kvVec3 global = {float((c.ambient >> 16) & 255) / 255, float((c.ambient >> 8) & 255) / 255,
                         float(c.ambient & 255) / 255};
        kvVec3 diffuse = {0, 0, 0}, specular = {0, 0, 0};
        // Corners are clamped before they are averaged, as the device interpolates finished vertex
        // colours. With three lights the corner at (0.866, -0.5, 2) reaches about 1.09 in red and
        // must count as 1.
        for (const kvLitVertex& v : tri) {
            kvLit lit = kvExpected({v.x, v.y, v.z}, c.normal, c.lights, c.material, global, c.specular);
            diffuse = diffuse + lit.diffuse * (1.0f / 3);
            specular = specular + lit.specular * (1.0f / 3);
        }
        // Both parts are within 0..1 here, but their sum may pass 1.
        kvVec3 e = Clamp(diffuse + specular);
        EXPECT_TRUE(kvNear(Pixel(32, 32), e.x, e.y, e.z));
    }
}

TEST_F(kvD3D9Device, LightsRejectAnInvalidTypeAndStayWithTheDevice)
{
    // Type is 0, which is none of the point, spot and directional values.
    D3DLIGHT9 none = {};
    EXPECT_EQ(device->SetLight(0, &none), D3DERR_INVALIDCALL);
    D3DLIGHT9 light = Directional({0, 0, 1}, {1, 0, 0, 1});
    ASSERT_EQ(device->SetLight(3, &light), D3D_OK);
    D3DLIGHT9 back = {};
    ASSERT_EQ(device->GetLight(3, &back), D3D_OK);
    // The structure is made of four-byte fields without padding, so comparing bytes compares every
    // field.
    EXPECT_EQ(std::memcmp(&back, &light, sizeof light), 0);
}

} // namespace
