/*
 * Draws lines of text as glyph quads, keeping a vertex buffer per line between frames.
 * PrepareRender counts the render copies, and DrawFrame compares that count with the last one it
 * handled to see whether the line changes still have to be written. If so, it first makes or
 * replaces buffers whose quad count no longer fits and then has UpdateLine rewrite the changed
 * parts. Each line with a buffer is then drawn through the device's shared quad indices.
 */
#include "kvcDxnsFrameText.h"

#include "kvDxnsDevice.h"
#include "kvDxnsOverlay.h"
#include "kvDxnsStats.h"
#include "kvcDxnsTextureCommon.h"
#include "kvcTextureFont.h"

static const kvcClassInfo* const kvDxnsFrameTextBases[] = {&kvcFrameText::Class};
kvcClassInfo kvcDxnsFrameText::Class = {kvClassDxnsFrameText, 1, kvDxnsFrameTextBases, "DxnsFrameText",
                                        kvCreate<kvcDxnsFrameText>, nullptr};

kvcDxnsFrameText::~kvcDxnsFrameText()
{
    // The buffers must be released before the array is freed, as its slots hold the only pointers
    // to them here.
    ReleaseDeviceObjects(1);
    buffers.Free();
}

kvcClassInfo* kvcDxnsFrameText::GetClass() const
{
    return &Class;
}

int kvcDxnsFrameText::ReleaseDeviceObjects(int)
{
    for (kvTextBuffer& slot : buffers) {
        if (slot.buffer)
            slot.buffer->Release();
        // Clearing filled makes the line be written whole once it has a new buffer.
        slot = {nullptr, 0, false};
    }
    return 0;
}

// Glyph indices come from files: one the font lacks is an empty quad that does not move
// the pen.
static const kvGlyph kvNoGlyph = {};

static const kvGlyph& kvGlyphOf(const kvcTextureFont* font, uint16_t character)
{
    const kvGlyph* glyph = font->Glyph(character);
    return glyph ? *glyph : kvNoGlyph;
}

void kvcDxnsFrameText::UpdateLine(const kvTextLine& line, const kvcTextureFont* font, kvTextBuffer& slot,
                                  uint32_t changes) const
{
    void* data = nullptr;
    // Locked without a discard flag because the update may be partial: the vertex fields not
    // rewritten below must keep their values.
    if (FAILED(slot.buffer->Lock(0, 0, &data, 0)))
        return;
    auto* vertices = static_cast<kvOverlayVertex*>(data);
    // The count comes from the buffer, not the line, so the line must have at least that many
    // characters; DrawFrame checks this before calling.
    const int32_t quads = slot.quads;
    const float s = line.size;
    if (changes & kvLineCharacters)
        for (int32_t k = 0; k < quads; ++k) {
            const kvGlyph& g = kvGlyphOf(font, line.characters[k]);
            kvOverlayVertex* q = vertices + 4 * k;
            q[0].u = g.u0, q[0].v = g.v0;
            q[1].u = g.u1, q[1].v = g.v0;
            q[2].u = g.u0, q[2].v = g.v1;
            q[3].u = g.u1, q[3].v = g.v1;
        }
    if (changes & kvLineColour)
        for (int32_t i = 0; i < 4 * quads; ++i)
            vertices[i].colour = line.colour;
    // New characters or a new size change the width of the line and so its aligned start, which is
    // why either one moves every quad just as a new position does.
    if (changes & (kvLineCharacters | kvLinePosition | kvLineSize)) {
        kvPixel pen = kvViewportPixel(line.x + renderBounds.x, line.y + renderBounds.y);
        const uint32_t h = renderFlags & kvFrameAlignH, v = renderFlags & kvFrameAlignV;
        if (h == kvFrameAlignRight)
            pen.x -= font->Advance(line.characters.data, quads, s);
        else if (h != 0)
            pen.x -= font->Advance(line.characters.data, quads, s) * 0.5f;
        if (v == kvFrameAlignTop)
            pen.y += font->top * s;
        else if (v == kvFrameAlignBottom)
            pen.y += font->bottom * s;
        else if (v == kvFrameAlignCentreV)
            pen.y += font->centre * s;
        for (int32_t k = 0; k < quads; ++k) {
            const kvGlyph& g = kvGlyphOf(font, line.characters[k]);
            kvOverlayVertex* q = vertices + 4 * k;
            const float x0 = pen.x + g.x0 * s, x1 = pen.x + g.x1 * s;
            const float y0 = pen.y + g.y0 * s, y1 = pen.y + g.y1 * s;
            // The corner order, top left, top right, bottom left, bottom right, has to match the
            // shared index buffer, which joins 0, 1, 2 and 2, 1, 3 of each quad.
            const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
            for (int i = 0; i < 4; ++i) {
                q[i].x = xs[i];
                q[i].y = ys[i];
                q[i].z = kvOverlayZ;
                q[i].rhw = 1;
            }
            pen.x += float(g.advance) * s;
        }
    }
    slot.buffer->Unlock();
    kvDxnsCount(kvDxnsCounters.bufferUploads);
}

