#include <kvDesktop.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<kvKey> TakeAll(int capacity = 16)
{
    std::vector<kvKey> keys(size_t(capacity), kvKey::Left);
    keys.resize(size_t(kvTakeKeyPresses(keys.data(), capacity)));
    return keys;
}

// Presses go in where the system puts a keyboard's (SDL's event queue, the thread's
// message queue under Windows) and come out of the frame's event pump in order.
TEST(kvDesktopKeys, PressesArriveThroughTheEventPumpInOrder)
{
    kvEscapePressed();
    TakeAll();
    const std::vector<kvKey> sent = {kvKey::Right, kvKey::Right, kvKey::PageDown, kvKey::Space,
                                     kvKey::L,     kvKey::Info,  kvKey::Home,     kvKey::Left};
    for (kvKey key : sent)
        kvSendKeyPress(key);
    EXPECT_TRUE(TakeAll().empty()) << "nothing arrives before the pump";
    EXPECT_FALSE(kvEscapePressed()) << "a control key is not Escape";
    EXPECT_EQ(TakeAll(3), std::vector<kvKey>(sent.begin(), sent.begin() + 3));
    EXPECT_EQ(TakeAll(), std::vector<kvKey>(sent.begin() + 3, sent.end()));
    EXPECT_TRUE(TakeAll().empty());
}

} // namespace
