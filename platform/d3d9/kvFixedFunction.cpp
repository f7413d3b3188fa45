/*
 * Turns a packed state key into a linked GLSL program that imitates Direct3D's fixed-function
 * pipeline. On a cache miss the key is unpacked, vertex and fragment sources are assembled as text
 * holding just the steps those states need, the pair is compiled and linked, and uniform locations
 * are looked up. The parts are tied together by names: a uniform, varying or local renamed in one
 * string must change in the others and in the lookup. Generating text needs no GL, but building,
 * finding and clearing programs need the current context.
 */
#include "kvFixedFunction.h"

#include "kvD3D9Types.h"
#include "kvDevice9.h"

#include "kvGlDialect.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The light arrays hold 8 elements to match kvFfKey::kLights. The colour inputs aDiffuse and
// aSpecular are not declared here; kvFfVertexSource appends kvGlslColorInputs() for them.
const char* kvVertexDeclarations = R"(layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aWeights;
layout(location = 2) in vec4 aIndices;
layout(location = 3) in vec3 aNormal;
layout(location = 6) in vec4 aTexCoord;
uniform mat4 uWorldView;
uniform mat3 uNormalMatrix;
uniform mat4 uProjection;
uniform vec4 uScreen;
uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;
uniform float uMatPower;
uniform vec4 uGlobalAmbient;
uniform vec4 uLightDiffuse[8], uLightSpecular[8], uLightAmbient[8];
uniform vec4 uLightPosition[8], uLightDirection[8], uLightAttenuation[8], uLightSpot[8];
out vec4 vDiffuse;
out vec4 vSpecular;
out vec2 vTexCoord;
)";

// Each block is 256 * 64 = 16384 bytes, exactly the uniform block size that GL guarantees, so the
// palette can't grow without checking the driver's limit. Normal matrices are stored as mat4 and
// cut down to mat3 where they are used.
const char* kvPaletteBlocks = R"(layout(std140) uniform kvPalette { mat4 uPalette[256]; };
layout(std140) uniform kvPaletteNormal { mat4 uPaletteNormal[256]; };
)";

// One light's contribution, in camera space, by Direct3D's lighting formulas.
void AppendLight(std::string& s, int i, uint32_t type, bool specular)
{
    char buf[1600];
    const char* geometry = "";
    // Point and spot lights share the second form. A light exactly at the vertex gets a fixed
    // direction instead of 0/0, and the 1e-30 floor covers three zero attenuation factors. With
    // factors 1, 0, 0.25 and distance 2, att is 1 / (1 + 1) = 0.5; beyond the range in a.w it is
    // 0.
    if (type == D3DLIGHT_DIRECTIONAL)
        geometry = "        vec3 L = -uLightDirection[%d].xyz;\n        float att = 1.0;\n";
    else
        geometry = "        vec3 d = uLightPosition[%d].xyz - P;\n        float dist = length(d);\n"
                   "        vec3 L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);\n"
                   "        vec4 a = uLightAttenuation[%d];\n"
                   "        float att = dist > a.w ? 0.0 : 1.0 / max(a.x + a.y * dist + a.z * dist * dist, 1e-30);\n";
    // The directional text has one %d and the other has two; printf ignores the surplus argument.
    std::snprintf(buf, sizeof buf, geometry, i, i);
    s += "    {\n";
    s += buf;
    if (type == D3DLIGHT_SPOT) {
        // Full strength inside the inner cone, none outside the outer, a power curve between. With
        // sp = (0.9, 0.7, 1), rho 0.8 gives 0.5. If both cosines are equal, the first two tests
        // catch every rho, so the division by zero is not reached.
        std::snprintf(buf, sizeof buf,
                      "        vec4 sp = uLightSpot[%d];\n"
                      "        float rho = dot(uLightDirection[%d].xyz, -L);\n"
                      "        att *= rho > sp.x ? 1.0 : (rho <= sp.y ? 0.0 : pow((rho - sp.y) / (sp.x - sp.y), sp.z));\n",
                      i, i);
        s += buf;
    }
    // Ambient is added before the facing test, so a surface turned away from the light still
    // receives it. The brace opened here stays open for the optional specular lines and is closed
    // at the end of the function.
    std::snprintf(buf, sizeof buf,
                  "        float ndl = dot(N, L);\n"
                  "        amb += uLightAmbient[%d].rgb * att;\n"
                  "        if (ndl > 0.0) {\n"
                  "            dif += uLightDiffuse[%d].rgb * (ndl * att);\n",
                  i, i);
    s += buf;
    if (specular) {
        // The test on ndh keeps pow away from a zero or negative base, for which GLSL can leave
        // the result undefined.
        std::snprintf(buf, sizeof buf,
                      "            vec3 H = normalize(L + V);\n"
                      "            float ndh = dot(N, H);\n"
                      "            spe += uLightSpecular[%d].rgb * ((ndh > 0.0 ? pow(ndh, uMatPower) : 0.0) * att);\n",
                      i);
        s += buf;
    }
    s += "        }\n    }\n";
}

