#include "kvClassTable.h"
#include "kvcClock.h"
#include "kvcClonage.h"
#include "kvcFileMem.h"
#include "kvcNamable.h"
#include "kvcRenderable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The registry is a global: each test starts with it filled and leaves it empty.
class Registry : public testing::Test {
protected:
    // RegisterClasses refuses with -1 when the table is already filled, so a table left over from
    // another test shows up here.
    void SetUp() override { ASSERT_EQ(RegisterClasses(), 0); }
    // Runs after a failed ASSERT too, and freeing the table also drops override links, so a test
    // that stops halfway passes none on.
    void TearDown() override { FreeClassTable(); }
};

// What a record must say. The bases are names in the record's own order, since they are compared
// index by index.
struct ClassRow {
    uint32_t id;
    const char* name;
    std::vector<const char*> bases;
    bool creatable;
};

// Every group-0 and group-1 class. Classes whose subsystems come later are checked once
// they are registered; the ones in core must be registered now.
const ClassRow kvClassRows[] = {
    {0, "Reference", {}, true},
    {1, "Renderable", {}, false}, // no reference count: nothing could free one made by id
    {2, "Namable", {"Reference"}, true},
    {3, "Clonage", {"Reference"}, true},
    {4, "BaseFile", {"Reference"}, false},
    {5, "BaseTimer", {"Reference"}, false},
    {6, "Node", {"Namable", "Renderable"}, true},
    {7, "Sector", {"Node"}, true},
    {8, "Scene", {"Sector"}, true},
    {9, "Camera", {"Node"}, true},
    {10, "Frame", {"Namable", "Renderable"}, true},
    {11, "PostProcess", {"Reference", "Renderable"}, true},
    {12, "Object", {"Node"}, true},
    {13, "Mesh", {"Reference", "Renderable"}, true},
    {14, "Material", {"Namable", "Renderable"}, true},
    {15, "Storage", {"Reference"}, true},
    {16, "BaseTexture", {"Namable", "Renderable"}, true},
    {17, "Bitmap", {"Namable"}, true},
    {18, "Texture", {"BaseTexture"}, true},
    {19, "Gfx", {"Reference"}, true},
    {20, "MeshEx", {"Mesh"}, true},
    {21, "MaterialStandard", {"Material"}, true},
    {22, "Keys", {"Reference"}, true},
    {23, "KeysPoint3fLinear", {"Keys"}, true},
    {24, "KeysQuatLinear", {"Keys"}, true},
    {25, "Clock", {"Reference"}, true},
    {26, "PosRotScl", {"Control"}, true},
    {27, "FramePicture", {"Frame"}, true},
    {28, "FileMem", {"BaseFile"}, true},
    {29, "MeshSkinEx", {"MeshEx"}, true},
    {30, "Skin", {"Object"}, true},
    {31, "Light", {"Node"}, true},
    {32, "LightDirectional", {"Light"}, true},
    {33, "LightOmni", {"Light"}, true},
    {34, "LightSpot", {"LightOmni"}, true},
    {35, "TextureFont", {"Texture"}, true},
    {36, "FrameText", {"Frame"}, true},
    {37, "MultiAnim", {"Namable"}, true},
    {38, "Lines", {"Object"}, true},
    {39, "MeshLines", {"Mesh"}, true},
    {41, "KeysFold", {"Keys"}, false},
    {42, "KeysPoint3fLinearFold", {"KeysFold"}, true},
    {43, "KeysQuatLinearFold", {"KeysFold"}, true},
    {44, "KeysPoint3f", {"Keys"}, true},
    {45, "KeysQuat", {"Keys"}, true},
    {46, "TextureRender", {"BaseTexture"}, true},
    {47, "PostGlow", {"PostProcess"}, true},
    {48, "PostFeedback", {"PostProcess"}, true},
    {0x1000000, "Win32File", {"BaseFile"}, true},
    {0x1000001, "Win32Timer", {"BaseTimer"}, true},
};

// Rows without a record are skipped in the test below, so an empty table would pass it. This list
// is what makes a core class's absence a failure; a new core class belongs both here and in
// kvClassRows.
const uint32_t kvCoreClassIds[] = {0, 1, 2, 3, 4, 5, 15, 25, 28, 0x1000000, 0x1000001};

