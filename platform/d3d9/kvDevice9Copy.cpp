// Copies drawn as one textured rectangle with a program of the layer's own: StretchRect to
// another size, and Present's copy of the back buffer to the window (turned upside down,
// maybe scaled). GL's framebuffer blit would do the same, but Mesa's llvmpipe builds the
// blit's shaders on first use and keeps them out of its shader cache (35 to 60 ms for
// each pair of formats or scale, in the show's first frame), while this program is cached
// like every other. The rectangle covers the destination as the blit's does, so it samples
// the same points. Render side, inside a batch.
#include "kvDevice9.h"

#include "kvGlDialect.h"

#include <cstring>
#include <string>

namespace {

const char kvCopyVertex[] = "layout(location = 0) in vec4 aCorner;\n"
                            "out vec2 vCoord;\n"
                            "void main()\n{\n    vCoord = aCorner.zw;\n    gl_Position = vec4(aCorner.xy, 0.0, 1.0);\n}\n";
const char kvCopyFragment[] = "uniform sampler2D uSource;\n"
                              "in vec2 vCoord;\n"
                              "out vec4 oColor;\n"
                              "void main()\n{\n    oColor = texture(uSource, vCoord);\n}\n";

} // namespace

bool kvDevice9::BuildCopyProgram()
{
    if (copyProgram)
        return true;
    const std::string preamble = kvGlslPreamble();
    copyProgram = kvGlBuildProgram(preamble + kvCopyVertex, preamble + kvCopyFragment);
    if (!copyProgram)
        return false;
    kvStats.programsBuilt++;
    glUseProgram(copyProgram);
    glUniform1i(glGetUniformLocation(copyProgram, "uSource"), 0);
    glGenVertexArrays(1, &copyVao);
    glGenBuffers(1, &copyBuffer);
    glBindVertexArray(copyVao);
    glBindBuffer(GL_ARRAY_BUFFER, copyBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    return true;
}

bool kvDevice9::DrawScaledCopy(const kvCopyEnd& from, const kvCopyEnd& to, bool linear)
{
    if (!BuildCopyProgram())
        return false;
    // Corners in the destination's clip space, each with the source point it shows.
    auto x = [&](LONG px) { return float(px) / float(to.width) * 2.0f - 1.0f; };
    auto y = [&](LONG py) { return float(py) / float(to.height) * 2.0f - 1.0f; };
    auto u = [&](LONG px) { return float(px) / float(from.width); };
    auto v = [&](LONG py) { return float(py) / float(from.height); };
    const RECT& s = from.rect;
    const RECT& d = to.rect;
    const float corners[16] = {x(d.left),  y(d.top),    u(s.left),  v(s.top),    x(d.right), y(d.top),
                               u(s.right), v(s.top),    x(d.left),  y(d.bottom), u(s.left),  v(s.bottom),
                               x(d.right), y(d.bottom), u(s.right), v(s.bottom)};
    glBindFramebuffer(GL_FRAMEBUFFER, to.framebuffer);
    glViewport(0, 0, GLsizei(to.width), GLsizei(to.height));
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    kvGlPolygonMode(GL_FILL);
    glUseProgram(copyProgram);
    glBindVertexArray(copyVao);
    glBindBuffer(GL_ARRAY_BUFFER, copyBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, from.texture);
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // What the draws keep track of was moved: program, vertex array, texture unit 0 and its
    // sampling, the framebuffer, and the GL states set above, which the cache learns so that
    // the next draw sets back only those.
    program = nullptr;
    boundVao = copyVao;
    samplerDirty = true;
    targetDirty = true;
    const int viewport[4] = {0, 0, int(to.width), int(to.height)};
    std::memcpy(gl.viewport, viewport, sizeof viewport);
    gl.scissor = gl.depthTest = gl.blend = gl.cull = false;
    gl.colorMask = 0xF;
    gl.fill = GL_FILL;
    glStateDirty = true;
    return true;
}
