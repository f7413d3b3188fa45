/*
 * Checks how kvArray grows, zeroes and refuses, and how kvRefArray counts references, by reading
 * their fields directly. Reserve makes room but leaves count to the caller, while Resize and
 * AppendBytes move it themselves. The reference tests store objects whose destructors leave a
 * trace, so a lost or surplus reference shows up as a wrong tally or order. Each test ends by
 * releasing its arrays with Free or Clear.
 */
#include "kvArray.h"
#include "kvcReference.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace {

// The first two numbers are the state before the call, n is the room asked for.
struct ReserveCase {
    int32_t capacity, count, n;
    int32_t capacityAfter;
};

// Lets GoogleTest print a failing case in words. It must stay in the namespace of ReserveCase to
// be found.
std::ostream& operator<<(std::ostream& out, const ReserveCase& c)
{
    return out << "capacity " << c.capacity << ", count " << c.count << ", Reserve(" << c.n << ")";
}

class kvArrayReserve : public testing::TestWithParam<ReserveCase> {};

// Reserve grows to max(2 x capacity, needed), returns the old count, and leaves the n
// elements after count zeroed even where the storage held older values.
TEST_P(kvArrayReserve, GrowsByTheRuleAndZeroesTheNewElements)
{
    const ReserveCase& c = GetParam();
    kvArray<int32_t> array;
    // From empty, Reserve gives exactly the capacity asked for. Filling all of it with nonzero
    // values makes stale contents visible later.
    if (c.capacity > 0) {
        ASSERT_EQ(array.Reserve(c.capacity), 0);
        for (int32_t i = 0; i < c.capacity; ++i)
            array[i] = 100 + i;
    }
    // Reserve left count at 0, so it is set by hand. Slots from here to the capacity now hold old
    // values.
    array.count = c.count;
    ASSERT_EQ(array.capacity, c.capacity);

    EXPECT_EQ(array.Reserve(c.n), c.count);
    EXPECT_EQ(array.capacity, c.capacityAfter);
    EXPECT_EQ(array.count, c.count);
    for (int32_t i = 0; i < c.count; ++i)
        EXPECT_EQ(array[i], 100 + i);
    for (int32_t i = c.count; i < array.capacity; ++i) {
        // Only the n new elements and storage beyond the old capacity must be zero. With capacity
        // 8, count 3 and n 2, elements 3 and 4 are checked and 5 to 7 may keep old values.
        if (i < c.count + c.n || i >= c.capacity) {
            EXPECT_EQ(array[i], 0) << "element " << i;
        }
    }
    array.Free();
}

// Full at 4, one more doubles to 8, but nine more need 13, which beats 8. Count 3 plus 2 fits in
// 8, so nothing grows.
INSTANTIATE_TEST_SUITE_P(Cases, kvArrayReserve,
                         testing::Values(ReserveCase{0, 0, 0, 0}, ReserveCase{0, 0, 1, 1},
                                         ReserveCase{4, 4, 1, 8}, ReserveCase{4, 4, 9, 13},
                                         ReserveCase{4, 2, 2, 4}, ReserveCase{8, 3, 2, 8},
                                         ReserveCase{5, 5, 5, 10}));

// With one element held, INT32_MAX more would overflow the 32-bit count. A refusal returns -1 and
// leaves count, capacity and contents alone.
TEST(kvArray, ReserveRefusesWhatCannotBeCountedAndKeepsTheArray)
{
    kvArray<int32_t> array;
    ASSERT_EQ(array.Add(7), 0);
    EXPECT_EQ(array.Reserve(-1), -1);
    EXPECT_EQ(array.Reserve(INT32_MAX), -1);
    EXPECT_EQ(array.count, 1);
    EXPECT_EQ(array.capacity, 1);
    EXPECT_EQ(array[0], 7);
    array.Free();
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(array.capacity, 0);
    EXPECT_EQ(array.count, 0);
}

TEST(kvArray, ResizeGrowsByTheRuleAndZeroesWhatItAdds)
{
    kvArray<int32_t> array;
    ASSERT_EQ(array.Resize(3), 0);
    EXPECT_EQ(array.capacity, 3);
    array[0] = 1, array[1] = 2, array[2] = 3;
    ASSERT_EQ(array.Resize(1), 0);
    EXPECT_EQ(array.count, 1);
    // Doubling 3 gives 6, more than the 4 needed. Element 1 held 2 before the shrink and must come
    // back as 0.
    ASSERT_EQ(array.Resize(4), 0);
    EXPECT_EQ(array.capacity, 6);
    EXPECT_EQ(array[0], 1);
    EXPECT_EQ(array[1], 0);
    EXPECT_EQ(array[3], 0);
    EXPECT_EQ(array.Resize(-1), -1);
    EXPECT_EQ(array.count, 4);
    array.Free();
}

