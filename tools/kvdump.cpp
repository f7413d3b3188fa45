// kvdump: shows what a "-KV-" scene container holds: the header, the object table, each
// record's chunks and, after loading it through the registry, the object graph from the
// root. Damaged files get one line on stderr and exit code 1.
// A root that is a node is also shown as its scene tree.
//   kvdump [--json] FILE.kv
// The graph holds the objects the root reaches (loading frees the others), numbered in the
// order a save reaches them: the file's registration indices when the engine wrote it.
#include "kvClassTable.h"
#include "kvContainerLayout.h"
#include "kvFormat.h"
#include "kvGraphStorage.h"
#include "kvLoadContainer.h"
#include "kvReadWholeFile.h"
#include "kvSceneTree.h"
#include "kvcNamable.h"
#include "kvcStorage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Names the record found for the id itself, without following its overrides as CheckClasses does.
// Run refuses a container with an unknown id before dumping, so "?" is only a fallback.
const char* ClassName(uint32_t id)
{
    const kvcClassInfo* record = kvFindClass(id);
    return record ? record->name : "?";
}

// Null when the object is not of a namable class; the callers treat a null from GetName the same
// way, as an object without a name.
const char* ObjectName(kvcReference* object)
{
    if (!IsKindOf(object->GetClass(), kvClassNamable))
        return nullptr;
    return static_cast<kvcNamable*>(object)->GetName();
}

// Text quoted for the terminal or for JSON: quotes, backslashes and control bytes escaped.
std::string Quoted(const char* text)
{
    std::string quoted = "\"";
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c == '"' || *c == '\\')
            quoted += '\\', quoted += char(*c);
        else if (*c < 0x20 || *c >= 0x7F)
            quoted += kvFormat("\\u%04x", *c);
        else
            quoted += char(*c);
    }
    return quoted + "\"";
}

std::string QuotedTag(uint32_t tag)
{
    std::string text = kvTagText(tag);
    // kvTagText escapes as \xNN, which JSON lacks; spell those as \u00NN.
    for (size_t at = 0; (at = text.find("\\x", at)) != std::string::npos; at += 6)
        text.replace(at, 2, "\\u00");
    return "\"" + text + "\"";
}

// Whether the registry can create every stored class; otherwise the reason.
std::string CheckClasses(const kvContainerLayout& layout)
{
    for (size_t row = 0; row < layout.rows.size(); ++row) {
        uint32_t id = layout.rows[row].classId;
        const kvcClassInfo* record = kvFindClass(id);
        // An override takes the place of the class it is attached to, so the last record in the
        // chain is the one that must have a factory. The loop never turns a found record into
        // null: the first test below catches unknown ids only.
        while (record && record->override)
            record = record->override;
        if (!record)
            return kvFormat("row %zu has class id 0x%08X, which no registered class has", row, id);
        if (!record->factory)
            return kvFormat("row %zu has class id 0x%08X (\"%s\"), which cannot be created", row, id, record->name);
    }
    return {};
}

// Borrows all it refers to. Run keeps the layout, the graph and the objects alive until the dump
// has been made.
struct Dump {
    const char* path;
    size_t size;
    const kvContainerLayout& layout;
    const kvGraphStorage& graph;
};

