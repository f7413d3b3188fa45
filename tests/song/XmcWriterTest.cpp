// The XM bytes xmcompose writes: header fields, pattern packing, sample headers and
// delta-coded sample data.
#include "XmcWriter.h"

#include <gtest/gtest.h>

namespace {

// Builds tiny modules, writes them, and checks the resulting bytes at fixed offsets, reading
// multi-byte fields low byte first. Offsets are chained: the pattern follows the header, the
// instrument follows the packed pattern, and the sample header and data follow the instrument. A
// size checked in one place therefore locates the next part.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }
unsigned U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

// Three orders share the one pattern, so song length 3 and pattern count 1 cannot be mistaken for
// each other. Restart 1 is valid because it is below the length. The cells start out empty.
XmcModule OnePattern(int rows, int channels)
{
    XmcModule m;
    m.name = "test";
    m.channels = channels;
    m.speed = 7;
    m.bpm = 140;
    m.orders = {0, 0, 0};
    m.restart = 1;
    m.patterns.resize(1);
    m.patterns[0].rows = rows;
    m.patterns[0].cells.resize(size_t(rows * channels));
    return m;
}

// The header size of 276 is counted from its own field at byte 60, so the first pattern starts at
// byte 336.
constexpr size_t kPatternStart = 60 + 276;

TEST(XmcWriter, HeaderCarriesSongShape)
{
    std::vector<uint8_t> b;
    ASSERT_EQ(XmcWriteModule(OnePattern(4, 2), b), 0);
    // The 17-character signature is followed by a 20-byte name, which puts the 0x1A marker at byte
    // 37.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 17), "Extended Module: ");
    EXPECT_EQ(b[37], 0x1A);
    EXPECT_EQ(U16(b, 58), 0x0104u);
    EXPECT_EQ(U32(b, 60), 276u);
    const unsigned expected[8] = {3, 1, 2, 1, 0, 1, 7, 140};  // length, restart, channels, patterns,
    for (int i = 0; i < 8; ++i)                               // instruments, flags, speed, bpm
        EXPECT_EQ(U16(b, 64 + 2 * size_t(i)), expected[i]) << "field " << i;
}

TEST(XmcWriter, PacksCellsByTheirFields)
{
    XmcModule m = OnePattern(2, 2);
    // A full cell is stored as five plain bytes. Other cells start with 0x80 plus one bit per
    // field present: key-off gives 0x81, 97; the untouched cells[2] gives 0x80 alone; volume and
    // parameter give 0x80 + 4 + 16 = 0x94. Together that is 5 + 2 + 1 + 3 = 11 bytes.
    m.patterns[0].cells[0] = {49, 1, 0x50, 0xF, 7};  // all five fields: 5 raw bytes
    m.patterns[0].cells[1] = {97, 0, 0, 0, 0};       // key-off only
    m.patterns[0].cells[3] = {0, 0, 0x65, 0, 0x20};  // volume and parameter
    std::vector<uint8_t> b;
    ASSERT_EQ(XmcWriteModule(m, b), 0);
    // The 9-byte pattern header holds its length (4), packing type (1), row count (2) and packed
    // size (2), so cell data starts at offset 9.
    EXPECT_EQ(U32(b, kPatternStart), 9u);
    EXPECT_EQ(U16(b, kPatternStart + 5), 2u);
    const std::vector<uint8_t> packed = {49, 1, 0x50, 0xF, 7, 0x81, 97, 0x80, 0x94, 0x65, 0x20};
    ASSERT_EQ(U16(b, kPatternStart + 7), packed.size());
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + kPatternStart + 9, b.begin() + kPatternStart + 9 + 11), packed);
}

// Adds one instrument with one sample and returns the offset of its sample header.
size_t WithSample(XmcModule& m, const XmcSample& s, std::vector<uint8_t>& b)
{
    XmcInstrument in;
    in.name = "one";
    in.samples = {s};
    m.instruments = {in};
    EXPECT_EQ(XmcWriteModule(m, b), 0);
    // Skips the pattern header and its packed cells; this holds only while the module has exactly
    // one pattern.
    const size_t instrument = kPatternStart + 9 + U16(b, kPatternStart + 7);
    EXPECT_EQ(U32(b, instrument), 263u);
    EXPECT_EQ(U16(b, instrument + 27), 1u);
    return instrument + 263;
}

TEST(XmcWriter, EightBitSamplesStoreHighByteDeltas)
{
    XmcModule m = OnePattern(1, 1);
    XmcSample s;
    s.bits = 8;
    // Only the high byte is kept, giving 10, 0, -128 and 127. Each is stored as the difference
    // from the one before, modulo 256, so -10 becomes 246.
    s.data = {2560, 0, -32768, 32512};
    s.loop = kXmcLoopPingPong;
    s.loopStart = 1;
    s.loopLength = 3;
    std::vector<uint8_t> b;
    const size_t h = WithSample(m, s, b);
    EXPECT_EQ(U32(b, h), 4u);
    EXPECT_EQ(U32(b, h + 4), 1u);
    EXPECT_EQ(U32(b, h + 8), 3u);
    EXPECT_EQ(b[h + 14], 2);  // ping-pong, 8-bit
    const std::vector<uint8_t> deltas = {10, 246, 128, 255};  // 10, -10, -128, +127 (wrapped)
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + long(h) + 40, b.end()), deltas);
}

TEST(XmcWriter, SixteenBitSamplesCountBytesAndWrapDeltas)
{
    XmcModule m = OnePattern(1, 1);
    XmcSample s;
    // Lengths are given in samples but written in bytes, so 3 samples become 6 and the loop 1, 2
    // becomes 2, 4. Differences wrap at 16 bits: -32768 - 1000 is stored as 31768.
    s.data = {1000, -32768, 32767};
    s.loop = kXmcLoopForward;
    s.loopStart = 1;
    s.loopLength = 2;
    s.relativeNote = -12;
    s.finetune = -3;
    std::vector<uint8_t> b;
    const size_t h = WithSample(m, s, b);
    EXPECT_EQ(U32(b, h), 6u);
    EXPECT_EQ(U32(b, h + 4), 2u);
    EXPECT_EQ(U32(b, h + 8), 4u);
    EXPECT_EQ(int8_t(b[h + 13]), -3);
    EXPECT_EQ(b[h + 14], 0x11);  // forward, 16-bit
    EXPECT_EQ(int8_t(b[h + 16]), -12);
    EXPECT_EQ(U16(b, h + 40), 1000u);
    EXPECT_EQ(U16(b, h + 42), uint16_t(-32768 - 1000));
    EXPECT_EQ(U16(b, h + 44), uint16_t(32767 + 32768));
}

TEST(XmcWriter, RejectsModulesTheFormatCannotHold)
{
    std::vector<uint8_t> b;
    // The module is rebuilt before each case, so each refusal has one cause. With three orders,
    // restart may be 0 to 2.
    XmcModule m = OnePattern(1, 1);
    m.orders = {1};  // no pattern 1
    EXPECT_EQ(XmcWriteModule(m, b), -1);
    m = OnePattern(1, 33);
    EXPECT_EQ(XmcWriteModule(m, b), -1);
    m = OnePattern(1, 1);
    m.restart = 3;
    EXPECT_EQ(XmcWriteModule(m, b), -1);
    m = OnePattern(1, 1);
    m.patterns[0].cells.clear();
    EXPECT_EQ(XmcWriteModule(m, b), -1);
    // The output stayed empty through every refusal, so no partial module is left behind.
    EXPECT_TRUE(b.empty());
}

} // namespace
