/*
 * Unrolls the primitives of a glTF mesh into flat lists of corners and appends them to one engine
 * mesh, or to a list of line segments. kvBuildMesh runs a kvMeshWriter, whose Build sends each
 * primitive by its mode to Triangles or Lines. Triangles records the material slot, reads every
 * corner's attributes and passes them to Append, which creates the mesh on first use and fills its
 * parallel arrays. Warnings about points, morph targets and dropped weights are gathered over all
 * primitives and given once per mesh. The bounding sphere comes last, as it needs every position.
 */
#include "kvGltfMesh.h"

#include "cgltf.h"
#include "kvClassIds.h"
#include "kvcMeshSkinEx.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kvInfluences = 4;

// One unrolled triangle corner with all its attributes. Corners are not shared between faces, so a
// vertex used by three triangles is stored three times and may have a different flat normal in
// each.
struct kvCorner {
    kvFloat3 position;
    kvFloat3 normal;
    float uv[2];
    int32_t bones[kvInfluences];
    float weights[kvInfluences];
};

// Finds an attribute by kind and set number, so TEXCOORD_1 is type texcoord with index 1; null
// when the primitive lacks it.
const cgltf_accessor* FindAttribute(const cgltf_primitive& p, cgltf_attribute_type type, int index)
{
    for (cgltf_size i = 0; i < p.attributes_count; ++i)
        if (p.attributes[i].type == type && p.attributes[i].index == index)
            return p.attributes[i].data;
    return nullptr;
}

std::string MeshLabel(const cgltf_mesh& mesh)
{
    return mesh.name && *mesh.name ? "mesh '" + std::string(mesh.name) + "'" : "a mesh";
}

// The corner list of a primitive: its indices (or 0, 1, 2...) unrolled into triangles or
// line segments by its mode.
std::vector<uint32_t> Corners(const cgltf_primitive& p, cgltf_size vertices)
{
    std::vector<uint32_t> order;
    // Without indices the vertices are taken in file order, so the vertex count is also the corner
    // count.
    const cgltf_size n = p.indices ? p.indices->count : vertices;
    order.reserve(n);
    for (cgltf_size i = 0; i < n; ++i)
        order.push_back(uint32_t(p.indices ? cgltf_accessor_read_index(p.indices, i) : i));
    std::vector<uint32_t> out;
    switch (p.type) {
    case cgltf_primitive_type_triangles:
        // The integer division drops an incomplete last triangle: 7 indices give 6 corners. Append
        // and the flat normals rely on lists that are a multiple of three.
        out.assign(order.begin(), order.begin() + ptrdiff_t(n / 3 * 3));
        break;
    case cgltf_primitive_type_triangle_strip:
        // Every other triangle of a strip is wound the other way round: swap two corners.
        for (cgltf_size i = 0; i + 2 < n; ++i) {
            const bool odd = i % 2 != 0;
            out.insert(out.end(), {order[i + (odd ? 1 : 0)], order[i + (odd ? 0 : 1)], order[i + 2]});
        }
        break;
    case cgltf_primitive_type_triangle_fan:
        // All triangles share the first corner: 5 corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4).
        for (cgltf_size i = 1; i + 1 < n; ++i)
            out.insert(out.end(), {order[0], order[i], order[i + 1]});
        break;
    case cgltf_primitive_type_lines:
        // An odd last index has no partner and is dropped.
        out.assign(order.begin(), order.begin() + ptrdiff_t(n / 2 * 2));
        break;
    case cgltf_primitive_type_line_strip:
    case cgltf_primitive_type_line_loop:
        for (cgltf_size i = 0; i + 1 < n; ++i)
            out.insert(out.end(), {order[i], order[i + 1]});
        // The closing segment joins the last corner to the first. With only two corners it would
        // draw the same segment again, hence n > 2.
        if (p.type == cgltf_primitive_type_line_loop && n > 2)
            out.insert(out.end(), {order[n - 1], order[0]});
        break;
    default:
        break;
    }
    return out;
}

