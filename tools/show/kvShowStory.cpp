/*
 * Builds the whole scene of a song-driven show in memory: textures, materials, objects, lights,
 * cameras, overlays and their animation, timed by the song's section starts and drum hits.
 * kvBuildShow hands the song and the font to a builder, whose Build runs the Add methods in a
 * fixed order. Results pass between them through fields, such as the textures, the tower tops and
 * the tentacle bones, so a step moved ahead of its supplier finds a null pointer or an empty list.
 * Motion is written as functions of the frame number and sampled into keys, with extra key times
 * around hits and cuts.
 */
#include "kvShowStory.h"

#include "kvClassTable.h"
#include "kvSceneBuild.h"
#include "kvShowImage.h"
#include "kvShowMesh.h"
#include "kvShowPaint.h"
#include "kvShowTracks.h"
#include "kvcBitmap.h"
#include "kvcCamera.h"
#include "kvcClock.h"
#include "kvcFrameText.h"
#include "kvcLight.h"
#include "kvcLines.h"
#include "kvcMaterialStandard.h"
#include "kvcMultiAnim.h"
#include "kvcObject.h"
#include "kvcPostFeedback.h"
#include "kvcPostGlow.h"
#include "kvcPosRotScl.h"
#include "kvcScene.h"
#include "kvcSector.h"
#include "kvcSkin.h"
#include "kvcTexture.h"
#include "kvcTextureFont.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The song's sections, by their place in the arrangement.
enum kvSection : size_t {
    // The values index kvShowSong::sections, so they must follow the arrangement's order. A
    // shorter song does not fail here: Section returns restart beyond its list, so with ten
    // entries S(kvFinalHit) is the restart frame, and with fewer several names share that frame
    // and the spans between them shrink to nothing.
    kvIntroA = 0,
    kvIntroB = 1,
    kvDrop = 2,
    kvAnswer = 3,
    kvBreakdown = 4,
    kvBuild = 5,
    kvClimaxA = 6,
    kvClimaxB = 7,
    kvClimaxC = 8,
    kvLastPhrase = 9,
    kvFinalHit = 10,
};

// This frame is fixed, while S(kvDrop) is read from the song. The first camera's last shot ends
// here and the second camera's first shot starts at the drop, so a song whose drop moves needs
// this value moved too.
constexpr float kvSecondCamera = 360; // the driver switches cameras here
constexpr float kvDropHeight = 70;    // where the drop hovers once it has fallen
constexpr float kvTowerRadius = 470;
constexpr int kvTowerCount = 14;
constexpr int kvCrystalRings = 5;
// The bone count and the segment length feed both the bone chains in AddRig and the tentacle mesh
// in Build. The skin's bind positions match the bones only while both places use the same pair.
constexpr int kvTentacleBones = 4;
constexpr float kvTentacleSegment = 24;
constexpr float kvFlashLengths[3] = {3, 6, 11}; // frames each of a crash's three flash plates lasts

// Composes scale, then rotation, then translation. The rotation's first three rows are the images
// of the object's own axes, so scaling row 0 by s.x, row 1 by s.y and row 2 by s.z stretches the
// object along its own axes before it is turned; the position in elements 12 to 14 stays unscaled.
kvMatrix Pose(kvVec3 p, kvQuat q, kvVec3 s)
{
    kvMatrix m = kvIdentityMatrix;
    MatrixFromQuat(m, q);
    for (int c = 0; c < 3; ++c) {
        m.m[c] *= s.x;
        m.m[4 + c] *= s.y;
        m.m[8 + c] *= s.z;
    }
    m.m[12] = p.x, m.m[13] = p.y, m.m[14] = p.z;
    return m;
}

// Deterministic pseudo-random numbers in [0, 1).
struct kvDice {
    // The seed fixes the whole sequence, so a given seed gives the same layout on every run.
    // Adding, removing or reordering a call to Next changes every later number of that dice.
    uint32_t state;
    float Next()
    {
        // The 32-bit product wraps by design. Seed 7 gives 1025555898 as its first state.
        state = state * 1664525u + 1013904223u;
        // The low eight bits are dropped, and the 24 that remain fit a float exactly, so the
        // largest result stays below 1. State 1025555898 gives 4006077 / 16777216, about 0.239.
        return float(state >> 8) / 16777216.0f;
    }
};

