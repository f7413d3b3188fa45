// The device's drawing side: the GL context and framebuffer, the translation of the
// current state into GL state and program uniforms, clears, draws, Present and readback.
// Everything here runs on the thread that draws, inside a batch (BeginBatch).
#include "kvDevice9.h"

#include "kvFvfLayout.h"
#include "kvGlContext.h"
#include "kvResources9.h"
#include "kvStateBlock9.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, float out[16])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i * 4 + j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
}

// The inverse of the upper 3x3 of m (row-major), or the identity when it is singular.
void Inverse3(const float m[16], float out[9])
{
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    if (det == 0.0f) {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(out, identity, sizeof identity);
        return;
    }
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

void Color(D3DCOLOR c, float out[4])
{
    out[0] = float((c >> 16) & 255) / 255.0f;
    out[1] = float((c >> 8) & 255) / 255.0f;
    out[2] = float(c & 255) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

GLenum Compare(DWORD func)
{
    static const GLenum table[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return func <= 8 ? table[func] : GL_ALWAYS;
}

GLenum BlendFactor(DWORD factor)
{
    switch (factor) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum BlendOp(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// GL mode and vertex count of count primitives; 0 vertices for an unknown type.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type, UINT count, UINT* vertices)
{
    switch (type) {
    case D3DPT_POINTLIST: *vertices = count; return GL_POINTS;
    case D3DPT_LINELIST: *vertices = count * 2; return GL_LINES;
    case D3DPT_LINESTRIP: *vertices = count + 1; return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: *vertices = count * 3; return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: *vertices = count + 2; return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: *vertices = count + 2; return GL_TRIANGLE_FAN;
    default: *vertices = 0; return GL_POINTS;
    }
}

GLenum DepthFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8: return GL_DEPTH_COMPONENT24;
    case D3DFMT_D32: return GL_DEPTH_COMPONENT32;
    default: return GL_DEPTH24_STENCIL8;
    }
}

} // namespace

bool kvDevice9::Init(IDirect3D9* d3d, HWND focus, DWORD flags, const D3DPRESENT_PARAMETERS& p)
{
    direct3d = d3d;
    direct3d->AddRef();
    params = p;
    behaviour = flags;
    software = (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
    window = p.hDeviceWindow ? p.hDeviceWindow : focus;
    if (!window && !kvOffscreenEnabled())
        return false;
    if (params.Windowed && window && (params.BackBufferWidth == 0 || params.BackBufferHeight == 0)) {
        RECT r;
        kvGetDeviceWindowRect(window, &r);
        params.BackBufferWidth = params.BackBufferWidth ? params.BackBufferWidth : UINT(r.right - r.left);
        params.BackBufferHeight = params.BackBufferHeight ? params.BackBufferHeight : UINT(r.bottom - r.top);
    }
    if (params.BackBufferWidth == 0 || params.BackBufferHeight == 0 || params.BackBufferWidth > 8192 ||
        params.BackBufferHeight > 8192)
        return false;
    if (params.BackBufferFormat == D3DFMT_UNKNOWN)
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (params.BackBufferFormat != D3DFMT_X8R8G8B8 && params.BackBufferFormat != D3DFMT_A8R8G8B8)
        return false;
    if (!params.Windowed)
        kvPlaceFullScreen(window, int(params.BackBufferWidth), int(params.BackBufferHeight));
    context = kvGlCreateContext(window);
    if (!context)
        return false;
    inBatch = true;
    const GLsizei w = GLsizei(params.BackBufferWidth), h = GLsizei(params.BackBufferHeight);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    // X8R8G8B8 has no alpha to blend with: destination alpha reads as 1.
    glRenderbufferStorage(GL_RENDERBUFFER, params.BackBufferFormat == D3DFMT_A8R8G8B8 ? GL_RGBA8 : GL_RGB8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    if (params.EnableAutoDepthStencil) {
        const GLenum depth = DepthFormat(params.AutoDepthStencilFormat);
        glGenRenderbuffers(1, &depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depth, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, depth == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depthBuffer);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        EndBatch();
        return false;
    }
    // KV_D3D9_DECODE_S3TC=1 takes the path of drivers without S3TC: decode on upload.
    hasS3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc") && !std::getenv("KV_D3D9_DECODE_S3TC");
    glGenVertexArrays(1, &upVao);
    glGenBuffers(1, &upBuffer);
    glGenBuffers(2, paletteBuffers);
    for (int i = 0; i < 2; ++i) {
        glBindBuffer(GL_UNIFORM_BUFFER, paletteBuffers[i]);
        glBufferData(GL_UNIFORM_BUFFER, kvWorldMatrices * 64, nullptr, GL_DYNAMIC_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, i == 0 ? kvPaletteBinding : kvPaletteNormalBinding, paletteBuffers[i]);
    }
    glFrontFace(GL_CW); // rows run down the framebuffer, so Direct3D's clockwise is GL's counter-clockwise
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    SetDefaults();
    backBuffer = new kvSurface9(kvSurface9::Kind::BackBuffer, this, nullptr, 0, params.BackBufferWidth,
                                params.BackBufferHeight, params.BackBufferFormat);
    EndBatch();
    return true;
}

void kvDevice9::DestroyGlObjects()
{
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colorBuffer);
    if (depthBuffer)
        glDeleteRenderbuffers(1, &depthBuffer);
    glDeleteVertexArrays(1, &upVao);
    glDeleteBuffers(1, &upBuffer);
    glDeleteBuffers(2, paletteBuffers);
}

bool kvDevice9::BeginBatch()
{
    if (inBatch)
        return true;
    if (!context || !kvGlAcquire(context))
        return false;
    inBatch = true;
    FlushDeletes();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return true;
}

void kvDevice9::EndBatch()
{
    inBatch = false;
    kvGlRelease(context);
}

void kvDevice9::FlushDeletes()
{
    std::lock_guard<std::mutex> hold(deleteLock);
    for (const auto& [kind, name] : deletes) {
        GLuint id = name;
        if (kind == kvGlObject::Buffer)
            glDeleteBuffers(1, &id);
        else if (kind == kvGlObject::VertexArray)
            glDeleteVertexArrays(1, &id);
        else
            glDeleteTextures(1, &id);
        if (id == boundVao)
            boundVao = 0;
    }
    deletes.clear();
}

void kvDevice9::ApplyGlState(bool pretransformed)
{
    const DWORD* rs = state.render;
    const D3DVIEWPORT9& v = state.viewport;
    GlCache want = {};
    want.valid = true;
    if (pretransformed) {
        // Screen-space vertices ignore the viewport's mapping but stay inside its rectangle.
        want.viewport[2] = int(params.BackBufferWidth);
        want.viewport[3] = int(params.BackBufferHeight);
        want.depthRange[1] = 1.0f;
        want.scissor = true;
        want.scissorBox[0] = int(v.X);
        want.scissorBox[1] = int(v.Y);
        want.scissorBox[2] = int(v.Width);
        want.scissorBox[3] = int(v.Height);
    } else {
        want.viewport[0] = int(v.X);
        want.viewport[1] = int(v.Y);
        want.viewport[2] = int(v.Width);
        want.viewport[3] = int(v.Height);
        want.depthRange[0] = v.MinZ;
        want.depthRange[1] = v.MaxZ;
    }
    want.depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE && depthBuffer;
    want.depthFunc = Compare(rs[D3DRS_ZFUNC]);
    want.depthMask = rs[D3DRS_ZWRITEENABLE] != 0;
    want.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    want.blendSrc = BlendFactor(rs[D3DRS_SRCBLEND]);
    want.blendDst = BlendFactor(rs[D3DRS_DESTBLEND]);
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) {
        want.blendSrc = GL_SRC_ALPHA;
        want.blendDst = GL_ONE_MINUS_SRC_ALPHA;
    } else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) {
        want.blendSrc = GL_ONE_MINUS_SRC_ALPHA;
        want.blendDst = GL_SRC_ALPHA;
    }
    want.blendOp = BlendOp(rs[D3DRS_BLENDOP]);
    want.cull = rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW;
    want.cullFace = rs[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_FRONT : GL_BACK;
    want.colorMask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
    want.fill = rs[D3DRS_FILLMODE] == D3DFILL_POINT ? GL_POINT : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;

    GlCache& have = gl;
    const bool all = !have.valid;
    auto toggle = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
    if (all || std::memcmp(have.viewport, want.viewport, sizeof want.viewport))
        glViewport(want.viewport[0], want.viewport[1], want.viewport[2], want.viewport[3]);
    if (all || have.depthRange[0] != want.depthRange[0] || have.depthRange[1] != want.depthRange[1])
        glDepthRange(want.depthRange[0], want.depthRange[1]);
    if (all || have.scissor != want.scissor)
        toggle(GL_SCISSOR_TEST, want.scissor);
    if (want.scissor && (all || std::memcmp(have.scissorBox, want.scissorBox, sizeof want.scissorBox)))
        glScissor(want.scissorBox[0], want.scissorBox[1], want.scissorBox[2], want.scissorBox[3]);
    if (all || have.depthTest != want.depthTest)
        toggle(GL_DEPTH_TEST, want.depthTest);
    if (all || have.depthFunc != want.depthFunc)
        glDepthFunc(want.depthFunc);
    if (all || have.depthMask != want.depthMask)
        glDepthMask(want.depthMask ? GL_TRUE : GL_FALSE);
    if (all || have.blend != want.blend)
        toggle(GL_BLEND, want.blend);
    if (all || have.blendSrc != want.blendSrc || have.blendDst != want.blendDst)
        glBlendFunc(want.blendSrc, want.blendDst);
    if (all || have.blendOp != want.blendOp)
        glBlendEquation(want.blendOp);
    if (all || have.cull != want.cull)
        toggle(GL_CULL_FACE, want.cull);
    if (all || have.cullFace != want.cullFace)
        glCullFace(want.cullFace);
    if (all || have.colorMask != want.colorMask)
        glColorMask(want.colorMask & 1, (want.colorMask >> 1) & 1, (want.colorMask >> 2) & 1, (want.colorMask >> 3) & 1);
    if (all || have.fill != want.fill)
        glPolygonMode(GL_FRONT_AND_BACK, want.fill);
    if (!want.scissor)
        std::memcpy(want.scissorBox, have.scissorBox, sizeof want.scissorBox);
    have = want;
    lastPretransformed = pretransformed;
    glStateDirty = false;
}

void kvDevice9::SendUniforms(kvFfProgram& p, bool pretransformed)
{
    if (p.seen[kvFfTransforms] != versions[kvFfTransforms]) {
        float worldView[16], normal[9];
        Multiply(state.world[0], state.view, worldView);
        Inverse3(worldView, normal);
        glUniformMatrix4fv(p.worldView, 1, GL_FALSE, worldView);
        glUniformMatrix3fv(p.normalMatrix, 1, GL_TRUE, normal);
        glUniformMatrix4fv(p.projection, 1, GL_FALSE, &state.projection.m[0][0]);
        p.seen[kvFfTransforms] = versions[kvFfTransforms];
    }
    if (p.seen[kvFfScreen] != versions[kvFfScreen]) {
        if (pretransformed)
            glUniform4f(p.screen, 2.0f / float(params.BackBufferWidth), 2.0f / float(params.BackBufferHeight), 0, 0);
        else
            glUniform4f(p.screen, 1.0f / float(state.viewport.Width), 1.0f / float(state.viewport.Height), 0, 0);
        p.seen[kvFfScreen] = versions[kvFfScreen];
    }
    if (p.seen[kvFfMaterial] != versions[kvFfMaterial]) {
        const D3DMATERIAL9& m = state.material;
        glUniform4fv(p.matDiffuse, 1, &m.Diffuse.r);
        glUniform4fv(p.matAmbient, 1, &m.Ambient.r);
        glUniform4fv(p.matSpecular, 1, &m.Specular.r);
        glUniform4fv(p.matEmissive, 1, &m.Emissive.r);
        glUniform1f(p.matPower, m.Power);
        p.seen[kvFfMaterial] = versions[kvFfMaterial];
    }
    if (p.seen[kvFfLights] != versions[kvFfLights]) {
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
                position[4 * i + j] = P.x * v.m[0][j] + P.y * v.m[1][j] + P.z * v.m[2][j] + v.m[3][j];
                direction[4 * i + j] = D.x * v.m[0][j] + D.y * v.m[1][j] + D.z * v.m[2][j];
            }
            float* d = direction + 4 * i;
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int j = 0; j < 3 && length > 0; ++j)
                d[j] /= length;
            position[4 * i + 3] = direction[4 * i + 3] = 0;
            const float a[4] = {l.Attenuation0, l.Attenuation1, l.Attenuation2, l.Range};
            std::memcpy(attenuation + 4 * i, a, 16);
            const float s[4] = {std::cos(l.Theta * 0.5f), std::cos(l.Phi * 0.5f), l.Falloff, 0};
            std::memcpy(spot + 4 * i, s, 16);
        }
        glUniform4fv(p.lightDiffuse, kvLights, diffuse);
        glUniform4fv(p.lightSpecular, kvLights, specular);
        glUniform4fv(p.lightAmbient, kvLights, ambient);
        glUniform4fv(p.lightPosition, kvLights, position);
        glUniform4fv(p.lightDirection, kvLights, direction);
        glUniform4fv(p.lightAttenuation, kvLights, attenuation);
        glUniform4fv(p.lightSpot, kvLights, spot);
        float global[4];
        Color(state.render[D3DRS_AMBIENT], global);
        glUniform4fv(p.globalAmbient, 1, global);
        p.seen[kvFfLights] = versions[kvFfLights];
    }
    if (p.seen[kvFfPixel] != versions[kvFfPixel]) {
        float factor[4];
        Color(state.render[D3DRS_TEXTUREFACTOR], factor);
        glUniform4fv(p.textureFactor, 1, factor);
        glUniform1f(p.alphaRef, float(state.render[D3DRS_ALPHAREF] & 0xFF));
        p.seen[kvFfPixel] = versions[kvFfPixel];
    }
}

