/*
 * Turns a parsed glTF document into an engine scene and, for the file and memory entry points,
 * saves that scene into a byte container. kvGltfImporter does the building: AddNode walks the glTF
 * hierarchy parent first, creating nodes, meshes, cameras and lights and recording them in shared
 * lists. The later passes read those lists, so their order matters: skins and animation need the
 * finished node table, bounds need updated transforms, and light levels and made cameras need the
 * bounds. ImportAndSave runs the importer, holds the scene while it is written to memory, then
 * lets it go. Warnings and counts collect in the caller's summary, while refusals come back as an
 * error text.
 */
#include "kvGltfImporter.h"

#include "cgltf.h"
#include "kvClassIds.h"
#include "kvGltfAnimation.h"
#include "kvGltfMaterials.h"
#include "kvGltfMesh.h"
#include "kvSceneBuild.h"
#include "kvcCamera.h"
#include "kvcClock.h"
#include "kvcFileGrow.h"
#include "kvcLight.h"
#include "kvcLines.h"
#include "kvcMaterialStandard.h"
#include "kvcMeshSkinEx.h"
#include "kvcMultiAnim.h"
#include "kvcPosRotScl.h"
#include "kvcScene.h"
#include "kvcSkin.h"
#include "kvcStorage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>

namespace {

// A scene without animation still runs a clock, so that the show has a length to loop.
constexpr float kvStillSeconds = 10;
constexpr float kvDefaultAspect = 16.0f / 9.0f;
constexpr float kvMadeCameraFov = 0.7f; // vertical, radians
// Orthographic cameras become perspective ones of this narrow lens (radians), set back
// along their axis until it holds the orthographic width.
constexpr float kvOrthoFov = 0.1f;
// A skinned mesh's sphere is widened by this factor for the poses its bones take.
constexpr float kvSkinSphereSlack = 2;

// The defaults are what glTF prescribes for a node that leaves out translation, rotation or scale,
// so RestPose only overwrites what is present.
struct kvTrs {
    kvVec3 t = {0, 0, 0};
    kvQuat r = {0, 0, 0, 1};
    kvVec3 s = {1, 1, 1};
};

// Builds scale, then rotation, then translation for row vectors. Each of the first three rows is
// the image of one local axis, so scaling row i by s[i] scales along the node's own axis before it
// is rotated.
kvMatrix MatrixFromTrs(const kvTrs& trs)
{
    kvMatrix m = kvIdentityMatrix;
    MatrixFromQuat(m, trs.r);
    const float s[3] = {trs.s.x, trs.s.y, trs.s.z};
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            m.m[4 * row + c] *= s[row];
    m.m[12] = trs.t.x;
    m.m[13] = trs.t.y;
    m.m[14] = trs.t.z;
    return m;
}

// glTF's column-major matrix is, element for element, the engine's row-major matrix of
// row vectors (the transpose of a transpose); the fourth column is forced affine.
kvMatrix MatrixFromGltf(const float* m)
{
    kvMatrix r;
    std::copy(m, m + 16, r.m);
    // The affine multiply used later, and Decompose, rely on this column being 0, 0, 0, 1.
    r.m[3] = r.m[7] = r.m[11] = 0;
    r.m[15] = 1;
    return r;
}

// Translation, rotation and scale of an affine matrix (a mirror goes into the x scale).
kvTrs Decompose(const kvMatrix& m)
{
    // Shear has no place in a kvTrs and is lost here, which is why MakeNode uses a node's matrix
    // directly and does not go through this function.
    kvTrs trs;
    trs.t = {m.m[12], m.m[13], m.m[14]};
    float rows[3][3];
    float s[3];
    for (int r = 0; r < 3; ++r) {
        s[r] = std::sqrt(m.m[4 * r] * m.m[4 * r] + m.m[4 * r + 1] * m.m[4 * r + 1] + m.m[4 * r + 2] * m.m[4 * r + 2]);
        // A row of zero length has no direction, so the matching unit axis stands in for it and
        // the division by zero is avoided.
        for (int c = 0; c < 3; ++c)
            rows[r][c] = s[r] > 0 ? m.m[4 * r + c] / s[r] : (r == c ? 1.0f : 0.0f);
    }
    const float det = rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) -
                      rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0]) +
                      rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]);
    // A quaternion cannot express a mirror, so a negative determinant is moved into the x scale by
    // negating both s[0] and row 0, which leaves their product unchanged. For example, diag(1, -1,
    // 1) becomes scale (-1, 1, 1) with rows diag(-1, -1, 1), a half turn about z.
    if (det < 0) {
        s[0] = -s[0];
        for (float& v : rows[0])
            v = -v;
    }
    trs.s = {s[0], s[1], s[2]};
    // The inverse of MatrixFromQuat (row i, column j of its row-vector matrix).
    const float trace = rows[0][0] + rows[1][1] + rows[2][2];
    kvQuat& q = trs.r;
    // In each branch k is four times the component found as k / 4. With a positive trace that is
    // w: the identity has trace 3, so k = 4 and w = 1. Otherwise the largest diagonal element
    // picks x, y or z, which keeps k well away from zero. The half turn diag(-1, -1, 1) has trace
    // -1 and takes the last branch: k = 4 and q = (0, 0, 1, 0).
    if (trace > 0) {
        const float k = 2 * std::sqrt(1 + trace);
        q = {(rows[1][2] - rows[2][1]) / k, (rows[2][0] - rows[0][2]) / k, (rows[0][1] - rows[1][0]) / k, k / 4};
    } else if (rows[0][0] > rows[1][1] && rows[0][0] > rows[2][2]) {
        const float k = 2 * std::sqrt(1 + rows[0][0] - rows[1][1] - rows[2][2]);
        q = {k / 4, (rows[0][1] + rows[1][0]) / k, (rows[0][2] + rows[2][0]) / k, (rows[1][2] - rows[2][1]) / k};
    } else if (rows[1][1] > rows[2][2]) {
        const float k = 2 * std::sqrt(1 + rows[1][1] - rows[0][0] - rows[2][2]);
        q = {(rows[0][1] + rows[1][0]) / k, k / 4, (rows[1][2] + rows[2][1]) / k, (rows[2][0] - rows[0][2]) / k};
    } else {
        const float k = 2 * std::sqrt(1 + rows[2][2] - rows[0][0] - rows[1][1]);
        q = {(rows[0][2] + rows[2][0]) / k, (rows[1][2] + rows[2][1]) / k, k / 4, (rows[0][1] - rows[1][0]) / k};
    }
    return trs;
}