TEST(kvArray, AppendBytesGrowsByTheRuleAndReturnsTheOldCount)
{
    kvByteArray bytes;
    EXPECT_EQ(bytes.AppendBytes("abc", 3), 0);
    // Five bytes are needed and doubling 3 gives 6. The return value is the offset where the new
    // bytes start.
    EXPECT_EQ(bytes.AppendBytes("de", 2), 3);
    EXPECT_EQ(bytes.capacity, 6);
    EXPECT_EQ(bytes.AppendBytes("", 0), 5);
    EXPECT_EQ(bytes.AppendBytes("x", -1), -1);
    ASSERT_EQ(bytes.count, 5);
    EXPECT_EQ(std::memcmp(bytes.data, "abcde", 5), 0);
    bytes.Free();
}

// Records holding arrays start with empty embedded arrays, so they can be used at once.
TEST(kvArray, NewRecordsHoldEmptyArrays)
{
    struct Record {
        int32_t tag;
        kvByteArray data;
    };
    kvArray<Record> records;
    for (int i = 0; i < 5; ++i) {
        // Growth can move the records, so each pass goes through the index and keeps no pointer
        // across Reserve. The count is raised only once the record is filled.
        int32_t index = records.Reserve(1);
        ASSERT_GE(index, 0);
        EXPECT_EQ(records[index].data.data, nullptr);
        EXPECT_EQ(records[index].data.count, 0);
        records[index].data.AppendBytes("x", 1);
        records.count = index + 1;
    }
    // The embedded arrays go first, since they can be reached only through the records.
    for (Record& record : records)
        record.data.Free();
    records.Free();
}

// An object that reports its own destruction, to watch the reference arrays' counting.
class Counted : public kvcReference {
public:
    // The counter must outlive the object, whose destructor writes to it.
    explicit Counted(int* destroyed) : destroyed(destroyed) {}
    ~Counted() override { ++*destroyed; }

private:
    int* destroyed;
};

TEST(kvRefArray, TakesAReferenceOnStoreAndDropsItOnOverwriteAndRemoval)
{
    int destroyed = 0;
    auto* a = new Counted(&destroyed);
    auto* b = new Counted(&destroyed);
    kvRefArray<kvcReference> array;
    EXPECT_EQ(array.Append(a), 0);
    EXPECT_EQ(array.Append(a), 1);
    EXPECT_EQ(array.Append(nullptr), 2);
    // Two stores give a count of 2, so a new object starts with none and the array's references
    // are its only owners.
    EXPECT_EQ(a->RefCount(), 2);

    array.Set(2, b);
    array.Set(1, b);
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(b->RefCount(), 2);
    array.Set(1, nullptr);
    EXPECT_EQ(b->RefCount(), 1);

    // This drops the last reference to a and destroys it. The later elements move down, taking b
    // from index 2 to 1.
    array.RemoveAt(0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(array.Count(), 2);
    EXPECT_EQ(array[1], b);

    array.Clear();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(array.items.data, nullptr);
}

TEST(kvRefArray, AddUniqueAppendsOnlyNewPointers)
{
    int destroyed = 0;
    auto* a = new Counted(&destroyed);
    auto* b = new Counted(&destroyed);
    kvRefArray<kvcReference> array;
    EXPECT_EQ(array.AddUnique(a), 0);
    EXPECT_EQ(array.AddUnique(b), 1);
    // A pointer already present returns its existing index and takes no second reference.
    EXPECT_EQ(array.AddUnique(a), 0);
    EXPECT_EQ(array.Count(), 2);
    EXPECT_EQ(a->RefCount(), 1);
    array.Clear();
    EXPECT_EQ(destroyed, 2);
}

// PopAll releases from the last element to the first and keeps the storage for reuse.
TEST(kvRefArray, PopAllReleasesLastToFirstAndKeepsTheStorage)
{
    std::vector<int> order;
    class Ordered : public kvcReference {
    public:
        Ordered(std::vector<int>* order, int id) : order(order), id(id) {}
        ~Ordered() override { order->push_back(id); }

    private:
        std::vector<int>* order;
        int id;
    };
    kvRefArray<kvcReference> array;
    for (int id = 0; id < 3; ++id)
        array.Append(new Ordered(&order, id));
    // Kept to show that PopAll, unlike Clear, holds on to the same storage while nulling the
    // released slots.
    kvcReference** storage = array.items.data;
    array.PopAll();
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.items.data, storage);
    EXPECT_EQ(storage[0], nullptr);
    array.Clear();
}

} // namespace