TEST_F(Registry, EveryRegisteredClassHasItsIdNameBasesAndCreatability)
{
    for (uint32_t id : kvCoreClassIds)
        EXPECT_NE(kvFindClass(id), nullptr) << "class " << id << " is not registered";
    for (const ClassRow& row : kvClassRows) {
        const kvcClassInfo* record = kvFindClass(row.id);
        if (!record)
            continue;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(record->id, row.id);
        EXPECT_STREQ(record->name, row.name);
        // The loop below indexes the record's bases by the row's count, so a mismatch has to end
        // the test before it reads past the array.
        ASSERT_EQ(record->baseCount, int32_t(row.bases.size()));
        for (size_t i = 0; i < row.bases.size(); ++i)
            EXPECT_STREQ(record->bases[i]->name, row.bases[i]);
        kvcReference* object = CreateObject(row.id);
        EXPECT_EQ(object != nullptr, row.creatable);
        if (object) {
            EXPECT_EQ(object->GetClass(), record);
            EXPECT_EQ(object->RefCount(), 0);
            // A created object has a count of 0, so this pair takes it to 1 and back to 0, where
            // Release frees it.
            object->AddRef();
            object->Release();
        }
    }
}

TEST_F(Registry, IdsWithoutARecordCreateNothing)
{
    // The ids sit at edges: 40 is the gap between 39 and 41, 49 follows the last group-0 class,
    // and 0x1000002 follows the last group-1 class. 0x2000000 is free only while no overrides are
    // installed, as DxClock takes it.
    const uint32_t ids[] = {40, 49, 0xFFFFFF, 0x1000002, 0x2000000, 0x200000F, 0x3000000, 0xFF000000};
    for (uint32_t id : ids) {
        EXPECT_EQ(kvFindClass(id), nullptr) << id;
        EXPECT_EQ(CreateObject(id), nullptr) << id;
    }
}

TEST_F(Registry, RegisteringTwiceFailsAndChangesNothing)
{
    EXPECT_EQ(RegisterClasses(), -1);
    // The refused second call must leave the first table working: a clock can still be created and
    // is of the plain class.
    kvcReference* clock = CreateObject(kvClassClock);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->GetClass(), &kvcClock::Class);
    delete clock;
}

TEST(RegistryEmpty, CreatesNothingAndTakesNoOverrides)
{
    EXPECT_EQ(CreateObject(kvClassClock), nullptr);
    kvcClassInfo* none[] = {&kvcClock::Class};
    EXPECT_EQ(kvInstallOverrides(none, 1), -1);
    // Neither this call nor the next gives a result to check; they only have to return when there
    // is nothing to undo.
    kvRemoveOverrides(none, 1);
    FreeClassTable();
}

// Test-only stand-ins for the Direct3D classes: each overrides its one neutral base, the
// way the back end's classes override the scene classes.
class DxClock : public kvcClock {
public:
    static kvcClassInfo Class;
    kvcClassInfo* GetClass() const override { return &Class; }
};
class DxFileMem : public kvcFileMem {
public:
    static kvcClassInfo Class;
    kvcClassInfo* GetClass() const override { return &Class; }
};
// A further class standing in for DxClock: links are followed to their end.
class DxClockEx : public DxClock {
public:
    static kvcClassInfo Class;
    kvcClassInfo* GetClass() const override { return &Class; }
};
// The base arrays hold only addresses, so they can name DxClock::Class ahead of its definition
// below.
const kvcClassInfo* const kvDxClockBases[] = {&kvcClock::Class};
const kvcClassInfo* const kvDxFileMemBases[] = {&kvcFileMem::Class};
const kvcClassInfo* const kvDxClockExBases[] = {&DxClock::Class};
// The second value must equal the length of the base array beside it. These records are not const,
// because the override functions take pointers to mutable ones.
kvcClassInfo DxClock::Class = {0x2000000, 1, kvDxClockBases, "DxClock", kvCreate<DxClock>, nullptr};
kvcClassInfo DxFileMem::Class = {0x2000001, 1, kvDxFileMemBases, "DxFileMem", kvCreate<DxFileMem>, nullptr};
kvcClassInfo DxClockEx::Class = {0x2000002, 1, kvDxClockExBases, "DxClockEx", kvCreate<DxClockEx>, nullptr};

kvcClassInfo* const kvDxRecords[] = {&DxClock::Class, &DxFileMem::Class};
kvcClassInfo* const kvDxChainRecords[] = {&DxClock::Class, &DxClockEx::Class};

// The class of the object an id really produces, or null if it produces none. The object is
// deleted directly, as nobody has counted a reference to it; the record is static and outlives it.
const kvcClassInfo* CreatedClass(uint32_t id)
{
    kvcReference* object = CreateObject(id);
    if (!object)
        return nullptr;
    const kvcClassInfo* record = object->GetClass();
    delete object;
    return record;
}