// The pose a node has without animation, as separate parts. MakeNode builds the local matrix from
// it, and Track uses it for any part that a clip does not animate. A matrix, when present, wins
// over separate translation, rotation and scale.
kvTrs RestPose(const cgltf_node& node)
{
    if (node.has_matrix)
        return Decompose(MatrixFromGltf(node.matrix));
    kvTrs trs;
    if (node.has_translation)
        trs.t = {node.translation[0], node.translation[1], node.translation[2]};
    if (node.has_rotation) {
        // glTF stores quaternions as x, y, z, w, the same order as here. The length is divided out
        // because MatrixFromQuat gets the value as a rotation; a zero quaternion becomes the
        // identity.
        trs.r = {node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]};
        const float length = std::sqrt(trs.r.x * trs.r.x + trs.r.y * trs.r.y + trs.r.z * trs.r.z + trs.r.w * trs.r.w);
        if (length > 0)
            trs.r = {trs.r.x / length, trs.r.y / length, trs.r.z / length, trs.r.w / length};
        else
            trs.r = {0, 0, 0, 1};
    }
    if (node.has_scale)
        trs.s = {node.scale[0], node.scale[1], node.scale[2]};
    return trs;
}

kvVec3 Sub(kvVec3 a, kvVec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// A zero vector yields +z instead of a division by zero, so LookAt still gets a usable axis when
// eye and target coincide.
kvVec3 Norm(kvVec3 v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? kvVec3{v.x / l, v.y / l, v.z / l} : kvVec3{0, 0, 1};
}

kvVec3 Cross(kvVec3 a, kvVec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A matrix at eye whose negative z axis (where cameras look and lights shine) points
// toward target.
kvMatrix LookAt(kvVec3 eye, kvVec3 target)
{
    const kvVec3 z = Norm(Sub(eye, target));
    // When the view direction is nearly vertical, the y axis is almost parallel to z and their
    // cross product nearly vanishes, so the z axis serves as the up hint instead.
    const kvVec3 up = std::fabs(z.y) > 0.99f ? kvVec3{0, 0, 1} : kvVec3{0, 1, 0};
    const kvVec3 x = Norm(Cross(up, z));
    // z and x are already unit length and perpendicular, so y needs no normalising.
    const kvVec3 y = Cross(z, x);
    kvMatrix m = kvIdentityMatrix;
    const kvVec3 rows[4] = {x, y, z, eye};
    for (int r = 0; r < 4; ++r) {
        m.m[4 * r] = rows[r].x;
        m.m[4 * r + 1] = rows[r].y;
        m.m[4 * r + 2] = rows[r].z;
    }
    return m;
}

// The mean scale of a matrix (the cube root of its determinant's size), rounded to a
// thousandth so that nodes of nearly one scale share their mesh.
float Scale(const kvMatrix& m)
{
    const float det = m.m[0] * (m.m[5] * m.m[10] - m.m[6] * m.m[9]) - m.m[1] * (m.m[4] * m.m[10] - m.m[6] * m.m[8]) +
                      m.m[2] * (m.m[4] * m.m[9] - m.m[5] * m.m[8]);
    const float scale = std::cbrt(std::fabs(det));
    // A zero or non-finite determinant gives 1. As an example of the rounding, 1.9996 and 2.0004
    // both become 2, and so give the same key in the mesh map.
    return scale > 0 && std::isfinite(scale) ? std::round(scale * 1000) / 1000 : 1.0f;
}

// Unnamed nodes are called by their index in the document, for example NODE 3. The subtraction is
// only valid for nodes that live in data.nodes.
std::string NodeName(const cgltf_data& data, const cgltf_node& node)
{
    if (node.name && *node.name)
        return node.name;
    return "NODE " + std::to_string(&node - data.nodes);
}

// Serves a single Import call: the lists and the mesh map are filled as the tree is walked and are
// not cleared for another run. It keeps references to the document's data, the options and the
// summary, so all three must outlive it.
class kvGltfImporter {
public:
    kvGltfImporter(const kvGltfDocument& document, const kvImportOptions& options, kvImportSummary& summary)
        : data(document.Data()), options(options), summary(summary),
          materials(document, summary.warnings)
    {
    }
    ~kvGltfImporter();

    kvcScene* Import(std::string& error);

private:
    bool AddNode(const cgltf_node& source, kvcNode* parent, const kvMatrix& parentWorld, std::string& error);
    kvcNode* MakeNode(const cgltf_node& source, kvcNode* parent);
    bool AddGeometry(const cgltf_node& source, kvcNode* node, float normalScale, std::string& error);
    void AddCamera(const cgltf_node& source, kvcNode* node);
    void AddSkins();
    void Animate();
    void KeepClips();
    void LightLevels();
    void Bounds();
    void MakeCameraIfNone();
    void MakeLightIfNone();
    kvcKeys* Track(const cgltf_animation& clip, const cgltf_node& node, cgltf_animation_path_type path, float end);

    const cgltf_data& data;
    const kvImportOptions& options;
    kvImportSummary& summary;
    kvGltfMaterials materials;
    kvcScene* scene = nullptr;
    kvcClock* clock = nullptr;
    std::vector<kvcNode*> nodes; // by glTF node index; null for nodes outside the scene
    std::vector<const cgltf_node*> skinned; // glTF nodes whose object is a skin
    // Built geometry by mesh, skin and normal scale, so nodes that agree on all three share one
    // mesh. The map holds its own reference to each mesh. Skinned entries are stored under scale
    // 1, and AddSkins looks them up with exactly that value.
    std::map<std::tuple<const cgltf_mesh*, const cgltf_skin*, float>, kvMeshParts> meshes;
    // Each light with its glTF source, kept because its colour can only be set once Bounds has
    // found the scene's centre.
    std::vector<std::pair<kvcLight*, const cgltf_light*>> lights;
    // Cameras whose source gives no usable far plane; LightLevels sets one when the size of the
    // scene is known.
    std::vector<kvcCamera*> infiniteFar;
    // Stays a unit sphere at the origin when nothing is drawn, so that the light levels and the
    // made camera still have something to work from.
    kvSphere bounds = {0, 0, 0, 1};
};

// Gives back the references AddGeometry took for the map. Entries without triangles have no mesh,
// hence the check.
kvGltfImporter::~kvGltfImporter()
{
    for (auto& entry : meshes)
        if (entry.second.mesh)
            entry.second.mesh->Release();
}

// Returns null with error set when the scene cannot be built. On success the scene carries no
// reference of the importer's, so the caller has to take its own before using it for longer, as
// ImportAndSave does.
kvcScene* kvGltfImporter::Import(std::string& error)
{
    scene = static_cast<kvcScene*>(CreateObject(kvClassScene));
    if (!scene) {
        error = "out of memory";
        return nullptr;
    }
    // Holds the scene while it is being built; the failure path releases it and the success path
    // drops it just before returning.
    scene->AddRef();
    // The document's default scene comes first, then its first scene. With no scenes at all, every
    // node without a parent is taken as a root below.
    const cgltf_scene* root = data.scene ? data.scene : data.scenes_count ? &data.scenes[0] : nullptr;
    scene->SetName(root && root->name && *root->name ? root->name : "GLTF SCENE");
    scene->ambient = {1, 1, 1, 1};
    scene->background = 0xFF000000;

    float longest = 0;
    for (cgltf_size a = 0; a < data.animations_count; ++a)
        for (cgltf_size s = 0; s < data.animations[a].samplers_count; ++s)
            longest = std::max(longest, kvSamplerSeconds(data.animations[a].samplers[s]));
    summary.clips = int32_t(data.animations_count);
    // The clock covers the longest sampler of all the animations, rounded up to whole frames: 2.51
    // seconds at 30 frames a second is 75.3, so 76. Without animation, 10 seconds make 300 frames.
    // At least one frame is kept.
    summary.clockFrames = std::max(1.0f, std::ceil((longest > 0 ? longest : kvStillSeconds) * options.clockFps));
    clock = kvMakeClock(0, summary.clockFrames, options.clockFps, kvClockHold, kvClockLoop);
    scene->clocks.Append(clock);

    // Null marks a node not yet placed. AddNode uses this to catch double placement, and the later
    // passes use it to recognise nodes outside the scene.
    nodes.assign(data.nodes_count, nullptr);
    bool ok = true;
    if (root) {
        for (cgltf_size i = 0; i < root->nodes_count && ok; ++i)
            ok = AddNode(*root->nodes[i], scene, kvIdentityMatrix, error);
    } else {
        for (cgltf_size i = 0; i < data.nodes_count && ok; ++i)
            if (!data.nodes[i].parent)
                ok = AddNode(data.nodes[i], scene, kvIdentityMatrix, error);
    }
    // Has to be tested before MakeCameraIfNone and MakeLightIfNone, since their additions would
    // make an empty scene look filled.
    if (ok && scene->ChildCount() == 0) {
        error = "the scene has no nodes to show";
        ok = false;
    }
    if (!ok) {
        scene->Release();
        return nullptr;
    }
    // Joints may sit anywhere in the tree, even after the mesh that uses them, so skins are bound
    // only when all the nodes exist.
    AddSkins();
    Animate();
    KeepClips();
    // Bounds reads world spheres and LightLevels reads world matrices, so both need this update
    // first. The second update further down gives the made camera and light their world matrices.
    scene->UpdateTransforms();
    Bounds();
    LightLevels();
    MakeCameraIfNone();
    MakeLightIfNone();
    // Stored matrices hold the pose of the first frame.
    scene->UpdateTransforms();
    summary.textures = materials.TextureCount();
    // Counts what the engine scene holds, the added light, camera and line nodes included, so the
    // number can exceed the document's node count. The scene itself is left out.
    scene->Walk(
        [&](kvcNode* node) {
            if (node != scene)
                ++summary.nodes;
            return kvWalkStep::Children;
        },
        [](kvcNode*) {});
    kvcScene* result = scene;
    scene = nullptr;
    result->DropReference();
    return result;
}

// One engine node has one class, while a glTF node may carry a mesh, a camera and a light
// together. The mesh takes precedence, then a perspective camera, then the light; what does not
// fit becomes a child node in AddCamera or AddNode. An orthographic camera is not considered here,
// because it needs a child that can be set back along the axis.
kvcNode* kvGltfImporter::MakeNode(const cgltf_node& source, kvcNode* parent)
{
    uint32_t id = kvClassNode;
    if (source.mesh)
        id = source.skin ? kvClassSkin : kvClassObject;
    else if (source.camera && source.camera->type == cgltf_camera_type_perspective)
        id = kvClassCamera;
    else if (source.light)
        id = source.light->type == cgltf_light_type_directional ? kvClassLightDirectional
             : source.light->type == cgltf_light_type_spot      ? kvClassLightSpot
                                                                 : kvClassLightOmni;
    kvcNode* node = kvAddNode(id, NodeName(data, source).c_str(), parent);
    // The matrix is used as given, shear included, since passing it through RestPose would lose
    // that.
    if (node)
        node->local = source.has_matrix ? MatrixFromGltf(source.matrix) : MatrixFromTrs(RestPose(source));
    return node;
}

// Creates the node, then what it carries, then its children, so a parent's entry in nodes and its
// world matrix are ready before its children need them. The first failure stops the whole walk;
// Import then releases the partly built scene.
bool kvGltfImporter::AddNode(const cgltf_node& source, kvcNode* parent, const kvMatrix& parentWorld,
                             std::string& error)
{
    const size_t index = size_t(&source - data.nodes);
    // A node listed as a scene root and also reached as a child, or listed twice as a root,
    // arrives here a second time. Accepting it would overwrite its entry in nodes, and skins and
    // tracks would bind only to the later copy.
    if (nodes[index]) {
        error = "node " + std::to_string(index) + " is placed twice in the scene";
        return false;
    }
    kvcNode* node = MakeNode(source, parent);
    if (!node) {
        error = "out of memory";
        return false;
    }
    nodes[index] = node;
    kvMatrix world;
    MatrixMultiplyAffine(world, node->local, parentWorld);
    // The mesh depends on the node's world scale, so nodes of different sizes get separate meshes.
    // A skinned mesh uses 1 whatever its node's scale, which also gives AddSkins a fixed key to
    // find it by.
    if (source.mesh && !AddGeometry(source, node, source.skin ? 1.0f : Scale(world), error))
        return false;
    if (source.camera)
        AddCamera(source, node);
    if (source.light) {
        kvcNode* holder = node;
        // The node already serves as an object or a camera, so the light goes on a child and moves
        // with it.
        if (!IsKindOf(node->GetClass(), kvClassLight)) {
            const uint32_t id = source.light->type == cgltf_light_type_directional ? kvClassLightDirectional
                                : source.light->type == cgltf_light_type_spot      ? kvClassLightSpot
                                                                                    : kvClassLightOmni;
            holder = kvAddNode(id, (NodeName(data, source) + " LIGHT").c_str(), node);
        }
        if (auto* light = static_cast<kvcLight*>(holder)) {
            if (source.light->type == cgltf_light_type_spot) {
                // Direct3D's cone angles are whole angles; glTF gives half-angles.
                auto* spot = static_cast<kvcLightSpot*>(light);
                spot->cone[0] = 2 * source.light->spot_inner_cone_angle;
                spot->cone[1] = 2 * source.light->spot_outer_cone_angle;
            }
            lights.push_back({light, source.light});
            ++summary.lights;
        }
    }
    if (source.has_mesh_gpu_instancing)
        summary.warnings.push_back(NodeName(data, source) + ": EXT_mesh_gpu_instancing is not supported; one copy is drawn");
    for (cgltf_size c = 0; c < source.children_count; ++c)
        if (!AddNode(*source.children[c], node, world, error))
            return false;
    return true;
}

// Builds the geometry at its first use and takes it from the map afterwards. The warnings of
// kvBuildMesh thus appear once per map entry, while triangles and lines are counted for each node
// that draws them.
bool kvGltfImporter::AddGeometry(const cgltf_node& source, kvcNode* node, float normalScale, std::string& error)
{
    const auto key = std::make_tuple(static_cast<const cgltf_mesh*>(source.mesh),
                                     static_cast<const cgltf_skin*>(source.skin), normalScale);
    auto found = meshes.find(key);
    if (found == meshes.end()) {
        kvMeshParts parts;
        if (!kvBuildMesh(*source.mesh, source.skin, normalScale, parts, summary.warnings, error))
            return false;
        if (parts.mesh)
            parts.mesh->AddRef();
        // Entries without triangles are stored as well, so that a mesh made only of lines is not
        // built again for the next node.
        found = meshes.emplace(key, std::move(parts)).first;
    }
    const kvMeshParts& parts = found->second;
    auto* object = static_cast<kvcObject*>(node);
    if (parts.mesh) {
        object->SetMesh(parts.mesh);
        for (const kvMeshSlot& slot : parts.slots)
            object->AddMaterial(materials.Material(slot));
        summary.triangles += parts.triangles;
    } else {
        // Without triangles the node stays an object without mesh: it draws nothing.
        object->flags &= ~uint32_t(kvNodeVisible);
    }
    // Recorded even when there is no mesh; AddSkins copes with that and still fills the bone list.
    if (source.skin)
        skinned.push_back(&source);
    if (!parts.lines.empty()) {
        auto* lines = kvAddNodeOf<kvcLines>(kvClassLines, (NodeName(data, source) + " LINES").c_str(), node);
        if (!lines || lines->AppendSegments(parts.lines.data(), int32_t(parts.lines.size())) != 0) {
            error = "out of memory";
            return false;
        }
        summary.lines += int32_t(parts.lines.size());
    }
    return true;
}

// Uses the node itself when MakeNode made it a camera, and otherwise hangs a camera below it, as
// for a node that also has a mesh.
void kvGltfImporter::AddCamera(const cgltf_node& source, kvcNode* node)
{
    const cgltf_camera& c = *source.camera;
    ++summary.cameras;
    kvcCamera* camera = nullptr;
    if (c.type == cgltf_camera_type_perspective) {
        camera = IsKindOf(node->GetClass(), kvClassCamera)
                     ? static_cast<kvcCamera*>(node)
                     : kvAddNodeOf<kvcCamera>(kvClassCamera, (NodeName(data, source) + " CAMERA").c_str(), node);
        if (!camera)
            return;
        const cgltf_camera_perspective& p = c.data.perspective;
        const float aspect = p.has_aspect_ratio && p.aspect_ratio > 0 ? p.aspect_ratio : kvDefaultAspect;
        camera->ratio = aspect;
        // The engine's field of view is horizontal.
        camera->fov = float(2 * std::atan(std::tan(double(p.yfov) / 2) * aspect));
        camera->nearZ = p.znear > 0 ? p.znear : 0.01f;
        if (p.has_zfar && p.zfar > camera->nearZ)
            camera->farZ = p.zfar;
        else
            infiniteFar.push_back(camera);
        return;
    }
    // The engine draws in perspective only: a narrow lens set back along the camera's
    // axis sees nearly what the orthographic box holds.
    const cgltf_camera_orthographic& o = c.data.orthographic;
    const float halfWidth = std::max(std::fabs(o.xmag), 1e-3f);
    // The distance at which the narrow lens is exactly as wide as the orthographic box. With a
    // half width of 2 it is 2 / tan(0.05), about 40 units. Cameras look along negative z, so
    // moving by +z in the node's space sets the lens back.
    const float back = halfWidth / std::tan(kvOrthoFov / 2);
    camera = kvAddNodeOf<kvcCamera>(kvClassCamera, (NodeName(data, source) + " CAMERA").c_str(), node);
    if (!camera)
        return;
    camera->local.m[14] = back;
    camera->fov = kvOrthoFov;
    camera->ratio = o.ymag != 0 ? std::fabs(o.xmag / o.ymag) : kvDefaultAspect;
    // The clip distances are measured from the lens, so the set-back is added to both. With a half
    // width of 2 and znear 0.1 the near plane lies at about 40 + 0.1 - 2 = 38.1, which is one half
    // width in front of the box.
    camera->nearZ = back + std::max(o.znear, 0.0f) - halfWidth;
    camera->nearZ = std::max(camera->nearZ, back * 0.01f);
    camera->farZ = back + std::max(o.zfar, o.znear + 1);
    summary.warnings.push_back(NodeName(data, source) +
                               ": orthographic camera drawn as a narrow perspective lens from afar");
}

// Binds each skinned node to its bones. The bone list belongs to the node, but the inverse bind
// matrices belong to the mesh, which several nodes may share through the map.
void kvGltfImporter::AddSkins()
{
    for (const cgltf_node* source : skinned) {
        auto* skin = static_cast<kvcSkin*>(nodes[size_t(source - data.nodes)]);
        const cgltf_skin& s = *source->skin;
        kvMeshParts& parts = meshes[{source->mesh, source->skin, 1.0f}];
        auto* mesh = static_cast<kvcMeshSkinEx*>(parts.mesh);
        // Evaluated before the loop adds anything: only the first node to use a shared mesh fills
        // its matrices and adjusts its sphere. Doing either again would append a second set of
        // matrices and widen the sphere once more.
        const bool fresh = mesh && mesh->boneMatrices.count == 0;
        for (cgltf_size j = 0; j < s.joints_count; ++j) {
            kvcNode* bone = nodes[size_t(s.joints[j] - data.nodes)];
            if (!bone) {
                // A joint outside the scene still has to move the skin: keep it, unplaced.
                bone = kvAddNode(kvClassNode, NodeName(data, *s.joints[j]).c_str(), nullptr);
                if (!bone)
                    continue;
                bone->local = MatrixFromTrs(RestPose(*s.joints[j]));
            }
            // Bones and matrices are appended in joint order, because the mesh refers to both by
            // the same index.
            skin->bones.Append(bone);
            if (fresh) {
                float m[16];
                kvMatrix inverseBind = kvIdentityMatrix;
                // glTF lets a skin omit its inverse bind matrices, which then count as identity.
                if (s.inverse_bind_matrices && cgltf_accessor_read_float(s.inverse_bind_matrices, j, m, 16))
                    inverseBind = MatrixFromGltf(m);
                mesh->boneMatrices.Add(inverseBind);
            }
        }
        // The skin carries its mesh's sphere by its first bone's matrix: keep the sphere
        // in that bone's bind space, so that it lands where the skin is drawn.
        if (fresh && mesh->boneMatrices.count > 0) {
            const kvMatrix& first = mesh->boneMatrices[0];
            const kvVec3 c = TransformPoint({mesh->sphere.x, mesh->sphere.y, mesh->sphere.z}, first);
            // The longest row is the largest stretch along any one axis, used for the radius
            // because a sphere has only one. A radius of 1 under a scale of 100 becomes 200 once
            // the slack is included.
            const float scale = std::max({std::sqrt(first.m[0] * first.m[0] + first.m[1] * first.m[1] + first.m[2] * first.m[2]),
                                          std::sqrt(first.m[4] * first.m[4] + first.m[5] * first.m[5] + first.m[6] * first.m[6]),
                                          std::sqrt(first.m[8] * first.m[8] + first.m[9] * first.m[9] + first.m[10] * first.m[10])});
            mesh->sphere = {c.x, c.y, c.z, mesh->sphere.radius * scale * kvSkinSphereSlack};
        }
        ++summary.skins;
    }
}

// Makes a new track for one property of one node in one clip. When no channel targets it, or
// sampling yields no keys, the track is constant at the rest pose, so callers get a full set of
// tracks for every node they animate. If several channels match, the last one is used. end is the
// last frame of the clock that will play the track.
kvcKeys* kvGltfImporter::Track(const cgltf_animation& clip, const cgltf_node& node, cgltf_animation_path_type path,
                               float end)
{
    const cgltf_animation_sampler* sampler = nullptr;
    for (cgltf_size c = 0; c < clip.channels_count; ++c)
        if (clip.channels[c].target_node == &node && clip.channels[c].target_path == path)
            sampler = clip.channels[c].sampler;
    const kvTrs rest = RestPose(node);
    if (path == cgltf_animation_path_type_rotation) {
        std::vector<kvKeyQuat> keys;
        if (sampler && kvSampleQuatKeys(*sampler, options.clockFps, keys) && !keys.empty()) {
            kvHoldQuatKeys(keys, end);
            return kvMakeQuatTrack(keys.data(), int32_t(keys.size()));
        }
        return kvMakeConstantQuat(rest.r);
    }
    std::vector<kvKeyPoint3f> keys;
    if (sampler && kvSamplePointKeys(*sampler, options.clockFps, keys) && !keys.empty()) {
        kvHoldPointKeys(keys, end);
        return kvMakePointTrack(keys.data(), int32_t(keys.size()));
    }
    return kvMakeConstantPoint(path == cgltf_animation_path_type_translation ? rest.t : rest.s);
}

// Only the first animation drives the scene's nodes; with two or more, KeepClips stores them all
// as clips.
void kvGltfImporter::Animate()
{
    if (data.animations_count == 0)
        return;
    const cgltf_animation& first = data.animations[0];
    bool morphs = false;
    std::vector<const cgltf_node*> moved;
    for (cgltf_size a = 0; a < data.animations_count; ++a)
        for (cgltf_size c = 0; c < data.animations[a].channels_count; ++c) {
            const cgltf_animation_channel& channel = data.animations[a].channels[c];
            morphs = morphs || channel.target_path == cgltf_animation_path_type_weights;
        }
    for (cgltf_size c = 0; c < first.channels_count; ++c) {
        const cgltf_node* target = first.channels[c].target_node;
        // Up to three channels may target one node, but it must get a single controller, so each
        // target is listed once.
        if (target && first.channels[c].target_path != cgltf_animation_path_type_weights &&
            std::find(moved.begin(), moved.end(), target) == moved.end())
            moved.push_back(target);
    }
    if (morphs)
        summary.warnings.push_back("morph target weights are not animated (morph targets are not supported)");
    for (const cgltf_node* target : moved) {
        kvcNode* node = nodes[size_t(target - data.nodes)];
        if (!node)
            continue;
        // The controller sets the whole local transform, so all three tracks are made even if only
        // one property is animated; the others hold the rest pose.
        kvMakePosRotScl(clock, Track(first, *target, cgltf_animation_path_type_translation, summary.clockFrames),
                        Track(first, *target, cgltf_animation_path_type_rotation, summary.clockFrames),
                        Track(first, *target, cgltf_animation_path_type_scale, summary.clockFrames), node);
    }
}

// Every animation as a clip of a multi-animation (positions and rotations, the engine's
// clip channels), linked from the scene so that it is saved with it.
void kvGltfImporter::KeepClips()
{
    if (data.animations_count < 2)
        return;
    auto* clips = static_cast<kvcMultiAnim*>(CreateObject(kvClassMultiAnim));
    if (!clips)
        return;
    clips->SetName("CLIPS");
    std::vector<const cgltf_node*> moved;
    // The list joins the targets of all animations, leaving out nodes outside the scene. Each clip
    // then gets one position and one rotation track per listed node, in the same order, so that
    // index i means the same node in every clip.
    for (cgltf_size a = 0; a < data.animations_count; ++a)
        for (cgltf_size c = 0; c < data.animations[a].channels_count; ++c) {
            const cgltf_node* target = data.animations[a].channels[c].target_node;
            if (target && nodes[size_t(target - data.nodes)] && std::find(moved.begin(), moved.end(), target) == moved.end())
                moved.push_back(target);
        }
    for (const cgltf_node* target : moved)
        clips->nodes.Append(nodes[size_t(target - data.nodes)]);
    bool scaled = false;
    for (cgltf_size a = 0; a < data.animations_count; ++a) {
        const cgltf_animation& animation = data.animations[a];
        float seconds = 0;
        for (cgltf_size s = 0; s < animation.samplers_count; ++s)
            seconds = std::max(seconds, kvSamplerSeconds(animation.samplers[s]));
        const float end = std::max(1.0f, std::ceil(seconds * options.clockFps));
        // Each clip runs on its own clock of its own length, unlike the scene clock, which is as
        // long as the longest animation.
        const int32_t clip = clips->AddClip(kvMakeClock(0, end, options.clockFps, kvClockHold, kvClockLoop));
        if (clip < 0)
            break;
        for (const cgltf_node* target : moved) {
            clips->clips[clip].positions.Append(Track(animation, *target, cgltf_animation_path_type_translation, end));
            clips->clips[clip].rotations.Append(Track(animation, *target, cgltf_animation_path_type_rotation, end));
            clips->clips[clip].positionCursors.Add(0);
            clips->clips[clip].rotationCursors.Add(0);
        }
        // The first animation is passed over here because Animate already plays its scale keys on
        // the nodes.
        for (cgltf_size c = 0; c < animation.channels_count; ++c)
            scaled = scaled || (a > 0 && animation.channels[c].target_path == cgltf_animation_path_type_scale);
    }
    if (scaled)
        summary.warnings.push_back("a multi-animation clip keeps positions and rotations only: the scale keys of the "
                                   "second and later animations are left out");
    scene->links.Append(clips);
}

// The sphere around every drawn object, in world space at the first frame.
void kvGltfImporter::Bounds()
{
    bool any = false;
    kvVec3 lo = {0, 0, 0}, hi = {0, 0, 0};
    scene->Walk(
        [&](kvcNode* node) {
            if (IsKindOf(node->GetClass(), kvClassObject) && !IsKindOf(node->GetClass(), kvClassLines)) {
                const kvSphere& s = static_cast<kvcObject*>(node)->worldSphere;
                // The sum is finite only if no part is infinite or not a number, so one test
                // covers all four. A single bad sphere would otherwise spoil the box for the whole
                // scene.
                if (static_cast<kvcObject*>(node)->GetMesh() && std::isfinite(s.x + s.y + s.z + s.radius)) {
                    // The world sphere carries a margin of √(1 + √2); take the mesh's own size.
                    const float r = s.radius / 1.5538f;
                    const kvVec3 a = {s.x - r, s.y - r, s.z - r}, b = {s.x + r, s.y + r, s.z + r};
                    lo = any ? kvVec3{std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)} : a;
                    hi = any ? kvVec3{std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)} : b;
                    any = true;
                }
            }
            return kvWalkStep::Children;
        },
        [](kvcNode*) {});
    if (!any)
        return;
    const kvVec3 c = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    const kvVec3 d = Sub(hi, c);
    // The sphere goes round the box of all the spheres, so it is somewhat loose: a single sphere
    // of radius 1 gives a box of half size 1 and a radius of √3, about 1.73. The lower limit keeps
    // the made camera's distance above zero for a scene that is a single point.
    bounds = {c.x, c.y, c.z, std::max(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1e-3f)};
}

