/*
 * Turns a standard material into Direct3D 9 device state and picks the vertex format that goes
 * with it. Both depend on the diffuse binding: its presence alone selects the textured format, and
 * its index selects the texture that ApplyMaterial sets last.
 */
#include "kvcDxnsMaterialStandard.h"

#include "kvDxnsDevice.h"
#include "kvcDxnsTextureCommon.h"

static const kvcClassInfo* const kvDxnsMaterialStandardBases[] = {&kvcMaterialStandard::Class};
kvcClassInfo kvcDxnsMaterialStandard::Class = {kvClassDxnsMaterialStandard, 1, kvDxnsMaterialStandardBases,
                                               "DxnsMaterialStandard", kvCreate<kvcDxnsMaterialStandard>, nullptr};

// The strides follow from the formats: position and normal are six floats, 24 bytes, and one pair
// of texture coordinates makes 32.
constexpr kvVertexFormat kvUntexturedFormat = {D3DFVF_XYZ | D3DFVF_NORMAL, 24};
constexpr kvVertexFormat kvTexturedFormat = {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32};

kvcClassInfo* kvcDxnsMaterialStandard::GetClass() const
{
    return &Class;
}

int32_t kvcDxnsMaterialStandard::DiffuseBinding() const
{
    for (int32_t i = 0; i < maps.count; ++i)
        if (maps[i].slot == kvMapDiffuse)
            return i;
    return -1;
}

kvVertexFormat kvcDxnsMaterialStandard::ComputeVertexFormat() const
{
    return DiffuseBinding() >= 0 ? kvTexturedFormat : kvUntexturedFormat;
}

kvVertexFormat kvMaterialVertexFormat(const kvcMaterial* material)
{
    if (material && IsKindOf(material->GetClass(), kvClassDxnsMaterialStandard))
        return static_cast<const kvcDxnsMaterialStandard*>(material)->ComputeVertexFormat();
    return kvUntexturedFormat;
}

HRESULT kvcDxnsMaterialStandard::ApplyMaterial() const
{
    IDirect3DDevice9* device = kvDxnsDevice();
    if (!device)
        return D3DERR_INVALIDCALL;
    // The fourth diffuse value scales the specular colour; the fourth specular value is
    // the power.
    const float level = diffuse.a;
    D3DMATERIAL9 m = {};
    m.Diffuse = {diffuse.r, diffuse.g, diffuse.b, 1.0f};
    m.Ambient = {ambient.r, ambient.g, ambient.b, ambient.a};
    // With a specular red of 0.8 and a fourth diffuse value of 0.5, the device gets 0.4.
    m.Specular = {specular.r * level, specular.g * level, specular.b * level, 1.0f};
    m.Power = specular.a;
    device->SetMaterial(&m);
    device->SetRenderState(D3DRS_CULLMODE, (flags & kvMaterialTwoSided) ? D3DCULL_NONE : D3DCULL_CW);
    if (flags & kvMaterialBlend) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, sourceBlend);
        device->SetRenderState(D3DRS_DESTBLEND, destinationBlend);
        device->SetRenderState(D3DRS_BLENDOP, blendOp);
    } else {
        // The off state is set explicitly because a state block replays only what was recorded in
        // it; otherwise blending left on by an earlier subset would carry over to this one.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    if (flags & kvMaterialAlphaTest) {
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        // The clamp keeps the reference within the device's 0 to 255, and the cast truncates: 0.5
        // gives 127.
        device->SetRenderState(D3DRS_ALPHAREF, DWORD(kvClampFloat(alphaReference, 0, 1) * 255.0f));
    } else {
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    }
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    const int32_t binding = DiffuseBinding();
    // A missing binding, or one past the end of the texture list, passes null on. The vertex
    // format does not look at the texture list, so such a binding still has texture coordinates.
    kvcBaseTexture* texture = binding >= 0 && binding < textures.Count() ? textures[binding] : nullptr;
    return device->SetTexture(0, kvDeviceTextureOf(texture));
}