TEST_F(Registry, OverridesStandInForTheirBaseUntilRemoved)
{
    ASSERT_EQ(kvInstallOverrides(kvDxRecords, int(std::size(kvDxRecords))), 0);
    EXPECT_EQ(CreatedClass(kvClassClock), &DxClock::Class);
    EXPECT_EQ(CreatedClass(kvClassFileMem), &DxFileMem::Class);
    EXPECT_EQ(CreatedClass(0x2000000), &DxClock::Class);
    EXPECT_EQ(CreatedClass(0x2000001), &DxFileMem::Class);
    // Overrides are per class: a class derived from nothing overridden is untouched.
    EXPECT_EQ(CreatedClass(kvClassNamable), &kvcNamable::Class);
    // Lookup does not follow the link: id 25 still finds kvcClock's record while creating by it
    // gives a DxClock.
    EXPECT_EQ(kvFindClass(kvClassClock), &kvcClock::Class);

    kvRemoveOverrides(kvDxRecords, int(std::size(kvDxRecords)));
    EXPECT_EQ(CreatedClass(kvClassClock), &kvcClock::Class);
    EXPECT_EQ(CreatedClass(kvClassFileMem), &kvcFileMem::Class);
    EXPECT_EQ(CreateObject(0x2000000), nullptr);
    EXPECT_EQ(CreateObject(0x2000001), nullptr);
}

TEST_F(Registry, OverrideLinksAreFollowedToTheirEnd)
{
    ASSERT_EQ(kvInstallOverrides(kvDxChainRecords, int(std::size(kvDxChainRecords))), 0);
    EXPECT_EQ(CreatedClass(kvClassClock), &DxClockEx::Class);
    EXPECT_EQ(CreatedClass(0x2000000), &DxClockEx::Class);
    EXPECT_EQ(CreatedClass(0x2000002), &DxClockEx::Class);
    kvRemoveOverrides(kvDxChainRecords, int(std::size(kvDxChainRecords)));
    EXPECT_EQ(CreatedClass(kvClassClock), &kvcClock::Class);
}

// Freeing the table forgets the links too, so a new table starts without overrides.
TEST_F(Registry, FreeingTheTableForgetsOverrides)
{
    ASSERT_EQ(kvInstallOverrides(kvDxRecords, int(std::size(kvDxRecords))), 0);
    FreeClassTable();
    EXPECT_EQ(CreateObject(kvClassClock), nullptr);
    ASSERT_EQ(RegisterClasses(), 0);
    // No kvRemoveOverrides was called, so a link that survived the freed table would give a
    // DxClock here.
    EXPECT_EQ(CreatedClass(kvClassClock), &kvcClock::Class);
}

// A class record with bases that form a lattice, like the drawable Direct3D classes.
const kvcClassInfo* const kvNodeBases[] = {&kvcNamable::Class, &kvcRenderable::Class};
// These records are never registered and have no creator: IsKindOf needs only the base pointers.
const kvcClassInfo kvNodeRecord = {6, 2, kvNodeBases, "Node", nullptr, nullptr};
const kvcClassInfo* const kvObjectBases[] = {&kvNodeRecord};
const kvcClassInfo kvObjectRecord = {12, 1, kvObjectBases, "Object", nullptr, nullptr};
const kvcClassInfo* const kvLinesBases[] = {&kvObjectRecord};
const kvcClassInfo kvLinesRecord = {38, 1, kvLinesBases, "Lines", nullptr, nullptr};
const kvcClassInfo* const kvDxLinesBases[] = {&kvLinesRecord};
const kvcClassInfo kvDxLinesRecord = {0x200000E, 1, kvDxLinesBases, "DxnsLines", nullptr, nullptr};

TEST(IsKindOf, SearchesEveryBaseDepthFirst)
{
    // The path runs 0x200000E, 38, 12, 6, then 2 and 0. Id 1 is the second base of 6, so it is
    // found only if the search backs up after the first branch ends.
    for (uint32_t id : {0x200000Eu, 38u, 12u, 6u, 2u, 0u, 1u})
        EXPECT_EQ(IsKindOf(&kvDxLinesRecord, id), 1) << id;
    // Classes 9 and 7 derive from Node as Object does, but sharing a base does not make them bases
    // of this record.
    for (uint32_t id : {9u, 7u, 3u, 0x2000000u})
        EXPECT_EQ(IsKindOf(&kvDxLinesRecord, id), 0) << id;
    EXPECT_EQ(IsKindOf(&kvcRenderable::Class, 0), 0);
    // Id 0 is a real class, so a null record must answer 0 even for it.
    EXPECT_EQ(IsKindOf(nullptr, 0), 0);
}

