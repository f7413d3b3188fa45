/*
 * Exercises opening, reading, writing, seeking and closing on a memory-backed and a disk-backed
 * file class, where 0 means success and 2 failure. The memory file runs through tables of seek and
 * read cases that set the position directly and then check result and position. The disk file
 * works on a scratch file that a fixture names and removes around each of its tests. The two part
 * ways at the end of the data: the memory file clamps seeks but lets a failed read carry the
 * position past the size, while the disk file seeks past the end and counts just the bytes it
 * read.
 */
#include "kvPlatform.h"
#include "kvcFileMem.h"
#include "kvcWin32File.h"

#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Each digit equals its own offset, so an expected string shows where the bytes came from. The
// tests open it with size 10 at most, which leaves the terminating zero outside the block.
const char kvTenBytes[] = "0123456789";

// One seek from a given position. For example offset -11 from the end gives 10 - 11 = -1, which
// clamps to 0 and succeeds, while offset 12 from the start clamps to 10 and returns 2.
struct SeekCase {
    int32_t from, offset;
    int origin;
    int result;
    int32_t position;
};

// GoogleTest prints the parameter through this operator, so a failing case shows its call instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const SeekCase& c)
{
    return out << "at " << c.from << ", Seek(" << c.offset << ", " << c.origin << ")";
}

class kvcFileMemSeek : public testing::TestWithParam<SeekCase> {};

// A memory file over 10 bytes: positions clamp to 0 … 10, and only passing the end fails.
TEST_P(kvcFileMemSeek, ClampsIntoTheBlock)
{
    const SeekCase& c = GetParam();
    kvcFileMem file;
    ASSERT_EQ(file.Open(kvTenBytes, 10), 0);
    // Set directly because Seek clamps: the cases that start at 12 could not be reached through
    // it.
    file.position = c.from;
    EXPECT_EQ(file.Seek(c.offset, c.origin), c.result);
    EXPECT_EQ(file.position, c.position);
}

// 4 + INT32_MAX does not fit in 32 bits, yet the case must count as past the end and not wrap to a
// negative position. An origin that is none of the three (7 or -1) keeps the position and
// succeeds, unless the position already lies beyond the size.
INSTANTIATE_TEST_SUITE_P(
    Cases, kvcFileMemSeek,
    testing::Values(SeekCase{4, -3, kvSeekStart, 0, 0}, SeekCase{4, 12, kvSeekStart, 2, 10},
                    SeekCase{4, 10, kvSeekStart, 0, 10}, SeekCase{4, -4, kvSeekEnd, 0, 6},
                    SeekCase{4, 0, kvSeekEnd, 0, 10}, SeekCase{4, 1, kvSeekEnd, 2, 10},
                    SeekCase{4, -11, kvSeekEnd, 0, 0}, SeekCase{4, 3, kvSeekCurrent, 0, 7},
                    SeekCase{4, -5, kvSeekCurrent, 0, 0}, SeekCase{4, INT32_MAX, kvSeekCurrent, 2, 10},
                    SeekCase{4, INT32_MIN, kvSeekCurrent, 0, 0}, SeekCase{4, 5, 7, 0, 4},
                    SeekCase{4, 5, -1, 0, 4},
                    // After a read past the end, any seek brings the position back.
                    SeekCase{12, 5, 7, 2, 10}, SeekCase{12, 0, kvSeekCurrent, 2, 10},
                    SeekCase{12, 2, kvSeekStart, 0, 2}));

struct ReadCase {
    int32_t from, count;
    int result;
    int32_t position;
    // '_' marks a byte that the read must have set to zero.
    const char* expected; // the destination after the read (8 bytes, '.' = untouched)
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c)
{
    return out << "at " << c.from << ", Read(" << c.count << ")";
}

class kvcFileMemRead : public testing::TestWithParam<ReadCase> {};

// Reads never touch memory beyond the block: past the end they copy what is left, zero
// the rest of the destination, fail, and leave the position beyond the size.
TEST_P(kvcFileMemRead, CopiesOnlyFromTheBlock)
{
    const ReadCase& c = GetParam();
    kvcFileMem file;
    ASSERT_EQ(file.Open(kvTenBytes, 10), 0);
    file.position = c.from;
    char destination[8];
    // The fill differs from both the digits and zero, so untouched, copied and zeroed bytes can be
    // told apart.
    std::memset(destination, '.', sizeof destination);
    EXPECT_EQ(file.Read(destination, c.count), c.result);
    EXPECT_EQ(file.position, c.position);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(destination[i], c.expected[i] == '_' ? 0 : c.expected[i]) << "byte " << i;
}

// From 8, a read of 4 finds two bytes: it copies 8 and 9, zeroes the other two, moves to 8 + 4 =
// 12 and returns 2. A negative count fails without moving the position or writing anything.
INSTANTIATE_TEST_SUITE_P(Cases, kvcFileMemRead,
                         testing::Values(ReadCase{0, 4, 0, 4, "0123...."}, ReadCase{8, 2, 0, 10, "89......"},
                                         ReadCase{8, 4, 2, 12, "89__...."}, ReadCase{10, 1, 2, 11, "_......."},
                                         ReadCase{12, 3, 2, 15, "___....."}, ReadCase{3, 0, 0, 3, "........"},
                                         ReadCase{0, -1, 2, 0, "........"}));