const char* Source(uint32_t source, const char* material)
{
    // Emits the attribute name without checking that the vertex carries it; the key must already
    // have been resolved against the vertex format.
    return source == kvFfSourceDiffuse ? "aDiffuse" : source == kvFfSourceSpecular ? "aSpecular" : material;
}

// Argument a of a stage operation: the register, then its modifiers.
std::string Arg(uint32_t arg, bool alpha)
{
    std::string base;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE: base = "tex"; break;
    case D3DTA_TFACTOR: base = "uTextureFactor"; break;
    case D3DTA_SPECULAR: base = "vSpecular"; break;
    default: base = "vDiffuse"; break; // D3DTA_DIFFUSE, and D3DTA_CURRENT on stage 0
    }
    // Replication comes before complement, so both together give one minus alpha in every channel.
    // The parentheses matter because Op pastes this text into products.
    if (arg & D3DTA_ALPHAREPLICATE)
        base = "vec4(" + base + ".a)";
    if (arg & D3DTA_COMPLEMENT)
        base = "(vec4(1.0) - " + base + ")";
    return base + (alpha ? ".a" : ".rgb");
}

// Works on text, so the same expressions serve vec3 colours and float alphas. The blends write
// mix(b, a, t), where t = 1 yields the first argument. Nothing is clamped here; kvFfFragmentSource
// clamps the finished result. An operation not listed behaves as SELECTARG1.
std::string Op(uint32_t op, const std::string& a, const std::string& b)
{
    switch (op) {
    case D3DTOP_SELECTARG2: return b;
    case D3DTOP_MODULATE: return a + " * " + b;
    case D3DTOP_MODULATE2X: return "2.0 * " + a + " * " + b;
    case D3DTOP_MODULATE4X: return "4.0 * " + a + " * " + b;
    case D3DTOP_ADD: return a + " + " + b;
    case D3DTOP_ADDSIGNED: return a + " + " + b + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + a + " + " + b + " - 0.5)";
    case D3DTOP_SUBTRACT: return a + " - " + b;
    case D3DTOP_ADDSMOOTH: return a + " + " + b + " - " + a + " * " + b;
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + b + ", " + a + ", vDiffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + b + ", " + a + ", tex.a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + b + ", " + a + ", uTextureFactor.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + b + ", " + a + ", vDiffuse.a)";
    default: return a; // D3DTOP_SELECTARG1
    }
}

bool UsesTexture(uint32_t op, uint32_t a, uint32_t b)
{
    // This operation reads tex.a as its blend factor, whatever its arguments are.
    if (op == D3DTOP_BLENDTEXTUREALPHA)
        return true;
    // An argument the operation ignores doesn't count: SELECTARG1 with a texture in the second
    // argument needs no texture.
    bool usesA = op != D3DTOP_SELECTARG2, usesB = op != D3DTOP_SELECTARG1;
    return (usesA && (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE) || (usesB && (b & D3DTA_SELECTMASK) == D3DTA_TEXTURE);
}

// A stage whose operation reads a texture that is not bound passes the diffuse colour on.
std::string StageExpression(uint32_t op, uint32_t a, uint32_t b, bool textured, bool alpha)
{
    if (op == D3DTOP_DISABLE || (!textured && UsesTexture(op, a, b)))
        return alpha ? "vDiffuse.a" : "vDiffuse.rgb";
    return Op(op, Arg(a, alpha), Arg(b, alpha));
}

// Gives the condition under which a fragment survives. a8 is a whole number from 0 to 255, so
// uAlphaRef has to be on that scale too.
const char* Compare(uint32_t func)
{
    switch (func) {
    case D3DCMP_NEVER: return "false";
    case D3DCMP_LESS: return "a8 < uAlphaRef";
    case D3DCMP_EQUAL: return "a8 == uAlphaRef";
    case D3DCMP_LESSEQUAL: return "a8 <= uAlphaRef";
    case D3DCMP_GREATER: return "a8 > uAlphaRef";
    case D3DCMP_NOTEQUAL: return "a8 != uAlphaRef";
    case D3DCMP_GREATEREQUAL: return "a8 >= uAlphaRef";
    default: return "true";
    }
}

} // namespace

