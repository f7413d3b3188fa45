// Draw calls through the Direct3D 9 layer (one state-block apply and one DrawPrimitive of
// a 100-triangle buffer each, lit, a material per object) against the same work in raw
// OpenGL on the same context; a whole-device state block captured and applied around a
// draw (what each line object did) and the recorded block of the line settings that each
// line object now captures and applies around its draw; one indexed draw of a full text line from a shared
// quad index buffer. --stats prints the layer's counters after the run: a steady frame
// builds no program.
#include "kvD3D9.h"
#include "kvcDxnsMeshLines.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kvObjects = 100;
constexpr int kvTriangles = 100;
constexpr int kvSize = 64;

struct kvVertex {
    float x, y, z, nx, ny, nz;
};

std::vector<kvVertex> kvMakeTriangles(int object)
{
    std::vector<kvVertex> v;
    for (int t = 0; t < kvTriangles; ++t) {
        float cx = -0.9f + 1.8f * float((t * 7 + object) % 23) / 23, cy = -0.9f + 1.8f * float((t * 5 + object) % 19) / 19;
        v.push_back({cx, cy + 0.05f, 0.5f, 0, 0, -1});
        v.push_back({cx + 0.05f, cy - 0.05f, 0.5f, 0, 0, -1});
        v.push_back({cx - 0.05f, cy - 0.05f, 0.5f, 0, 0, -1});
    }
    return v;
}

// One offscreen device with kvObjects buffers and their recorded state blocks.
struct kvScene9 {
    kvScene9()
    {
        kvSetOffscreenOutput(1, nullptr, nullptr);
        window = kvCreateDeviceWindow(0, 0, kvSize, kvSize, "bench");
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = pp.BackBufferHeight = kvSize;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (!window || !d3d ||
            FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
                                     &pp, &device)))
            return;
        D3DLIGHT9 light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Direction = {0.2f, -0.3f, 1};
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
        for (int i = 0; i < kvObjects; ++i) {
            std::vector<kvVertex> v = kvMakeTriangles(i);
            IDirect3DVertexBuffer9* vb = nullptr;
            device->CreateVertexBuffer(UINT(v.size() * sizeof(kvVertex)), D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL,
                                       D3DPOOL_DEFAULT, &vb, nullptr);
            void* data = nullptr;
            vb->Lock(0, 0, &data, 0);
            std::memcpy(data, v.data(), v.size() * sizeof(kvVertex));
            vb->Unlock();
            const float shade = float(i) / kvObjects;
            D3DMATERIAL9 material = {{shade, 0.5f, 1 - shade, 1}, {0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, 0};
            IDirect3DStateBlock9* block = nullptr;
            device->BeginStateBlock();
            device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
            device->SetStreamSource(0, vb, 0, sizeof(kvVertex));
            device->SetMaterial(&material);
            device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
            device->SetTexture(0, nullptr);
            device->EndStateBlock(&block);
            buffers.push_back(vb);
            blocks.push_back(block);
            vertices.push_back(v);
        }
    }
    ~kvScene9()
    {
        for (IDirect3DStateBlock9* block : blocks)
            block->Release();
        for (IDirect3DVertexBuffer9* vb : buffers)
            vb->Release();
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        kvDestroyDeviceWindow(window);
    }

    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::vector<IDirect3DVertexBuffer9*> buffers;
    std::vector<IDirect3DStateBlock9*> blocks;
    std::vector<std::vector<kvVertex>> vertices;
};

kvScene9& kvShared()
{
    static kvScene9 scene;
    return scene;
}

uint32_t kvProgramsAfterWarmUp = 0;

void BM_LayerStateBlockAndDraw(benchmark::State& state)
{
    kvScene9& s = kvShared();
    if (!s.device) {
        state.SkipWithError("no device");
        return;
    }
    auto frame = [&] {
        s.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        for (int i = 0; i < kvObjects; ++i) {
            s.blocks[size_t(i)]->Apply();
            s.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kvTriangles);
        }
        s.device->Present(nullptr, nullptr, nullptr, nullptr);
    };
    frame(); // builds the program and uploads the buffers
    kvD3D9Stats stats;
    kvGetD3D9Stats(&stats);
    kvProgramsAfterWarmUp = stats.programsBuilt;
    for (auto _ : state)
        frame();
    state.counters["draws/s"] = benchmark::Counter(double(state.iterations()) * kvObjects, benchmark::Counter::kIsRate);
}