// The engine's lights do not fade with distance: a light's colour is scaled by the
// illuminance it gives at the scene's centre, in lux (candela / distance² for point and spot
// lights, the intensity itself for directional ones), 1 lux and more being full strength.
void kvGltfImporter::LightLevels()
{
    for (auto& [light, source] : lights) {
        float lux = source->intensity;
        if (source->type != cgltf_light_type_directional) {
            const kvMatrix& m = light->world;
            const kvVec3 d = Sub({m.m[12], m.m[13], m.m[14]}, {bounds.x, bounds.y, bounds.z});
            // Limiting the squared distance to at least 1 keeps a light at the centre from
            // dividing by zero. A 100 candela light 20 units away gives 100 / 400 = 0.25, a
            // quarter of its colour; at 5 units it gives 4, which is clamped to 1.
            lux /= std::max(1.0f, d.x * d.x + d.y * d.y + d.z * d.z);
        }
        const float level = std::clamp(lux, 0.0f, 1.0f);
        light->colour = {source->color[0] * level, source->color[1] * level, source->color[2] * level, 1};
        if (source->type != cgltf_light_type_directional && source->range > 0)
            summary.warnings.push_back("light range is not supported: lights reach everywhere");
    }
    // An infinite far plane is set beyond the whole scene as seen from the camera.
    for (kvcCamera* camera : infiniteFar) {
        const kvMatrix& m = camera->world;
        const kvVec3 d = Sub({m.m[12], m.m[13], m.m[14]}, {bounds.x, bounds.y, bounds.z});
        const float reach = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) + bounds.radius;
        // Twice the reach leaves room beyond the far side of the scene. The second bound applies
        // when the scene is small compared with the near distance.
        camera->farZ = std::max(2 * reach, camera->nearZ * 1000);
    }
}