void kvDevice9::SendPalette()
{
    if (paletteDirtyLo >= paletteDirtyHi)
        return;
    float positions[kvWorldMatrices * 16], normals[kvWorldMatrices * 16];
    for (uint32_t i = paletteDirtyLo; i < paletteDirtyHi; ++i) {
        float* m = positions + 16 * i;
        float inverse[9];
        Multiply(state.world[i], state.view, m);
        Inverse3(m, inverse);
        float* n = normals + 16 * i;
        std::memset(n, 0, 64);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                n[c * 4 + r] = inverse[r * 3 + c];
    }
    const GLintptr offset = GLintptr(paletteDirtyLo) * 64;
    const GLsizeiptr size = GLsizeiptr(paletteDirtyHi - paletteDirtyLo) * 64;
    glBindBuffer(GL_UNIFORM_BUFFER, paletteBuffers[0]);
    glBufferSubData(GL_UNIFORM_BUFFER, offset, size, positions + 16 * paletteDirtyLo);
    glBindBuffer(GL_UNIFORM_BUFFER, paletteBuffers[1]);
    glBufferSubData(GL_UNIFORM_BUFFER, offset, size, normals + 16 * paletteDirtyLo);
    paletteDirtyLo = kvWorldMatrices;
    paletteDirtyHi = 0;
}

