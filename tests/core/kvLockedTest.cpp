/*
 * Checks that the locked wrappers for creating and releasing device objects run the object's
 * method only while the current device is idle, and pass on its result. A probe records the calls;
 * a device subclass lets the test raise the busy flag and a second thread clear it. The current
 * device is a global, so it must be null again when a test ends.
 */
#include "kvClassTable.h"
#include "kvPlatform.h"
#include "kvcGfx.h"
#include "kvcRenderable.h"

#include <gtest/gtest.h>

namespace {

// Records whether the device was idle each time a device-object slot ran.
class Probe : public kvcRenderable {
public:
    int CreateDeviceObjects(kvcReference* owner) override
    {
        ++calls;
        ranIdle = kvCurrentGfx && !kvCurrentGfx->IsBusy();
        lastOwner = owner;
        // Gives 2 on the first call and 1 on the second, so a 3 can only come from the wrapper
        // itself.
        return 3 - calls;
    }
    int ReleaseDeviceObjects(int releaseOwned) override
    {
        ++calls;
        // Release may run without a device, so none counts as idle here, while creation needs one.
        ranIdle = !kvCurrentGfx || !kvCurrentGfx->IsBusy();
        lastFlag = releaseOwned;
        return 7;
    }

    int calls = 0;
    bool ranIdle = false;
    kvcReference* lastOwner = nullptr;
    int lastFlag = 0;
};

// A device whose frame in flight the test controls.
class BusyGfx : public kvcGfx {
public:
    void HandOver() { busy.store(1, std::memory_order_release); }
    void Present() { ClearBusy(); }
};

TEST(Locked, WithoutADeviceCreationFailsAndReleaseRuns)
{
    ASSERT_EQ(kvCurrentGfx, nullptr);
    Probe probe;
    EXPECT_EQ(CreateDeviceObjectsLocked(&probe, nullptr), 3);
    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(ReleaseDeviceObjectsLocked(&probe, 1), 7);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.lastFlag, 1);
}

// The calls wait for the frame in flight to be presented (here: a thread that ends it).
TEST(Locked, WaitUntilTheRenderSideIsIdle)
{
    ASSERT_EQ(RegisterClasses(), 0);
    auto* gfx = new BusyGfx;
    gfx->AddRef();
    kvCurrentGfx = gfx;
    Probe probe;
    kvcReference owner;
    for (int call = 0; call < 2; ++call) {
        // Raised before the presenter starts; otherwise Present could come first and leave the
        // device busy for good.
        gfx->HandOver();
        kvThread* presenter = kvThreadStart(
            [](void* device) {
                kvPlatformSleep(20);
                static_cast<BusyGfx*>(device)->Present();
            },
            gfx, kvThreadPriority::Normal);
        ASSERT_NE(presenter, nullptr);
        if (call == 0)
            EXPECT_EQ(CreateDeviceObjectsLocked(&probe, &owner), 2);
        else
            EXPECT_EQ(ReleaseDeviceObjectsLocked(&probe, 0), 7);
        EXPECT_TRUE(probe.ranIdle);
        // The presenter must be done with the device before the next round or the final Release.
        kvThreadJoin(presenter);
    }
    EXPECT_EQ(probe.lastOwner, &owner);
    EXPECT_EQ(probe.lastFlag, 0);
    kvCurrentGfx = nullptr;
    gfx->Release();
    FreeClassTable();
}

} // namespace