const char* kvRawVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec3 aNormal;
uniform mat4 uWorldView, uProjection;
uniform vec4 uDiffuse, uAmbient, uLight;
out vec4 vColour;
void main()
{
    vec3 n = mat3(uWorldView) * aNormal;
    vColour = clamp(vec4(uAmbient.rgb * 0.125 + uDiffuse.rgb * max(dot(n, -uLight.xyz), 0.0), uDiffuse.a), 0.0, 1.0);
    gl_Position = uProjection * (uWorldView * vec4(aPosition, 1.0));
}
)";
const char* kvRawFragment = R"(#version 330 core
in vec4 vColour;
out vec4 oColour;
void main() { oColour = vColour; }
)";

GLuint kvCompile(GLenum type, const char* text)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// The same frame in raw GL on the layer's context (made current by the layer's Clear):
// per object one vertex-array bind, the material's uniforms and one draw.
void BM_RawGlSameWork(benchmark::State& state)
{
    kvScene9& s = kvShared();
    if (!s.device) {
        state.SkipWithError("no device");
        return;
    }
    s.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    GLint savedProgram = 0, savedVao = 0, savedBuffer = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &savedProgram);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &savedBuffer);
    GLuint program = glCreateProgram();
    glAttachShader(program, kvCompile(GL_VERTEX_SHADER, kvRawVertex));
    glAttachShader(program, kvCompile(GL_FRAGMENT_SHADER, kvRawFragment));
    glLinkProgram(program);
    std::vector<GLuint> vaos(kvObjects), vbos(kvObjects);
    glGenVertexArrays(kvObjects, vaos.data());
    glGenBuffers(kvObjects, vbos.data());
    for (int i = 0; i < kvObjects; ++i) {
        glBindVertexArray(vaos[size_t(i)]);
        glBindBuffer(GL_ARRAY_BUFFER, vbos[size_t(i)]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.vertices[size_t(i)].size() * sizeof(kvVertex)),
                     s.vertices[size_t(i)].data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(kvVertex), nullptr);
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, sizeof(kvVertex), reinterpret_cast<void*>(12));
    }
    glUseProgram(program);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program, "uWorldView"), 1, GL_FALSE, identity);
    glUniformMatrix4fv(glGetUniformLocation(program, "uProjection"), 1, GL_FALSE, identity);
    glUniform4f(glGetUniformLocation(program, "uLight"), 0.2f, -0.3f, 1, 0);
    const GLint diffuse = glGetUniformLocation(program, "uDiffuse"), ambient = glGetUniformLocation(program, "uAmbient");
    std::vector<uint32_t> pixels(kvSize * kvSize);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 0; i < kvObjects; ++i) {
            const float shade = float(i) / kvObjects;
            const float d[4] = {shade, 0.5f, 1 - shade, 1}, a[4] = {0.2f, 0.2f, 0.2f, 1};
            glBindVertexArray(vaos[size_t(i)]);
            glUniform4fv(diffuse, 1, d);
            glUniform4fv(ambient, 1, a);
            glDrawArrays(GL_TRIANGLES, 0, kvTriangles * 3);
        }
        glReadPixels(0, 0, kvSize, kvSize, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    }
    state.counters["draws/s"] = benchmark::Counter(double(state.iterations()) * kvObjects, benchmark::Counter::kIsRate);
    glDeleteVertexArrays(kvObjects, vaos.data());
    glDeleteBuffers(kvObjects, vbos.data());
    glDeleteProgram(program);
    glUseProgram(GLuint(savedProgram));
    glBindVertexArray(GLuint(savedVao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(savedBuffer));
    s.device->Present(nullptr, nullptr, nullptr, nullptr); // ends the layer's batch
}

// What a line object does around its draw: capture the whole device state, change the
// world matrix, draw, put everything back and release the block.
void BM_StateBlockAllCaptureApply(benchmark::State& state)
{
    kvScene9& s = kvShared();
    if (!s.device) {
        state.SkipWithError("no device");
        return;
    }
    D3DMATRIX world = {};
    world._11 = world._22 = world._33 = world._44 = 1;
    for (auto _ : state) {
        IDirect3DStateBlock9* saved = nullptr;
        s.device->CreateStateBlock(D3DSBT_ALL, &saved);
        world._41 += 1;
        s.device->SetTransform(D3DTS_WORLD, &world);
        s.device->SetRenderState(D3DRS_LIGHTING, FALSE);
        saved->Apply();
        saved->Release();
    }
}

