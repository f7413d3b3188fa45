#include "kvArray.h"

#include <gtest/gtest.h>

TEST(kvArray, GrowsToTwiceOrNeeded)
{
    kvArray<int> array;
    ASSERT_EQ(array.Reserve(4), 0);
    array.count = 4;
    EXPECT_EQ(array.capacity, 4);
    EXPECT_EQ(array.Reserve(1), 4);
    EXPECT_EQ(array.capacity, 8);
    array.Free();
}