bool IsTriangles(cgltf_primitive_type type)
{
    return type == cgltf_primitive_type_triangles || type == cgltf_primitive_type_triangle_strip ||
           type == cgltf_primitive_type_triangle_fan;
}

bool IsLines(cgltf_primitive_type type)
{
    return type == cgltf_primitive_type_lines || type == cgltf_primitive_type_line_strip ||
           type == cgltf_primitive_type_line_loop;
}

// The texture coordinate set and transform of the material's base colour texture.
struct kvUvSource {
    int set = 0;
    bool transform = false;
    float m[6] = {1, 0, 0, 0, 1, 0}; // u' = m0 u + m1 v + m2, v' = m3 u + m4 v + m5
};

kvUvSource UvSource(const cgltf_material* material)
{
    kvUvSource source;
    if (!material)
        return source;
    // This makes the same choice between the two material models as kvGltfMaterials::Material. The
    // two must agree, or the coordinates would belong to another texture than the one drawn.
    const cgltf_texture_view& view = material->has_pbr_specular_glossiness && !material->has_pbr_metallic_roughness
                                         ? material->pbr_specular_glossiness.diffuse_texture
                                         : material->pbr_metallic_roughness.base_color_texture;
    source.set = view.texcoord;
    if (view.has_transform) {
        const cgltf_texture_transform& t = view.transform;
        // The transform extension may name its own coordinate set, which then replaces the one of
        // the texture view.
        if (t.has_texcoord)
            source.set = t.texcoord;
        const float c = std::cos(t.rotation), s = std::sin(t.rotation);
        source.transform = true;
        // Scale is applied first, then rotation, then offset. With a quarter turn, scale 1 and no
        // offset, (u, v) = (1, 0) becomes (0, -1).
        source.m[0] = c * t.scale[0];
        source.m[1] = s * t.scale[1];
        source.m[2] = t.offset[0];
        source.m[3] = -s * t.scale[0];
        source.m[4] = c * t.scale[1];
        source.m[5] = t.offset[1];
    }
    return source;
}

kvFloat3 Cross(const kvFloat3& a, const kvFloat3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

kvFloat3 Minus(const kvFloat3& a, const kvFloat3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

kvFloat3 Unit(const kvFloat3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero-length vector, as from a triangle with no area, or one whose length is not finite has
    // no direction; it becomes +Z so that no NaN reaches the mesh. The negated comparison also
    // catches a NaN length.
    if (!(length > 0) || !std::isfinite(length))
        return {0, 0, 1};
    return {v.x / length, v.y / length, v.z / length};
}

// The four largest weights of a vertex over all its JOINTS_n / WEIGHTS_n sets, renormalised.
void ReadInfluences(const cgltf_primitive& p, cgltf_size vertex, int32_t joints, kvCorner& corner, bool& dropped)
{
    std::vector<std::pair<float, int32_t>> all;
    // Sets are read from 0 upwards until one lacks its joints or its weights; a set after such a
    // gap is not looked at.
    for (int set = 0;; ++set) {
        const cgltf_accessor* j = FindAttribute(p, cgltf_attribute_type_joints, set);
        const cgltf_accessor* w = FindAttribute(p, cgltf_attribute_type_weights, set);
        if (!j || !w)
            break;
        cgltf_uint index[4] = {0, 0, 0, 0};
        float weight[4] = {0, 0, 0, 0};
        cgltf_accessor_read_uint(j, vertex, index, 4);
        cgltf_accessor_read_float(w, vertex, weight, 4);
        for (int i = 0; i < 4; ++i)
            if (weight[i] > 0 && std::isfinite(weight[i]) && int64_t(index[i]) < joints)
                all.push_back({weight[i], int32_t(index[i])});
    }
    // Largest first, so the cut below removes the smallest weights.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (all.size() > kvInfluences) {
        dropped = true;
        all.resize(kvInfluences);
    }
    // Dividing by the sum of the kept weights makes them add up to 1 again. From 0.4, 0.3, 0.1,
    // 0.1 and 0.1 the first four stay, with sum 0.9, and the largest becomes about 0.444.
    float sum = 0;
    for (const auto& a : all)
        sum += a.first;
    for (int i = 0; i < kvInfluences; ++i) {
        const bool used = size_t(i) < all.size() && sum > 0;
        corner.bones[i] = used ? all[size_t(i)].second : 0;
        // Unused places get bone 0 with weight 0. A vertex with no usable weight at all is bound
        // fully to bone 0, since weights that are all zero would give it no position when skinned.
        corner.weights[i] = used ? all[size_t(i)].first / sum : (i == 0 && all.empty() ? 1.0f : 0.0f);
    }
}

// 0xAARRGGBB, each channel the integer part of value x 255 (clamped to 0...1 first).
uint32_t PackColour(const float c[4])
{
    // The conversion cuts off and does not round: 0.5 x 255 = 127.5 becomes 127. Opaque orange (1,
    // 0.5, 0, 1) packs to 0xFFFF7F00.
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255); };
    return byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

