// The show container the demo embeds: what the driver relies on, and that the show uses
// every drawable class of the engine with data each class can draw.
#include "kvSceneTestUtil.h"

#include "kvcBitmap.h"
#include "kvcCamera.h"
#include "kvcClock.h"
#include "kvcFrameText.h"
#include "kvcKeysLinear.h"
#include "kvcLight.h"
#include "kvcLines.h"
#include "kvcMaterialStandard.h"
#include "kvcMeshSkinEx.h"
#include "kvcMultiAnim.h"
#include "kvcObject.h"
#include "kvcPosRotScl.h"
#include "kvcScene.h"
#include "kvcSkin.h"
#include "kvcTexture.h"
#include "kvcTextureFont.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// Each test loads the embedded container into a fresh scene, flattens the node tree into a list,
// and judges the show by what that list and the scene's own lists hold. The fixture owns the one
// reference from loading; the node, material and bitmap pointers gathered by the helpers are
// borrowed and stay usable only until TearDown releases the root. The helpers filter by class
// before they cast, and that check is what makes each static_cast valid. Tests that search for a
// feature set a flag or counter and check it after the loop, so finding nothing fails.
extern const unsigned char kvShowContainer[];
extern const uint32_t kvShowContainer_size;

namespace {

// The callback captures nothing and reaches its list by casting the walker back to Collector,
// which holds because the walker handed to Traverse is that same collector. The result takes no
// references, so the tree must outlive it.
std::vector<kvcNode*> AllNodes(kvcNode* root)
{
    struct Collector : kvcNodeWalker {
        std::vector<kvcNode*> nodes;
    } collector;
    collector.callback = [](kvcNodeWalker* w) -> int32_t {
        static_cast<Collector*>(w)->nodes.push_back(w->current);
        return 1;
    };
    root->Traverse(&collector);
    return collector.nodes;
}

// Null counts as no match, so lookup results can be passed straight in. Derived classes match
// their base: asking for kvClassLight also accepts a spot light.
bool IsOf(const kvcReference* object, uint32_t id)
{
    return object && IsKindOf(object->GetClass(), id);
}

// Copies the bytes because the offset may not be aligned for a direct 32-bit read. The value comes
// out in the machine's byte order, and the caller must first check that four bytes exist at the
// offset.
uint32_t U32At(const kvByteArray& bytes, int32_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data + offset, 4);
    return value;
}

// Takes what follows the last dot, so "a.b.png" gives "png". A null name or one without a dot
// gives an empty string, and letter case is kept.
std::string Extension(const kvcBitmap* bitmap)
{
    const std::string name = bitmap->GetName() ? bitmap->GetName() : "";
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot + 1);
}

// Where a linear track's keys start and end, or false for another kind of track.
bool LinearSpan(const kvcKeys* track, float& first, float& last)
{
    // The class must match exactly what the cast assumes, since position and rotation keys have
    // different layouts. A matching track needs at least one key; on false both outputs stay
    // unset.
    if (IsOf(track, kvClassKeysPoint3fLinear)) {
        const auto& keys = static_cast<const kvcKeysPoint3fLinear*>(track)->keys;
        first = keys[0].time, last = keys[keys.count - 1].time;
        return true;
    }
    if (IsOf(track, kvClassKeysQuatLinear)) {
        const auto& keys = static_cast<const kvcKeysQuatLinear*>(track)->keys;
        first = keys[0].time, last = keys[keys.count - 1].time;
        return true;
    }
    return false;
}

bool Animated(const kvcNode* node)
{
    // A node counts as animated when at least one of its three tracks is linear. The times are
    // only scratch here, and other track kinds do not count.
    const auto* control = kvAs<kvcPosRotScl>(node->GetController(), kvClassPosRotScl);
    float first, last;
    return control && (LinearSpan(control->GetPosition(), first, last) ||
                       LinearSpan(control->GetRotation(), first, last) || LinearSpan(control->GetScale(), first, last));
}

// The frames inside [from, to) at which the camera's position jumps: two keys closer than
// a frame apart that move it further than a normal step of the shot.
int Cuts(const kvcCamera* camera, float from, float to)
{
    const auto* control = kvAs<kvcPosRotScl>(camera->GetController(), kvClassPosRotScl);
    const auto* track = kvAs<kvcKeysPoint3fLinear>(control ? control->GetPosition() : nullptr,
                                                   kvClassKeysPoint3fLinear);
    if (!track)
        return 0;
    int cuts = 0;
    for (int32_t i = 1; i < track->keys.count; ++i) {
        const kvKeyPoint3f &a = track->keys[i - 1], &b = track->keys[i];
        const float dx = b.value.x - a.value.x, dy = b.value.y - a.value.y, dz = b.value.z - a.value.z;
        // The later key must lie strictly between the limits. Keys at 100 and 100.5 that are 30
        // units apart count as a cut; the same move spread over two frames does not.
        if (b.time > from && b.time < to && b.time - a.time < 1 && std::sqrt(dx * dx + dy * dy + dz * dz) > 20)
            ++cuts;
    }
    return cuts;
}

} // namespace