static kvFfKey kvMakeKey(const kvD3D9State& s, const kvFvfLayout& layout)
{
    const DWORD* rs = s.render;
    kvFfKey key = {};
    uint32_t position = 0, weights = 0, indexed = 0;
    if (layout.position == kvPositionKind::XyzRhw) {
        position = 1;
    } else if (layout.position == kvPositionKind::Blended && rs[D3DRS_VERTEXBLEND] != D3DVBF_DISABLE) {
        const DWORD blend = rs[D3DRS_VERTEXBLEND];
        position = 2;
        weights = blend <= 3 ? std::min<uint32_t>(blend, uint32_t(layout.weights)) : 0;
        indexed = rs[D3DRS_INDEXEDVERTEXBLENDENABLE] && layout.indexOffset >= 0;
    }
    const bool diffuse = layout.diffuseOffset >= 0, specular = layout.specularOffset >= 0;
    key.w[0] = position | (weights << 2) | (indexed << 4) | (uint32_t(layout.normalOffset >= 0) << 5) |
               (uint32_t(diffuse) << 6) | (uint32_t(specular) << 7) | (uint32_t(layout.texOffset >= 0) << 8);
    if (position != 1 && rs[D3DRS_LIGHTING]) {
        auto source = [&](DWORD state) -> uint32_t {
            const DWORD src = rs[state];
            if (!rs[D3DRS_COLORVERTEX] || (src == D3DMCS_COLOR1 && !diffuse) || (src == D3DMCS_COLOR2 && !specular))
                return 0;
            return src <= 2 ? src : 0;
        };
        uint32_t lights = 0;
        for (int i = 0; i < kvLights; ++i)
            if (s.lightOn[i])
                lights |= uint32_t(s.light[i].Type & 3) << (2 * i);
        key.w[1] = 1u | (uint32_t(rs[D3DRS_SPECULARENABLE] != 0) << 1) | (uint32_t(rs[D3DRS_LOCALVIEWER] != 0) << 2) |
                   (uint32_t(rs[D3DRS_NORMALIZENORMALS] != 0) << 3) | (source(D3DRS_DIFFUSEMATERIALSOURCE) << 4) |
                   (source(D3DRS_SPECULARMATERIALSOURCE) << 6) | (source(D3DRS_AMBIENTMATERIALSOURCE) << 8) |
                   (source(D3DRS_EMISSIVEMATERIALSOURCE) << 10) | (lights << 16);
    }
    const DWORD* st = s.stage[0];
    const uint32_t alphaFunc = rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS ? rs[D3DRS_ALPHAFUNC] & 15 : 0;
    key.w[2] = (st[D3DTSS_COLOROP] & 31) | ((st[D3DTSS_COLORARG1] & 63) << 5) | ((st[D3DTSS_COLORARG2] & 63) << 11) |
               (uint32_t(s.texture[0] != nullptr) << 17) | (alphaFunc << 18) |
               (uint32_t(rs[D3DRS_SPECULARENABLE] != 0) << 22);
    key.w[3] = (st[D3DTSS_ALPHAOP] & 31) | ((st[D3DTSS_ALPHAARG1] & 63) << 5) | ((st[D3DTSS_ALPHAARG2] & 63) << 11);
    return key;
}