// Packs a colour as alpha, red, green, blue from the highest byte down. Channels are clamped to
// 0..1 and truncated, not rounded: (0.25, 0.75, 1, 1) becomes 63, 191, 255 under alpha 255, which
// is 0xFF3FBFFF.
uint32_t Packed(float r, float g, float b, float a)
{
    auto byte = [](float v) { return uint32_t(v <= 0 ? 0 : v >= 1 ? 255 : v * 255); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Lives for one Build call. The fields fill up as the steps run, and the sampled functions often
// capture this or local lists by reference, so they must be evaluated while the method that wrote
// them is still running.
class kvShowBuilder {
public:
    // Keeps references, not copies: song and font must outlive the builder.
    kvShowBuilder(const kvShowSong& s, const kvShowFont& f) : song(s), font(f) {}
    kvcScene* Build();

private:
    // Gives the frame at which a section starts; positions past the last one give the restart
    // frame.
    float S(size_t p) const { return song.Section(p); }

    kvcTexture* Texture(const char* name, const kvFileBytes& file);
    kvcMaterialStandard* Material(const char* name, kvColor ambient, kvColor diffuse, kvcBaseTexture* texture);
    kvcObject* Object(const char* name, kvcNode* parent, kvcMesh* mesh, kvcMaterial* material);
    kvcNode* Group(const char* name, kvcNode* parent);
    void Animate(kvcNode* node, kvcKeys* position, kvcKeys* rotation, kvcKeys* scale);

    void MakeLooks();
    void AddSky();
    void AddFloor();
    void AddTowers();
    void AddCrystals();
    void AddRig();
    void AddDrop();
    void AddWaves();
    void AddGlimmer();
    void AddLights();
    void AddCameras();
    void AddLines();
    void AddPostProcesses();
    void AddSignature();
    void AddMultiAnimation();

    kvcCamera* Camera(const char* name);
    void AddFlashes(kvcCamera* camera);
    void AddText(kvcCamera* camera, const char* name, const std::string& text, float scale, kvcMaterial* material,
                 kvVec3 at, float in, float out);
    // The visible scale of something that pops in at `in` and collapses at `out`.
    float PopScale(float t, float in, float out) const;
    kvVec3 DropCentre(float t) const;

    const kvShowSong& song;
    const kvShowFont& font;
    kvcScene* scene = nullptr;
    kvcClock* clock = nullptr;
    kvcKeys* one = nullptr;   // unit scale
    kvcKeys* still = nullptr; // no rotation
    kvcKeys* origin = nullptr;
    kvcNode* rig = nullptr;
    kvcNode* drop = nullptr;
    // Filled by AddTowers in tower order; AddLights stands its searchlights on two entries and
    // AddLines ties its beams to all of them.
    std::vector<kvVec3> towerTops;
    // One chain per tentacle, listed from root to tip. Build binds the skins to them in this
    // order, and AddMultiAnimation reads chains 0 and 2.
    std::vector<std::vector<kvcNode*>> tentacleBones;
    kvcKeys* flashScale[3] = {};
    // Made for the first camera that gets flashes and shared by the next one, so the plates of
    // both cameras follow the same tracks.
    kvcPosRotScl* flashControl[3] = {};

    kvcTexture* floorTexture = nullptr;
    kvcTexture* glassTexture = nullptr;
    kvcTexture* glowTexture = nullptr;
    kvcTexture* gratingTexture = nullptr;
    kvcTexture* skyTexture = nullptr;
    kvcTexture* panelTexture = nullptr;
    kvcTexture* iceTexture = nullptr;
    kvcTextureFont* fontTexture = nullptr;
    kvcMaterialStandard* textWhite = nullptr;
    kvcMaterialStandard* textGold = nullptr;
};

// Wraps a complete encoded image file in a bitmap and the bitmap in a texture. The bitmap keeps
// the file name and the texture drops everything from the first dot, so "floor.bmp" yields a
// texture named "floor"; a name without a dot is kept whole.
kvcTexture* kvShowBuilder::Texture(const char* name, const kvFileBytes& file)
{
    auto* bitmap = static_cast<kvcBitmap*>(CreateObject(kvClassBitmap));
    bitmap->SetName(name);
    // The bytes are a whole image file with its header, not raw pixels, and this flag marks them
    // as such.
    bitmap->flags = kvBitmapEncoded;
    bitmap->bytes.AppendBytes(file.data(), int32_t(file.size()));
    auto* texture = static_cast<kvcTexture*>(CreateObject(kvClassTexture));
    std::string textureName = name;
    texture->SetName(textureName.substr(0, textureName.find('.')).c_str());
    texture->SetBitmap(bitmap);
    return texture;
}

kvcMaterialStandard* kvShowBuilder::Material(const char* name, kvColor ambient, kvColor diffuse,
                                             kvcBaseTexture* texture)
{
    auto* material = static_cast<kvcMaterialStandard*>(CreateObject(kvClassMaterialStandard));
    material->SetName(name);
    material->ambient = ambient;
    material->diffuse = diffuse;
    if (texture) {
        // The map entry and the texture are added together so that both lists stay in step. A null
        // texture adds to neither, which is how the flash plates get their plain colour. The
        // coordinates come from the channel the mesh builders write.
        material->maps.Add({kvMapDiffuse, kvShowUvChannel});
        material->textures.Append(texture);
    }
    return material;
}

// Blended over what is behind, two-sided; texels all but transparent are dropped, so that
// they leave the depth buffer alone.
kvcMaterialStandard* Blended(kvcMaterialStandard* material, kvBlend destination)
{
    // The flags are added to those already set, and the same material is handed back, so that the
    // call can be wrapped around Material.
    material->flags |= kvMaterialBlend | kvMaterialAlphaTest | kvMaterialTwoSided;
    material->sourceBlend = kvBlendSrcAlpha;
    material->destinationBlend = destination;
    // About 5 of 255: enough to drop the empty surroundings of a glow or a letter while keeping
    // its faint edge.
    material->alphaReference = 0.02f;
    return material;
}

// A glow adds its colour, weighted by the texture's alpha.
kvcMaterialStandard* Additive(kvcMaterialStandard* material)
{
    return Blended(material, kvBlendOne);
}

// Mixes by alpha: a texel with alpha 0.25 contributes a quarter of its colour and leaves three
// quarters of what is behind it.
kvcMaterialStandard* Translucent(kvcMaterialStandard* material)
{
    return Blended(material, kvBlendInvSrcAlpha);
}

kvcObject* kvShowBuilder::Object(const char* name, kvcNode* parent, kvcMesh* mesh, kvcMaterial* material)
{
    auto* object = kvAddNodeOf<kvcObject>(kvClassObject, name, parent);
    object->SetMesh(mesh);
    object->AddMaterial(material);
    return object;
}

kvcNode* kvShowBuilder::Group(const char* name, kvcNode* parent)
{
    return kvAddNode(kvClassNode, name, parent);
}

// A null track is replaced by the shared constant one, so leaving out the position puts the node
// at its parent's origin, not at the place its local matrix held. A node that must stand elsewhere
// needs a position track even if it never moves.
void kvShowBuilder::Animate(kvcNode* node, kvcKeys* position, kvcKeys* rotation, kvcKeys* scale)
{
    kvMakePosRotScl(clock, position ? position : origin, rotation ? rotation : still, scale ? scale : one, node);
}

void kvShowBuilder::MakeLooks()
{
    // Block-compressed textures cost the software rasteriser most per pixel: they go on
    // the smaller surfaces, the plain files on the plain and the sky.
    floorTexture = Texture("floor.bmp", kvEncodeBmp(kvPaintFloor(256)));
    glassTexture = Texture("glass.dds", kvEncodeDds(kvPaintGlass(128), kvDxtKind::Dxt5));
    // The glow shape lies in the alpha channel, so this file is written with alpha; the opaque ice
    // below goes without it.
    glowTexture = Texture("glow.tga", kvEncodeTga(kvPaintGlow(64), true));
    iceTexture = Texture("ice.tga", kvEncodeTga(kvPaintIce(64), false));
    gratingTexture = Texture("grating.png", kvEncodePng(kvPaintGrating(128)));
    skyTexture = Texture("sky.jpg", kvEncodeJpeg(kvPaintSky(256), 90));
    panelTexture = Texture("panels.dds", kvEncodeDds(kvPaintPanels(128), kvDxtKind::Dxt1));

    fontTexture = static_cast<kvcTextureFont*>(CreateObject(kvClassTextureFont));
    // This texture serves only to wrap the encoded atlas in a bitmap, which the font texture then
    // takes over.
    kvcTexture* atlas = Texture("font.png", kvEncodePng(font.atlas));
    fontTexture->SetName("font");
    fontTexture->SetBitmap(atlas->bitmap);
    // The wrapper was created with a count of 0. Raising it to 1 and releasing it destroys the
    // wrapper, while the bitmap lives on through the font texture, so this has to come after
    // SetBitmap.
    atlas->AddRef();
    atlas->Release();
    for (const kvGlyph& g : font.glyphs)
        fontTexture->glyphs.Add(g);
    // The codes are added in the font's own order, as the glyphs were, so that the two lists keep
    // the correspondence they had in the font.
    for (uint16_t code : font.codes)
        fontTexture->characterSet.Add(code);
    fontTexture->top = font.top;
    fontTexture->bottom = font.bottom;
    fontTexture->centre = font.centre;
    // The conversion drops any fraction of the font's height.
    fontTexture->height = uint32_t(font.top - font.bottom);
    // Ambient white with black diffuse means that no lamp changes the letters: they show at full
    // colour under the scene's ambient of 1 and dim with it. The sky and the glows are set up the
    // same way.
    textWhite = Translucent(Material("TEXT WHITE", {1, 1, 1, 1}, {0, 0, 0, 1}, fontTexture));
    textGold = Translucent(Material("TEXT GOLD", {1, 0.78f, 0.45f, 1}, {0, 0, 0, 1}, fontTexture));
}

void kvShowBuilder::AddSky()
{
    // The texture alone makes the picture: lights add nothing to a black diffuse, so the moon
    // leaves no shading on the dome.
    kvcMaterialStandard* sky = Material("SKY", {1, 1, 1, 1}, {0, 0, 0, 1}, skyTexture);
    kvcObject* dome = Object("SKY", scene, kvMakeSkyDome(2500, 32, 16), sky);
    // The sky turns slowly, so that even a still camera sees the night move.
    Animate(dome, nullptr, kvSampleRotations(kvKeyTimes(50), [](float t) { return Turn({0, 1, 0}, t * 0.0004f); }),
            nullptr);
}

void kvShowBuilder::AddFloor()
{
    kvcMaterialStandard* stone = Material("FLOOR", {0.5f, 0.55f, 0.75f, 1}, {0.4f, 0.4f, 0.5f, 0.3f}, floorTexture);
    stone->specular = {0.6f, 0.7f, 1, 60};
    // The plain reaches 720 units from the centre, past the tower circle at 470 and the widest
    // camera circle at 600. Each of its 40 cells is 36 units wide, and the texture repeats every
    // 45.
    Object("FLOOR", scene, kvMakeFloor(720, 40, 32), stone);
}

void kvShowBuilder::AddTowers()
{
    kvcNode* towers = Group("TOWERS", scene);
    kvcMaterialStandard* metal = Material("TOWER", {0.35f, 0.35f, 0.45f, 1}, {0.9f, 0.85f, 0.9f, 1}, panelTexture);
    kvcMaterialStandard* beacon = Additive(Material("BEACON", {1, 0.45f, 0.85f, 1}, {0, 0, 0, 1}, glowTexture));
    // One shaft and one star mesh serve every tower; the differences lie in the matrices and
    // tracks.
    kvcMeshEx* shaft = kvMakeCrystal(6, 14, 1, 10);
    kvcMeshEx* star = kvMakeStar(26);
    // The beacons flare on the snare from the drop on.
    const std::vector<float> snares = song.Between(song.snares, S(kvDrop), S(kvFinalHit));
    // One scale track is shared by all the beacons. They grow in from the second intro section to
    // the drop, then rest at 0.6 and swell on each snare. The function reads the local snare list
    // by reference, so it is good only inside this method.
    kvcKeys* flare = kvSamplePositions(kvKeyTimes(15).Hits(snares, {2, 5, 10, 16}), [&](float t) {
        const float on = kvWindow(t, S(kvIntroB), S(kvDrop));
        const float s = on * (0.6f + 0.9f * kvLastHit(snares, t, 5));
        return kvVec3{s, s, s};
    });
    kvDice dice{7};
    for (int i = 0; i < kvTowerCount; ++i) {
        // The half step puts the first tower at about 12.9 degrees, with the others 25.7 degrees
        // apart, so none stands on the x axis.
        const float a = 2 * kvPi * (float(i) + 0.5f) / float(kvTowerCount);
        // One draw per tower, giving heights from 110 up to 220. With seed 7 the first draw is
        // about 0.239 and the first height about 136.
        const float h = 110 + 110 * dice.Next();
        const kvVec3 at = {kvTowerRadius * std::cos(a), 0, kvTowerRadius * std::sin(a)};
        char name[32];
        std::snprintf(name, sizeof name, "TOWER %02d", i + 1);
        kvcObject* tower = Object(name, towers, shaft, metal);
        tower->local = Pose(at, Turn({0, 1, 0}, a), {1, h, 1});
        // The entry's index must equal the tower's: the searchlights pick entries 0 and 7, and the
        // beams join each entry to the next.
        towerTops.push_back(at + kvVec3{0, h + 14, 0});
        std::snprintf(name, sizeof name, "BEACON %02d", i + 1);
        Animate(Object(name, towers, star, beacon), kvMakeConstantPoint(towerTops.back()), nullptr, flare);
    }
}

void kvShowBuilder::AddCrystals()
{
    kvcNode* field = Group("CRYSTALS", scene);
    kvcMeshEx* shapes[3] = {kvMakeCrystal(6, 5, 22, 9), kvMakeCrystal(5, 7, 14, 11), kvMakeCrystal(4, 4, 30, 7)};
    kvcMaterialStandard* looks[3] = {
        Material("CRYSTAL CYAN", {0.35f, 0.75f, 1, 1}, {0.35f, 0.4f, 0.5f, 1}, iceTexture),
        Material("CRYSTAL VIOLET", {0.75f, 0.45f, 1, 1}, {0.4f, 0.3f, 0.5f, 1}, iceTexture),
        Material("CRYSTAL AMBER", {1, 0.7f, 0.35f, 1}, {0.5f, 0.4f, 0.3f, 1}, iceTexture)};
    const std::vector<float> kicks = song.Between(song.kicks, S(kvDrop), S(kvFinalHit));
    kvcNode* rings[kvCrystalRings];
    // The crystals hang under five group nodes, one for each distance band. Animating a group's
    // vertical scale moves its whole band, so no crystal needs a controller of its own.
    for (int k = 0; k < kvCrystalRings; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "CRYSTAL RING %d", k + 1);
        rings[k] = Group(name, field);
        // The ring grows out of the plain just after the drop, the outer rings later;
        // each kick runs through the rings as a wave.
        const float delay = 1.5f * float(k);
        // Each ring gets its own copy of the kicks, later by 1.5 frames per ring. A kick at frame
        // 400 reaches the first ring at 400 and the fifth at 406.
        std::vector<float> wave;
        for (float kick : kicks)
            wave.push_back(kick + delay);
        const float grow = S(kvDrop) + 3 * float(k);
        // Only y changes, so the crystals rise from flat stubs at 4 percent of their height
        // without moving sideways. A kick multiplies the height already reached, so a ring that is
        // still low jumps only a little.
        Animate(rings[k], nullptr, nullptr,
                kvSamplePositions(kvKeyTimes(15).Hits(wave, {2, 4, 8, 14}).Jumps({grow}), [=](float t) {
                    const float up = t < grow ? 0.04f : 0.04f + 0.96f * kvWindow(t, grow, grow + 20);
                    return kvVec3{1, up * (1 + 0.35f * kvLastHit(wave, t, 4)), 1};
                }));
    }
    kvDice dice{2026};
    constexpr int count = 140;
    for (int i = 0; i < count; ++i) {
        // The square root puts more crystals towards the rim, where the ground is wider. Crystal 0
        // lands at about 92 units and crystal 139 at about 364, so the middle stays free for the
        // drop.
        const float r = 75 + 290 * std::sqrt((float(i) + 0.5f) / float(count));
        // Each crystal is turned about 137.5 degrees from the one before, so that crystals at
        // similar distances are spread around the centre instead of lining up in spokes.
        const float a = float(i) * 2.3999632f;
        // Maps the distance to a ring from 0 to 4. The factor 0.999 keeps even r = 365 inside the
        // array: it gives 4.995 and so ring 4, where a plain 5 would be out of range. Crystal 20,
        // at about 186 units, gives 1.91 and so ring 1.
        const int ring = int((r - 75) / 290 * kvCrystalRings * 0.999f);
        char name[32];
        std::snprintf(name, sizeof name, "CRYSTAL %03d", i + 1);
        // The shape changes with every crystal, the colour with every third one and with the ring,
        // so the same shape does not keep the same colour. Crystal 20 in ring 1 gets shape 2 and
        // look (6 + 1) % 3 = 1.
        kvcObject* crystal = Object(name, rings[ring], shapes[i % 3], looks[(i / 3 + ring) % 3]);
        // The random part grows with the distance: at the rim the factor is 1.5 and the size stays
        // below 2.05, while for crystal 0 it is about 0.75 and the size stays below 1.38.
        const float size = 0.7f + 0.9f * dice.Next() * (0.5f + r / 365);
        // Upright: their sides face the horizon, which no light of the final picture reaches.
        crystal->local = Pose({r * std::cos(a), 0, r * std::sin(a)}, Turn({0, 1, 0}, dice.Next() * 6.28f),
                              {size, size, size});
    }
}

// Four tentacles around the drop: their bones are plain nodes kept in a sector of their
// own (updated, never drawn), ahead of the skins in the tree.
void kvShowBuilder::AddRig()
{
    rig = kvAddNode(kvClassSector, "RIG", scene);
    // The rig is appended to the scene's sectors as well as being a child in its tree.
    scene->subSectors.Append(rig);
    constexpr int bones = kvTentacleBones;
    constexpr float length = kvTentacleSegment;
    kvcKeys* segment = kvMakeConstantPoint({0, length, 0});
    // They rise after the drop and are gone with the last hit: bent, they would face the
    // lights of the final picture.
    const float rise = S(kvDrop) + 10, gone = S(kvFinalHit);
    // The scale never starts from zero: at 0.02 the 96 unit chain is 1.92 high, and from a root at
    // y = -4 its tip ends at -2.08, still under the plain. At the last hit the scale breaks
    // straight to 0, and Jumps marks that frame so that the keys do not fade into it.
    kvcKeys* grow = kvSamplePositions(kvKeyTimes(10).Jumps({gone}), [=](float t) {
        const float s = t >= gone ? 0 : 0.02f + 0.98f * kvWindow(t, rise, rise + 45);
        return kvVec3{s, s, s};
    });
    for (int n = 0; n < 4; ++n) {
        // The roots stand at 45, 135, 225 and 315 degrees, 150 units from the centre.
        const float a = kvPi / 4 + kvPi / 2 * float(n);
        char name[32];
        std::snprintf(name, sizeof name, "TENTACLE ROOT %d", n + 1);
        kvcNode* root = Group(name, rig);
        kvMakePosRotScl(clock, kvMakeConstantPoint({150 * std::cos(a), -4, 150 * std::sin(a)}),
                        kvMakeConstantQuat(Turn({0, 1, 0}, -a)), grow, root);
        std::vector<kvcNode*> chain;
        kvcNode* parent = root;
        for (int b = 0; b < bones; ++b) {
            std::snprintf(name, sizeof name, "TENTACLE %d BONE %d", n + 1, b + 1);
            kvcNode* bone = Group(name, parent);
            // The offset between tentacles keeps them from swaying alike, and the smaller one
            // between bones makes the bend travel along the chain.
            const float phase = float(n) * 1.7f + float(b) * 0.55f;
            // The sway grows from 0.16 at the first bone to 0.40 at the fourth, and each bone adds
            // to the bend of its parents, so the tips swing widest.
            const float amount = 0.16f + 0.08f * float(b);
            // The first bone sits on the root and each other one a segment above its parent, as
            // the mesh's bind positions expect. Sine and cosine at different speeds about two axes
            // keep the tip from retracing one simple arc.
            Animate(bone, b == 0 ? origin : segment, kvSampleRotations(kvKeyTimes(3), [=, this](float t) {
                        // Calm in the breakdown, wild in the climax.
                        const float energy = 0.6f + 0.8f * kvWindow(t, S(kvBuild), S(kvClimaxA));
                        const float s = t / 30 * (1.3f + 0.6f * energy);
                        return Then(Turn({0, 0, 1}, amount * energy * std::sin(s * 2.1f + phase)),
                                    Turn({1, 0, 0}, amount * energy * std::cos(s * 1.4f + phase * 0.7f)));
                    }),
                    nullptr);
            chain.push_back(bone);
            parent = bone;
        }
        tentacleBones.push_back(chain);
    }
}

// Height of the drop at frame t. AddDrop, the light that travels with it and the cage all ask
// here, so they stay together. The pieces meet without a step: 250 where the fall begins, provided
// kvWindow has reached 1 there, and kvDropHeight at the drop, where the sine starts from 0.
kvVec3 kvShowBuilder::DropCentre(float t) const
{
    // High in the sky through the intro, falling onto the plain on the drop.
    const float fall = S(kvDrop) - 16;
    float y = kvDropHeight;
    if (t < fall)
        y = 380 - 130 * kvWindow(t, S(kvIntroB), fall);
    else if (t < S(kvDrop))
        y = 250 - (250 - kvDropHeight) * std::pow((t - fall) / 16, 2.0f);
    else
        y = kvDropHeight + 6 * std::sin((t - S(kvDrop)) / 40);
    return {0, y, 0};
}

void kvShowBuilder::AddDrop()
{
    drop = Group("DROP", scene);
    Animate(drop, kvSamplePositions(kvKeyTimes(2), [this](float t) { return DropCentre(t); }),
            kvSampleRotations(kvKeyTimes(5), [](float t) { return Turn({0, 1, 0}, t * 0.01f); }), nullptr);
    // The gyroscope: three grated rings turning on their own axes, locked upright by the
    // last hit.
    kvcMaterialStandard* grate = Material("GRATING", {0.45f, 0.45f, 0.6f, 1}, {0.9f, 0.9f, 1, 1}, gratingTexture);
    // The holes are cut out by the alpha test without blending, so the rings still write depth.
    // They are two-sided because the far half of a band is seen from within.
    grate->flags |= kvMaterialAlphaTest | kvMaterialTwoSided;
    grate->alphaReference = 0.5f;
    const float spinUp = S(kvDrop);
    const float lock = S(kvFinalHit);
    const kvVec3 axes[3] = {{1, 0, 0}, {0, 0, 1}, Normalised({1, 0, 1})};
    for (int i = 0; i < 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "GYRO %d", i + 1);
        // Radii of 48, 58 and 68 with a half height of 4 let the rings tilt past each other: the
        // inner band reaches only about 48.2 from the centre. The glass also fits inside, as its
        // tip is 40 from the rings' centre at height 30.
        kvcObject* ring = Object(name, drop, kvMakeBand(48 + 10 * float(i), 4, 48, 12), grate);
        const kvVec3 axis = axes[i];
        const float rate = 0.012f + 0.006f * float(i);
        // The rings have scale 0 until the drop. The build factor multiplies all the time passed
        // since the drop, not just the current speed, so while it rises from 1 to 3.5 the rings
        // whirl up sharply; changing it shifts their whole later angle. At the lock the angle
        // breaks to none.
        Animate(ring, kvMakeConstantPoint({0, 30, 0}),
                kvSampleRotations(kvKeyTimes(2).Jumps({lock}), [=, this](float t) {
                    if (t >= lock)
                        return kvQuat{0, 0, 0, 1};
                    const float build = 1 + 2.5f * kvWindow(t, S(kvBuild), S(kvClimaxA));
                    const float spin = t < spinUp ? 0 : (t - spinUp) * rate * build;
                    return Then(Turn(axis, spin), Turn({0, 1, 0}, spin * 0.5f));
                }),
                kvSamplePositions(kvKeyTimes(30).Jumps({spinUp}), [=](float t) {
                    const float s = t < spinUp ? 0.0f : 0.3f + 0.7f * kvWindow(t, spinUp, spinUp + 30);
                    return kvVec3{s, s, s};
                }));
    }
    // The core glows through the glass, beating with the kick.
    kvcMaterialStandard* core = Additive(Material("CORE", {1, 0.75f, 0.45f, 1}, {0, 0, 0, 1}, glowTexture));
    kvcObject* heart = Object("CORE", drop, kvMakeStar(14), core);
    const std::vector<float>& kicks = song.kicks;
    Animate(heart, kvMakeConstantPoint({0, 28, 0}), nullptr,
            kvSamplePositions(kvKeyTimes(10).Hits(kicks, {2, 4, 8}), [&](float t) {
                const float s = 0.8f + 0.5f * kvLastHit(kicks, t, 4);
                return kvVec3{s, s, s};
            }));
    // The glass adds its light to what is behind it instead of covering it, which is why the core
    // shows through.
    kvcMaterialStandard* glass = Additive(Material("GLASS", {0.55f, 0.75f, 1, 1}, {0, 0, 0, 1}, glassTexture));
    const std::vector<kvVec3> tear = {{0.01f, 0, 0},  {12, 2, 0},  {20, 8, 0},  {24, 17, 0}, {23, 26, 0},
                                      {19, 35, 0},    {13, 45, 0}, {7, 55, 0},  {3, 63, 0},  {0.01f, 70, 0}};
    // The profile ends at radius 0.01 instead of 0, so its first and last rings of vertices keep a
    // small width.
    Object("GLASS", drop, kvMakeLathe(tear, 24, 2), glass);
}

