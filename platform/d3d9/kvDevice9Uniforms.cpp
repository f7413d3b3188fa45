// Program uniforms: the transforms, material, lights and pixel constants of the current
// state, sent to a program only when their group changed since it last received them, and
// the blending palette. Render side, inside a batch.
#include "kvDevice9.h"

#include "kvD3D9Color.h"

#include "kvGlDialect.h"

#include <cmath>
#include <cstring>

namespace {

// Row i of the product weighs b's rows by a's row i. Each element adds its four products in
// the order a.m[i][0] * b.m[0][j] + ... + a.m[i][3] * b.m[3][j], a whole row at a time, which
// the compiler does four lanes wide: this runs once for every draw.
void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, float out[16])
{
    for (int i = 0; i < 4; ++i) {
        // The row is finished in a local before it is stored, but out must still not overlap b:
        // all of b's rows are read again for each later row.
        float row[4];
        for (int j = 0; j < 4; ++j)
            row[j] = a.m[i][0] * b.m[0][j];
        for (int k = 1; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                row[j] += a.m[i][k] * b.m[k][j];
        std::memcpy(out + 4 * i, row, sizeof row);
    }
}

// The inverse of the upper 3x3 of m (row-major), or the identity when it is singular.
void Inverse3(const float m[16], float out[9])
{
    // The letters run row by row through the 3x3 part; m[3] and m[7], the fourth column, are
    // skipped.
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    // Cofactors of the first row serve twice, for the determinant and as the first column of the
    // result.
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    // Only an exact zero counts as singular, for instance a world matrix that scales one axis to
    // 0. The identity avoids dividing by zero.
    if (det == 0.0f) {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(out, identity, sizeof identity);
        return;
    }
    // The rest is the transposed cofactors over the determinant. For a diagonal of 2, 4, 5, A is
    // 20 and det 40, so out[0] is 20 / 40 = 0.5.
    const float s = 1.0f / det;
    out[0] = A * s;
    out[1] = -(b * i - c * h) * s;
    out[2] = (b * f - c * e) * s;
    out[3] = B * s;
    out[4] = (a * i - c * g) * s;
    out[5] = -(a * f - c * d) * s;
    out[6] = C * s;
    out[7] = -(a * h - b * g) * s;
    out[8] = (a * e - b * d) * s;
}

} // namespace

// Sends one uniform's values unless the program holds them already (held, known once its
// group was sent): the projection then goes once per camera, and a program switched back
// to is not sent the material and lights it already has.
template <size_t N, typename Send>
void SendChanged(kvGlCallCounts& counts, float (&held)[N], const float* value, bool known, Send send)
{
    // The size comes from held, so value must point to at least N floats. The comparison is
    // bytewise: 0 and -0 count as different, which costs one extra send and nothing else.
    if (known && std::memcmp(held, value, sizeof held) == 0) {
        ++counts.leftOut;
        return;
    }
    std::memcpy(held, value, sizeof held);
    send();
    ++counts.sent;
}