bool kvDevice9::PrepareDraw(const kvFvfLayout& layout)
{
    const bool pretransformed = layout.position == kvPositionKind::XyzRhw;
    if (keyDirty || !program) {
        kvFfKey next = kvMakeKey(state, layout);
        if (!program || !(next == key)) {
            kvFfProgram* found = programs.Find(next);
            if (!found)
                return false;
            key = next;
            if (found != program)
                glUseProgram(found->program);
            program = found;
        }
        keyDirty = false;
    }
    if (glStateDirty || !gl.valid || pretransformed != lastPretransformed)
        ApplyGlState(pretransformed);
    SendUniforms(*program, pretransformed);
    if ((key.w[0] & 3u) == 2u)
        SendPalette();
    if (samplerDirty || (state.texture[0] && state.texture[0]->dirty)) {
        if (state.texture[0])
            state.texture[0]->Use(state.sampler[0]);
        samplerDirty = false;
    }
    kvStats.drawCalls++;
    return true;
}

void kvDevice9::BindVertexInput(uint32_t vao, uint32_t buffer, const kvFvfLayout& layout, UINT offset, UINT stride)
{
    glBindVertexArray(vao);
    boundVao = vao;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    auto attribute = [&](GLuint location, int at, GLint size, GLenum type, GLboolean normalized) {
        if (at < 0 || size == 0) {
            glDisableVertexAttribArray(location);
            return;
        }
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, type, normalized, GLsizei(stride),
                              reinterpret_cast<const void*>(uintptr_t(offset) + uintptr_t(at)));
    };
    attribute(0, 0, layout.position == kvPositionKind::XyzRhw ? 4 : 3, GL_FLOAT, GL_FALSE);
    attribute(1, layout.weightOffset, layout.weights, GL_FLOAT, GL_FALSE);
    attribute(2, layout.indexOffset, 4, GL_UNSIGNED_BYTE, GL_FALSE);
    attribute(3, layout.normalOffset, 3, GL_FLOAT, GL_FALSE);
    attribute(4, layout.diffuseOffset, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
    attribute(5, layout.specularOffset, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
    attribute(6, layout.texOffset, layout.texSize, GL_FLOAT, GL_FALSE);
}

// True when count vertices from first lie inside the stream-0 buffer (GL would read past it).
static bool kvStreamFits(const kvD3D9State& s, UINT first, UINT count, const kvFvfLayout& layout)
{
    if (!s.stream || s.streamStride < UINT(layout.size) || count == 0)
        return false;
    const uint64_t end = uint64_t(s.streamOffset) + uint64_t(first + count - 1) * s.streamStride + uint64_t(layout.size);
    return end <= s.stream->bytes.size();
}

// Uploads stream 0 if it changed and binds its vertex array, describing the vertex format
// anew only when the format, offset or stride changed since the array was last set up.
void kvDevice9::BindStream(const kvFvfLayout& layout)
{
    kvVertexBuffer9& vb = *state.stream;
    const uint32_t name = vb.Upload(GL_ARRAY_BUFFER);
    if (!vb.vao)
        glGenVertexArrays(1, &vb.vao);
    if (vb.vaoFvf != state.fvf || vb.vaoOffset != state.streamOffset || vb.vaoStride != state.streamStride ||
        !vb.vaoFvf) {
        BindVertexInput(vb.vao, name, layout, state.streamOffset, state.streamStride);
        vb.vaoFvf = state.fvf;
        vb.vaoOffset = state.streamOffset;
        vb.vaoStride = state.streamStride;
    } else if (boundVao != vb.vao) {
        glBindVertexArray(vb.vao);
        boundVao = vb.vao;
    }
}

HRESULT kvDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    kvFvfLayout layout;
    UINT vertices = 0;
    const GLenum mode = PrimitiveMode(type, primitiveCount, &vertices);
    if (!kvDecodeFvf(state.fvf, &layout) || !kvStreamFits(state, startVertex, vertices, layout))
        return D3DERR_INVALIDCALL;
    if (!BeginBatch())
        return D3DERR_INVALIDCALL;
    BindStream(layout);
    if (!PrepareDraw(layout))
        return D3DERR_INVALIDCALL;
    glDrawArrays(mode, GLint(startVertex), GLsizei(vertices));
    return D3D_OK;
}