TEST(MakeTag, PutsTheFirstByteLowest)
{
    // From the lowest byte up: '-' is 0x2D, 'K' 0x4B, 'V' 0x56 and '-' 0x2D again.
    EXPECT_EQ(MakeTag("-KV-"), 0x2D564B2Du);
    EXPECT_EQ(MakeTag("fps "), uint32_t('f') | uint32_t('p') << 8 | uint32_t('s') << 16 | uint32_t(' ') << 24);
    // Characters after the fourth do not count.
    EXPECT_EQ(MakeTag("namexyz"), MakeTag("name"));
}

TEST(kvcReference, IsBornAtZeroAndFreedByTheLastRelease)
{
    class Watched : public kvcReference {
    public:
        explicit Watched(bool* gone) : gone(gone) {}
        ~Watched() override { *gone = true; }

    private:
        bool* gone;
    };
    bool gone = false;
    auto* object = new Watched(&gone);
    EXPECT_EQ(object->RefCount(), 0);
    object->AddRef();
    object->AddRef();
    // The count has gone 0, 1, 2 and is now 1, so the object must still live; the next Release
    // brings it to 0 and deletes it.
    object->Release();
    EXPECT_FALSE(gone);
    object->Release();
    EXPECT_TRUE(gone);
}

TEST(kvcReference, CopyFromNeedsASourceAndAContext)
{
    // Objects on the stack must not be counted up and released, since the last Release would
    // delete them.
    kvcReference a, b;
    kvcClonage clone;
    EXPECT_EQ(a.CopyFrom(&b, &clone), 0);
    EXPECT_EQ(a.CopyFrom(nullptr, &clone), -1);
    EXPECT_EQ(a.CopyFrom(&b, nullptr), -1);
}

TEST(kvcNamable, CopiesTheNameOrItsAbsence)
{
    kvcNamable named, copy, other;
    kvcClonage clone;
    named.SetName("camera");
    ASSERT_EQ(copy.CopyFrom(&named, &clone), 0);
    ASSERT_NE(copy.GetName(), nullptr);
    EXPECT_STREQ(copy.GetName(), "camera");
    // The copy owns a string of its own, so renaming one object leaves the other's name alone.
    EXPECT_NE(copy.GetName(), named.GetName());
    // Copying from an unnamed object clears the name already there, to null and not to an empty
    // string.
    ASSERT_EQ(copy.CopyFrom(&other, &clone), 0);
    EXPECT_EQ(copy.GetName(), nullptr);
    kvcClock clock;
    // A clock is a Reference but not a Namable, so it is refused as a source.
    EXPECT_EQ(copy.CopyFrom(&clock, &clone), -1);
    EXPECT_EQ(copy.CopyFrom(nullptr, &clone), -1);
}

TEST_F(Registry, CloneObjectCopiesOncePerContext)
{
    kvcClock source;
    source.start = 5;
    source.end = 9;
    source.afterMode = kvClockPingPong;
    kvcClonage clone;
    auto* copy = static_cast<kvcClock*>(clone.CloneObject(&source));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &source);
    EXPECT_EQ(copy->GetClass(), &kvcClock::Class);
    EXPECT_EQ(copy->start, 5);
    EXPECT_EQ(copy->end, 9);
    EXPECT_EQ(copy->afterMode, kvClockPingPong);
    // The context takes no counted reference to the copy, which is why the test deletes it at the
    // end.
    EXPECT_EQ(copy->RefCount(), 0);
    // A second request gives the same copy, so an object reached by two paths is cloned once.
    EXPECT_EQ(clone.CloneObject(&source), copy);
    EXPECT_EQ(clone.MapObject(&source), copy);

    kvcClock untouched;
    // An object without a copy maps to itself.
    EXPECT_EQ(clone.MapObject(&untouched), &untouched);
    EXPECT_EQ(clone.MapObject(nullptr), nullptr);
    EXPECT_EQ(clone.CloneObject(nullptr), nullptr);
    delete copy;
}

// A class the registry cannot create cannot be cloned: no copy and nothing recorded.
TEST(kvcClonage, CloneOfAnUncreatableClassGivesNull)
{
    // No fixture here: the table is empty, so even kvcClock cannot be created.
    kvcClock source;
    kvcClonage clone;
    EXPECT_EQ(clone.CloneObject(&source), nullptr);
    // Had the failed clone been recorded, this would give null instead of the source.
    EXPECT_EQ(clone.MapObject(&source), &source);
}

} // namespace