class kvShowTest : public kvSceneTest {
protected:
    void SetUp() override
    {
        kvSceneTest::SetUp();
        bytes.assign(kvShowContainer, kvShowContainer + kvShowContainer_size);
        root = kvLoad(bytes);
        // This must pass before the cast below. A fatal failure here skips the test body but still
        // runs TearDown, which is why TearDown checks root for null.
        ASSERT_TRUE(IsOf(root, kvClassScene));
        scene = static_cast<kvcScene*>(root);
        nodes = AllNodes(scene);
    }
    void TearDown() override
    {
        if (root)
            root->Release();
        kvSceneTest::TearDown();
    }

    std::vector<kvcObject*> Objects() const
    {
        std::vector<kvcObject*> out;
        for (kvcNode* node : nodes)
            if (IsOf(node, kvClassObject))
                out.push_back(static_cast<kvcObject*>(node));
        return out;
    }
    std::vector<kvcMaterialStandard*> Materials() const
    {
        // The set keeps a material shared by several objects from being visited twice. Its order
        // follows addresses, so tests must not depend on which material comes first.
        std::set<kvcMaterialStandard*> out;
        for (kvcObject* object : Objects())
            for (int32_t i = 0; i < object->MaterialCount(); ++i)
                if (auto* m = kvAs<kvcMaterialStandard>(object->Material(i), kvClassMaterialStandard))
                    out.insert(m);
        return {out.begin(), out.end()};
    }

    kvBytes bytes;
    // Holds the reference that TearDown releases; scene is the same object under its own type and
    // must not be released again.
    kvcReference* root = nullptr;
    kvcScene* scene = nullptr;
    std::vector<kvcNode*> nodes;
};

TEST_F(kvShowTest, DriverFindsItsClockAndBothCamerasWithCutsInEachSpan)
{
    // Loading and saving must give back the container byte for byte, so a field lost or reordered
    // on either side shows up here.
    EXPECT_EQ(kvSave(scene), bytes);
    ASSERT_GE(scene->clocks.Count(), 1);
    const kvcClock* clock = scene->clocks[0];
    EXPECT_EQ(clock->start, 0);
    // 1500 frames at 30 a second last 50 seconds, which is when the song test expects position 10
    // to begin.
    EXPECT_EQ(clock->end, 1500);
    EXPECT_EQ(clock->framesPerSecond, 30);
    auto* first = kvAs<kvcCamera>(scene->FindNode("NEW CAMERA 1"), kvClassCamera);
    auto* second = kvAs<kvcCamera>(scene->FindNode("NEW CAMERA 2"), kvClassCamera);
    ASSERT_TRUE(first && second);
    // The spans meet at frame 360, or 12 seconds, where the show changes cameras. Each camera is
    // checked only over the frames it is used for.
    EXPECT_GE(Cuts(first, 0, 360), 1);
    EXPECT_GE(Cuts(second, 360, 1500), 1);
}

// Every linear track is sampled from frame 0 up to the clock's end, which its keys must
// cover (the engine's tracks carry one key beyond the end).
TEST_F(kvShowTest, EveryTrackCoversTheWholeClock)
{
    int tracks = 0;
    for (kvcNode* node : nodes) {
        const auto* control = kvAs<kvcPosRotScl>(node->GetController(), kvClassPosRotScl);
        if (!control)
            continue;
        for (const kvcKeys* track : {control->GetPosition(), control->GetRotation(), control->GetScale()}) {
            // A controller must hold all three tracks, even where a track is not linear and its
            // span is skipped below.
            ASSERT_NE(track, nullptr) << node->GetName();
            float firstKey, lastKey;
            if (!LinearSpan(track, firstKey, lastKey))
                continue;
            ++tracks;
            EXPECT_LE(firstKey, 0) << node->GetName();
            EXPECT_GT(lastKey, 1500) << node->GetName();
        }
    }
    EXPECT_GT(tracks, 0);
}