// Sets the bounding sphere from the finished positions: its centre is the middle of their bounding
// box, its radius the distance to the farthest vertex. It encloses every vertex but is not always
// the smallest such sphere. A mesh without positions keeps the sphere it has.
void Finish(kvcMeshEx* mesh)
{
    if (mesh->positions.count == 0)
        return;
    kvFloat3 lo = mesh->positions[0], hi = lo;
    for (const kvFloat3& p : mesh->positions) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const kvFloat3 c = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    float r2 = 0;
    for (const kvFloat3& p : mesh->positions) {
        const kvFloat3 d = Minus(p, c);
        r2 = std::max(r2, d.x * d.x + d.y * d.y + d.z * d.z);
    }
    mesh->sphere = {c.x, c.y, c.z, std::sqrt(r2)};
}

// Holds what the primitives of one mesh share while it is built. It keeps references to the
// caller's parts and warnings and writes straight into them, so a failed build can leave parts
// partly filled.
class kvMeshWriter {
public:
    kvMeshWriter(const cgltf_mesh& source, const cgltf_skin* skin, float normalScale, kvMeshParts& parts,
                 std::vector<std::string>& warnings)
        : source(source), skin(skin), normalScale(normalScale), parts(parts), warnings(warnings)
    {
    }

    bool Build(std::string& error);

private:
    bool Triangles(const cgltf_primitive& p, uint32_t slot, std::string& error);
    void Lines(const cgltf_primitive& p);
    bool Append(const std::vector<kvCorner>& corners, uint32_t slot);

    const cgltf_mesh& source;
    const cgltf_skin* skin;
    float normalScale;
    kvMeshParts& parts;
    std::vector<std::string>& warnings;
    bool droppedInfluences = false;
};

bool kvMeshWriter::Build(std::string& error)
{
    bool points = false, morphs = false;
    for (cgltf_size i = 0; i < source.primitives_count; ++i) {
        const cgltf_primitive& p = source.primitives[i];
        // Noted before the POSITION test, so a primitive that is left out still counts for the
        // morph warning.
        morphs = morphs || p.targets_count > 0;
        if (!FindAttribute(p, cgltf_attribute_type_position, 0)) {
            warnings.push_back(MeshLabel(source) + ": a primitive without POSITION is left out");
            continue;
        }
        if (IsTriangles(p.type)) {
            // The slot number is the count before Triangles adds its own slot, so it is the index
            // of that slot. Line and point primitives take no slot.
            if (!Triangles(p, uint32_t(parts.slots.size()), error))
                return false;
        } else if (IsLines(p.type)) {
            Lines(p);
        } else {
            points = true;
        }
    }
    if (points)
        warnings.push_back(MeshLabel(source) + ": points are not drawn by the engine and are left out");
    if (morphs)
        warnings.push_back(MeshLabel(source) + ": morph targets are not supported; the base shape is imported");
    if (droppedInfluences)
        warnings.push_back(MeshLabel(source) + ": vertices with more than four joint weights keep their four largest, renormalised");
    if (parts.mesh)
        Finish(parts.mesh);
    return true;
}

