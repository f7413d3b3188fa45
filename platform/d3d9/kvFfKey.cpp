/*
 * Reduces the device state and vertex layout of a draw to a key that holds just what shapes the
 * shader code, and converts that key to and from four packed words. FromState fills the fields,
 * leaves out settings that cannot matter, and sends the result through Pack and Unpack so that it
 * equals what a lookup by the packed words gives back. Conversions and the log text share one
 * field table, so a new field must be entered there, in bits no other field uses.
 */
#include "kvFfKey.h"

#include "kvDevice9.h"
#include "kvFvfLayout.h"
#include "kvGlDialect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The one list of the key's fields and where each lies in the packed words: packing,
// unpacking and describing all walk it, so they cannot disagree.
template <class Key, class Visit> void kvEachField(Key& k, Visit&& field)
{
    // The arguments are name, value, word, lowest bit and width. colorArg1, for example, takes
    // bits 5 to 10 of word 2. Key may be const or not, so the same walk can read a key or fill
    // one.
    field("position", k.position, 0, 0, 2);
    field("weights", k.weights, 0, 2, 2);
    field("indexed", k.indexed, 0, 4, 1);
    field("normal", k.normal, 0, 5, 1);
    field("diffuse", k.diffuse, 0, 6, 1);
    field("specular", k.specular, 0, 7, 1);
    field("texcoord", k.texcoord, 0, 8, 1);
    field("lighting", k.lighting, 1, 0, 1);
    field("specularOn", k.specularOn, 1, 1, 1);
    field("localViewer", k.localViewer, 1, 2, 1);
    field("normalize", k.normalize, 1, 3, 1);
    field("diffuseSource", k.diffuseSource, 1, 4, 2);
    field("specularSource", k.specularSource, 1, 6, 2);
    field("ambientSource", k.ambientSource, 1, 8, 2);
    field("emissiveSource", k.emissiveSource, 1, 10, 2);
    static const char* const lightNames[kvFfKey::kLights] = {"light0", "light1", "light2", "light3",
                                                             "light4", "light5", "light6", "light7"};
    // The lights fill the upper half of word 1, two bits each: light 3 sits at bits 22 and 23. Two
    // bits suffice for 0 (off) and the light types 1 to 3.
    for (int i = 0; i < kvFfKey::kLights; ++i)
        field(lightNames[i], k.light[i], 1, 16 + 2 * i, 2);
    field("colorOp", k.colorOp, 2, 0, 5);
    field("colorArg1", k.colorArg1, 2, 5, 6);
    field("colorArg2", k.colorArg2, 2, 11, 6);
    field("textured", k.textured, 2, 17, 1);
    field("alphaFunc", k.alphaFunc, 2, 18, 4);
    field("specularAdd", k.specularAdd, 2, 22, 1);
    field("alphaOp", k.alphaOp, 3, 0, 5);
    field("alphaArg1", k.alphaArg1, 3, 5, 6);
    field("alphaArg2", k.alphaArg2, 3, 11, 6);
    field("border", k.border, 3, 17, 2);
}

// Five bits give 31. The width must stay below 32, where the shift would be undefined; the table's
// widest field has 6.
uint32_t kvMask(int bits)
{
    return (1u << bits) - 1;
}

} // namespace

kvFfPackedKey kvFfKey::Pack() const
{
    // Must start at zero because the fields are ORed in.
    kvFfPackedKey packed = {};
    kvEachField(*this, [&](const char*, uint32_t value, int word, int shift, int bits) {
        // The mask keeps an oversized value from spilling into the neighbouring fields.
        packed.w[word] |= (value & kvMask(bits)) << shift;
    });
    return packed;
}

kvFfKey kvFfKey::Unpack(const kvFfPackedKey& packed)
{
    kvFfKey key = {};
    kvEachField(key, [&](const char*, uint32_t& value, int word, int shift, int bits) {
        // value refers to the field inside key, so the assignment fills it in place.
        value = (packed.w[word] >> shift) & kvMask(bits);
    });
    return key;
}

std::string kvFfKey::Describe() const
{
    // The words show masked values, while the names below print the fields as stored; the two
    // agree for a key that came from Unpack or FromState.
    const kvFfPackedKey packed = Pack();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%08x %08x %08x %08x", packed.w[0], packed.w[1], packed.w[2], packed.w[3]);
    std::string text = buffer;
    kvEachField(*this, [&](const char* name, uint32_t value, int, int, int) {
        if (!value)
            return;
        std::snprintf(buffer, sizeof buffer, " %s=%u", name, value);
        text += buffer;
    });
    return text;
}

