// The importer on glTF files nobody here wrote: Debian's assimp-testmodels (its glTF2
// folder, installed by the test set-up). Each file is either imported, with the node,
// triangle and animation counts expected of it, and drawn by the demo offscreen into a
// picture that is neither empty nor black (points, which the engine does not draw, leave
// it empty), or refused with its reason. Every file of the folder has a row.
#include "kvClassTable.h"
#include "kvD3D9.h"
#include "kvD3D9Platform.h"
#include "kvDemo.h"
#include "kvGltfImporter.h"
#include "kvcClassInfo.h"
#include "kvcGfx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The trailing slash matters: row names are appended directly, and cutting off this prefix must
// leave exactly a row's name.
const char kvModels[] = "/usr/share/assimp/models/glTF2/";

struct kvRow {
    const char* file;
    // When set, it need only be a part of the importer's message, and the fields after it are not
    // compared.
    const char* refusal; // null: the file imports
    int32_t nodes, triangles, clips;
    bool drawn; // the picture shows something
};

// A file may have just one row: a repeated one would break the count against the folder and give
// two tests the same name.
const kvRow kvRows[] = {
    {"2CylinderEngine-glTF-Binary/2CylinderEngine.glb", nullptr, 83, 121496, 0, true},
    {"BoxBadNormals-glTF-Binary/BoxBadNormals.glb", "NORMAL values are not finite unit vectors", 0, 0, 0, false},
    {"BoxTexcoords-glTF/boxTexcoords.gltf", nullptr, 5, 12, 0, true},
    {"BoxTextured-glTF-Binary/BoxTextured.glb", nullptr, 4, 12, 0, true},
    {"BoxTextured-glTF-Embedded/BoxTextured.gltf", nullptr, 4, 12, 0, true},
    {"BoxTextured-glTF-pbrSpecularGlossiness/BoxTextured.gltf", nullptr, 4, 12, 0, true},
    {"BoxTextured-glTF-techniqueWebGL/BoxTextured.gltf", "requires the extension KHR_technique_webgl", 0, 0, 0, false},
    {"BoxTextured-glTF/BoxTextured.gltf", nullptr, 4, 12, 0, true},
    {"BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", "POSITION values are not all finite", 0, 0, 0, false},
    {"ClearCoat-glTF/ClearCoatTest.gltf", nullptr, 35, 37116, 0, true},
    {"IncorrectVertexArrays/Cube.gltf", "shorter than it says", 0, 0, 0, false},
    {"IndexOutOfRange/AllIndicesOutOfRange.gltf", "index 65535 is out of range (24 vertices)", 0, 0, 0, false},
    {"IndexOutOfRange/IndexOutOfRange.gltf", "index 255 is out of range (24 vertices)", 0, 0, 0, false},
    {"MissingBin/BoxTextured.gltf", "BoxTextured0.bin is missing", 0, 0, 0, false},
    {"RecursiveNodes/RecursiveNodes.gltf", "node cycle", 0, 0, 0, false},
    {"SchemaFailures/sceneWrongType.gltf", "BoxTextured0.bin is missing", 0, 0, 0, false},
    {"TestNoRootNode/NoScene.gltf", "a reference out of range", 0, 0, 0, false},
    {"TestNoRootNode/SceneWithoutNodes.gltf", "the scene has no nodes to show", 0, 0, 0, false},
    {"cameras/Cameras.gltf", nullptr, 5, 2, 0, true},
    {"draco/2CylinderEngine.gltf", "requires the extension KHR_draco_mesh_compression", 0, 0, 0, false},
    // The glTF Asset Generator's primitive modes: points (0, 7) are left out, lines (1-3,
    // 8-10) become line objects, triangles, strips and fans (4-6, 11-15) one quad.
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_00.gltf", nullptr, 3, 0, 0, false},
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_01.gltf", nullptr, 4, 0, 0, true},
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_02.gltf", nullptr, 4, 0, 0, true},
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_03.gltf", nullptr, 4, 0, 0, true},
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_04.gltf", nullptr, 3, 2, 0, true},
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_05.gltf", nullptr, 3, 2, 0, true},
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_06.gltf", nullptr, 3, 2, 0, true},
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_07.gltf", nullptr, 3, 0, 0, false},
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_08.gltf", nullptr, 4, 0, 0, true},
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_09.gltf", nullptr, 4, 0, 0, true},
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_10.gltf", nullptr, 4, 0, 0, true},
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_11.gltf", nullptr, 3, 2, 0, true},
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_12.gltf", nullptr, 3, 2, 0, true},
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_13.gltf", nullptr, 3, 2, 0, true},
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_14.gltf", nullptr, 3, 2, 0, true},
    {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_15.gltf", nullptr, 3, 2, 0, true},
    {"glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf", nullptr, 3, 12, 1, true},
    {"issue_3269/texcoord_crash.gltf", "reads TEXCOORD_0, which the primitive does not have", 0, 0, 0, false},
    {"simple_skin/simple_skin.gltf", nullptr, 5, 8, 1, true},
    {"textureTransform/TextureTransformTest.gltf", nullptr, 14, 24, 0, true},
    {"wrongTypes/badArray.gltf", "glTF 1.0", 0, 0, 0, false},
    {"wrongTypes/badExtension.gltf", "not valid glTF", 0, 0, 0, false},
    {"wrongTypes/badNumber.gltf", "its normal texture names no texture", 0, 0, 0, false},
    {"wrongTypes/badObject.gltf", "not valid glTF", 0, 0, 0, false},
    {"wrongTypes/badString.gltf", "not valid glTF", 0, 0, 0, false},
    {"wrongTypes/badUint.gltf", "its base colour texture names no texture", 0, 0, 0, false},
};

// The last presented frame's count of lit pixels (some channel above 24) and its
// brightest channel.
struct kvLit {
    int pixels = 0, brightest = 0;
};

// Frame callback for kvSetOffscreenOutput, whose user pointer must be a kvLit. The result is
// cleared on entry, so counts do not add up over frames.
void Measure(void* user, const uint32_t* pixels, int width, int height, int pitch)
{
    auto* lit = static_cast<kvLit*>(user);
    *lit = {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // pitch is in bytes and a pixel takes four, hence the division; rows may be longer
            // than width, so the index cannot use width as its stride.
            const uint32_t c = pixels[size_t(y) * size_t(pitch / 4) + size_t(x)];
            // Only the three low bytes are looked at. The top byte is left out, or a black pixel
            // with that byte set would count as lit.
            const int m = std::max({int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)});
            lit->brightest = std::max(lit->brightest, m);
            lit->pixels += m > 24;
        }
}