bool kvMeshWriter::Triangles(const cgltf_primitive& p, uint32_t slot, std::string& error)
{
    const cgltf_accessor* positions = FindAttribute(p, cgltf_attribute_type_position, 0);
    const cgltf_accessor* normals = FindAttribute(p, cgltf_attribute_type_normal, 0);
    const cgltf_accessor* colours = FindAttribute(p, cgltf_attribute_type_color, 0);
    const kvUvSource uvSource = UvSource(p.material);
    const cgltf_accessor* uvs = FindAttribute(p, cgltf_attribute_type_texcoord, uvSource.set);
    const std::vector<uint32_t> order = Corners(p, positions->count);
    // Without a skin the influences are not read; with one, this count bounds the joint numbers a
    // vertex may use.
    const int32_t joints = skin ? int32_t(skin->joints_count) : 0;

    kvMeshSlot meshSlot = {p.material, {1, 1, 1, 1}};
    if (colours && colours->count > 0) {
        double sum[4] = {0, 0, 0, 0};
        for (cgltf_size v = 0; v < colours->count; ++v) {
            // Alpha starts at 1 because a COLOR_0 of three components does not write it; its mean
            // is then 1 as well.
            float c[4] = {1, 1, 1, 1};
            cgltf_accessor_read_float(colours, v, c, cgltf_num_components(colours->type));
            for (int k = 0; k < 4; ++k)
                sum[k] += c[k];
        }
        // The mean runs over all vertices of the accessor, each counted once however many faces
        // use it. Two vertices, red (1, 0, 0) and white (1, 1, 1), give (1, 0.5, 0.5).
        for (int k = 0; k < 4; ++k)
            meshSlot.colour[k] = float(sum[k] / double(colours->count));
    }
    // The slot is added even if the primitive turns out to have no faces, which keeps slot numbers
    // and material ids in step.
    parts.slots.push_back(meshSlot);

    std::vector<kvCorner> corners(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        kvCorner& c = corners[i];
        const cgltf_size v = order[i];
        float xyz[3] = {0, 0, 0};
        // A position that cannot be read refuses the whole mesh. Texture coordinates are optional
        // and stay at 0, 0 when there are none.
        if (!cgltf_accessor_read_float(positions, v, xyz, 3)) {
            error = MeshLabel(source) + ": its POSITION accessor cannot be read";
            return false;
        }
        c.position = {xyz[0], xyz[1], xyz[2]};
        if (normals && cgltf_accessor_read_float(normals, v, xyz, 3))
            c.normal = Unit({xyz[0], xyz[1], xyz[2]});
        float uv[2] = {0, 0};
        if (uvs)
            cgltf_accessor_read_float(uvs, v, uv, 2);
        c.uv[0] = uvSource.transform ? uvSource.m[0] * uv[0] + uvSource.m[1] * uv[1] + uvSource.m[2] : uv[0];
        c.uv[1] = uvSource.transform ? uvSource.m[3] * uv[0] + uvSource.m[4] * uv[1] + uvSource.m[5] : uv[1];
        if (skin)
            ReadInfluences(p, v, joints, c, droppedInfluences);
    }
    // Flat normals need all three positions of a face, so they are made after the corner loop. The
    // cross product of the two edges from the first corner follows the winding: (0,0,0), (1,0,0),
    // (0,1,0) gives +Z.
    if (!normals)
        for (size_t f = 0; f + 2 < corners.size(); f += 3) {
            const kvFloat3 n = Unit(Cross(Minus(corners[f + 1].position, corners[f].position),
                                          Minus(corners[f + 2].position, corners[f].position)));
            corners[f].normal = corners[f + 1].normal = corners[f + 2].normal = n;
        }
    return Append(corners, slot);
}