bool kvFfKey::operator==(const kvFfKey& other) const
{
    // memcmp would also compare padding bytes, so the struct must have none. Adding a field stops
    // the build here until the count is raised.
    static_assert(sizeof(kvFfKey) == 33 * sizeof(uint32_t), "every field is one uint32_t, without padding");
    return std::memcmp(this, &other, sizeof *this) == 0;
}

// States that lead to the same shader should give the same key, so fields without effect stay 0
// and do not cause extra programs.
kvFfKey kvFfKey::FromState(const kvD3D9State& s, const kvFvfLayout& layout)
{
    const DWORD* rs = s.render;
    kvFfKey key = {};
    if (layout.position == kvPositionKind::XyzRhw) {
        key.position = kvFfPositionXyzRhw;
    } else if (layout.position == kvPositionKind::Blended && rs[D3DRS_VERTEXBLEND] != D3DVBF_DISABLE) {
        const DWORD blend = rs[D3DRS_VERTEXBLEND];
        key.position = kvFfPositionBlended;
        // D3DVBF_1WEIGHTS to D3DVBF_3WEIGHTS are 1 to 3; larger values, such as D3DVBF_0WEIGHTS,
        // mean one matrix and no stored weight. The minimum keeps the shader from reading weights
        // the vertex lacks: 3 requested with 1 stored gives 1.
        key.weights = blend <= 3 ? std::min<uint32_t>(blend, uint32_t(layout.weights)) : 0;
        key.indexed = rs[D3DRS_INDEXEDVERTEXBLENDENABLE] && layout.indexOffset >= 0;
    }
    key.normal = layout.normalOffset >= 0;
    key.diffuse = layout.diffuseOffset >= 0;
    key.specular = layout.specularOffset >= 0;
    key.texcoord = layout.texOffset >= 0;
    if (key.position != kvFfPositionXyzRhw && rs[D3DRS_LIGHTING]) {
        // Falls back to the material when vertex colours are off or the vertex lacks the one asked
        // for. It reads key.diffuse and key.specular, so those must be set before. The D3DMCS
        // values 0 to 2 match kvFfSource and pass straight through.
        auto source = [&](DWORD state) -> uint32_t {
            const DWORD src = rs[state];
            if (!rs[D3DRS_COLORVERTEX] || (src == D3DMCS_COLOR1 && !key.diffuse) ||
                (src == D3DMCS_COLOR2 && !key.specular))
                return kvFfSourceMaterial;
            return src <= D3DMCS_COLOR2 ? src : kvFfSourceMaterial;
        };
        key.lighting = 1;
        key.specularOn = rs[D3DRS_SPECULARENABLE] != 0;
        key.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
        key.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
        key.diffuseSource = source(D3DRS_DIFFUSEMATERIALSOURCE);
        key.specularSource = source(D3DRS_SPECULARMATERIALSOURCE);
        key.ambientSource = source(D3DRS_AMBIENTMATERIALSOURCE);
        key.emissiveSource = source(D3DRS_EMISSIVEMATERIALSOURCE);
        for (int i = 0; i < kLights; ++i)
            key.light[i] = s.lightOn[i] ? uint32_t(s.light[i].Type) : 0;
    }
    const DWORD* st = s.stage[0];
    key.colorOp = st[D3DTSS_COLOROP];
    key.colorArg1 = st[D3DTSS_COLORARG1];
    key.colorArg2 = st[D3DTSS_COLORARG2];
    key.alphaOp = st[D3DTSS_ALPHAOP];
    key.alphaArg1 = st[D3DTSS_ALPHAARG1];
    key.alphaArg2 = st[D3DTSS_ALPHAARG2];
    key.textured = s.texture[0] != nullptr;
    // A test that lets everything pass is stored as 0, like a disabled one, so both share a
    // program.
    key.alphaFunc = rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS ? rs[D3DRS_ALPHAFUNC] : 0;
    // Set outside the lighting block, because unlit and pretransformed vertices can carry a
    // specular colour too.
    key.specularAdd = rs[D3DRS_SPECULARENABLE] != 0;
    if (kvGlIsWeb && key.textured)
        key.border = (s.sampler[0][D3DSAMP_ADDRESSU] == D3DTADDRESS_BORDER ? 1u : 0u) |
                     (s.sampler[0][D3DSAMP_ADDRESSV] == D3DTADDRESS_BORDER ? 2u : 0u);
    // Values wider than their field keep only what the packed key holds, as the program does.
    return Unpack(key.Pack());
}