TEST(kvcFileMem, OpenNeedsDataAndASize)
{
    kvcFileMem file;
    EXPECT_EQ(file.Open(nullptr, 10), 2);
    EXPECT_EQ(file.size, 0);
    EXPECT_EQ(file.Open(kvTenBytes, 0), 2);
    EXPECT_EQ(file.Open(kvTenBytes, -5), 2);
    EXPECT_EQ(file.size, 0);
    EXPECT_EQ(file.Open(kvTenBytes, 10), 0);
    EXPECT_EQ(file.size, 10);
    file.position = 7;
    // A new Open closes first.
    EXPECT_EQ(file.Open(kvTenBytes + 2, 4), 0);
    EXPECT_EQ(file.position, 0);
    char c;
    // The block begins at the pointer passed to Open, so offset 0 is now the digit 2.
    EXPECT_EQ(file.Read(&c, 1), 0);
    EXPECT_EQ(c, '2');
}

TEST(kvcFileMem, EveryOperationFailsWithoutData)
{
    kvcFileMem file;
    char buffer[4] = {};
    EXPECT_EQ(file.Read(buffer, 4), 2);
    // Without data even an empty read fails, whereas on an open file it succeeds.
    EXPECT_EQ(file.Read(buffer, 0), 2);
    EXPECT_EQ(file.Seek(0, kvSeekStart), 2);
    ASSERT_EQ(file.Open(kvTenBytes, 10), 0);
    file.Close();
    EXPECT_EQ(file.size, 0);
    EXPECT_EQ(file.position, 0);
    EXPECT_EQ(file.Read(buffer, 4), 2);
}

TEST(kvcFileMem, IsReadOnlyAndRefusesANullDestination)
{
    kvcFileMem file;
    ASSERT_EQ(file.Open(kvTenBytes, 10), 0);
    EXPECT_EQ(file.Write("x", 1), 2);
    EXPECT_EQ(file.Write("x", 0), 2);
    EXPECT_EQ(file.Read(nullptr, 4), 2);
    // The destination matters only when bytes are asked for.
    EXPECT_EQ(file.Read(nullptr, 0), 0);
    EXPECT_EQ(file.position, 0);
}

class kvcWin32FileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Other checkouts on the machine may run the same test at the same time: the
        // counter keeps the name to this run.
        path = testing::TempDir() + "kvFileTest-" + testing::UnitTest::GetInstance()->current_test_info()->name() + "-"
               + std::to_string(kvPlatformCounter());
        // Clears a leftover of the same name; when there is none the call fails, and the result is
        // ignored on purpose.
        std::remove(path.c_str());
    }
    void TearDown() override { std::remove(path.c_str()); }

    // Creates the file with the given bytes.
    void Make(const char* bytes)
    {
        // Binary mode keeps the bytes as given, with no newline translation that would change the
        // size.
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        // fputs stops at the first zero and does not write it: "hello" makes a file of 5 bytes,
        // and the given bytes cannot contain a zero.
        std::fputs(bytes, out);
        std::fclose(out);
    }

    std::string path;
};

// Creating empties an existing file, hence size 0 where the read modes report 5. The modes 0, 5
// and -1 are refused even though the file exists.
TEST_F(kvcWin32FileTest, OpenModesSelectTheirStreams)
{
    struct {
        int32_t mode;
        bool exists;
        int result;
        int32_t size;
    } cases[] = {
        {kvFileRead, true, 0, 5},       {kvFileRead, false, 2, 0},       {kvFileReadWrite, true, 0, 5},
        {kvFileReadWrite, false, 2, 0}, {kvFileReadWriteToo, true, 0, 5}, {kvFileCreate, true, 0, 0},
        {kvFileCreate, false, 0, 0},    {0, true, 2, 0},                  {5, true, 2, 0},
        {-1, true, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.exists ? " existing" : " missing"));
        // An earlier case may have left the file behind, by Make or by kvFileCreate; a case for a
        // missing file would then find it.
        std::remove(path.c_str());
        if (c.exists)
            Make("hello");
        kvcWin32File file;
        EXPECT_EQ(file.Open(path.c_str(), c.mode), c.result);
        EXPECT_EQ(file.size, c.size);
        EXPECT_EQ(file.position, 0);
    }
    kvcWin32File file;
    EXPECT_EQ(file.Open(nullptr, kvFileRead), 2);
}