void kvShowBuilder::AddWaves()
{
    kvcNode* waves = Group("WAVES", scene);
    kvcMaterialStandard* ripple = Additive(Material("WAVE", {0.35f, 0.8f, 1, 1}, {0, 0, 0, 1}, glowTexture));
    kvcMeshEx* ring = kvMakeRing(40, 52, 64);
    // The kicks take the rings in turn; each spreads over the plain and is gone.
    constexpr int count = 4;
    constexpr float life = 26;
    const std::vector<float> kicks = song.Between(song.kicks, 0, S(kvFinalHit));
    // Deals the kicks out in turn: the first ring gets kicks 0, 4, 8 and so on. A ring is free
    // again after 26 frames; if its next kick comes sooner, the ring starts over from that kick.
    for (int i = 0; i < count; ++i) {
        std::vector<float> mine;
        for (size_t k = size_t(i); k < kicks.size(); k += count)
            mine.push_back(kicks[k]);
        std::vector<float> ends;
        for (float k : mine)
            ends.push_back(k + life);
        char name[32];
        std::snprintf(name, sizeof name, "WAVE %d", i + 1);
        kvcObject* wave = Object(name, waves, ring, ripple);
        // The ring lies 0.6 above the plain so that the two surfaces do not compete for the same
        // depth. Both the kicks and the ends have key times of their own, so the ring breaks to 0
        // at its widest instead of shrinking back.
        Animate(wave, kvMakeConstantPoint({0, 0.6f, 0}), nullptr,
                kvSamplePositions(kvKeyTimes(30).Hits(mine, {4, 8, 13, 19}).Jumps(ends), [=](float t) {
                    float last = -1;
                    // Keeps the last kick not later than t, which relies on the list being in time
                    // order. The value -1 stands for no kick yet, as frames start at 0.
                    for (float k : mine)
                        if (k <= t)
                            last = k;
                    if (last < 0 || t - last >= life)
                        return kvVec3{0, 0, 0};
                    // The square root makes the wave leap out and then slow down. The scale runs
                    // from 0.4 towards 7.4, so the outer edge goes from about 21 units to 385; a
                    // quarter of the way through its life it is already at 203.
                    const float s = 0.4f + 7 * std::sqrt((t - last) / life);
                    return kvVec3{s, 1, s};
                }));
    }
    // The drop's own wave: the whole plain at once.
    kvcObject* big = Object("DROP WAVE", waves, ring, ripple);
    const float hit = S(kvDrop);
    // It lies slightly higher than the kick rings, so that it does not share their depth. At scale
    // 15 its outer edge reaches 780 units, past the end of the plain.
    Animate(big, kvMakeConstantPoint({0, 0.8f, 0}), nullptr,
            kvSamplePositions(kvKeyTimes(30).Jumps({hit, hit + 45}).Hits({hit}, {5, 10, 20, 30}), [=](float t) {
                if (t < hit || t >= hit + 45)
                    return kvVec3{0, 0, 0};
                const float s = 1 + 14 * std::sqrt((t - hit) / 45);
                return kvVec3{s, 1, s};
            }));
}

