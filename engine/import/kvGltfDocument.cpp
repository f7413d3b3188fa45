/*
 * Reads a glTF document from a file or from memory through cgltf and refuses one the importer
 * cannot use, with an error that says where the trouble is. Parse drives it: extensions and nodes
 * are checked on the parsed JSON, then the buffers are loaded, and then indices, images, materials
 * and attributes are checked before cgltf's own validation. Buffers and images named by uri are
 * read relative to the document's folder, while a document from memory opens no other file.
 * ImageBytes fetches an image from a buffer view, a data uri or a file, and Files lists what the
 * document is made of on disk.
 */
#include "kvGltfDocument.h"

#include "cgltf.h"
#include "kvPathName.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The extensions whose meaning the importer carries into the scene; a file that requires
// any other is refused rather than shown wrong.
const char* const kvHonouredExtensions[] = {
    "KHR_lights_punctual", "KHR_materials_unlit", "KHR_texture_transform", "KHR_mesh_quantization",
    "KHR_materials_emissive_strength",
};

// Each text continues a message that begins with the document's name and a colon, so it is worded
// as the rest of a sentence. Results without a case of their own get the general one.
const char* ResultText(cgltf_result result)
{
    switch (result) {
    case cgltf_result_data_too_short: return "the data is shorter than it says (truncated, or an accessor out of its buffer)";
    case cgltf_result_unknown_format: return "not a glTF file";
    case cgltf_result_invalid_json: return "its JSON is not valid";
    case cgltf_result_invalid_gltf: return "it is not valid glTF (a reference out of range, a wrong type or a node cycle)";
    case cgltf_result_file_not_found: return "a file it names is missing";
    case cgltf_result_io_error: return "a file it names cannot be read";
    case cgltf_result_out_of_memory: return "out of memory";
    case cgltf_result_legacy_gltf: return "it is glTF 1.0; only glTF 2.0 is imported";
    default: return "it cannot be read";
    }
}

// Where the read callback reports the file it could not read.
struct kvReadContext {
    // Stays empty when loading fails for some other reason, which is how Parse chooses between its
    // two messages.
    std::string missing;
};

// The read callback for documents opened from disk. The block it hands to cgltf comes from malloc
// and is given back through ReleaseRead, so the two must keep using the same allocator.
cgltf_result ReadFileThroughEngine(const cgltf_memory_options*, const cgltf_file_options* options, const char* path,
                                   cgltf_size* size, void** out)
{
    auto* context = static_cast<kvReadContext*>(options->user_data);
    kvFileBytes bytes;
    if (!kvReadWholeFile(path, bytes)) {
        context->missing = path;
        return cgltf_result_file_not_found;
    }
    // malloc(0) may return null, which would look like a lack of memory, so an empty file gets one
    // byte.
    void* block = std::malloc(bytes.empty() ? 1 : bytes.size());
    if (!block)
        return cgltf_result_out_of_memory;
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    *size = bytes.size();
    *out = block;
    return cgltf_result_success;
}

// The read callback for documents from memory, which have no folder to look in: it notes the path
// for the error message and reads nothing.
cgltf_result RefuseFileRead(const cgltf_memory_options*, const cgltf_file_options* options, const char* path,
                            cgltf_size*, void**)
{
    static_cast<kvReadContext*>(options->user_data)->missing = path;
    return cgltf_result_file_not_found;
}

// cgltf keeps the file options and calls this again from cgltf_free, long after Parse has
// returned. The context behind user_data is a local of Parse and is gone by then, so this function
// must not use the options.
void ReleaseRead(const cgltf_memory_options*, const cgltf_file_options*, void* data)
{
    std::free(data);
}

// The number is the node's position in data.nodes, so node must point into that array. A named
// node reads like node 3 'Arm'.
std::string NodeLabel(const cgltf_data& data, const cgltf_node* node)
{
    std::string label = "node " + std::to_string(node - data.nodes);
    if (node->name && *node->name)
        label += " '" + std::string(node->name) + "'";
    return label;
}