TEST_F(kvcWin32FileTest, ReadsAdvanceByWhatWasRead)
{
    Make("hello");
    kvcWin32File file;
    ASSERT_EQ(file.Open(path.c_str(), kvFileRead), 0);
    char buffer[8];
    std::memset(buffer, '.', sizeof buffer);
    EXPECT_EQ(file.Read(buffer, 0), 0);
    EXPECT_EQ(buffer[0], '.');
    EXPECT_EQ(file.Read(nullptr, 3), 2);
    EXPECT_EQ(file.Read(buffer, -1), 2);
    // Takes three of the five bytes, so the next request for 5 finds two and the position ends at
    // 3 + 2 = 5. The memory file would count all the bytes asked for.
    EXPECT_EQ(file.Read(buffer, 3), 0);
    EXPECT_EQ(file.position, 3);
    EXPECT_EQ(std::memcmp(buffer, "hel", 3), 0);
    // A short read at the end fails and counts the bytes it did read.
    EXPECT_EQ(file.Read(buffer, 5), 2);
    EXPECT_EQ(file.position, 5);
    EXPECT_EQ(std::memcmp(buffer, "lo", 2), 0);
    EXPECT_EQ(file.Read(buffer, 1), 2);
    EXPECT_EQ(file.position, 5);
    // A read-only stream refuses writes.
    EXPECT_EQ(file.Write("x", 1), 2);
    EXPECT_EQ(file.size, 5);
}

TEST_F(kvcWin32FileTest, SeeksReportTheStreamsPosition)
{
    Make("0123456789");
    kvcWin32File file;
    ASSERT_EQ(file.Open(path.c_str(), kvFileRead), 0);
    // The steps share one open file, so each starts where the one before ended. After -3 from the
    // end puts it at 7, the three failing steps must leave it there; 3 past the end then succeeds
    // at 13.
    struct {
        int32_t offset;
        int origin;
        int result;
        int32_t position;
    } steps[] = {
        {4, kvSeekStart, 0, 4},   {2, kvSeekCurrent, 0, 6}, {-3, kvSeekEnd, 0, 7}, {-1, kvSeekStart, 2, 7},
        {-20, kvSeekCurrent, 2, 7}, {1, 7, 2, 7},           {0, kvSeekEnd, 0, 10}, {3, kvSeekEnd, 0, 13},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "Seek(" << step.offset << ", " << step.origin << ")");
        EXPECT_EQ(file.Seek(step.offset, step.origin), step.result);
        EXPECT_EQ(file.position, step.position);
    }
}

TEST_F(kvcWin32FileTest, WritesGrowTheSize)
{
    kvcWin32File file;
    ASSERT_EQ(file.Open(path.c_str(), kvFileCreate), 0);
    EXPECT_EQ(file.Write("hello", 0), 0);
    EXPECT_EQ(file.Write(nullptr, 3), 2);
    EXPECT_EQ(file.Write("hello", -1), 2);
    EXPECT_EQ(file.Write("hello", 5), 0);
    EXPECT_EQ(file.position, 5);
    EXPECT_EQ(file.size, 5);
    // Overwrites inside the file: the write ends at 1 + 2 = 3, below the size, so the size stays
    // 5.
    ASSERT_EQ(file.Seek(1, kvSeekStart), 0);
    EXPECT_EQ(file.Write("EL", 2), 0);
    EXPECT_EQ(file.size, 5);
    // Moves to 5 + 3 = 8, so the single byte written there brings position and size to 9 and
    // leaves a gap of three bytes.
    ASSERT_EQ(file.Seek(3, kvSeekEnd), 0);
    EXPECT_EQ(file.Write("!", 1), 0);
    EXPECT_EQ(file.position, 9);
    EXPECT_EQ(file.size, 9);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.size, 0);

    // Reopens the file to check what really reached it, not what the first stream reported.
    ASSERT_EQ(file.Open(path.c_str(), kvFileReadWrite), 0);
    EXPECT_EQ(file.size, 9);
    char buffer[9];
    ASSERT_EQ(file.Read(buffer, 9), 0);
    // The gap reads as zeroes, so the comparison goes by length; a string comparison would stop at
    // the first of them.
    EXPECT_EQ(std::memcmp(buffer, "hELlo\0\0\0!", 9), 0);
}

TEST(kvcWin32File, CloseReportsBytesThatNeverReachedTheFile)
{
    // A device that takes no bytes; systems without one skip (Wine makes a file of that
    // name). The write is buffered and succeeds; only the flush at Close meets the full
    // device.
    std::error_code error;
    // With the error_code overload a missing path gives another file type instead of an exception,
    // so such systems reach the skip.
    if (std::filesystem::status("/dev/full", error).type() != std::filesystem::file_type::character)
        GTEST_SKIP() << "no /dev/full";
    kvcWin32File file;
    ASSERT_EQ(file.Open("/dev/full", kvFileCreate), 0);
    EXPECT_EQ(file.Write("hello", 5), 0);
    EXPECT_EQ(file.Close(), 2);
    EXPECT_EQ(file.Close(), 0); // closed already: nothing left to fail
}

TEST(kvcWin32File, EveryOperationFailsWhenClosed)
{
    kvcWin32File file;
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 2);
    // A closed file refuses even requests for zero bytes, which an open one accepts.
    EXPECT_EQ(file.Read(buffer, 0), 2);
    EXPECT_EQ(file.Write(buffer, 4), 2);
    EXPECT_EQ(file.Write(buffer, 0), 2);
    EXPECT_EQ(file.Seek(0, kvSeekStart), 2);
    file.Close();
    EXPECT_EQ(file.position, 0);
}

} // namespace