TEST_F(kvShowTest, TexturesAreStoredInEveryImageFormatAndDecode)
{
    std::set<std::string> formats;
    std::set<uint32_t> compressed;
    bool mipChain = false, runLength = false;
    // Textures can share a bitmap, so the set makes sure each image is decoded once.
    std::set<kvcBitmap*> bitmaps;
    for (kvcMaterialStandard* material : Materials())
        for (kvcBaseTexture* texture : material->textures)
            if (auto* t = kvAs<kvcTexture>(texture, kvClassTexture); t && t->bitmap)
                bitmaps.insert(t->bitmap);
    for (kvcBitmap* bitmap : bitmaps) {
        SCOPED_TRACE(bitmap->GetName());
        const std::string format = Extension(bitmap);
        formats.insert(format);
        // The header offsets read below make sense only while bytes still holds the encoded image
        // file.
        ASSERT_TRUE(bitmap->flags & kvBitmapEncoded);
        const kvByteArray& file = bitmap->bytes;
        // A DDS file starts with a 4-byte magic and a 124-byte header, hence 128. The mipmap count
        // sits at byte 28 and the four-character compression code at byte 84.
        if (format == "dds" && file.count >= 128) {
            compressed.insert(U32At(file, 84));
            mipChain |= U32At(file, 28) > 1;
        }
        // Byte 2 of the 18-byte TGA header is the image type, where 10 means run-length encoded
        // true colour.
        if (format == "tga" && file.count >= 18)
            runLength |= file.data[2] == 10;
        EXPECT_GT(bitmap->DecodeImage(), 0);
    }
    // The sets must be equal, so an extra format or a bitmap without an extension fails just as a
    // missing format does.
    EXPECT_EQ(formats, (std::set<std::string>{"bmp", "dds", "jpg", "png", "tga"}));
    EXPECT_TRUE(compressed.count(MakeTag("DXT1")) && compressed.count(MakeTag("DXT5")));
    EXPECT_TRUE(mipChain);
    EXPECT_TRUE(runLength);
}

TEST_F(kvShowTest, MaterialsBlendAndAlphaTestTexturedSurfaces)
{
    bool blended = false, tested = false;
    for (kvcMaterialStandard* material : Materials()) {
        const bool textured = material->FindMap(kvMapDiffuse) >= 0;
        blended |= textured && (material->flags & kvMaterialBlend);
        // Blended materials are left out so that at least one surface relies on the alpha test
        // alone.
        tested |= textured && (material->flags & kvMaterialAlphaTest) && !(material->flags & kvMaterialBlend);
    }
    EXPECT_TRUE(blended);
    EXPECT_TRUE(tested);
}

TEST_F(kvShowTest, AnimatedLightsOfEveryKindSkinLinesAndText)
{
    std::set<uint32_t> lights;
    const kvcSkin* skin = nullptr;
    int lineObjects = 0;
    for (kvcNode* node : nodes) {
        // The exact class id is recorded, not the base light class, so the set can tell the three
        // kinds apart.
        const uint32_t id = node->GetClass()->id;
        if (IsOf(node, kvClassLight) && Animated(node))
            lights.insert(id);
        if (IsOf(node, kvClassSkin))
            skin = static_cast<const kvcSkin*>(node);
        if (IsOf(node, kvClassLines))
            lineObjects += static_cast<kvcLines*>(node)->blocks.next != nullptr;
    }
    EXPECT_EQ(lights, (std::set<uint32_t>{kvClassLightDirectional, kvClassLightOmni, kvClassLightSpot}));
    ASSERT_NE(skin, nullptr);
    const auto* mesh = kvAs<kvcMeshSkinEx>(skin->GetMesh(), kvClassMeshSkinEx);
    ASSERT_NE(mesh, nullptr);
    EXPECT_GE(skin->bones.Count(), 4);
    // There must be one matrix for each bone of the skin.
    EXPECT_EQ(mesh->boneMatrices.count, skin->bones.Count());
    EXPECT_GT(mesh->UsableInfluences(), 0);
    int animatedBones = 0;
    for (const kvcNode* bone : skin->bones)
        animatedBones += Animated(bone);
    EXPECT_GE(animatedBones, 4);
    EXPECT_GT(lineObjects, 0);

    const kvcFrameText* text = nullptr;
    for (kvcFrame* frame : scene->frames)
        if (IsOf(frame, kvClassFrameText))
            text = static_cast<const kvcFrameText*>(frame);
    ASSERT_NE(text, nullptr);
    const kvcTextureFont* font = text->Font();
    ASSERT_NE(font, nullptr);
    ASSERT_GT(text->lines.count, 0);
    // Each character of the first line must have a glyph in the text's own font; later lines are
    // not looked at.
    for (uint16_t glyph : text->lines[0].characters)
        EXPECT_NE(font->Glyph(glyph), nullptr);
}

TEST_F(kvShowTest, MultiAnimationAndSubSectors)
{
    const kvcMultiAnim* clips = nullptr;
    for (kvcReference* link : scene->links)
        if (IsOf(link, kvClassMultiAnim))
            clips = static_cast<const kvcMultiAnim*>(link);
    ASSERT_NE(clips, nullptr);
    EXPECT_GE(clips->clips.count, 2);
    for (const kvcMultiAnim::Clip& clip : clips->clips) {
        // Every clip needs one position entry and one rotation entry for each node the animation
        // drives.
        EXPECT_EQ(clip.positions.Count(), clips->nodes.Count());
        EXPECT_EQ(clip.rotations.Count(), clips->nodes.Count());
    }
    ASSERT_GE(scene->subSectors.Count(), 1);
    for (kvcReference* sector : scene->subSectors)
        EXPECT_TRUE(IsOf(sector, kvClassSector));
}