void kvShowBuilder::AddGlimmer()
{
    kvcMaterialStandard* spark = Additive(Material("GLIMMER", {0.9f, 0.85f, 1, 1}, {0, 0, 0, 1}, glowTexture));
    kvcMeshEx* star = kvMakeStar(5);
    kvDice dice{99};
    // Every swirl breathes on the hi-hats.
    const std::vector<float> hats = song.Between(song.hats, 0, S(kvFinalHit));
    // The scale acts about the swirl's centre, so it also pushes the sparks outward: at 6 percent
    // a spark 200 units out moves to 212.
    kvcKeys* shimmer = kvSamplePositions(kvKeyTimes(30).Hits(hats, {1.5f, 3}), [&](float t) {
        const float s = 1 + 0.06f * kvLastHit(hats, t, 1.5f);
        return kvVec3{s, s, s};
    });
    for (int g = 0; g < 8; ++g) {
        char name[32];
        std::snprintf(name, sizeof name, "GLIMMER %d", g + 1);
        kvcNode* swirl = Group(name, scene);
        // Neighbouring swirls turn opposite ways, each faster than the last, from 0.004 to 0.018
        // radians per frame. The sparks stand still inside their swirl, so eight tracks move all
        // 96 of them.
        const float rate = (g % 2 ? -1.0f : 1.0f) * (0.004f + 0.002f * float(g));
        Animate(swirl, nullptr, kvSampleRotations(kvKeyTimes(5), [=](float t) { return Turn({0, 1, 0}, t * rate); }),
                shimmer);
        for (int i = 0; i < 12; ++i) {
            std::snprintf(name, sizeof name, "SPARK %d-%02d", g + 1, i + 1);
            kvcObject* s = Object(name, swirl, star, spark);
            // The draws happen from left to right, distance, angle and then height, with the size
            // last; swapping them would rearrange the whole cloud.
            const float r = 40 + 160 * dice.Next(), a = dice.Next() * 6.28f, y = 15 + 170 * dice.Next();
            const float size = 0.5f + 1.1f * dice.Next();
            s->local = Pose({r * std::cos(a), y, r * std::sin(a)}, Turn({0, 1, 0}, a), {size, size, size});
        }
    }
}

