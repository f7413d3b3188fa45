// What Mesa itself costs the drawing thread per object, whatever a layer above it does: the
// crystal field of kv_crystal_field_bench (the same three crystal meshes, the same grid,
// camera and 320x180 target, the crystals the frustum keeps) drawn in plain OpenGL 3.3 on
// the layer's own EGL surfaceless context, three ways:
//   per draw, indexed: one glDrawElements per crystal from one vertex array per mesh, its
//     world-view matrix the one uniform per draw (the material's colour sent when it
//     changes) - the least a renderer that draws each object by itself can send;
//   per draw, own buffer: one glDrawArrays per crystal from a vertex buffer and vertex
//     array of its own, un-indexed, as the Direct3D 9 layer's draw subsets make GL draw;
//   instanced: one glDrawElementsInstanced per mesh, its crystals' matrices and colours in
//     an instance buffer of the mesh's, written every frame.
// The visible set and the matrices are worked out once, so the timed loop holds only GL
// calls: this is a floor, not a renderer. Each way prints the calling thread's processor
// time per crystal; rasterising runs on llvmpipe's own threads and is not counted.
//   kv_crystal_floor_bench [--objects N] [--frames N] [--way indexed|own|instanced]
// --way runs one way only (for a profiler).
#include "kvBenchCommandLine.h"
#include "kvClassTable.h"
#include "kvGlContext.h"
#include "kvShowMesh.h"
#include "kvcReference.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr int kvWidth = 320, kvHeight = 180;
constexpr int kvMeshes = 3, kvLooks = 3;
// The field bench's camera: at (0, 40, 420) looking down the field, 1.2 radians across,
// 16:9, depth 1 to 2000.
constexpr float kvEyeY = 40, kvEyeZ = 420, kvFov = 1.2f, kvRatio = 16.0f / 9.0f, kvNear = 1, kvFar = 2000;

const char* kvShaderSource = R"(
#ifdef INSTANCED
layout(location = 2) in mat4 aWorldView;
layout(location = 6) in vec4 aDiffuse;
#else
uniform mat4 uWorldView;
uniform vec4 uDiffuse;
#endif
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uProjection;
uniform vec3 uLight;
uniform vec4 uSpecular;
out vec4 vColor;
void main()
{
#ifdef INSTANCED
    mat4 worldView = aWorldView;
    vec4 diffuse = aDiffuse;
#else
    mat4 worldView = uWorldView;
    vec4 diffuse = uDiffuse;
#endif
    vec4 p = worldView * vec4(aPosition, 1.0);
    gl_Position = uProjection * p;
    vec3 N = normalize(mat3(worldView) * aNormal);
    float ndl = dot(N, uLight);
    vec3 c = diffuse.rgb * 0.2;
    if (ndl > 0.0) {
        vec3 H = normalize(uLight + normalize(-p.xyz));
        float ndh = dot(N, H);
        c += diffuse.rgb * ndl + uSpecular.rgb * (ndh > 0.0 ? pow(ndh, uSpecular.a) : 0.0);
    }
    vColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

const char* kvFragmentSource = R"(
in vec4 vColor;
out vec4 oColor;
void main()
{
    oColor = vColor;
}
)";

struct kvVertex {
    float position[3];
    float normal[3];
};

// A crystal mesh as the layer gets it (three corners a face) and indexed, corners that
// agree in position and normal merged.
struct kvCrystalMesh {
    std::vector<kvVertex> corners;
    std::vector<kvVertex> vertices;
    std::vector<uint16_t> indices;
    float centreY = 0, radius = 0;
};

struct kvCrystal {
    int mesh, look;
    float worldView[16]; // column-major, as GL takes it
};

kvCrystalMesh MakeMesh(int sides, float r, float h, float t)
{
    kvcMeshEx* made = kvMakeCrystal(sides, r, h, t);
    made->AddRef();
    kvCrystalMesh mesh;
    const kvFloat3* positions = made->CornerArray(made->positions);
    const kvFloat3* normals = made->CornerArray(made->normals);
    for (int32_t v = 0; v < 3 * made->FaceCount(); ++v)
        mesh.corners.push_back({{positions[v].x, positions[v].y, positions[v].z}, {normals[v].x, normals[v].y, normals[v].z}});
    kvReleaseRef(made);
    for (const kvVertex& corner : mesh.corners) {
        size_t at = 0;
        while (at < mesh.vertices.size() && std::memcmp(&mesh.vertices[at], &corner, sizeof corner) != 0)
            ++at;
        if (at == mesh.vertices.size())
            mesh.vertices.push_back(corner);
        mesh.indices.push_back(uint16_t(at));
    }
    // The sphere around the prism and its tip, as the mesh's own bounds.
    mesh.centreY = (h + t) / 2;
    mesh.radius = std::sqrt(r * r + mesh.centreY * mesh.centreY);
    return mesh;
}