HRESULT kvDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT, UINT, UINT startIndex,
                                        UINT primitiveCount)
{
    kvFvfLayout layout;
    UINT count = 0;
    const GLenum mode = PrimitiveMode(type, primitiveCount, &count);
    kvIndexBuffer9* ib = state.indices;
    if (!ib || !kvDecodeFvf(state.fvf, &layout) || !state.stream || count == 0)
        return D3DERR_INVALIDCALL;
    const UINT size = ib->format == D3DFMT_INDEX32 ? 4 : 2;
    if (uint64_t(startIndex + uint64_t(count)) * size > ib->bytes.size())
        return D3DERR_INVALIDCALL;
    // Indices are checked against the stream: GL would read past the buffer.
    int64_t highest = -1, lowest = INT64_MAX;
    for (UINT i = startIndex; i < startIndex + count; ++i) {
        uint32_t index = 0;
        std::memcpy(&index, ib->bytes.data() + size_t(i) * size, size);
        highest = std::max<int64_t>(highest, index);
        lowest = std::min<int64_t>(lowest, index);
    }
    if (lowest + baseVertexIndex < 0 || !kvStreamFits(state, UINT(highest + baseVertexIndex), 1, layout))
        return D3DERR_INVALIDCALL;
    if (!BeginBatch())
        return D3DERR_INVALIDCALL;
    BindStream(layout);
    // The element binding belongs to the vertex array, which may have held another.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->Upload(GL_ELEMENT_ARRAY_BUFFER));
    if (!PrepareDraw(layout))
        return D3DERR_INVALIDCALL;
    glDrawElementsBaseVertex(mode, GLsizei(count), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(startIndex) * size), baseVertexIndex);
    return D3D_OK;
}