void kvShowBuilder::AddLights()
{
    // From this frame on, each light below switches to its resting direction or place. Every track
    // names it as a jump, or the keys would swing the light across the picture on its way there.
    const float off = S(kvFinalHit);
    // Once the last hit has struck, every light turns from what the final picture shows
    // (the plain faces up, the lights shine up or from far below, what stands on the plain
    // faces the horizon and shines nothing back), so that the ambient fade alone takes the
    // picture to black.
    auto* moon = kvAddNodeOf<kvcLightDirectional>(kvClassLightDirectional, "MOON", scene);
    moon->colour = {0.3f, 0.38f, 0.6f, 1};
    Animate(moon, nullptr, kvSampleRotations(kvKeyTimes(10).Jumps({off}), [=](float t) {
                if (t >= off)
                    return LookAt({0, 0, 0}, {0, 1, 0.001f});
                const float a = t * 0.002f;
                // The moon circles slowly at a steady slope, 400 up for 300 across, which is about
                // 53 degrees above the horizon.
                return LookAt({300 * std::cos(a), 400, 300 * std::sin(a)}, {0, 0, 0});
            }),
            nullptr);
    auto* glimmer = kvAddNodeOf<kvcLightOmni>(kvClassLightOmni, "GLIMMER LIGHT", scene);
    glimmer->colour = {0.9f, 0.55f, 0.25f, 1};
    // The warm light travels with the drop, 30 units above its base, inside the glass and at the
    // centre of the rings.
    Animate(glimmer, kvSamplePositions(kvKeyTimes(2).Jumps({off}), [=, this](float t) {
                return t >= off ? kvVec3{0, -100000, 0} : DropCentre(t) + kvVec3{0, 30, 0};
            }),
            nullptr, nullptr);
    auto* ember = kvAddNodeOf<kvcLightOmni>(kvClassLightOmni, "EMBER", scene);
    ember->colour = {0.45f, 0.2f, 0.7f, 1};
    Animate(ember, kvSamplePositions(kvKeyTimes(3).Jumps({off}), [=](float t) {
                if (t >= off)
                    return kvVec3{0, -100000, 0};
                const float a = t * 0.013f;
                return kvVec3{260 * std::cos(a), 25 + 15 * std::sin(t * 0.05f), 260 * std::sin(a)};
            }),
            nullptr, nullptr);
    // Two searchlights on towers sweep the plain from the climax on.
    const kvColor beams[2] = {{1, 0.25f, 0.7f, 1}, {0.25f, 0.8f, 1, 1}};
    for (int i = 0; i < 2; ++i) {
        auto* spot = kvAddNodeOf<kvcLightSpot>(kvClassLightSpot, i ? "SEARCH B" : "SEARCH A", scene);
        spot->colour = beams[i];
        spot->cone[0] = 0.18f;
        spot->cone[1] = 0.42f;
        // Picks tower tops 0 and 7 of 14, which face each other across the plain. AddTowers must
        // have run before this.
        const kvVec3 at = towerTops[size_t(i * kvTowerCount / 2)];
        const float on = S(kvClimaxA);
        const float phase = float(i) * 2.2f;
        // Outside the climax the lamps point straight up. The small sideways 0.01 keeps the aim
        // from falling exactly on the vertical axis.
        kvMakePosRotScl(clock, kvMakeConstantPoint(at), kvSampleRotations(kvKeyTimes(2).Jumps({on, off}), [=](float t) {
                            if (t < on || t >= off)
                                return LookAt(at, at + kvVec3{0, 100, 0.01f});
                            const float a = (t - on) * 0.03f + phase;
                            // The two coordinates run at different speeds, so the beam's spot
                            // wanders over the plain instead of tracing one circle; the phase
                            // keeps the two lamps apart.
                            return LookAt(at, {180 * std::cos(a), 0, 180 * std::sin(a * 1.3f)});
                        }),
                        one, spot);
    }
}

// Grows to 1.15 in 5 frames, settles to 1 by frame 10 and shrinks to 0 over the last 6, with a
// small kick on each snare. Halfway through the rise, at 2.5 frames, the scale is 0.575. If the
// time is shorter than 16 frames the rise and the collapse overlap and their factors multiply, so
// the text never reaches its full size.
float kvShowBuilder::PopScale(float t, float in, float out) const
{
    if (t < in || t >= out)
        return 0;
    const float u = t - in;
    float s = u < 5 ? 1.15f * u / 5 : u < 10 ? 1.15f - 0.15f * (u - 5) / 5 : 1;
    if (out - t < 6)
        s *= (out - t) / 6;
    return s * (1 + 0.08f * kvLastHit(song.snares, t, 4));
}

void kvShowBuilder::AddText(kvcCamera* camera, const char* name, const std::string& text, float scale,
                            kvcMaterial* material, kvVec3 at, float in, float out)
{
    // Laid out 60 units before the lens, drawn 20 times nearer and smaller (the same
    // picture), so that nothing of the scene comes between the lens and the text.
    constexpr float nearer = 1.0f / 20;
    // The text is a child of the camera, so it stays fixed on the screen while the camera moves.
    kvcObject* line = Object(name, camera, kvMakeTextLine(font, text, scale * nearer), material);
    std::vector<float> snares = song.Between(song.snares, in, out);
    // Position and scale are both divided by 20, which leaves the perspective size unchanged. A
    // text at z = -60 starts 3 units from the lens and drifts to 2.8, still beyond the near plane
    // at 1. The extra scale keys fall on the bends of PopScale, at 5 and 10 frames and at the
    // start of the collapse.
    Animate(line, kvSamplePositions(kvKeyTimes(10), [=](float t) { return (at + kvVec3{0, 0, 4 * kvWindow(t, in, out)}) * nearer; }),
            nullptr,
            kvSamplePositions(kvKeyTimes(10).Jumps({in, out}).Hits({in}, {2, 5, 8, 10}).Hits(snares, {2, 4, 8})
                                  .Hits({out - 6}, {2, 4}),
                              [=, this](float t) {
                                  const float s = PopScale(t, in, out);
                                  return kvVec3{s, s, s};
                              }));
}