std::string kvFfVertexSource(const kvFfKey& key)
{
    const uint32_t weights = key.weights;
    const bool indexed = key.indexed, normal = key.normal, diffuse = key.diffuse;
    const bool specularIn = key.specular, texcoord = key.texcoord;
    std::string s = std::string(kvGlslPreamble()) + kvVertexDeclarations + kvGlslColorInputs();
    if (key.position == kvFfPositionBlended)
        s += kvPaletteBlocks;
    s += "void main()\n{\n";
    s += texcoord ? "    vTexCoord = aTexCoord.xy;\n" : "    vTexCoord = vec2(0.0);\n";
    // Multiplying by w leaves the position unchanged after GL's perspective divide, but makes
    // colours and texture coordinates interpolate with perspective. A stored reciprocal of 0.5
    // gives w = 2; zero falls back to 1.
    if (key.position == kvFfPositionXyzRhw) {
        // Pre-transformed: screen pixels whose centres lie on integer coordinates.
        s += "    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
             "    gl_Position = vec4((aPosition.x + 0.5) * uScreen.x - 1.0, (aPosition.y + 0.5) * uScreen.y - 1.0,\n"
             "                       aPosition.z * 2.0 - 1.0, 1.0) * w;\n";
        s += diffuse ? "    vDiffuse = aDiffuse;\n" : "    vDiffuse = vec4(1.0);\n";
        s += specularIn ? "    vSpecular = aSpecular;\n" : "    vSpecular = vec4(0.0);\n";
        // Pre-transformed vertices end here: no matrices or lighting apply, even if the key has
        // lighting fields set.
        return s + "}\n";
    }
    s += "    vec4 pos = vec4(aPosition.xyz, 1.0);\n";
    s += normal ? "    vec3 nin = aNormal;\n" : "    vec3 nin = vec3(0.0);\n";
    if (key.position == kvFfPositionBlended) {
        // The last matrix takes what the stored weights leave: 1 - their sum.
        s += "    vec4 p = vec4(0.0);\n    vec3 n = vec3(0.0);\n    float left = 1.0;\n";
        // Runs once more than there are stored weights. Weights 0.5 and 0.3 leave 0.2 for the
        // third matrix; with no stored weights a single matrix gets the full 1.0.
        for (uint32_t k = 0; k <= weights; ++k) {
            char buf[400];
            char index[64];
            // Indexed vertices pick their palette slot from the vertex data; otherwise matrix k is
            // simply slot k.
            if (indexed)
                std::snprintf(index, sizeof index, "int(aIndices[%u])", k);
            else
                std::snprintf(index, sizeof index, "%u", k);
            if (k < weights)
                std::snprintf(buf, sizeof buf, "    { float wk = aWeights[%u]; left -= wk;\n", k);
            else
                std::snprintf(buf, sizeof buf, "    { float wk = left;\n");
            s += buf;
            std::snprintf(buf, sizeof buf,
                          "      p += wk * (uPalette[%s] * pos); n += wk * (mat3(uPaletteNormal[%s]) * nin); }\n",
                          index, index);
            s += buf;
        }
    } else {
        s += "    vec4 p = uWorldView * pos;\n    vec3 n = uNormalMatrix * nin;\n";
    }
    // Depth is remapped from Direct3D's 0..w to GL's -w..w: with w = 1, z = 0.25 becomes -0.5. Y
    // is negated so the top of the picture lies at GL's -1, as in the pre-transformed path, which
    // also reverses triangle winding.
    s += "    vec4 clip = uProjection * p;\n"
         "    gl_Position = vec4(clip.x + clip.w * uScreen.x, -clip.y + clip.w * uScreen.y, 2.0 * clip.z - clip.w, clip.w);\n";
    if (!key.lighting) {
        s += diffuse ? "    vDiffuse = aDiffuse;\n" : "    vDiffuse = vec4(1.0);\n";
        s += specularIn ? "    vSpecular = aSpecular;\n" : "    vSpecular = vec4(0.0);\n";
        return s + "}\n";
    }
    const bool specular = key.specularOn;
    // Without normalisation, a scale in the matrices changes the normal's length and with it the
    // brightness.
    s += key.normalize ? "    vec3 N = normalize(n);\n" : "    vec3 N = n;\n";
    s += "    vec3 P = p.xyz;\n";
    // Camera space looks along +z, so a distant viewer lies towards -z.
    s += key.localViewer ? "    vec3 V = normalize(-P);\n" : "    vec3 V = vec3(0.0, 0.0, -1.0);\n";
    s += "    vec3 amb = vec3(0.0), dif = vec3(0.0), spe = vec3(0.0);\n";
    // Each enabled light is unrolled into its own block under its original index, so disabled
    // slots cost nothing and the uniform arrays need no compacting.
    for (int i = 0; i < kvFfKey::kLights; ++i)
        if (uint32_t type = key.light[i])
            AppendLight(s, i, type, specular);
    s += std::string("    vec4 md = ") + Source(key.diffuseSource, "uMatDiffuse") + ";\n";
    s += std::string("    vec4 ms = ") + Source(key.specularSource, "uMatSpecular") + ";\n";
    s += std::string("    vec4 ma = ") + Source(key.ambientSource, "uMatAmbient") + ";\n";
    s += std::string("    vec4 me = ") + Source(key.emissiveSource, "uMatEmissive") + ";\n";
    // Lights affect rgb only; alpha is the diffuse source's own. Specular is clamped in its own
    // output and added after texturing.
    s += "    vDiffuse = clamp(vec4(me.rgb + ma.rgb * (uGlobalAmbient.rgb + amb) + md.rgb * dif, md.a), 0.0, 1.0);\n";
    s += specular ? "    vSpecular = clamp(vec4(ms.rgb * spe, ms.a), 0.0, 1.0);\n" : "    vSpecular = vec4(0.0);\n";
    return s + "}\n";
}