// Searches the whole tree, so a camera made from any glTF node, orthographic ones included,
// prevents this one.
void kvGltfImporter::MakeCameraIfNone()
{
    bool found = false;
    scene->Walk(
        [&](kvcNode* node) {
            found = found || IsKindOf(node->GetClass(), kvClassCamera);
            return found ? kvWalkStep::Stop : kvWalkStep::Children;
        },
        [](kvcNode*) {});
    if (found)
        return;
    auto* camera = kvAddNodeOf<kvcCamera>(kvClassCamera, "CAMERA", scene);
    if (!camera)
        return;
    summary.madeCamera = true;
    // A sphere fills a lens of angle f at distance radius / sin(f / 2); the factor 1.1 leaves a
    // margin. For radius 1 that is 1 / 0.343 * 1.1, about 3.2, which puts the near plane at about
    // 1.2 and the far plane at 5.2. The vertical angle is used because it is the narrower one at
    // 16:9.
    const float distance = bounds.radius / std::sin(kvMadeCameraFov / 2) * 1.1f;
    const kvVec3 centre = {bounds.x, bounds.y, bounds.z};
    const kvVec3 from = Norm({0.35f, 0.3f, 1});
    camera->local = LookAt({centre.x + from.x * distance, centre.y + from.y * distance, centre.z + from.z * distance}, centre);
    camera->ratio = kvDefaultAspect;
    camera->fov = float(2 * std::atan(std::tan(kvMadeCameraFov / 2.0) * kvDefaultAspect));
    camera->nearZ = std::max(distance - 2 * bounds.radius, distance * 0.01f);
    camera->farZ = distance + 2 * bounds.radius;
}