void kvShowBuilder::AddFlashes(kvcCamera* camera)
{
    // Three white plates over the lens, the longer ones dimmer: a flash that dies away on
    // every crash.
    const float levels[3] = {0.22f, 0.14f, 0.08f};
    // The plates add up: 0.22 + 0.14 + 0.08 = 0.44 for the first 3 frames, 0.22 up to frame 6 and
    // 0.08 up to frame 11.
    for (int i = 0; i < 3; ++i) {
        char name[40];
        // Skips the first four letters of the camera's name, so "NEW CAMERA 1" gives "FLASH 1
        // CAMERA 1". A camera passed here needs a name at least that long.
        std::snprintf(name, sizeof name, "FLASH %d %s", i + 1, camera->GetName() + 4);
        auto* plate = Material(name, {levels[i], levels[i], levels[i] * 1.1f, 1}, {0, 0, 0, 1}, nullptr);
        plate->flags |= kvMaterialBlend | kvMaterialTwoSided;
        plate->sourceBlend = plate->destinationBlend = kvBlendOne;
        kvcObject* card = Object(name, camera, kvMakeCard(2.5f, 2.5f), plate);
        // The plate starts at scale 0, so it covers nothing until its controller opens it.
        card->local = Pose({0, 0, -2}, {0, 0, 0, 1}, {0, 0, 0});
        // The first camera builds the three controllers. For the second one they exist already,
        // and its cards only attach to them.
        if (!flashControl[i]) {
            const float length = kvFlashLengths[i];
            // The clock holds its last frame: no flash may outlast it.
            auto end = [length](float c) { return std::fmin(c + length, kvShowEnd - 0.5f); };
            std::vector<float> ends;
            for (float c : song.crashes)
                ends.push_back(end(c));
            // The plate is either full or gone; only the different lengths make the flash fade. A
            // new crash before the end of the last one simply keeps it open.
            flashScale[i] = kvSamplePositions(kvKeyTimes(30).Jumps(song.crashes).Jumps(ends), [=, this](float t) {
                for (float c : song.crashes)
                    if (t >= c && t < end(c))
                        return kvVec3{1, 1, 1};
                return kvVec3{0, 0, 0};
            });
            flashControl[i] = kvMakePosRotScl(clock, kvMakeConstantPoint({0, 0, -2}), still, flashScale[i], card);
        } else {
            card->SetController(flashControl[i]);
        }
    }
}

kvcCamera* kvShowBuilder::Camera(const char* name)
{
    auto* camera = kvAddNodeOf<kvcCamera>(kvClassCamera, name, scene);
    camera->nearZ = 1;
    camera->farZ = 42000;
    return camera;
}

// One camera move: the eye goes from eye0 to eye1 while the target goes from look0 to look1, under
// a fixed roll. The end must lie after the start, since both helpers divide by the difference.
struct kvShot {
    float from, to;
    kvVec3 eye0, eye1, look0, look1;
    float roll = 0;
};

kvVec3 ShotEye(const kvShot& s, float t)
{
    // The path blends 70 percent eased and 30 percent even motion. The even part keeps the camera
    // moving right up to a cut, where easing alone would let it rest.
    return Lerp(s.eye0, s.eye1, Smooth((t - s.from) / (s.to - s.from)) * 0.7f + 0.3f * (t - s.from) / (s.to - s.from));
}

kvVec3 ShotLook(const kvShot& s, float t)
{
    return Lerp(s.look0, s.look1, Smooth((t - s.from) / (s.to - s.from)));
}

// The angle is measured from +x towards +z, so -1.5708 puts the eye on the -z side: radius 330 and
// height 36 give about (0, 36, -330).
kvVec3 OnCircle(float radius, float angle, float height)
{
    return {radius * std::cos(angle), height, radius * std::sin(angle)};
}

void kvShowBuilder::AddCameras()
{
    const kvVec3 high = {0, 380, 0}, centre = {0, kvDropHeight + 30, 0};
    // The middle of the second intro section up to the camera switch; the camera cuts here and the
    // title appears on the same frame.
    const float b = S(kvIntroB), bMid = (S(kvIntroB) + kvSecondCamera) / 2;
    // Camera 1: the intro, up to the drop.
    const std::vector<kvShot> first = {
        {0, b, {0, 14, -330}, {0, 20, -250}, high + kvVec3{0, 40, 0}, high, 0.05f},
        {b, bMid, {-380, 12, -160}, {-150, 18, 260}, {300, 40, 300}, {350, 60, -200}},
        {bMid, kvSecondCamera, {60, 8, -120}, {20, 30, -60}, {0, 320, 0}, {0, 260, 0}, -0.1f},
    };
    // Camera 2: one shot per section, two in the long ones.
    auto mid = [this](size_t p) { return (S(p) + S(p + 1)) / 2; };
    // Each shot begins where the one before it ends, without gaps. The last one runs 2 frames past
    // the end of the show, so the closing frame still falls inside it.
    const std::vector<kvShot> second = {
        {S(kvDrop), mid(kvDrop), OnCircle(300, -1.2f, 120), OnCircle(230, -0.6f, 70), {0, 60, 0}, centre},
        {mid(kvDrop), S(kvAnswer), OnCircle(175, 0.4f, 95), OnCircle(160, 1.5f, 60), centre, centre},
        {S(kvAnswer), mid(kvAnswer), OnCircle(330, 1.3f, 14), OnCircle(200, 1.75f, 22), centre, centre},
        {mid(kvAnswer), S(kvBreakdown), OnCircle(230, 0.6f, 30), OnCircle(190, 1.1f, 45), {150, 50, 150},
         {80, 70, 110}},
        {S(kvBreakdown), S(kvBuild), {10, 520, -60}, {-40, 430, 20}, {0, 0, 0}, {0, 0, 0}},
        {S(kvBuild), S(kvClimaxA), OnCircle(260, 3.5f, 10), OnCircle(140, 5.2f, 240), centre, centre},
        {S(kvClimaxA), S(kvClimaxB), OnCircle(420, 4.0f, 160), OnCircle(380, 5.5f, 90), centre, {0, 40, 0}},
        {S(kvClimaxB), mid(kvClimaxB), OnCircle(520, 1.0f, 30), OnCircle(430, 1.5f, 50), {0, 120, 0}, centre},
        {mid(kvClimaxB), S(kvClimaxC), OnCircle(120, 2.0f, 170), OnCircle(110, 3.2f, 150), {0, 40, 0},
         {0, 60, 0}, 0.3f},
        {S(kvClimaxC), mid(kvClimaxC), OnCircle(230, 4.2f, 70), OnCircle(170, 5.0f, 60), centre, centre},
        {mid(kvClimaxC), S(kvLastPhrase), OnCircle(600, 0.3f, 300), OnCircle(500, 0.9f, 200), {0, 0, 0}, centre},
        {S(kvLastPhrase), S(kvFinalHit), OnCircle(500, 2.0f, 60), OnCircle(160, 2.0f, 70), centre, centre, -0.2f},
        {S(kvFinalHit), kvShowEnd + 2, OnCircle(330, -1.5708f, 36), OnCircle(328, -1.5708f, 36), {0, 78, 0},
         {0, 78, 0}},
    };
    const std::vector<float> climaxKicks = song.Between(song.kicks, S(kvClimaxA), S(kvFinalHit));
    auto track = [&](kvcCamera* camera, const std::vector<kvShot>& shots) {
        std::vector<float> cuts;
        for (const kvShot& s : shots)
            cuts.push_back(s.from);
        // Returns the first shot that has not ended, so the frame of a cut already belongs to the
        // new shot. The closure holds its own copy of the list, and the returned reference is good
        // only as long as that closure.
        auto shotAt = [shots](float t) -> const kvShot& {
            for (const kvShot& s : shots)
                if (t < s.to)
                    return s;
            return shots.back();
        };
        auto eye = [=](float t) {
            const kvShot& s = shotAt(t);
            // Frames before the camera's first shot would run the move backwards; they hold its
            // opening pose instead.
            const float clamped = t < s.from ? s.from : t;
            // The climax shakes the camera on the kick.
            const float shake = 2.5f * kvLastHit(climaxKicks, t, 3);
            return ShotEye(s, clamped) + kvVec3{0, shake, 0};
        };
        // Position and rotation share one set of key times, so at each key the camera aims from
        // the very place it stands, even while a kick shakes it.
        kvKeyTimes times = kvKeyTimes(2).Jumps(cuts).Hits(climaxKicks, {1, 3, 6});
        kvMakePosRotScl(clock, kvSamplePositions(times, eye), kvSampleRotations(times, [=](float t) {
                            const kvShot& s = shotAt(t);
                            const float clamped = t < s.from ? s.from : t;
                            // The aim starts from the shaken eye, so a kick lifts the camera but
                            // the target stays in the middle of the picture.
                            return LookAt(eye(t), ShotLook(s, clamped), s.roll);
                        }),
                        one, camera);
    };
    kvcCamera* one1 = Camera("NEW CAMERA 1");
    track(one1, first);
    AddFlashes(one1);
    AddText(one1, "TEXT PRESENTS 1", "QUORVEX GLIMMERDROP", 0.04f, textWhite, {0, 4, -60}, 20, S(kvIntroB) - 8);
    AddText(one1, "TEXT PRESENTS 2", "presents", 0.03f, textGold, {0, -3, -60}, 40, S(kvIntroB) - 8);
    AddText(one1, "TEXT TITLE", "GLIMMERDROP", 0.065f, textWhite, {0, 3, -60}, bMid, kvSecondCamera - 4);

    kvcCamera* two = Camera("NEW CAMERA 2");
    track(two, second);
    AddFlashes(two);
    const float credits = S(kvAnswer) + 8;
    AddText(two, "TEXT CREDITS 1", "code  graphics  music", 0.03f, textGold, {0, 9, -60}, credits,
            S(kvBreakdown) - 6);
    AddText(two, "TEXT CREDITS 2", "QUORVEX GLIMMERDROP", 0.042f, textWhite, {0, 3, -60}, credits + 12,
            S(kvBreakdown) - 6);
    const char* greetings[] = {"greetings to", "the pixel pilots", "noise collective", "tracker guild",
                               "everyone at the party"};
    // The greetings share two sections equally, each leaving 2 frames before the next arrives.
    // Over 200 frames the first would show from 0 to 38 and the second from 40 to 78. The first
    // line stands above the centre in gold, the others below in white.
    const float g0 = S(kvClimaxB), g1 = S(kvLastPhrase);
    for (int i = 0; i < 5; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "TEXT GREETINGS %d", i + 1);
        const float in = g0 + (g1 - g0) * float(i) / 5, out = g0 + (g1 - g0) * float(i + 1) / 5 - 2;
        AddText(two, name, greetings[i], i == 0 ? 0.03f : 0.05f, i == 0 ? textGold : textWhite,
                {0, i == 0 ? 8.0f : -9.0f, -60}, in, out);
    }
    // The last words land with the last hit and have grown to full size when the clock
    // stops, a frame later.
    const float last = S(kvFinalHit) - 7;
    // The end lies 10 frames beyond the show, so the collapse, which takes the last 6 frames of a
    // text's life, never begins.
    AddText(two, "TEXT END 1", "GLIMMERDROP", 0.05f, textWhite, {0, -4.5f, -60}, last, kvShowEnd + 10);
    AddText(two, "TEXT END 2", "QUORVEX GLIMMERDROP 2026", 0.022f, textGold, {0, -8.5f, -60}, last, kvShowEnd + 10);
}

