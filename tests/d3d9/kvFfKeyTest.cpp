// The program key's packed form: every field has bits of its own, and what is packed
// unpacks to the same key.
#include "kvFfKey.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstring>

namespace {

constexpr int kFields = sizeof(kvFfKey) / sizeof(uint32_t);

kvFfKey OnlyField(int field, uint32_t value)
{
    uint32_t words[kFields] = {};
    words[field] = value;
    kvFfKey key;
    std::memcpy(&key, words, sizeof key);
    return key;
}

} // namespace

TEST(kvFfKey, EveryFieldPacksIntoBitsOfItsOwnAndUnpacksUnchanged)
{
    kvFfPackedKey seen = {};
    for (int field = 0; field < kFields; ++field) {
        // All ones keeps exactly the field's width: its bits, which no other field may use.
        const kvFfPackedKey packed = OnlyField(field, ~0u).Pack();
        int bits = 0;
        for (int w = 0; w < 4; ++w) {
            EXPECT_EQ(packed.w[w] & seen.w[w], 0u) << "field " << field << " overlaps another in word " << w;
            seen.w[w] |= packed.w[w];
            bits += int(std::bitset<32>(packed.w[w]).count());
        }
        ASSERT_GT(bits, 0) << "field " << field << " is not packed";
        const kvFfKey key = OnlyField(field, (1u << bits) - 1);
        EXPECT_TRUE(kvFfKey::Unpack(key.Pack()) == key) << "field " << field;
    }
}

TEST(kvFfKey, DescribesItsWordsAndTheFieldsThatAreSet)
{
    kvFfKey key = {};
    key.position = kvFfPositionBlended;
    key.weights = 3;
    key.light[2] = 1;
    key.colorOp = 4;
    EXPECT_EQ(key.Describe(), "0000000e 00100000 00000004 00000000 position=2 weights=3 light2=1 colorOp=4");
}
