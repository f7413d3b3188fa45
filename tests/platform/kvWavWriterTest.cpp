/*
 * Checks a WAV writer by the files it leaves on disk and by the errors it reports. A good run goes
 * through Open, Append for each block and Close, after which the file is read back and its header
 * and samples are compared byte by byte. The other tests make one step fail and expect Close to
 * fail as well, with Error naming the cause. While a sound is being written it may exist under the
 * path plus ".part", and the tests check that no such file stays behind.
 */
#include "kvWavWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector, so callers check the size before they index
// it.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Reads four bytes with the lowest first: 44 AC 00 00 (hex) gives 0xAC44, which is 44100. The top
// byte is cast before the shift so that it cannot run into the sign bit of an int. The caller
// makes sure that at + 3 is inside the vector.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

uint32_t Get16(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8;
}

// The same name gives the same path throughout a run, so a test that uses a path twice must remove
// its file in between.
std::string TempPath(const char* name)
{
    return ::testing::TempDir() + "kvWavWriter_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + name;
}

TEST(kvWavWriter, BlocksFollowAHeaderFixedAtClose)
{
    const uint32_t rates[] = {44100, 22050};
    const uint16_t channels[] = {2, 1};
    for (int c = 0; c < 2; ++c) {
        std::string path = TempPath("blocks.wav");
        kvWavWriter wav;
        ASSERT_TRUE(wav.Open(path, rates[c], channels[c])) << wav.Error();
        // Lengths are passed in bytes: 8 for a and 4 for b, 12 in all. That makes three stereo
        // frames or six mono ones.
        const int16_t a[] = {1, -2, 3, -4}, b[] = {5, 6};
        ASSERT_TRUE(wav.Append(a, sizeof a));
        ASSERT_TRUE(wav.Append(b, sizeof b));
        EXPECT_EQ(wav.DataBytes(), 12u);
        ASSERT_TRUE(wav.Close()) << wav.Error();
        EXPECT_FALSE(wav.IsOpen());
        std::vector<uint8_t> f = ReadBytes(path);
        ASSERT_EQ(f.size(), 44u + 12u);
        EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
        // The RIFF length leaves out the first 8 bytes of the file: 56 - 8 = 48 = 36 + 12.
        EXPECT_EQ(Get32(f, 4), 36u + 12u);
        EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(Get32(f, 16), 16u);
        EXPECT_EQ(Get16(f, 20), 1u); // PCM
        EXPECT_EQ(Get16(f, 22), channels[c]);
        EXPECT_EQ(Get32(f, 24), rates[c]);
        // Bytes per second at two bytes a sample: 44100 * 2 * 2 = 176400 for the first round,
        // 22050 * 1 * 2 = 44100 for the second.
        EXPECT_EQ(Get32(f, 28), rates[c] * channels[c] * 2);
        EXPECT_EQ(Get16(f, 32), channels[c] * 2u);
        EXPECT_EQ(Get16(f, 34), 16u);
        EXPECT_EQ(std::string(f.begin() + 36, f.begin() + 40), "data");
        EXPECT_EQ(Get32(f, 40), 12u);
        std::vector<int16_t> samples(6);
        std::memcpy(samples.data(), f.data() + 44, 12);
        EXPECT_EQ(samples, (std::vector<int16_t>{1, -2, 3, -4, 5, 6}));
        EXPECT_FALSE(std::ifstream(path + ".part")) << "the part was renamed";
        std::remove(path.c_str());
    }
}

TEST(kvWavWriter, AFileThatCannotBeMadeIsAnErrorNamingIt)
{
    // The folder in this path does not exist, so the file cannot be created.
    std::string path = TempPath("no_such_folder/out.wav");
    kvWavWriter wav;
    EXPECT_FALSE(wav.Open(path, 44100, 2));
    EXPECT_NE(wav.Error().find("cannot create " + path), std::string::npos) << wav.Error();
    const int16_t a[] = {1, 2};
    EXPECT_FALSE(wav.Append(a, sizeof a));
    EXPECT_FALSE(wav.Close());
}

TEST(kvWavWriter, ASoundPastTheFormatsLengthsFailsAndLeavesNoFile)
{
    // Refused before a byte is written: the data pointer is never read for that length.
    std::string path = TempPath("too_long.wav");
    kvWavWriter wav;
    ASSERT_TRUE(wav.Open(path, 44100, 2)) << wav.Error();
    const int16_t a[] = {1, 2};
    ASSERT_TRUE(wav.Append(a, sizeof a));
    // With the 4 bytes already there the data would be 4294967284 bytes, which still fits 32 bits.
    // The 36 header bytes bring the RIFF length to 4294967320, past the limit of 4294967295.
    EXPECT_FALSE(wav.Append(a, 0xFFFFFFF0u));
    EXPECT_FALSE(wav.Close());
    EXPECT_NE(wav.Error().find("4 GB"), std::string::npos) << wav.Error();
    EXPECT_FALSE(std::ifstream(path)) << "a failed WAV must not carry its name";
    EXPECT_FALSE(std::ifstream(path + ".part"));
    // The division gives about 24347.9 and is rounded down, since a longer sound would not fit.
    EXPECT_EQ(kvWavMaxSeconds(44100, 2), 24347u); // (2^32 - 1 - 36) / 176400 bytes a second
}

TEST(kvWavWriter, AFailedWriteIsReportedByClose)
{
    // A device that takes no bytes; systems without one skip (Wine makes a file of that
    // name).
    const char* full = "/dev/full";
    // With an error code, status reports a missing path as a type instead of throwing, and the
    // test is then skipped.
    std::error_code error;
    if (std::filesystem::status(full, error).type() != std::filesystem::file_type::character)
        GTEST_SKIP() << "no " << full;
    // Whichever step meets the full device first (the header, a block, the final flush)
    // fails, and Close reports it.
    kvWavWriter wav;
    bool ok = wav.Open(full, 44100, 2);
    std::vector<int16_t> block(1 << 16);
    // Append stands before "&& ok" so that it runs even after an earlier failure, while ok stays
    // false once it has been false. Four blocks of 131072 bytes are offered.
    for (int i = 0; i < 4; ++i)
        ok = wav.Append(block.data(), uint32_t(block.size() * 2)) && ok;
    ok = wav.Close() && ok;
    EXPECT_FALSE(ok);
    EXPECT_NE(wav.Error().find("cannot write /dev/full"), std::string::npos) << wav.Error();
}

} // namespace