void kvShowBuilder::AddLines()
{
    // A wire cage of meridians and parallels around the drop, spinning up in the build.
    auto* cage = kvAddNodeOf<kvcLines>(kvClassLines, "CAGE", scene);
    std::vector<kvLineSegment> segments;
    constexpr int meridians = 16, steps = 24;
    const uint32_t cyan = Packed(0.25f, 0.75f, 1, 1), pale = Packed(0.15f, 0.4f, 0.7f, 1);
    // Sixteen half circles run from pole to pole in 24 steps each, with every fourth one brighter.
    // Together with the parallels this makes 384 + 240 = 624 segments.
    for (int m = 0; m < meridians; ++m)
        for (int s = 0; s < steps; ++s) {
            const float a = 2 * kvPi * float(m) / meridians;
            const float e0 = kvPi * (float(s) / steps - 0.5f), e1 = kvPi * (float(s + 1) / steps - 0.5f);
            segments.push_back({95 * std::cos(e0) * std::cos(a), 95 * std::sin(e0), 95 * std::cos(e0) * std::sin(a),
                                95 * std::cos(e1) * std::cos(a), 95 * std::sin(e1), 95 * std::cos(e1) * std::sin(a),
                                m % 4 ? pale : cyan});
        }
    // The parallels lie at -60, -30, 0, 30 and 60 degrees. The loop leaves out 0 and 6, which
    // would be circles of no size at the poles.
    for (int p = 1; p < 6; ++p) {
        const float e = kvPi * (float(p) / 6 - 0.5f);
        for (int s = 0; s < 48; ++s) {
            const float a0 = 2 * kvPi * float(s) / 48, a1 = 2 * kvPi * float(s + 1) / 48;
            const float r = 95 * std::cos(e), y = 95 * std::sin(e);
            segments.push_back({r * std::cos(a0), y, r * std::sin(a0), r * std::cos(a1), y, r * std::sin(a1), pale});
        }
    }
    cage->AppendSegments(segments.data(), int32_t(segments.size()));
    const float in = S(kvBreakdown), out = S(kvClimaxA);
    // Outside its sections the cage has scale 0 and waits below the plain. Inside them it follows
    // DropCentre, raised by 30 to the middle of the rings; its radius of 95 clears the outer
    // ring's 68.
    Animate(cage, kvSamplePositions(kvKeyTimes(5).Jumps({in, out}), [=, this](float t) {
                return t >= in && t < out ? DropCentre(t) + kvVec3{0, 30, 0} : kvVec3{0, -60, 0};
            }),
            kvSampleRotations(kvKeyTimes(2), [=, this](float t) {
                const float spin = t < in ? 0 : (t - in) * (0.004f + 0.02f * kvWindow(t, S(kvBuild), out));
                return Then(Turn({0, 1, 0}, spin), Turn({1, 0, 0}, 0.3f * std::sin(t * 0.01f)));
            }),
            kvSamplePositions(kvKeyTimes(5).Jumps({in, out}), [=](float t) {
                const float s = t >= in && t < out ? kvWindow(t, in, in + 40) : 0;
                return kvVec3{s, s, s};
            }));

    // Beams from every tower top to the drop, riding the climax.
    auto* beams = kvAddNodeOf<kvcLines>(kvClassLines, "BEAMS", scene);
    segments.clear();
    // The core's height when the drop is at rest. The beams are fixed lines, so they end here
    // while the drop itself bobs 6 units up and down.
    const kvVec3 heart = {0, kvDropHeight + 28, 0};
    for (size_t i = 0; i < towerTops.size(); ++i) {
        const kvVec3 top = towerTops[i];
        const uint32_t colour = i % 2 ? Packed(1, 0.3f, 0.75f, 1) : Packed(0.4f, 0.85f, 1, 1);
        segments.push_back({top.x, top.y, top.z, heart.x, heart.y, heart.z, colour});
        // The remainder leads from the last tower back to the first, so the lines between the tops
        // close into a ring. With the beam to the drop, each tower adds two segments.
        const kvVec3 next = towerTops[(i + 1) % towerTops.size()];
        segments.push_back({top.x, top.y, top.z, next.x, next.y, next.z, Packed(0.5f, 0.3f, 0.9f, 1)});
    }
    beams->AppendSegments(segments.data(), int32_t(segments.size()));
    const float on = S(kvClimaxA), off = S(kvLastPhrase);
    const std::vector<float> snares = song.Between(song.snares, on, off);
    Animate(beams, kvSamplePositions(kvKeyTimes(30).Jumps({on, off}), [=](float t) {
                return t >= on && t < off ? kvVec3{0, 0, 0} : kvVec3{0, -60, 0};
            }),
            nullptr, kvSamplePositions(kvKeyTimes(30).Jumps({on, off}), [=](float t) {
                const float s = t >= on && t < off ? 1.0f : 0.0f;
                return kvVec3{s, s, s};
            }));
}