void kvcDxnsFrameText::PrepareRender()
{
    kvcFrameText::PrepareRender();
    // The count is only compared for equality with updatedFrames, so wrapping round does no harm.
    ++preparedFrames;
}

void kvcDxnsFrameText::DrawFrame()
{
    kvcDxnsGfx* gfx = kvDxnsGfx();
    IDirect3DDevice9* device = gfx ? gfx->device : nullptr;
    const kvcTextureFont* font = Font();
    if (!device || !font || renderLines.count == 0)
        return;
    device->SetFVF(kvOverlayFvf);
    device->SetIndices(gfx->quadIndexBuffer);
    // The array only grows here: when the text gets fewer lines, the spare slots keep their
    // buffers until ReleaseDeviceObjects.
    if (buffers.count < renderLines.count && buffers.Resize(renderLines.count) != 0)
        return;
    // The changes of a render copy go into the buffers once: later camera passes of the
    // same frame draw what the first one wrote.
    const bool fresh = updatedFrames != preparedFrames;
    // Noted only after the early returns, so a draw that gives up above leaves the changes
    // pending.
    updatedFrames = preparedFrames;
    for (int32_t i = 0; fresh && i < renderLines.count; ++i) {
        const kvTextLine& line = renderLines[i];
        kvTextBuffer& slot = buffers[i];
        // A line without a buffer gets one whatever changed (its buffer was released).
        if (!(line.flags & kvLineCharacters) && slot.buffer)
            continue;
        // The shared index buffer draws at most kvQuadCount quads in one call.
        const int32_t quads = line.characters.count < kvQuadCount ? line.characters.count : kvQuadCount;
        if (slot.buffer && slot.quads == quads)
            continue; // rewritten whole below
        // A line that goes from 5 to 8 characters gets a new buffer of 32 vertices; one that
        // becomes empty ends up without a buffer.
        if (slot.buffer)
            slot.buffer->Release();
        slot = {nullptr, 0, false};
        if (quads > 0 &&
            SUCCEEDED(device->CreateVertexBuffer(UINT(quads) * 4 * sizeof(kvOverlayVertex),
                                                 D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kvOverlayFvf,
                                                 D3DPOOL_DEFAULT, &slot.buffer, nullptr)))
            slot.quads = quads;
        else
            slot.buffer = nullptr;
    }
    device->SetTexture(0, kvDeviceTextureOf(font));
    kvBeginOverlay(device, renderFlags);
    for (int32_t i = 0; i < renderLines.count; ++i) {
        const kvTextLine& line = renderLines[i];
        kvTextBuffer& slot = buffers[i];
        // Empty lines and lines whose buffer could not be made are skipped.
        if (!slot.buffer)
            continue;
        // A new buffer also takes the line's colour, which would otherwise be undefined.
        uint32_t changes = slot.filled ? line.flags & kvLineChanges : kvLineChanges;
        if (changes & kvLineCharacters)
            changes |= kvLineColour;
        // Quads beyond the line's current characters are never addressed.
        if (fresh && changes && slot.quads <= line.characters.count) {
            UpdateLine(line, font, slot, changes);
            slot.filled = true;
        }
        device->SetStreamSource(0, slot.buffer, 0, sizeof(kvOverlayVertex));
        // Each quad has 4 vertices and 2 triangles, so 5 glyphs draw 20 vertices as 10 triangles
        // from the start of the shared indices.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(slot.quads) * 4, 0, UINT(slot.quads) * 2);
        kvDxnsCount(kvDxnsCounters.drawCalls);
    }
    kvEndOverlay(device, renderFlags);
}