// Whether a sphere at eye-space centre (x, y, z) of radius r lies in the view frustum.
bool SphereInView(float x, float y, float z, float r)
{
    const float th = std::tan(kvFov / 2), tv = th / kvRatio;
    const float sx = std::sqrt(1 + th * th), sy = std::sqrt(1 + tv * tv);
    return (std::fabs(x) + z * th) / sx < r && (std::fabs(y) + z * tv) / sy < r && -z - kvNear > -r &&
           -z - kvFar < r;
}

// The field's crystals that the camera sees, in the field's order.
std::vector<kvCrystal> VisibleField(int objects, const kvCrystalMesh (&meshes)[kvMeshes])
{
    std::vector<kvCrystal> field;
    const int side = int(std::ceil(std::sqrt(double(objects))));
    for (int i = 0; i < objects; ++i) {
        kvCrystal c = {i % kvMeshes, (i / kvMeshes) % kvLooks, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        c.worldView[12] = float(i % side - side / 2) * 5;
        c.worldView[13] = float(i / side - side / 2) * 4 - kvEyeY;
        c.worldView[14] = -kvEyeZ;
        const kvCrystalMesh& m = meshes[c.mesh];
        if (SphereInView(c.worldView[12], c.worldView[13] + m.centreY, c.worldView[14], m.radius))
            field.push_back(c);
    }
    return field;
}

GLuint Compile(GLenum type, const char* prefix, const char* source)
{
    const GLuint shader = glCreateShader(type);
    const char* parts[2] = {prefix, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "kv_crystal_floor_bench: shader: %s\n", log);
        std::exit(1);
    }
    return shader;
}

GLuint MakeProgram(bool instanced)
{
    const char* prefix = instanced ? "#version 330 core\n#define INSTANCED\n" : "#version 330 core\n";
    const GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, prefix, kvShaderSource));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, prefix, kvFragmentSource));
    glLinkProgram(program);
    glUseProgram(program);
    const float n = kvNear, f = kvFar, th = std::tan(kvFov / 2);
    const float projection[16] = {1 / th, 0, 0, 0, 0, kvRatio / th, 0, 0, 0, 0, (f + n) / (n - f), -1,
                                  0, 0, 2 * f * n / (n - f), 0};
    glUniformMatrix4fv(glGetUniformLocation(program, "uProjection"), 1, GL_FALSE, projection);
    const float light[3] = {0.0f, 0.6f, 0.8f};
    glUniform3fv(glGetUniformLocation(program, "uLight"), 1, light);
    glUniform4f(glGetUniformLocation(program, "uSpecular"), 0.4f, 0.4f, 0.5f, 20);
    return program;
}

// A vertex array over vertices, with indices when given.
GLuint MakeVertexArray(const std::vector<kvVertex>& vertices, const std::vector<uint16_t>* indices)
{
    GLuint vao = 0, buffers[2] = {};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(kvVertex)), vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(kvVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(kvVertex), reinterpret_cast<void*>(sizeof(float) * 3));
    if (indices) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices->size() * 2), indices->data(), GL_STATIC_DRAW);
    }
    return vao;
}

// Per-instance matrix (locations 2 to 5) and colour (6) from an instance buffer.
void AddInstanceInputs(GLuint vao, GLuint instances)
{
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    constexpr GLsizei stride = 20 * sizeof(float);
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(2 + i);
        glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(uintptr_t(16 * i)));
        glVertexAttribDivisor(2 + i, 1);
    }
}

const float kvColours[kvLooks][4] = {{0.35f, 0.75f, 1, 1}, {0.75f, 0.45f, 1, 1}, {0.5f, 1, 0.6f, 1}};

struct kvFloorScene {
    kvCrystalMesh meshes[kvMeshes];
    std::vector<kvCrystal> field;
    GLuint perDraw = 0, instanced = 0;
    GLint worldView = -1, diffuse = -1;
    GLuint meshVaos[kvMeshes] = {}, instanceVaos[kvMeshes] = {}, instanceBuffers[kvMeshes] = {};
    std::vector<GLuint> ownVaos; // one a visible crystal
    std::vector<float> instanceData;
    GLsync pacing[2] = {};
    int frame = 0;

