// The GL state cache: the current render states and viewport as GL state, set only where
// it differs from what GL last received. Render side, inside a batch.
#include "kvDevice9.h"

#include "kvGlDialect.h"

#include <cstring>

namespace {

// D3DCMP values run from 1 (NEVER) to 8 (ALWAYS) and index the table directly, so
// D3DCMP_LESSEQUAL, 4, gives GL_LEQUAL. Slot 0 only fills the gap; it and anything above 8 let
// every fragment pass.
GLenum Compare(DWORD func)
{
    static const GLenum table[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return func <= 8 ? table[func] : GL_ALWAYS;
}

// D3DBLEND_ONE and any unlisted value become GL_ONE. That includes the two BOTH... source factors,
// which ApplyGlState replaces afterwards because they decide both factors at once.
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


} // namespace

// Builds the complete wanted state first, then compares it field by field with gl, the record of
// what GL holds. Code that changes one of these states directly must correct gl and set
// glStateDirty, as ResolvedBackBuffer does after turning the scissor test off; otherwise the
// comparison here skips a call that is needed.
void kvDevice9::ApplyGlState(bool pretransformed)
{
    const DWORD* rs = state.render;
    const D3DVIEWPORT9& v = state.viewport;
    // The zeroes matter: the branches below leave the full-target viewport's origin, its near
    // depth and the scissor flag of the untransformed case at their initial value.
    GlCache want = {};
    want.valid = true;
    if (pretransformed) {
        // Screen-space vertices ignore the viewport's mapping but stay inside its rectangle.
        want.viewport[2] = int(TargetWidth());
        want.viewport[3] = int(TargetHeight());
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
    // Any mode but D3DZB_FALSE turns the test on, D3DZB_USEW included, provided the device has a
    // depth buffer.
    want.depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE && depthBuffer;
    want.depthFunc = Compare(rs[D3DRS_ZFUNC]);
    want.depthMask = rs[D3DRS_ZWRITEENABLE] != 0;
    want.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    want.blendSrc = BlendFactor(rs[D3DRS_SRCBLEND]);
    want.blendDst = BlendFactor(rs[D3DRS_DESTBLEND]);
    // These two source modes fix the destination factor as well, so D3DRS_DESTBLEND is ignored.
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) {
        want.blendSrc = GL_SRC_ALPHA;
        want.blendDst = GL_ONE_MINUS_SRC_ALPHA;
    } else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) {
        want.blendSrc = GL_ONE_MINUS_SRC_ALPHA;
        want.blendDst = GL_SRC_ALPHA;
    }
    want.blendOp = BlendOp(rs[D3DRS_BLENDOP]);
    want.cull = rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW;
    // With culling off this is GL_BACK, so the field has a defined value to compare even when GL
    // does not use it.
    want.cullFace = rs[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_FRONT : GL_BACK;
    // The low four bits are red, green, blue and alpha, in glColorMask's order: 7 writes colour
    // and leaves alpha alone.
    want.colorMask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
    want.fill = rs[D3DRS_FILLMODE] == D3DFILL_POINT ? GL_POINT : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;

    GlCache& have = gl;
    // Read before the comparisons, since have is gl itself and is overwritten at the end.
    const bool all = !have.valid;
    // Each state is set only where GL holds another value (everything once the cache is invalid).
    auto changes = [&](bool differs) {
        if (all || differs) {
            ++glCalls.sent;
            return true;
        }
        ++glCalls.leftOut;
        return false;
    };
    auto toggle = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
    if (changes(std::memcmp(have.viewport, want.viewport, sizeof want.viewport) != 0))
        glViewport(want.viewport[0], want.viewport[1], want.viewport[2], want.viewport[3]);
    if (changes(have.depthRange[0] != want.depthRange[0] || have.depthRange[1] != want.depthRange[1]))
        kvGlDepthRange(want.depthRange[0], want.depthRange[1]);
    if (changes(have.scissor != want.scissor))
        toggle(GL_SCISSOR_TEST, want.scissor);
    // The box is compared only while the test is on, so a skipped box counts neither as sent nor
    // as left out.
    if (want.scissor && changes(std::memcmp(have.scissorBox, want.scissorBox, sizeof want.scissorBox) != 0))
        glScissor(want.scissorBox[0], want.scissorBox[1], want.scissorBox[2], want.scissorBox[3]);
    if (changes(have.depthTest != want.depthTest))
        toggle(GL_DEPTH_TEST, want.depthTest);
    if (changes(have.depthFunc != want.depthFunc))
        glDepthFunc(want.depthFunc);
    if (changes(have.depthMask != want.depthMask))
        glDepthMask(want.depthMask ? GL_TRUE : GL_FALSE);
    if (changes(have.blend != want.blend))
        toggle(GL_BLEND, want.blend);
    if (changes(have.blendSrc != want.blendSrc || have.blendDst != want.blendDst))
        glBlendFunc(want.blendSrc, want.blendDst);
    if (changes(have.blendOp != want.blendOp))
        glBlendEquation(want.blendOp);
    if (changes(have.cull != want.cull))
        toggle(GL_CULL_FACE, want.cull);
    if (changes(have.cullFace != want.cullFace))
        glCullFace(want.cullFace);
    if (changes(have.colorMask != want.colorMask))
        glColorMask(want.colorMask & 1, (want.colorMask >> 1) & 1, (want.colorMask >> 2) & 1, (want.colorMask >> 3) & 1);
    if (changes(have.fill != want.fill))
        kvGlPolygonMode(want.fill);
    // glScissor was not called, so GL keeps its earlier box. Carrying that box over keeps the
    // record true; want's zeroes would make the next screen-space draw compare against a box GL
    // never received.
    if (!want.scissor)
        std::memcpy(want.scissorBox, have.scissorBox, sizeof want.scissorBox);
    have = want;
    lastPretransformed = pretransformed;
    glStateDirty = false;
}