HRESULT kvDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride)
{
    kvFvfLayout layout;
    UINT vertices = 0;
    const GLenum mode = PrimitiveMode(type, primitiveCount, &vertices);
    if (!data || vertices == 0 || !kvDecodeFvf(state.fvf, &layout) || stride < UINT(layout.size))
        return D3DERR_INVALIDCALL;
    if (!BeginBatch())
        return D3DERR_INVALIDCALL;
    const GLsizeiptr bytes = GLsizeiptr(vertices) * stride;
    glBindBuffer(GL_ARRAY_BUFFER, upBuffer);
    glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_STREAM_DRAW);
    BindVertexInput(upVao, upBuffer, layout, 0, stride);
    HRESULT result = D3DERR_INVALIDCALL;
    if (PrepareDraw(layout)) {
        glDrawArrays(mode, 0, GLsizei(vertices));
        result = D3D_OK;
    }
    // Drawing from memory leaves stream 0 unset.
    PutStream(nullptr, 0, 0);
    return result;
}

HRESULT kvDevice9::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    if ((count && !rects) || !(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthBuffer)
        return D3DERR_INVALIDCALL;
    if (!BeginBatch())
        return D3DERR_INVALIDCALL;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        Color(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_STENCIL) && DepthFormat(params.AutoDepthStencilFormat) == GL_DEPTH24_STENCIL8) {
        glClearStencil(GLint(stencil & 0xFF));
        glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Clear fills the viewport, or the given rectangles within it.
    const D3DVIEWPORT9& v = state.viewport;
    const LONG vx0 = LONG(v.X), vy0 = LONG(v.Y), vx1 = LONG(v.X + v.Width), vy1 = LONG(v.Y + v.Height);
    glEnable(GL_SCISSOR_TEST);
    auto clearBox = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
        x0 = std::max(x0, vx0);
        y0 = std::max(y0, vy0);
        x1 = std::min(x1, vx1);
        y1 = std::min(y1, vy1);
        if (x0 >= x1 || y0 >= y1)
            return;
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glClear(mask);
    };
    if (count == 0)
        clearBox(vx0, vy0, vx1, vy1);
    for (DWORD i = 0; i < count; ++i)
        clearBox(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    gl.valid = false;
    return D3D_OK;
}