class kvImportTable : public ::testing::TestWithParam<kvRow> {};

} // namespace

// Checks both directions: a file without a row fails by name, and a row without a file, or a
// repeated row, makes the table longer than the number of files found.
TEST(kvImportTableFiles, EveryFileOfTheFolderHasARow)
{
    // Fatal, because the directory iterator below would throw on a missing folder instead of
    // saying what to install.
    ASSERT_TRUE(std::filesystem::is_directory(kvModels)) << "install assimp-testmodels (scripts/debian-packages.txt)";
    std::set<std::string> rows;
    for (const kvRow& row : kvRows)
        rows.insert(row.file);
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kvModels)) {
        // sizeof counts the terminating null, so one less is the prefix's length, and what is left
        // is a path relative to the folder, as the rows write it.
        const std::string path = entry.path().string().substr(sizeof kvModels - 1);
        if (kvIsGltfName(path)) {
            ++files;
            EXPECT_TRUE(rows.count(path)) << path;
        }
    }
    EXPECT_EQ(files, int(sizeof kvRows / sizeof kvRows[0]));
}

// What --watch looks at: the document, then the buffer and image files it names, each
// once; a refused document still names the file it missed; a binary or embedded one, and
// one that cannot be read, only itself.
TEST(kvImportTableFiles, AnImportNamesTheFilesItIsMadeOf)
{
    const std::string box = std::string(kvModels) + "BoxTextured-glTF/", missing = std::string(kvModels) + "MissingBin/";
    const std::string glb = std::string(kvModels) + "BoxTextured-glTF-Binary/BoxTextured.glb";
    const std::string embedded = std::string(kvModels) + "BoxTextured-glTF-Embedded/BoxTextured.gltf";
    // The lists are compared as vectors, so the order counts too: the document first, then its
    // buffer, then its image.
    const struct {
        std::string file;
        std::vector<std::string> files;
    } cases[] = {
        {box + "BoxTextured.gltf", {box + "BoxTextured.gltf", box + "BoxTextured0.bin", box + "CesiumLogoFlat.png"}},
        {missing + "BoxTextured.gltf",
         {missing + "BoxTextured.gltf", missing + "BoxTextured0.bin", missing + "CesiumLogoFlat.png"}},
        {glb, {glb}},
        {embedded, {embedded}},
        {box + "no-such.gltf", {box + "no-such.gltf"}},
    };
    RegisterClasses();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A new summary for each case, so that files named by the previous import cannot show up
        // in this one.
        kvImportSummary summary;
        kvFileBytes container;
        std::string error;
        // The result is deliberately not checked: the missing buffer and the missing document make
        // the import fail, and the list of files has to be right even then.
        kvImportGltfFile(c.file, kvImportOptions(), summary, container, error);
        EXPECT_EQ(summary.files, c.files);
    }
    FreeClassTable();
}