// Adds one primitive's corners to the shared mesh under the given slot. False means that creating
// or growing something failed; it sets no error text, which kvBuildMesh then supplies.
bool kvMeshWriter::Append(const std::vector<kvCorner>& corners, uint32_t slot)
{
    if (corners.empty())
        return true;
    // The mesh is made by the first primitive that has faces, so a mesh of lines alone leaves
    // parts.mesh null. The skin is the same for the whole build, so the class chosen here also
    // holds for later primitives and for the cast to kvcMeshSkinEx below.
    if (!parts.mesh) {
        parts.mesh = static_cast<kvcMeshEx*>(CreateObject(skin ? kvClassMeshSkinEx : kvClassMeshEx));
        if (!parts.mesh || !parts.mesh->AddChannel(kvImportUvChannel))
            return false;
    }
    kvcMeshEx* mesh = parts.mesh;
    // The import channel is the only one added here, so it is channel 0 of the list, whatever its
    // channel number.
    kvcMeshChannel* uv = &mesh->channels[0];
    const int32_t faces = int32_t(corners.size() / 3);
    if (mesh->positions.Reserve(int32_t(corners.size())) < 0 || mesh->normals.Reserve(int32_t(corners.size())) < 0 ||
        uv->elements.Reserve(int32_t(corners.size())) < 0 || mesh->materialIds.Reserve(faces) < 0)
        return false;
    for (const kvCorner& c : corners) {
        mesh->positions.Add(c.position);
        // Unit normals are lengthened here and not earlier, so normals from the file and flat ones
        // are treated alike; a scale of 2 stores normals of length 2.
        mesh->normals.Add({c.normal.x * normalScale, c.normal.y * normalScale, c.normal.z * normalScale});
        uv->elements.Add({c.uv[0], c.uv[1], 0, 0});
    }
    for (int32_t f = 0; f < faces; ++f)
        mesh->materialIds.Add(slot);
    parts.triangles += faces;
    if (skin) {
        auto* skinned = static_cast<kvcMeshSkinEx*>(mesh);
        skinned->influences = kvInfluences;
        // Bones and weights lie flat, four per corner in the order of the positions: corner 5 has
        // entries 20 to 23. Every corner must add exactly four, or all later ones would shift.
        for (const kvCorner& c : corners)
            for (int i = 0; i < kvInfluences; ++i) {
                skinned->boneIndices.Add(c.bones[i]);
                skinned->weights.Add(c.weights[i]);
            }
    }
    return true;
}

void kvMeshWriter::Lines(const cgltf_primitive& p)
{
    const cgltf_accessor* positions = FindAttribute(p, cgltf_attribute_type_position, 0);
    // Lines have no material slot, so their colour goes into each segment. It stays white unless
    // the material has a metallic-roughness block; vertex colours are not read.
    float colour[4] = {1, 1, 1, 1};
    if (p.material && p.material->has_pbr_metallic_roughness)
        std::copy(p.material->pbr_metallic_roughness.base_color_factor,
                  p.material->pbr_metallic_roughness.base_color_factor + 4, colour);
    const uint32_t packed = PackColour(colour);
    const std::vector<uint32_t> order = Corners(p, positions->count);
    // Corners returns line ends in pairs for every line mode, so two steps at a time give one
    // segment each.
    for (size_t i = 0; i + 1 < order.size(); i += 2) {
        float a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        cgltf_accessor_read_float(positions, order[i], a, 3);
        cgltf_accessor_read_float(positions, order[i + 1], b, 3);
        parts.lines.push_back({a[0], a[1], a[2], b[0], b[1], b[2], packed});
    }
}

} // namespace

bool kvBuildMesh(const cgltf_mesh& source, const cgltf_skin* skin, float normalScale, kvMeshParts& parts,
                 std::vector<std::string>& warnings, std::string& error)
{
    kvMeshWriter writer(source, skin, normalScale, parts, warnings);
    if (writer.Build(error))
        return true;
    // Build sets a text only for unreadable positions; an empty one here means that Append failed.
    // The caller must pass error in empty, or an older text would be kept in place of this one.
    if (error.empty())
        error = MeshLabel(source) + ": out of memory";
    return false;
}