// Runs after LightLevels and does not enter the lights list, so this light keeps its full
// strength.
void kvGltfImporter::MakeLightIfNone()
{
    if (!lights.empty())
        return;
    auto* light = kvAddNodeOf<kvcLightDirectional>(kvClassLightDirectional, "LIGHT", scene);
    if (!light)
        return;
    summary.madeLight = true;
    light->colour = {1, 1, 1, 1};
    // From above, front and left, as a key light stands.
    light->local = LookAt({-0.4f, 1, 0.6f}, {0, 0, 0});
    // LookAt also wrote the eye position into the matrix; for a directional light only the
    // direction matters, so the node is put at the origin.
    light->local.m[12] = light->local.m[13] = light->local.m[14] = 0;
}

// Writes the scene into a file that grows in memory and copies the bytes out. The container is
// left untouched when anything fails, and both helpers are released on every path.
bool SaveContainer(kvcScene* scene, kvFileBytes& container)
{
    // Counted at once, so that neither is lost when the other could not be made.
    kvcFileGrow* file = nullptr;
    kvcStorage* storage = nullptr;
    kvAssignRef(file, static_cast<kvcFileGrow*>(kvcFileGrow::Class.factory()));
    kvAssignRef(storage, static_cast<kvcStorage*>(CreateObject(kvClassStorage)));
    const bool ok = file && storage && file->Open(nullptr, 0) == 0 && storage->Save(file, scene) == 0;
    if (ok)
        container.assign(file->bytes.data, file->bytes.data + file->size);
    kvReleaseRef(storage);
    kvReleaseRef(file);
    return ok;
}