// Imports one file and stops there if a refusal is expected. Otherwise the counts are compared
// first, then the same container goes to the demo, which renders one frame for Measure to judge.
TEST_P(kvImportTable, ImportsAndDrawsOrIsRefused)
{
    const kvRow& row = GetParam();
    kvImportSummary summary;
    kvShowData show;
    std::string error;
    RegisterClasses();
    const bool imported = kvImportGltfFile(std::string(kvModels) + row.file, kvImportOptions(), summary,
                                           show.container.bytes, error);
    // Freed before anything is checked, so that neither the early return for refusals nor a failed
    // assertion leaves the table behind for the next row.
    FreeClassTable();
    if (row.refusal) {
        EXPECT_FALSE(imported);
        // Searching for a part of the message lets the importer add details around it, while the
        // reason itself still has to be the expected one.
        EXPECT_NE(error.find(row.refusal), std::string::npos) << error;
        return;
    }
    // Fatal, since without a container there is nothing to count or draw.
    ASSERT_TRUE(imported) << error;
    EXPECT_EQ(summary.nodes, row.nodes);
    EXPECT_EQ(summary.triangles, row.triangles);
    EXPECT_EQ(summary.clips, row.clips);

    setenv("KV_WAVEOUT", "none", 1);
    kvLit lit;
    // Has to be in place before the demo is set up. Measure keeps a pointer to lit, which is
    // declared before demo and so is destroyed after it.
    kvSetOffscreenOutput(1, Measure, &lit);
    kvDemoOptions options;
    options.windowed = true;
    options.sound = false;
    options.modeWidth = 192;
    options.modeHeight = 108;
    // show hands its container over here and must not be read afterwards.
    kvDemo demo(options, std::move(show));
    ASSERT_EQ(demo.SetUp(), 0);
    // A second into the clock, so that animations have moved.
    for (int i = 0; i < 30; ++i)
        demo.Timeline().Advance(0, 1.0f / 30);
    kvCurrentGfx->RenderScene(demo.Scene(), nullptr);
    // lit is read only after the wait and the shutdown, when the frame has reached Measure.
    kvCurrentGfx->WaitIdle();
    demo.ShutDown();
    kvSetOffscreenOutput(0, nullptr, nullptr);
    // The picture has 192 x 108 = 20736 pixels, so 40 lit ones are about 0.2 percent: enough for
    // thin lines to pass, while a few stray pixels do not. A row that draws nothing must not have
    // a single lit pixel.
    if (row.drawn) {
        EXPECT_GT(lit.pixels, 40);
        EXPECT_GT(lit.brightest, 80);
    } else {
        EXPECT_EQ(lit.pixels, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(AssimpTestModels, kvImportTable, ::testing::ValuesIn(kvRows),
                         [](const ::testing::TestParamInfo<kvRow>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a test's
                             // name, and the names must differ. The folder is therefore kept,
                             // since several folders hold a BoxTextured: "cameras/Cameras.gltf"
                             // becomes "cameras_Cameras".
                             std::string name = info.param.file;
                             name = name.substr(0, name.rfind('.'));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