// What a line object does around its draw now: one recorded block of the settings the
// line draw makes, made once, captured before and applied after.
void BM_LineStatesCaptureApply(benchmark::State& state)
{
    kvScene9& s = kvShared();
    IDirect3DStateBlock9* saved = s.device ? kvcDxnsMeshLines::RecordLineStates(s.device) : nullptr;
    if (!saved) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        saved->Capture();
        s.device->SetRenderState(D3DRS_LIGHTING, FALSE);
        s.device->SetTexture(0, nullptr);
        saved->Apply();
    }
    saved->Release();
}

constexpr UINT kvTextQuads = 16383; // what one shared 16-bit quad index buffer addresses

struct kvTextVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

// One text line of kvTextQuads glyphs drawn as one indexed triangle list, as the text
// frames draw: the index buffer is filled once, the draw repeats every frame. drawn:0
// times the layer's index checks alone, drawn:1 the whole draw call.
void BM_IndexedDrawTextLine(benchmark::State& state)
{
    kvScene9& s = kvShared();
    if (!s.device) {
        state.SkipWithError("no device");
        return;
    }
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    if (FAILED(s.device->CreateIndexBuffer(kvTextQuads * 6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                           &indices, nullptr)) ||
        FAILED(s.device->CreateVertexBuffer(kvTextQuads * 4 * sizeof(kvTextVertex), D3DUSAGE_DYNAMIC, fvf,
                                            D3DPOOL_DEFAULT, &vertices, nullptr))) {
        state.SkipWithError("no buffers");
        return;
    }
    void* data = nullptr;
    indices->Lock(0, 0, &data, 0);
    auto* index = static_cast<uint16_t*>(data);
    for (UINT k = 0; k < kvTextQuads; ++k) {
        const uint16_t first = uint16_t(4 * k);
        const uint16_t quad[6] = {first, uint16_t(first + 1), uint16_t(first + 2), uint16_t(first + 2),
                                  uint16_t(first + 1), uint16_t(first + 3)};
        std::memcpy(index + 6 * k, quad, sizeof quad);
    }
    indices->Unlock();
    vertices->Lock(0, 0, &data, 0);
    auto* vertex = static_cast<kvTextVertex*>(data);
    for (UINT k = 0; k < kvTextQuads; ++k) {
        // Glyphs of one pixel in rows across the target.
        const float x = float(k % kvSize), y = float((k / kvSize) % kvSize);
        const kvTextVertex quad[4] = {{x, y, 0, 1, 0xFFFFFFFF, 0, 0},
                                      {x + 1, y, 0, 1, 0xFFFFFFFF, 1, 0},
                                      {x, y + 1, 0, 1, 0xFFFFFFFF, 0, 1},
                                      {x + 1, y + 1, 0, 1, 0xFFFFFFFF, 1, 1}};
        std::memcpy(vertex + 4 * k, quad, sizeof quad);
    }
    vertices->Unlock();
    s.device->SetFVF(fvf);
    s.device->SetIndices(indices);
    s.device->SetStreamSource(0, vertices, 0, sizeof(kvTextVertex));
    s.device->SetTexture(0, nullptr);
    const bool drawn = state.range(0) != 0;
    if (drawn) {
        // Timed: the draw call alone (the caller's time, most of it the software
        // rasterizer's vertex work); the frame around it is not.
        for (auto _ : state) {
            s.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kvTextQuads * 4, 0, kvTextQuads * 2);
            state.PauseTiming();
            s.device->Present(nullptr, nullptr, nullptr, nullptr);
            state.ResumeTiming();
        }
    } else {
        // The layer's checks alone: a base vertex of 1 takes the last index one past the
        // stream, which the layer finds (reading every index, or its summaries) and refuses.
        for (auto _ : state)
            benchmark::DoNotOptimize(
                s.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, kvTextQuads * 4, 0, kvTextQuads * 2));
    }
    s.device->SetIndices(nullptr);
    s.device->SetStreamSource(0, nullptr, 0, 0);
    indices->Release();
    vertices->Release();
}

BENCHMARK(BM_LayerStateBlockAndDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawGlSameWork)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StateBlockAllCaptureApply)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineStatesCaptureApply)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexedDrawTextLine)->ArgName("drawn")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    bool stats = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stats") == 0)
            stats = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (stats) {
        kvD3D9Stats s;
        kvGetD3D9Stats(&s);
        std::printf("programs built: %u (during steady frames: %u)\ndraw calls: %u\ntexture uploads: %u\n"
                    "buffer uploads: %u\n",
                    s.programsBuilt, s.programsBuilt - kvProgramsAfterWarmUp, s.drawCalls, s.textureUploads,
                    s.bufferUploads);
    }
    return 0;
}