void kvDevice9::ReadBackBuffer(uint8_t* out, int pitch)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, pitch / 4);
    glReadPixels(0, 0, GLsizei(params.BackBufferWidth), GLsizei(params.BackBufferHeight), GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

HRESULT kvDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface)
{
    auto* dest = static_cast<kvSurface9*>(destSurface);
    if (renderTarget != backBuffer || !dest || dest->kind != kvSurface9::Kind::Plain ||
        dest->width != params.BackBufferWidth || dest->height != params.BackBufferHeight)
        return D3DERR_INVALIDCALL;
    if (!BeginBatch())
        return D3DERR_INVALIDCALL;
    ReadBackBuffer(dest->bytes.data(), int(dest->width) * 4);
    EndBatch();
    return D3D_OK;
}

HRESULT kvDevice9::Present(const RECT* source, const RECT*, HWND, const RGNDATA*)
{
    if (!BeginBatch())
        return D3DERR_INVALIDCALL;
    const int w = int(params.BackBufferWidth), h = int(params.BackBufferHeight);
    if (kvGlHasWindow(context)) {
        RECT src = source ? *source : RECT{0, 0, w, h};
        src.left = std::clamp<LONG>(src.left, 0, w);
        src.right = std::clamp<LONG>(src.right, src.left, w);
        src.top = std::clamp<LONG>(src.top, 0, h);
        src.bottom = std::clamp<LONG>(src.bottom, src.top, h);
        int dw = 0, dh = 0;
        kvGlDrawableSize(context, &dw, &dh);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        // The framebuffer holds rows top first; the window's bottom row comes first.
        glBlitFramebuffer(src.left, src.top, src.right, src.bottom, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        kvGlSwap(context, params.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.valid = false;
    } else {
        frame.resize(size_t(w) * h);
        ReadBackBuffer(reinterpret_cast<uint8_t*>(frame.data()), w * 4);
        kvOffscreenDeliver(frame.data(), w, h, w * 4);
    }
    EndBatch();
    return D3D_OK;
}