std::string kvFfFragmentSource(const kvFfKey& key)
{
    const bool textured = key.textured;
    std::string s = std::string(kvGlslPreamble()) + "in vec4 vDiffuse;\nin vec4 vSpecular;\nin vec2 vTexCoord;\n"
                    "uniform sampler2D uTexture0;\nuniform float uAlphaRef;\nuniform vec4 uTextureFactor;\nuniform vec4 uBorderColor;\n"
                    "out vec4 oColor;\nvoid main()\n{\n";
    // tex must exist even with no texture bound, since stage arguments may name it.
    s += textured ? "    vec4 tex = texture(uTexture0, vTexCoord);\n" : "    vec4 tex = vec4(1.0);\n";
    if (key.border) {
        // Border addressing without GL's border clamp: outside [0, 1] on a border axis the
        // sampler reads the border colour.
        s += "    bvec2 outside = bvec2(vTexCoord.x < 0.0 || vTexCoord.x > 1.0, vTexCoord.y < 0.0 || vTexCoord.y > 1.0);\n";
        // An axis without border addressing becomes the literal false: border = 1 tests outside.x
        // alone.
        s += std::string("    if (") + ((key.border & 1) ? "outside.x" : "false") + " || " +
             ((key.border & 2) ? "outside.y" : "false") + ")\n        tex = uBorderColor;\n";
    }
    // A disabled colour operation switches off the whole stage, so the alpha operation isn't
    // consulted.
    if (key.colorOp == D3DTOP_DISABLE) {
        s += "    vec4 result = vDiffuse;\n";
    } else {
        s += "    vec3 color = " + StageExpression(key.colorOp, key.colorArg1, key.colorArg2, textured, false) + ";\n";
        s += "    float alpha = " + StageExpression(key.alphaOp, key.alphaArg1, key.alphaArg2, textured, true) + ";\n";
        s += "    vec4 result = clamp(vec4(color, alpha), 0.0, 1.0);\n";
    }
    // Added after the stage and to rgb only, so the alpha test below sees the stage's alpha
    // unchanged.
    if (key.specularAdd)
        s += "    result.rgb = min(result.rgb + vSpecular.rgb, 1.0);\n";
    if (uint32_t func = key.alphaFunc) {
        // Rounding to whole steps makes the equality tests exact: alpha 0.5 gives floor(128.0) =
        // 128.
        s += "    float a8 = floor(result.a * 255.0 + 0.5);\n";
        s += std::string("    if (!(") + Compare(func) + ")) discard;\n";
    }
    return s + "    oColor = result;\n}\n";
}