// Filters twice: a group whose version the program has already seen is skipped whole, and within a
// changed group SendChanged drops the values that stayed equal. The glUniform calls write to the
// program in use, so p must be current. A seen version of 0 means the group was never sent, and
// held is then not consulted.
void kvDevice9::SendUniforms(kvFfProgram& p, bool pretransformed)
{
    kvFfUniformValues& h = p.held;
    kvGlCallCounts& c = glCalls;
    if (p.seen[kvFfTransforms] != versions[kvFfTransforms]) {
        const bool known = p.seen[kvFfTransforms] != 0;
        float worldView[16], normal[9];
        Multiply(state.world[0], state.view, worldView);
        Inverse3(worldView, normal);
        SendChanged(c, h.worldView, worldView, known, [&] { glUniformMatrix4fv(p.worldView, 1, GL_FALSE, worldView); });
        // Direct3D multiplies row vectors, so worldView's rows, sent untransposed, become columns
        // for GL's column vectors. A normal needs the inverse transpose in row form, which is the
        // plain inverse in column form; GL_TRUE makes GL read these row-major values that way.
        SendChanged(c, h.normalMatrix, normal, known, [&] { glUniformMatrix3fv(p.normalMatrix, 1, GL_TRUE, normal); });
        const float* projection = &state.projection.m[0][0];
        SendChanged(c, h.projection, projection, known,
                    [&] { glUniformMatrix4fv(p.projection, 1, GL_FALSE, projection); });
        p.seen[kvFfTransforms] = versions[kvFfTransforms];
    }
    if (p.seen[kvFfScreen] != versions[kvFfScreen]) {
        // Clip space is 2 units across. For screen-space vertices this is the size of one pixel of
        // the target, 2 / 640 = 0.003125 at width 640; otherwise it is half a pixel of the
        // viewport. Target size and viewport both enter, which is why SetRenderTarget raises this
        // group's version.
        const float screen[4] = {
            pretransformed ? 2.0f / float(TargetWidth()) : 1.0f / float(state.viewport.Width),
            pretransformed ? 2.0f / float(TargetHeight()) : 1.0f / float(state.viewport.Height), 0, 0};
        SendChanged(c, h.screen, screen, p.seen[kvFfScreen] != 0, [&] { glUniform4fv(p.screen, 1, screen); });
        p.seen[kvFfScreen] = versions[kvFfScreen];
    }
    if (p.seen[kvFfMaterial] != versions[kvFfMaterial]) {
        const bool known = p.seen[kvFfMaterial] != 0;
        const D3DMATERIAL9& m = state.material;
        SendChanged(c, h.matDiffuse, &m.Diffuse.r, known, [&] { glUniform4fv(p.matDiffuse, 1, &m.Diffuse.r); });
        SendChanged(c, h.matAmbient, &m.Ambient.r, known, [&] { glUniform4fv(p.matAmbient, 1, &m.Ambient.r); });
        SendChanged(c, h.matSpecular, &m.Specular.r, known, [&] { glUniform4fv(p.matSpecular, 1, &m.Specular.r); });
        SendChanged(c, h.matEmissive, &m.Emissive.r, known, [&] { glUniform4fv(p.matEmissive, 1, &m.Emissive.r); });
        SendChanged(c, h.matPower, &m.Power, known, [&] { glUniform1f(p.matPower, m.Power); });
        p.seen[kvFfMaterial] = versions[kvFfMaterial];
    }
    if (p.seen[kvFfLights] != versions[kvFfLights]) {
        const bool known = p.seen[kvFfLights] != 0;
        // Room for eight lights of four floats each; kvLights must not exceed 8.
        float diffuse[32], specular[32], ambient[32], position[32], direction[32], attenuation[32], spot[32];
        const D3DMATRIX& v = state.view;
        for (int i = 0; i < kvLights; ++i) {
            const D3DLIGHT9& l = state.light[i];
            std::memcpy(diffuse + 4 * i, &l.Diffuse, 16);
            std::memcpy(specular + 4 * i, &l.Specular, 16);
            std::memcpy(ambient + 4 * i, &l.Ambient, 16);
            const D3DVECTOR& P = l.Position;
            const D3DVECTOR& D = l.Direction;
            for (int j = 0; j < 3; ++j) {
                // Lights go to the program in view space. The position takes the view's
                // translation row and the direction does not. A changed view matrix therefore has
                // to raise the lights' version as well as the transforms'.
                position[4 * i + j] = P.x * v.m[0][j] + P.y * v.m[1][j] + P.z * v.m[2][j] + v.m[3][j];
                direction[4 * i + j] = D.x * v.m[0][j] + D.y * v.m[1][j] + D.z * v.m[2][j];
            }
            float* d = direction + 4 * i;
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // A zero direction stays zero instead of being divided by its length.
            for (int j = 0; j < 3 && length > 0; ++j)
                d[j] /= length;
            position[4 * i + 3] = direction[4 * i + 3] = 0;
            const float a[4] = {l.Attenuation0, l.Attenuation1, l.Attenuation2, l.Range};
            std::memcpy(attenuation + 4 * i, a, 16);
            // Theta and Phi are full cone angles, so the half angle's cosine can be compared with
            // a dot product: a Phi of 90 degrees gives cos 45, about 0.707.
            const float s[4] = {std::cos(l.Theta * 0.5f), std::cos(l.Phi * 0.5f), l.Falloff, 0};
            std::memcpy(spot + 4 * i, s, 16);
        }
        SendChanged(c, h.lightDiffuse, diffuse, known, [&] { glUniform4fv(p.lightDiffuse, kvLights, diffuse); });
        SendChanged(c, h.lightSpecular, specular, known, [&] { glUniform4fv(p.lightSpecular, kvLights, specular); });
        SendChanged(c, h.lightAmbient, ambient, known, [&] { glUniform4fv(p.lightAmbient, kvLights, ambient); });
        SendChanged(c, h.lightPosition, position, known, [&] { glUniform4fv(p.lightPosition, kvLights, position); });
        SendChanged(c, h.lightDirection, direction, known,
                    [&] { glUniform4fv(p.lightDirection, kvLights, direction); });
        SendChanged(c, h.lightAttenuation, attenuation, known,
                    [&] { glUniform4fv(p.lightAttenuation, kvLights, attenuation); });
        SendChanged(c, h.lightSpot, spot, known, [&] { glUniform4fv(p.lightSpot, kvLights, spot); });
        float global[4];
        // The global ambient colour is a render state but travels with the lights, so changing it
        // must raise the lights' version.
        kvUnpackColor(state.render[D3DRS_AMBIENT], global);
        SendChanged(c, h.globalAmbient, global, known, [&] { glUniform4fv(p.globalAmbient, 1, global); });
        p.seen[kvFfLights] = versions[kvFfLights];
    }
    if (p.seen[kvFfPixel] != versions[kvFfPixel]) {
        const bool known = p.seen[kvFfPixel] != 0;
        float factor[4];
        kvUnpackColor(state.render[D3DRS_TEXTUREFACTOR], factor);
        SendChanged(c, h.textureFactor, factor, known, [&] { glUniform4fv(p.textureFactor, 1, factor); });
        // Only the low byte counts, and it stays on the 0 to 255 scale: 0x180 gives 128.
        const float alphaRef = float(state.render[D3DRS_ALPHAREF] & 0xFF);
        SendChanged(c, h.alphaRef, &alphaRef, known, [&] { glUniform1f(p.alphaRef, alphaRef); });
        // GL reports location -1 for a uniform the program does not use.
        if (p.borderColor >= 0) {
            float border[4];
            kvUnpackColor(state.sampler[0][D3DSAMP_BORDERCOLOR], border);
            SendChanged(c, h.borderColor, border, known, [&] { glUniform4fv(p.borderColor, 1, border); });
        }
        p.seen[kvFfPixel] = versions[kvFfPixel];
    }
}