bool ImportAndSave(const kvGltfDocument& document, const kvImportOptions& options, kvImportSummary& summary,
                   kvFileBytes& container, std::string& error)
{
    kvcScene* scene = kvImportGltf(document, options, summary, error);
    if (!scene)
        return false;
    // kvImportGltf hands over a scene without a counted reference. Taking one here keeps it alive
    // during the save, and the release afterwards frees it, so only the container remains.
    scene->AddRef();
    const bool ok = SaveContainer(scene, container);
    scene->Release();
    if (!ok)
        error = "the scene cannot be saved (out of memory)";
    return ok;
}

} // namespace

// The importer and the references of its mesh map end with this call; the returned scene does not
// depend on it.
kvcScene* kvImportGltf(const kvGltfDocument& document, const kvImportOptions& options, kvImportSummary& summary,
                       std::string& error)
{
    kvGltfImporter importer(document, options, summary);
    return importer.Import(error);
}

bool kvImportGltfFile(const std::string& path, const kvImportOptions& options, kvImportSummary& summary,
                      kvFileBytes& container, std::string& error)
{
    kvGltfDocument document;
    const bool opened = document.Open(path, error);
    // Filled in before the result is checked, so that the caller learns which files are involved
    // even when opening fails.
    summary.files = document.Files();
    if (!opened)
        return false;
    if (ImportAndSave(document, options, summary, container, error))
        return true;
    // Only errors from building and saving get the path put in front here; those from Open are
    // passed on as they are.
    error = path + ": " + error;
    return false;
}

// Works like kvImportGltfFile but leaves summary.files alone, since a document from memory has no
// files to list.
bool kvImportGltfBytes(const uint8_t* data, size_t size, const std::string& name, const kvImportOptions& options,
                       kvImportSummary& summary, kvFileBytes& container, std::string& error)
{
    kvGltfDocument document;
    if (!document.OpenBytes(data, size, name, error))
        return false;
    if (ImportAndSave(document, options, summary, container, error))
        return true;
    error = name + ": " + error;
    return false;
}

// Looks at the ending alone, in any letter case, so SHIP.GLB passes; neither the file's existence
// nor its content is checked.
bool kvIsGltfName(const std::string& name)
{
    std::string lower = name;
    // Taking the character as unsigned matters: std::tolower is undefined for negative values,
    // which bytes outside ASCII would give where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.ends_with(".gltf") || lower.ends_with(".glb");
}