    void BeginFrame() const
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // As the layer paces offscreen frames: a frame waits for the one before the last.
    void EndFrame()
    {
        GLsync& slot = pacing[frame++ % 2];
        if (slot) {
            glClientWaitSync(slot, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
            glDeleteSync(slot);
        }
        slot = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }

    void DrawEach(bool ownBuffers)
    {
        glUseProgram(perDraw);
        int look = -1;
        for (size_t i = 0; i < field.size(); ++i) {
            const kvCrystal& c = field[i];
            glBindVertexArray(ownBuffers ? ownVaos[i] : meshVaos[c.mesh]);
            glUniformMatrix4fv(worldView, 1, GL_FALSE, c.worldView);
            if (c.look != look) {
                look = c.look;
                glUniform4fv(diffuse, 1, kvColours[look]);
            }
            const kvCrystalMesh& m = meshes[c.mesh];
            if (ownBuffers)
                glDrawArrays(GL_TRIANGLES, 0, GLsizei(m.corners.size()));
            else
                glDrawElements(GL_TRIANGLES, GLsizei(m.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
    }

    void DrawInstanced()
    {
        glUseProgram(instanced);
        for (int mesh = 0; mesh < kvMeshes; ++mesh) {
            instanceData.clear();
            for (const kvCrystal& c : field)
                if (c.mesh == mesh) {
                    instanceData.insert(instanceData.end(), c.worldView, c.worldView + 16);
                    instanceData.insert(instanceData.end(), kvColours[c.look], kvColours[c.look] + 4);
                }
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffers[mesh]);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceData.size() * sizeof(float)), instanceData.data(),
                         GL_STREAM_DRAW);
            glBindVertexArray(instanceVaos[mesh]);
            glDrawElementsInstanced(GL_TRIANGLES, GLsizei(meshes[mesh].indices.size()), GL_UNSIGNED_SHORT, nullptr,
                                    GLsizei(instanceData.size() / 20));
        }
    }
};

bool IsWay(const char* word)
{
    return std::strcmp(word, "indexed") == 0 || std::strcmp(word, "own") == 0 || std::strcmp(word, "instanced") == 0;
}

void SetUpTarget()
{
    GLuint framebuffer = 0, renderbuffers[2] = {};
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(2, renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kvWidth, kvHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kvWidth, kvHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    glViewport(0, 0, kvWidth, kvHeight);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

// The thread's processor time per crystal of frames frames drawn by draw, after one frame
// that builds what the first draw builds.
template <typename Draw>
double MicrosecondsPerCrystal(kvFloorScene& scene, int frames, Draw draw)
{
    scene.BeginFrame();
    draw();
    scene.EndFrame();
    glFinish();
    const double start = kvCpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
    for (int frame = 0; frame < frames; ++frame) {
        scene.BeginFrame();
        draw();
        scene.EndFrame();
    }
    const double spent = kvCpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - start;
    glFinish();
    return 1000 * spent / (double(frames) * double(scene.field.size()));
}

} // namespace

int main(int argc, char** argv)
{
    int objects = 14000, frames = 30;
    const char* only = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (kvCountOption(argc, argv, i, "--objects", objects) || kvCountOption(argc, argv, i, "--frames", frames))
            continue;
        if (std::strcmp(argv[i], "--way") == 0 && i + 1 < argc && IsWay(argv[i + 1])) {
            only = argv[++i];
            continue;
        }
        std::fprintf(stderr, "usage: kv_crystal_floor_bench [--objects N] [--frames N] [--way indexed|own|instanced]\n");
        return 2;
    }
    kvGlContext* context = kvGlCreateContext(nullptr);
    if (!context || RegisterClasses() != 0) {
        std::fprintf(stderr, "kv_crystal_floor_bench: no OpenGL context\n");
        return 1;
    }
    kvFloorScene scene;
    scene.meshes[0] = MakeMesh(6, 1.5f, 6, 2.5f);
    scene.meshes[1] = MakeMesh(5, 2, 4, 3);
    scene.meshes[2] = MakeMesh(4, 1.2f, 8, 2);
    FreeClassTable();
    scene.field = VisibleField(objects, scene.meshes);
    SetUpTarget();
    scene.perDraw = MakeProgram(false);
    scene.worldView = glGetUniformLocation(scene.perDraw, "uWorldView");
    scene.diffuse = glGetUniformLocation(scene.perDraw, "uDiffuse");
    scene.instanced = MakeProgram(true);
    glGenBuffers(kvMeshes, scene.instanceBuffers);
    for (int mesh = 0; mesh < kvMeshes; ++mesh) {
        scene.meshVaos[mesh] = MakeVertexArray(scene.meshes[mesh].vertices, &scene.meshes[mesh].indices);
        scene.instanceVaos[mesh] = MakeVertexArray(scene.meshes[mesh].vertices, &scene.meshes[mesh].indices);
        AddInstanceInputs(scene.instanceVaos[mesh], scene.instanceBuffers[mesh]);
    }
    for (const kvCrystal& c : scene.field)
        scene.ownVaos.push_back(MakeVertexArray(scene.meshes[c.mesh].corners, nullptr));

    std::printf("crystal floor: %d objects, %zu in view, %d frames, %dx%d\n", objects, scene.field.size(), frames,
                kvWidth, kvHeight);
    auto runs = [&](const char* way) { return !only || std::strcmp(only, way) == 0; };
    if (runs("indexed"))
        std::printf("per draw, indexed, a vertex array per mesh: %.2f us a crystal\n",
                    MicrosecondsPerCrystal(scene, frames, [&] { scene.DrawEach(false); }));
    if (runs("own"))
        std::printf("per draw, un-indexed, a buffer and vertex array per crystal: %.2f us a crystal\n",
                    MicrosecondsPerCrystal(scene, frames, [&] { scene.DrawEach(true); }));
    if (runs("instanced"))
        std::printf("instanced, a draw per mesh: %.2f us a crystal\n",
                    MicrosecondsPerCrystal(scene, frames, [&] { scene.DrawInstanced(); }));
    kvGlDestroyContext(context);
    return 0;
}