// Refreshes the palette entries from paletteDirtyLo up to, but not including, paletteDirtyHi. Each
// holds world times view, so a new view matrix makes all entries in use stale, not just those
// whose world matrix changed.
void kvDevice9::SendPalette()
{
    if (paletteDirtyLo >= paletteDirtyHi)
        return;
    // Only the dirty entries are filled, and only they are uploaded; the rest stays uninitialized.
    float positions[kvWorldMatrices * 16], normals[kvWorldMatrices * 16];
    for (uint32_t i = paletteDirtyLo; i < paletteDirtyHi; ++i) {
        float* m = positions + 16 * i;
        float inverse[9];
        Multiply(state.world[i], state.view, m);
        Inverse3(m, inverse);
        float* n = normals + 16 * i;
        std::memset(n, 0, 64);
        // Stores the inverse by columns, the reordering SendUniforms leaves to GL_TRUE. Each
        // column is padded to four floats, so inverse[1], row 0 column 1, lands in n[4].
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                n[c * 4 + r] = inverse[r * 3 + c];
    }
    // A matrix is 16 floats, 64 bytes: dirty entries 2 to 4 (Lo 2, Hi 5) give offset 128 and size
    // 192. Both buffers share this layout.
    const GLintptr offset = GLintptr(paletteDirtyLo) * 64;
    const GLsizeiptr size = GLsizeiptr(paletteDirtyHi - paletteDirtyLo) * 64;
    glBindBuffer(GL_UNIFORM_BUFFER, paletteBuffers[0]);
    glBufferSubData(GL_UNIFORM_BUFFER, offset, size, positions + 16 * paletteDirtyLo);
    glBindBuffer(GL_UNIFORM_BUFFER, paletteBuffers[1]);
    glBufferSubData(GL_UNIFORM_BUFFER, offset, size, normals + 16 * paletteDirtyLo);
    // Lo above Hi is the empty range the first test returns on. Widening it by minimum and maximum
    // with a single index gives exactly that entry.
    paletteDirtyLo = kvWorldMatrices;
    paletteDirtyHi = 0;
}