static GLuint kvCompile(GLenum type, const std::string& source)
{
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A longer log is cut to fit; the full source is printed after it.
        char log[2048];
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "kvD3D9: shader does not compile: %s\n%s", log, text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

uint32_t kvGlBuildProgram(const std::string& vertexSource, const std::string& fragmentSource)
{
    const GLuint vs = kvCompile(GL_VERTEX_SHADER, vertexSource);
    // Compiled even if the vertex shader failed, so one run logs the errors of both.
    const GLuint fs = kvCompile(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = 0;
    if (vs && fs) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    // GL ignores 0 here, which covers a failed compile. Shaders attached to a linked program are
    // only marked, and go when the program is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

static void kvLocate(kvFfProgram& p)
{
    GLuint g = p.program;
    // A uniform the linker dropped or the source lacks yields -1, which glUniform calls ignore.
    // For arrays, the plain name locates element 0.
    p.worldView = glGetUniformLocation(g, "uWorldView");
    p.normalMatrix = glGetUniformLocation(g, "uNormalMatrix");
    p.projection = glGetUniformLocation(g, "uProjection");
    p.screen = glGetUniformLocation(g, "uScreen");
    p.matDiffuse = glGetUniformLocation(g, "uMatDiffuse");
    p.matAmbient = glGetUniformLocation(g, "uMatAmbient");
    p.matSpecular = glGetUniformLocation(g, "uMatSpecular");
    p.matEmissive = glGetUniformLocation(g, "uMatEmissive");
    p.matPower = glGetUniformLocation(g, "uMatPower");
    p.globalAmbient = glGetUniformLocation(g, "uGlobalAmbient");
    p.lightDiffuse = glGetUniformLocation(g, "uLightDiffuse");
    p.lightSpecular = glGetUniformLocation(g, "uLightSpecular");
    p.lightAmbient = glGetUniformLocation(g, "uLightAmbient");
    p.lightPosition = glGetUniformLocation(g, "uLightPosition");
    p.lightDirection = glGetUniformLocation(g, "uLightDirection");
    p.lightAttenuation = glGetUniformLocation(g, "uLightAttenuation");
    p.lightSpot = glGetUniformLocation(g, "uLightSpot");
    p.alphaRef = glGetUniformLocation(g, "uAlphaRef");
    p.textureFactor = glGetUniformLocation(g, "uTextureFactor");
    p.borderColor = glGetUniformLocation(g, "uBorderColor");
    GLint sampler = glGetUniformLocation(g, "uTexture0");
    // glUniform1i acts on the program in use, so this one is bound first, and it stays bound on
    // return.
    glUseProgram(g);
    if (sampler >= 0)
        glUniform1i(sampler, 0);
    GLuint block = glGetUniformBlockIndex(g, "kvPalette");
    // Only blended programs declare the palette blocks; for the others the index is invalid and
    // there is nothing to bind.
    if (block != GL_INVALID_INDEX)
        glUniformBlockBinding(g, block, kvPaletteBinding);
    block = glGetUniformBlockIndex(g, "kvPaletteNormal");
    if (block != GL_INVALID_INDEX)
        glUniformBlockBinding(g, block, kvPaletteNormalBinding);
}

kvFfProgram* kvFfCache::Find(const kvFfPackedKey& packed)
{
    auto found = programs.find(packed);
    // An entry with program 0 records an earlier failure, so a key that can't be built is not
    // compiled again at every draw.
    if (found != programs.end())
        return found->second.program ? &found->second : nullptr;
    // The entry is made before building so that a failure is remembered too. Map elements don't
    // move when the table grows, so returned pointers hold until Clear.
    kvFfProgram& p = programs[packed];
    // Zeroed versions in seen mean that no uniform group has been sent yet.
    p = {};
    const kvFfKey key = kvFfKey::Unpack(packed);
    // KV_D3D9_LOG_PROGRAMS=1 names each program as it is built.
    if (std::getenv("KV_D3D9_LOG_PROGRAMS"))
        std::fprintf(stderr, "kvD3D9: program %s\n", key.Describe().c_str());
    p.program = kvGlBuildProgram(kvFfVertexSource(key), kvFfFragmentSource(key));
    // Counts attempts, including those that fail.
    kvStats.programsBuilt++;
    if (!p.program)
        return nullptr;
    kvLocate(p);
    return &p;
}

void kvFfCache::Clear()
{
    // Remembered failures own no GL object and are skipped. Emptying the map invalidates every
    // pointer Find returned and lets failed keys be tried again.
    for (auto& entry : programs)
        if (entry.second.program)
            glDeleteProgram(entry.second.program);
    programs.clear();
}