void TextDump(const Dump& d, kvTextOut& out)
{
    const kvContainerLayout& layout = d.layout;
    out += kvFormat("%s: %zu bytes\n", d.path, d.size);
    out += kvFormat("header: magic \"-KV-\", version %u, %d objects\n", layout.version, layout.count);
    out += "objects:\n  row    class id    class                   index\n";
    for (size_t row = 0; row < layout.rows.size(); ++row) {
        const kvLayoutRow& r = layout.rows[row];
        out += kvFormat("  %-6zu 0x%08X  %-22s  %u\n", row, r.classId, ClassName(r.classId), r.index);
    }
    out += "records:\n";
    for (size_t row = 0; row < layout.rows.size(); ++row) {
        const kvLayoutRow& r = layout.rows[row];
        out += kvFormat("  row %zu (%s, index %u): %u bytes, %u chunks\n", row, ClassName(r.classId), r.index,
                      r.recordSize, r.chunkCount);
        for (size_t i = 0; i < r.chunkCount; ++i) {
            // The chunks of all rows share one vector, and a row's own run starts at firstChunk.
            const kvLayoutChunk& chunk = layout.chunks[r.firstChunk + i];
            out += kvFormat("    %-8s %u\n", QuotedTag(chunk.tag).c_str(), chunk.size);
        }
    }
    if (layout.end < d.size)
        out += kvFormat("%zu bytes after the last record (not read)\n", d.size - layout.end);

    // The tree from the root; an object reached again is named, not repeated.
    auto describe = [&](int32_t index) {
        kvcReference* object = d.graph.objects[size_t(index)];
        std::string text = kvFormat("#%d %s", index, object->GetClass()->name);
        if (const char* name = ObjectName(object)) {
            text += ' ';
            text += Quoted(name);
        }
        return text;
    };
    out += "graph:\n  " + describe(0) + "\n";
    // One object whose edges are being printed, and the position of its next edge. Keeping these
    // on an explicit stack means that a deep graph cannot exhaust the call stack.
    struct Frame {
        int32_t object;
        size_t next;
    };
    std::vector<bool> shown(d.graph.objects.size(), false);
    // An object is marked before its own edges are followed, so a cycle ends at "(shown above)".
    // If 0 refers to 1 and 2, and 1 also refers to 2, then 2 is expanded beneath 1 and only named
    // when 0 reaches its second edge.
    shown[0] = true;
    std::vector<Frame> stack{{0, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const auto edges = d.graph.EdgesOf(size_t(top.object));
        if (top.next == edges.size()) {
            stack.pop_back();
            continue;
        }
        // The position must advance before the push_back below, which may move the frames and
        // leave top dangling. The edge itself lies in the graph's list and is not affected.
        const kvGraphStorage::Edge& edge = edges[top.next++];
        // With only the root on the stack this gives level 2, four spaces, one step in from the
        // root's own line.
        std::string line = kvIndent(stack.size() + 1) + QuotedTag(edge.tag) + " -> " + describe(edge.to);
        if (shown[size_t(edge.to)]) {
            out += line + " (shown above)\n";
            continue;
        }
        out += line + "\n";
        shown[size_t(edge.to)] = true;
        stack.push_back({edge.to, 0});
    }
    kvWriteSceneTree(d.graph.objects[0], out);
}

void JsonDump(const Dump& d, kvTextOut& out)
{
    const kvContainerLayout& layout = d.layout;
    out += "{\n  \"file\": " + Quoted(d.path) + kvFormat(",\n  \"size\": %zu,\n", d.size);
    out += kvFormat("  \"magic\": \"-KV-\",\n  \"version\": %u,\n  \"count\": %d,\n  \"objects\": [", layout.version,
                  layout.count);
    for (size_t row = 0; row < layout.rows.size(); ++row) {
        const kvLayoutRow& r = layout.rows[row];
        // The comma goes before each element but the first, so no trailing one is left. Class
        // names come from the registry and not from the file, and are written without escaping;
        // the path and the object names go through Quoted.
        out += kvFormat("%s\n    {\"row\": %zu, \"class\": %u, \"className\": \"%s\", \"index\": %u, \"recordSize\": %u, "
                      "\"chunks\": [",
                      row ? "," : "", row, r.classId, ClassName(r.classId), r.index, r.recordSize);
        for (size_t i = 0; i < r.chunkCount; ++i) {
            const kvLayoutChunk& chunk = layout.chunks[r.firstChunk + i];
            out += kvFormat("%s{\"tag\": %s, \"size\": %u}", i ? ", " : "", QuotedTag(chunk.tag).c_str(), chunk.size);
        }
        out += "]}";
    }
    // An unsigned subtraction, which relies on the layout's end not lying beyond the file size. A
    // file of 1000 bytes whose records end at 988 gives 12.
    out += kvFormat("\n  ],\n  \"trailingBytes\": %zu,\n  \"graph\": {\"root\": 0, \"objects\": [", d.size - layout.end);
    for (size_t index = 0; index < d.graph.objects.size(); ++index) {
        kvcReference* object = d.graph.objects[index];
        const char* name = ObjectName(object);
        out += kvFormat("%s\n    {\"index\": %zu, \"class\": %u, \"className\": \"%s\", \"name\": ", index ? "," : "", index,
                      object->GetClass()->id, object->GetClass()->name);
        // A nameless object gets a bare null, which a reader can tell from the empty string "".
        out += (name ? Quoted(name) : "null") + ", \"references\": [";
        const auto edges = d.graph.EdgesOf(index);
        for (size_t i = 0; i < edges.size(); ++i)
            out += kvFormat("%s{\"tag\": %s, \"index\": %d}", i ? ", " : "", QuotedTag(edges[i].tag).c_str(), edges[i].to);
        out += "]}";
    }
    out += "\n  ]}\n}\n";
}

// Loads the container through the registry and collects its graph; empty or the reason.
std::string LoadGraph(const std::vector<uint8_t>& bytes, kvGraphStorage& graph)
{
    kvcReference* root = kvLoadContainer(bytes.data(), bytes.size());
    if (!root)
        return "the storage could not load it (a damaged container, or too little memory for its objects)";
    // Taken only once loading has succeeded. On failure nobody holds a reference yet, which is why
    // Run deletes the graph directly, while after success it calls Release.
    graph.AddRef();
    graph.Collect(root);
    // The graph keeps plain pointers: keep every object alive until the dump is printed.
    for (kvcReference* object : graph.objects)
        object->AddRef();
    // The root's own reference is given back only after each collected object has been given one;
    // in the other order the release could free the graph that was just collected.
    root->Release();
    return {};
}

int Fail(const char* path, const std::string& message)
{
    std::fprintf(stderr, "kvdump: %s: %s\n", path, message.c_str());
    return 1;
}

int Run(const char* path, bool json)
{
    kvFileBytes bytes;
    // Cleared first, so that after a failure a nonzero value means a system error and zero means
    // that the reader itself refused the path.
    errno = 0;
    if (!kvReadWholeFile(path, bytes))
        return Fail(path, errno ? std::string("cannot read: ") + std::strerror(errno)
                                : "cannot read (a folder, or larger than the 2 GB a container can be)");
    std::string error;
    kvContainerLayout layout;
    // The checks run from the framing to the classes to the load, because the first two can name
    // the exact fault, while a failed load yields only a null root.
    if (error = kvReadContainerLayout(bytes.data(), bytes.size(), layout); !error.empty())
        return Fail(path, error);
    if (error = CheckClasses(layout); !error.empty())
        return Fail(path, error);

    auto* graph = new kvGraphStorage;
    if (error = LoadGraph(bytes, *graph); !error.empty()) {
        delete graph;
        return Fail(path, error);
    }
    Dump dump{path, bytes.size(), layout, *graph};
    kvTextOut out(stdout);
    if (json)
        JsonDump(dump, out);
    else
        TextDump(dump, out);
    // The loop reads the graph's own list, so the graph is released after it. From here on the
    // dump's references must not be used.
    for (kvcReference* object : graph->objects)
        object->Release();
    graph->Release();
    // Writes out the text still pending, so a full disk may show only here; it then turns the exit
    // code into 1.
    if (!out.Finish())
        return Fail(path, "cannot write the dump");
    return 0;
}

void Usage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: kvdump [--json] FILE.kv\n"
                 "  prints the header, the object table, each record's chunks, the object graph and,\n"
                 "  when the root is a node, the scene tree\n"
                 "  --json   the same as JSON\n"
                 "  --help   show this text\n");
}

} // namespace

int main(int argc, char** argv)
{
    bool json = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            Usage(stdout);
            return 0;
        }
        // The option may stand before or after the file. Any other argument with a leading dash,
        // or a second file name, ends with exit code 2; a file named -a.kv can be given as
        // ./-a.kv.
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (argv[i][0] == '-' || path) {
            std::fprintf(stderr, "kvdump: unexpected argument '%s' (see --help)\n", argv[i]);
            return 2;
        } else {
            path = argv[i];
        }
    }
    if (!path) {
        std::fprintf(stderr, "kvdump: no file given (see --help)\n");
        return 2;
    }
    // Run looks classes up in this table and needs it until its last object is released, so the
    // table is freed only after Run has ended.
    RegisterClasses();
    int result = 1;
    try {
        result = Run(path, json);
    } catch (const std::bad_alloc&) {
        // Memory in proportion to the file: a file too large for the memory there is.
        std::fflush(stdout);
        // The result stays 1. Text still pending in Run's output buffer is lost when the exception
        // leaves Run; only what had reached the stream is flushed.
        Fail(path, "out of memory");
    }
    FreeClassTable();
    return result;
}
