// Vertex input: stream 0 (or the memory of DrawPrimitiveUP) described to GL as a vertex
// array of the current vertex format. Render side, inside a batch, except StreamFits.
#include "kvDevice9.h"

#include "kvFvfLayout.h"
#include "kvResources9.h"

#include "kvGlDialect.h"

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
    attribute(4, layout.diffuseOffset, kvGlColorAttributeSize(), GL_UNSIGNED_BYTE, GL_TRUE);
    attribute(5, layout.specularOffset, kvGlColorAttributeSize(), GL_UNSIGNED_BYTE, GL_TRUE);
    attribute(6, layout.texOffset, layout.texSize, GL_FLOAT, GL_FALSE);
}

bool kvDevice9::StreamFits(UINT first, UINT count, const kvFvfLayout& layout) const
{
    const kvD3D9State& s = state;
    if (!s.stream || s.streamStride < UINT(layout.size) || count == 0)
        return false;
    const uint64_t end =
        uint64_t(s.streamOffset) + (uint64_t(first) + count - 1) * s.streamStride + uint64_t(layout.size);
    return end <= s.stream->bytes.size();
}

// Uploads stream 0 if it changed and binds its vertex array, describing the vertex format
// anew only when the format, offset or stride changed since the array was last set up.
// The input starts firstVertex vertices into the stream (a base vertex where GL cannot add
// one to the indices).
void kvDevice9::BindStream(const kvFvfLayout& layout, UINT firstVertex)
{
    kvVertexBuffer9& vb = *state.stream;
    const UINT offset = state.streamOffset + firstVertex * state.streamStride;
    const uint32_t name = vb.Upload(GL_ARRAY_BUFFER);
    if (!vb.vao)
        glGenVertexArrays(1, &vb.vao);
    if (vb.vaoFvf != state.fvf || vb.vaoOffset != offset || vb.vaoStride != state.streamStride || !vb.vaoFvf) {
        BindVertexInput(vb.vao, name, layout, offset, state.streamStride);
        vb.vaoFvf = state.fvf;
        vb.vaoOffset = offset;
        vb.vaoStride = state.streamStride;
    } else if (boundVao != vb.vao) {
        glBindVertexArray(vb.vao);
        boundVao = vb.vao;
    }
}
