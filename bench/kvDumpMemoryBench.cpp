// kvdump's memory per node: writes a container of 200,000 named nodes (2,000 groups of
// 100 under one scene, about 6 MB), runs kvdump on it with its output thrown away, and
// prints the peak memory kvdump used beyond the same run on a container of one node and
// beyond the file's own size, per node. The goal is at most 200 bytes a node.
//   kv_dump_memory_bench KVDUMP [WORKDIR]
#include "kvClassTable.h"
#include "kvSceneBuild.h"
#include "kvcStorage.h"
#include "kvcWin32File.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kvGroups = 2000;
constexpr int kvPerGroup = 100;

bool WriteScene(const std::string& path, int groups, int perGroup)
{
    kvcNode* scene = kvAddNode(kvClassScene, "MEMORY", nullptr);
    scene->AddRef();
    char name[32];
    for (int g = 0; g < groups; ++g) {
        std::snprintf(name, sizeof name, "GROUP %d", g);
        kvcNode* group = kvAddNode(kvClassNode, name, scene);
        for (int i = 1; i < perGroup; ++i) {
            std::snprintf(name, sizeof name, "NODE %d.%d", g, i);
            kvAddNode(kvClassNode, name, group);
        }
    }
    auto* file = static_cast<kvcBaseFile*>(CreateObject(kvClassWin32File));
    auto* storage = static_cast<kvcStorage*>(CreateObject(kvClassStorage));
    file->AddRef();
    storage->AddRef();
    bool ok = file->Open(path.c_str(), kvFileCreate) == 0 && storage->Save(file, scene) == 0;
    ok = file->Close() == 0 && ok;
    storage->Release();
    file->Release();
    scene->Release();
    return ok;
}

// Runs the writing in a child process: a child's peak resident size counts from its fork
// (Linux keeps it across exec), so kvdump's children must come from a small parent.
bool WriteInChild(const std::string& path, int groups, int perGroup)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(RegisterClasses() == 0 && WriteScene(path, groups, perGroup) ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Peak resident bytes of kvdump on the file, or -1 when it failed.
long PeakBytes(const char* kvdump, const std::string& path)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (std::freopen("/dev/null", "w", stdout))
            execl(kvdump, kvdump, path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss * 1024L;
}

long FileBytes(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return -1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: kv_dump_memory_bench KVDUMP [WORKDIR]\n");
        return 2;
    }
    const std::string work = argc > 2 ? argv[2] : ".";
    const std::string small = work + "/kv_dump_memory_small.kv", large = work + "/kv_dump_memory_large.kv";
    if (!WriteInChild(small, 1, 1) || !WriteInChild(large, kvGroups, kvPerGroup)) {
        std::fprintf(stderr, "kv_dump_memory_bench: cannot write the containers in %s\n", work.c_str());
        return 1;
    }
    const long base = PeakBytes(argv[1], small), peak = PeakBytes(argv[1], large), file = FileBytes(large);
    std::remove(small.c_str());
    std::remove(large.c_str());
    if (base < 0 || peak < 0 || file < 0) {
        std::fprintf(stderr, "kv_dump_memory_bench: kvdump failed\n");
        return 1;
    }
    const long nodes = long(kvGroups) * kvPerGroup + 1;
    std::printf("kvdump on %ld nodes (%ld bytes): peak %.1f MB, %.1f MB over a one-node container\n", nodes, file,
                peak / 1e6, (peak - base) / 1e6);
    std::printf("bytes per node beyond the file: %.0f (goal 200)\n", double(peak - base - file) / double(nodes));
    return 0;
}