// Any type other than the 8-bit and 16-bit unsigned ones counts as 4 bytes.
cgltf_size IndexBytes(cgltf_component_type type)
{
    return type == cgltf_component_type_r_8u ? 1 : type == cgltf_component_type_r_16u ? 2 : 4;
}

bool IsDataUri(const char* uri)
{
    return std::strncmp(uri, "data:", 5) == 0;
}

// The file a uri names, its %-escapes decoded.
std::string UriFile(const char* uri)
{
    // Decoding happens in place and never lengthens the text, so the string is cut at its new end:
    // "a%20b.png" with 9 characters becomes "a b.png" with 7.
    std::string file = uri;
    cgltf_decode_uri(file.data());
    file.resize(std::strlen(file.c_str()));
    return file;
}

// Keeps the order in which files are first met; buffers and images may share one.
void AddOnce(std::vector<std::string>& files, const std::string& file)
{
    if (std::find(files.begin(), files.end(), file) == files.end())
        files.push_back(file);
}

} // namespace

kvGltfDocument::~kvGltfDocument()
{
    // A document refused after cgltf_parse still holds its data, so it is freed here whether or
    // not opening succeeded.
    if (data)
        cgltf_free(data);
}

bool kvGltfDocument::Open(const std::string& path, std::string& error)
{
    // Set before the read, so that Files can name the document even when it cannot be read.
    name = path;
    folder = kvPathFolder(path);
    if (!kvReadWholeFile(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    return Parse(error);
}

// Copies the source, so the caller's memory is not needed after the call. The label takes the
// place of the path in messages.
bool kvGltfDocument::OpenBytes(const uint8_t* source, size_t size, const std::string& label, std::string& error)
{
    name = label;
    fromMemory = true;
    bytes.assign(source, source + size);
    return Parse(error);
}

bool kvGltfDocument::Parse(std::string& error)
{
    kvReadContext context;
    cgltf_options options = {};
    options.file.read = fromMemory ? RefuseFileRead : ReadFileThroughEngine;
    options.file.release = ReleaseRead;
    options.file.user_data = &context;
    // For a binary glTF, cgltf points into the bytes it was given instead of copying them, so the
    // bytes member must stay unchanged for as long as data is in use.
    cgltf_result result = cgltf_parse(&options, bytes.data(), bytes.size(), &data);
    if (result != cgltf_result_success) {
        data = nullptr;
        error = name + ": " + ResultText(result);
        return false;
    }
    // Both need only the parsed JSON, so a document refused here costs no buffer loading.
    if (!CheckRequiredExtensions(error) || !CheckNodes(error))
        return false;
    // The folder must end in a separator: cgltf cuts the path after the last one.
    const std::string base = folder + "x";
    // cgltf replaces the x with each buffer's uri. With an empty folder the base is just "x", and
    // the uri is then used alone.
    result = cgltf_load_buffers(&options, data, base.c_str());
    if (result != cgltf_result_success) {
        error = context.missing.empty() ? name + ": a buffer cannot be loaded: " + ResultText(result)
                                        : name + ": the buffer file " + context.missing + " is missing";
        return false;
    }
    // cgltf_load_buffers skips a buffer without a uri and still reports success, so missing data
    // has to be looked for separately. A buffer of size 0 may have none.
    for (cgltf_size i = 0; i < data->buffers_count; ++i)
        if (!data->buffers[i].data && data->buffers[i].size > 0) {
            error = name + ": buffer " + std::to_string(i) + " has no data (no uri and no binary chunk)";
            return false;
        }
    if (!CheckIndices(error) || !CheckImages(error) || !CheckMaterials(error) || !CheckAttributes(error))
        return false;
    result = cgltf_validate(data);
    if (result != cgltf_result_success) {
        error = name + ": " + ResultText(result);
        return false;
    }
    return true;
}

// Looks at the required list alone; an extension that is merely used does not stop the import.
bool kvGltfDocument::CheckRequiredExtensions(std::string& error) const
{
    for (cgltf_size i = 0; i < data->extensions_required_count; ++i) {
        const char* extension = data->extensions_required[i];
        bool honoured = false;
        for (const char* known : kvHonouredExtensions)
            honoured = honoured || std::strcmp(extension, known) == 0;
        if (!honoured) {
            error = name + ": it requires the extension " + extension + ", which is not supported";
            return false;
        }
    }
    return true;
}

// cgltf keeps one parent per node: a node listed by two parents, or one that is its own
// ancestor, is refused here by walking up from every node at most nodes_count steps.
bool kvGltfDocument::CheckNodes(std::string& error) const
{
    std::vector<int> listed(data->nodes_count, 0);
    for (cgltf_size i = 0; i < data->nodes_count; ++i)
        for (cgltf_size c = 0; c < data->nodes[i].children_count; ++c) {
            const cgltf_node* child = data->nodes[i].children[c];
            // The counts run over the whole document, so a second listing is caught under the same
            // parent as well as under another one.
            if (child == &data->nodes[i] || ++listed[size_t(child - data->nodes)] > 1) {
                error = name + ": " + NodeLabel(*data, child) + " is a child twice or of itself (a node cycle)";
                return false;
            }
        }
    for (cgltf_size i = 0; i < data->nodes_count; ++i) {
        const cgltf_node* up = data->nodes[i].parent;
        // The step limit ends a walk that enters a loop without its starting node. If A hangs
        // under B, and B and C are each other's parent, the walk from A never meets A again; with
        // three nodes it stops at the fourth step.
        for (cgltf_size steps = 0; up; up = up->parent)
            if (up == &data->nodes[i] || ++steps > data->nodes_count) {
                error = name + ": " + NodeLabel(*data, &data->nodes[i]) + " is its own ancestor (a node cycle)";
                return false;
            }
    }
    return true;
}

bool kvGltfDocument::CheckIndices(std::string& error) const
{
    for (cgltf_size m = 0; m < data->meshes_count; ++m)
        for (cgltf_size p = 0; p < data->meshes[m].primitives_count; ++p) {
            const cgltf_primitive& primitive = data->meshes[m].primitives[p];
            const cgltf_accessor* indices = primitive.indices;
            // An index selects an entry in every attribute, so the shortest one sets the limit: 24
            // positions with 20 normals allow indices up to 19. A primitive without attributes has
            // no vertices, and any index in it is refused.
            cgltf_size vertices = primitive.attributes_count ? primitive.attributes[0].data->count : 0;
            for (cgltf_size a = 0; a < primitive.attributes_count; ++a)
                if (primitive.attributes[a].data->count < vertices)
                    vertices = primitive.attributes[a].data->count;
            if (!indices)
                continue;
            if (indices->buffer_view) {
                const cgltf_size element = IndexBytes(indices->component_type);
                // The last index needs only its own bytes, not a whole stride. Three 16-bit
                // indices at offset 4 and stride 2 end at 4 + 2 * 2 + 2 = 10. An accessor without
                // indices ends at 0, which fits any view.
                const cgltf_size end = indices->count ? indices->offset + indices->stride * (indices->count - 1) + element : 0;
                if (end > indices->buffer_view->size) {
                    error = name + ": mesh " + std::to_string(m) + " primitive " + std::to_string(p) +
                            ": its index accessor runs past its buffer view";
                    return false;
                }
            }
            for (cgltf_size i = 0; i < indices->count; ++i) {
                const cgltf_size index = cgltf_accessor_read_index(indices, i);
                if (index >= vertices) {
                    error = name + ": mesh " + std::to_string(m) + " primitive " + std::to_string(p) + ": index " +
                            std::to_string(index) + " is out of range (" + std::to_string(vertices) + " vertices)";
                    return false;
                }
            }
        }
    return true;
}

// cgltf reads a texture reference without a usable index (missing, negative) as no
// texture; the view's transform scale, which it sets to 1 for every view it meets, tells
// that the material named one.
bool kvGltfDocument::CheckMaterials(std::string& error) const
{
    for (cgltf_size m = 0; m < data->materials_count; ++m) {
        const cgltf_material& material = data->materials[m];
        // Only these six views are looked at, each with the word that names it in the error. A
        // view the material does not mention stays zeroed, scale included, and so passes the test
        // below.
        const std::pair<const char*, const cgltf_texture_view*> views[] = {
            {"base colour", &material.pbr_metallic_roughness.base_color_texture},
            {"metallic-roughness", &material.pbr_metallic_roughness.metallic_roughness_texture},
            {"normal", &material.normal_texture},
            {"occlusion", &material.occlusion_texture},
            {"emissive", &material.emissive_texture},
            {"diffuse", &material.pbr_specular_glossiness.diffuse_texture},
        };
        for (const auto& [what, view] : views)
            if (!view->texture && view->transform.scale[0] != 0) {
                error = name + ": material " + std::to_string(m) + ": its " + what +
                        " texture names no texture (its index is missing or negative)";
                return false;
            }
    }
    return true;
}

namespace {

// The index is the set number, such as 1 for TEXCOORD_1. Returns null when the primitive has no
// such attribute.
const cgltf_accessor* Attribute(const cgltf_primitive& p, cgltf_attribute_type type, int index)
{
    for (cgltf_size i = 0; i < p.attributes_count; ++i)
        if (p.attributes[i].type == type && p.attributes[i].index == index)
            return p.attributes[i].data;
    return nullptr;
}

// Every value finite; for normals also of unit length (within 10%, as exporters round).
bool ValuesSound(const cgltf_accessor& accessor, bool unit)
{
    const cgltf_size components = cgltf_num_components(accessor.type);
    // Larger types, such as 3x3 matrices, do not fit in v and pass unexamined.
    if (components > 4)
        return true;
    float v[4];
    for (cgltf_size i = 0; i < accessor.count; ++i) {
        // A value that cannot be read counts as unsound, so the caller reports it in the same
        // words as one that is not finite.
        if (!cgltf_accessor_read_float(&accessor, i, v, components))
            return false;
        float length = 0;
        for (cgltf_size c = 0; c < components; ++c) {
            if (!std::isfinite(v[c]))
                return false;
            length += v[c] * v[c];
        }
        // A zero normal fails here too, as its length is 1 away from unit length.
        if (unit && std::fabs(std::sqrt(length) - 1) > 0.1f)
            return false;
    }
    return true;
}

} // namespace

bool kvGltfDocument::CheckAttributes(std::string& error) const
{
    for (cgltf_size m = 0; m < data->meshes_count; ++m)
        for (cgltf_size p = 0; p < data->meshes[m].primitives_count; ++p) {
            const cgltf_primitive& primitive = data->meshes[m].primitives[p];
            const std::string where = name + ": mesh " + std::to_string(m) + " primitive " + std::to_string(p) + ": ";
            // Positions, normals and texture coordinates are examined; other attributes, such as
            // tangents and joints, are passed over.
            for (cgltf_size a = 0; a < primitive.attributes_count; ++a) {
                const cgltf_attribute& attribute = primitive.attributes[a];
                const bool normal = attribute.type == cgltf_attribute_type_normal;
                if ((normal || attribute.type == cgltf_attribute_type_position ||
                     attribute.type == cgltf_attribute_type_texcoord) &&
                    !ValuesSound(*attribute.data, normal)) {
                    error = where + "its " + (attribute.name ? attribute.name : "attribute") +
                            (normal ? " values are not finite unit vectors" : " values are not all finite");
                    return false;
                }
            }
            const cgltf_material* material = primitive.material;
            if (material && material->pbr_metallic_roughness.base_color_texture.texture) {
                const cgltf_texture_view& view = material->pbr_metallic_roughness.base_color_texture;
                // KHR_texture_transform may name a coordinate set of its own, which replaces the
                // view's: a view with set 0 and an override of 1 needs TEXCOORD_1.
                const int set = view.has_transform && view.transform.has_texcoord ? view.transform.texcoord : view.texcoord;
                if (!Attribute(primitive, cgltf_attribute_type_texcoord, set)) {
                    error = where + "its material's base colour texture reads TEXCOORD_" + std::to_string(set) +
                            ", which the primitive does not have";
                    return false;
                }
            }
        }
    return true;
}

// Fetches each image's bytes and drops them again, so that a missing file or a bad data uri is
// reported on opening. The picture format itself is not decoded. One scratch buffer serves them
// all.
bool kvGltfDocument::CheckImages(std::string& error) const
{
    kvFileBytes scratch;
    for (cgltf_size i = 0; i < data->images_count; ++i)
        if (!ImageBytes(data->images[i], scratch, error))
            return false;
    return true;
}

// The image must be an element of data->images, because its number in messages comes from its
// address. A buffer view takes precedence over a uri when both are present.
bool kvGltfDocument::ImageBytes(const cgltf_image& image, kvFileBytes& out, std::string& error) const
{
    const std::string label = "image " + std::to_string(&image - data->images);
    out.clear();
    if (image.buffer_view) {
        const cgltf_buffer_view& view = *image.buffer_view;
        if (!view.buffer->data || view.offset + view.size > view.buffer->size) {
            error = name + ": " + label + " lies outside its buffer";
            return false;
        }
        const uint8_t* start = static_cast<const uint8_t*>(view.buffer->data) + view.offset;
        out.assign(start, start + view.size);
        return true;
    }
    if (!image.uri) {
        error = name + ": " + label + " has neither a uri nor a buffer view";
        return false;
    }
    if (IsDataUri(image.uri)) {
        const char* comma = std::strchr(image.uri, ',');
        // The marker ";base64" is 7 characters long and must stand right before the comma. The
        // distance is tested first so that comma - 7 cannot point before the start of the uri.
        if (!comma || comma - image.uri < 7 || std::strncmp(comma - 7, ";base64", 7) != 0) {
            error = name + ": " + label + " has a data uri that is not base64";
            return false;
        }
        // Four characters carry three bytes, and each '=' at the end takes one away: "TWE=" gives
        // 4 / 4 * 3 - 1 = 2 bytes. Counted from the comma, the last character is
        // comma[characters].
        const size_t characters = std::strlen(comma + 1);
        size_t size = characters / 4 * 3;
        if (characters >= 1 && comma[characters] == '=')
            --size;
        if (characters >= 2 && comma[characters - 1] == '=')
            --size;
        void* decoded = nullptr;
        // With no allocator set, cgltf takes the block from malloc, which is why it is released
        // with free after the copy.
        cgltf_options options = {};
        if (cgltf_load_buffer_base64(&options, size, comma + 1, &decoded) != cgltf_result_success) {
            error = name + ": " + label + " has a data uri that does not decode";
            return false;
        }
        const uint8_t* start = static_cast<const uint8_t*>(decoded);
        out.assign(start, start + size);
        std::free(decoded);
        return true;
    }
    const std::string file = UriFile(image.uri);
    // For a document from memory the read is not tried, so an image in a file of its own counts as
    // missing.
    if (fromMemory || !kvReadWholeFile(folder + file, out)) {
        error = name + ": the image file " + folder + file + " is missing";
        return false;
    }
    return true;
}

// The document itself comes first, followed by the buffer and image files it names, each once and
// whether or not it could be read. A document from memory gives an empty list, and one that did
// not parse gives just its own path.
std::vector<std::string> kvGltfDocument::Files() const
{
    std::vector<std::string> files;
    if (fromMemory)
        return files;
    files.push_back(name);
    if (!data)
        return files;
    for (cgltf_size i = 0; i < data->buffers_count; ++i)
        if (const char* uri = data->buffers[i].uri; uri && !IsDataUri(uri))
            AddOnce(files, folder + UriFile(uri));
    for (cgltf_size i = 0; i < data->images_count; ++i)
        if (const char* uri = data->images[i].uri; uri && !data->images[i].buffer_view && !IsDataUri(uri))
            AddOnce(files, folder + UriFile(uri));
    return files;
}