void kvShowBuilder::AddSignature()
{
    auto* frame = static_cast<kvcFrameText*>(CreateObject(kvClassFrameText));
    frame->SetName("SIGNATURE");
    frame->SetFont(fontTexture);
    frame->flags = kvFrameBlend | kvFrameBilinear | kvFrameAlignRight | kvFrameAlignCentreV;
    // In the lower letterbox bar, over the overlay picture (depth 0).
    frame->bounds = {0.975f, 0.958f, 0.5f, 1, 1, 0};
    const int32_t line = frame->AddLine();
    // The indices refer to the font's glyph list, which MakeLooks copied into the font texture in
    // the same order; a frame with a different font would need its own indices.
    const std::vector<uint16_t> glyphs = font.Indices("QUORVEX GLIMMERDROP");
    frame->SetLineCharacters(line, glyphs.data(), int32_t(glyphs.size()));
    kvTextLine& l = frame->lines[line];
    l.x = 0;
    l.y = 0;
    l.size = 0.28f;
    l.colour = 0x70B0B8D0;
    l.flags = kvLineChanges;
    scene->frames.Append(frame);
}

// After the cameras: what is bright (the sparks, the core, the drop's lit edge, the texts)
// glows; in the climax the light leaves trails that spread outward.
void kvShowBuilder::AddPostProcesses()
{
    // The glow adds strength x (level - threshold) all over a bright area, lifting a large
    // bright surface evenly: the threshold sits above most of the drop's lit glass and of
    // the sky under a crash's flash, or the drop's shading would add up to a flat white and
    // the whole picture would glow. What passes is small and near white, so it is spread
    // wide (taps 3.5 reduced pixels apart, reaching about 56 picture pixels at 1280 x 720)
    // and added strongly: a halo around the sparks, the core and the drop's lit edge. On a
    // crash the flash lifts the drop near white: the glow rests there and comes back as
    // the longest flash plate dies away, so that the drop keeps its shape through it.
    auto* glow = static_cast<kvcPostGlow*>(CreateObject(kvClassPostGlow));
    glow->threshold = 0.82f;
    glow->strength = 2.0f;
    glow->spread = 3.5f;
    // One tap step is 3.5 x 8 = 28 picture pixels, so the reach of 56 is two steps. Changing the
    // reduction alone changes the width of the halo as well.
    glow->reduction = 8;
    for (float crash : song.crashes)
        glow->hits.Add(crash);
    // This is the life of the longest flash plate, so the two stay in step if the lengths change,
    // as long as the longest remains last in the list.
    glow->rest = kvFlashLengths[2];
    kvAssignRef(glow->clock, clock);
    scene->postProcesses.Append(glow);
    auto* trails = static_cast<kvcPostFeedback*>(CreateObject(kvClassPostFeedback));
    trails->amount = 0.72f;
    trails->zoom = 1.012f;
    // The trails cover the same sections as the beams, from the climax to the last phrase.
    trails->from = S(kvClimaxA);
    trails->till = S(kvLastPhrase);
    trails->ramp = 45;
    trails->reduction = 2;
    kvAssignRef(trails->clock, clock);
    scene->postProcesses.Append(trails);
}

// Two clips over the first tentacle's bones: the sway it shows, and a slow coil on a
// looping clock of its own, which the third tentacle plays (the engine does not apply
// multi-animations itself, so the tentacle's controllers take the clip's tracks).
void kvShowBuilder::AddMultiAnimation()
{
    auto* moods = static_cast<kvcMultiAnim*>(CreateObject(kvClassMultiAnim));
    moods->SetName("TENTACLE MOODS");
    const std::vector<kvcNode*>& bones = tentacleBones.front();
    for (kvcNode* bone : bones)
        moods->nodes.Append(bone);
    const int32_t sway = moods->AddClip(clock);
    for (kvcNode* bone : bones) {
        // The cast holds because AddRig gave each bone its controller through Animate. Entry b of
        // the positions, rotations and cursors belongs to node b, so all four lists must grow
        // together.
        auto* control = static_cast<kvcPosRotScl*>(bone->GetController());
        moods->clips[sway].positions.Append(control->GetPosition());
        moods->clips[sway].rotations.Append(control->GetRotation());
        moods->clips[sway].positionCursors.Add(0);
        moods->clips[sway].rotationCursors.Add(0);
    }
    kvcClock* coilClock = kvMakeClock(0, 120, 30, kvClockHold, kvClockLoop);
    scene->clocks.Append(coilClock); // advanced with the scene's own
    const int32_t coil = moods->AddClip(coilClock);
    for (size_t b = 0; b < bones.size(); ++b) {
        auto* control = static_cast<kvcPosRotScl*>(bones[b]->GetController());
        // The coil keeps the first tentacle's bone positions, so the segments keep their length
        // and only the bending differs.
        moods->clips[coil].positions.Append(control->GetPosition());
        const float bend = 0.35f + 0.05f * float(b);
        moods->clips[coil].rotations.Append(kvSampleRotations(kvKeyTimes(10), [=](float t) {
            return Turn({0, 0, 1}, bend * std::sin(t * 0.05f));
        }));
        moods->clips[coil].positionCursors.Add(0);
        moods->clips[coil].rotationCursors.Add(0);
    }
    const std::vector<kvcNode*>& coiled = tentacleBones[2];
    // The new controllers take the place of those from AddRig on the bones alone. The third root
    // keeps its scale track on the main clock, so this tentacle still rises and vanishes with the
    // others.
    for (size_t b = 0; b < coiled.size() && b < bones.size(); ++b)
        kvMakePosRotScl(coilClock, moods->clips[coil].positions[int32_t(b)], moods->clips[coil].rotations[int32_t(b)],
                        one, coiled[b]);
    scene->links.Append(moods);
}

kvcScene* kvShowBuilder::Build()
{
    scene = static_cast<kvcScene*>(CreateObject(kvClassScene));
    scene->SetName("GLIMMERDROP");
    scene->ambient = {1, 1, 1, 1};
    scene->background = 0xFF000000;
    clock = kvMakeClock(0, kvShowEnd, 30, kvClockHold, kvClockLoop);
    scene->clocks.Append(clock);
    one = kvMakeConstantPoint({1, 1, 1});
    still = kvMakeConstantQuat({0, 0, 0, 1});
    origin = kvMakeConstantPoint({0, 0, 0});
    // The three shared tracks start with a count of 0. Without a hold of our own, the first
    // controller to be replaced, as in AddMultiAnimation, could take one of them with it while
    // later steps still need it.
    one->AddRef(), still->AddRef(), origin->AddRef();

    // The textures and the text materials must exist before the Add methods pick them up.
    MakeLooks();
    AddRig();
    AddFloor();
    AddTowers();
    AddCrystals();
    // The skins come after their bones, so that their spheres follow this frame's bones.
    kvcMeshSkinEx* tentacle = kvMakeTentacle(kvTentacleBones, kvTentacleSegment, 7, 1.2f, 10, 24);
    kvcMaterialStandard* skin = Material("TENTACLE", {0.55f, 0.3f, 0.75f, 1}, {0.8f, 0.5f, 0.9f, 1}, iceTexture);
    skin->specular = {1, 0.8f, 1, 25};
    // Four skins share one mesh and one material and differ only in their bones. These are
    // appended from root to tip, the order in which the mesh numbers them.
    for (size_t n = 0; n < tentacleBones.size(); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "TENTACLE %zu", n + 1);
        auto* s = kvAddNodeOf<kvcSkin>(kvClassSkin, name, scene);
        s->SetMesh(tentacle);
        s->AddMaterial(skin);
        for (kvcNode* bone : tentacleBones[n])
            s->bones.Append(bone);
    }
    // The sky after the solid things in front of it: what they hide is never shaded.
    AddSky();
    AddDrop();
    AddWaves();
    AddGlimmer();
    AddLights();
    AddCameras();
    AddLines();
    AddSignature();
    AddMultiAnimation();
    AddPostProcesses();
    // From here on, only the controllers that use the shared tracks keep them alive.
    one->Release(), still->Release(), origin->Release();
    // Stored matrices hold the pose of the first frame.
    scene->UpdateTransforms();
    return scene;
}

} // namespace

// The song and the font are needed only during the call. No reference to the scene is taken on the
// caller's behalf, so the caller has to take its own.
kvcScene* kvBuildShow(const kvShowSong& song, const kvShowFont& font)
{
    kvShowBuilder builder(song, font);
    return builder.Build();
}
