/*
 * Checks the bitmap reader by composing files byte by byte, writing them to a temporary directory
 * and reading them back. One builder produces sound files and damaged ones alike, since each
 * header field can be set apart from the pixel data. Accepted files must give contiguous rows of
 * three bytes per pixel, bottom row first, whatever the stored depth or compression. Malformed
 * files must answer false and leave a new image empty, while a file with another signature counts
 * as success without pixels.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "src/graphics/NGImage.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bitmap numbers are little-endian, so the low byte goes first: 0x0102 is written as 02 01. Put32
// builds on this by writing the low half first.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xff));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}

// A bitmap file: headers (data offset after the palette unless given), palette entries (blue,
// green, red), then the pixel bytes as given.
struct Bmp {
    int32_t width = 1;
    int32_t height = 1;
    uint32_t bitCount = 24;
    uint32_t compression = 0;
    std::vector<std::array<uint8_t, 3>> palette;
    Bytes data;
    // A negative value asks for the computed offset. The wider type lets a case state any unsigned
    // 32-bit offset, such as 0xfffffff0, without its being taken for negative.
    int64_t dataOffset = -1;
    const char* magic = "BM";

    Bytes Build() const {
        Bytes b = {static_cast<uint8_t>(magic[0]), static_cast<uint8_t>(magic[1])};
        // The headers take 54 bytes and each palette entry four, so two colours put the pixels at
        // 62. Only this field follows an override; the file size and data size written below still
        // describe the real bytes.
        const uint32_t offset = dataOffset >= 0 ? static_cast<uint32_t>(dataOffset)
                                                : static_cast<uint32_t>(54 + 4 * palette.size());
        Put32(b, static_cast<uint32_t>(54 + 4 * palette.size() + data.size()));
        Put32(b, 0);
        Put32(b, offset);
        Put32(b, 40);
        Put32(b, static_cast<uint32_t>(width));
        Put32(b, static_cast<uint32_t>(height));
        Put16(b, 1);
        Put16(b, bitCount);
        Put32(b, compression);
        Put32(b, static_cast<uint32_t>(data.size()));
        Put32(b, 2835);
        Put32(b, 2835);
        Put32(b, static_cast<uint32_t>(palette.size()));
        Put32(b, 0);
        for (const auto& c : palette) {
            // The fourth byte of an entry is filler, which is why the sizes above count four bytes
            // per colour.
            b.insert(b.end(), {c[0], c[1], c[2], 0});
        }
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

class NGImageRead : public testing::Test {
protected:
    bool Read(const Bytes& file, NGImage& image) {
        const std::string path = dir / "picture.bmp";
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before ReadBmp opens it. The name is fixed, and a second call in one
        // test overwrites the first file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<long>(file.size()));
        return image.ReadBmp(path);
    }
    // The pixel x of row y (bottom first) as blue, green, red.
    static std::array<uint8_t, 3> Pixel(const NGImage& image, int x, int y) {
        // The offset assumes rows without padding and is not checked against the size, so tests
        // assert a successful read first. In a picture 5 wide, pixel 4 of row 1 starts at 3 * (5 +
        // 4) = 27.
        const size_t at = 3 * (static_cast<size_t>(y) * static_cast<size_t>(image.mWidth) +
                               static_cast<size_t>(x));
        return {image.mPixels[at], image.mPixels[at + 1], image.mPixels[at + 2]};
    }
    testsupport::TempDir dir;
};

using Rgb = std::array<uint8_t, 3>;

TEST_F(NGImageRead, TwentyFourBitRowsLoseTheirPadding) {
    Bmp bmp;
    bmp.width = 5;
    bmp.height = 2;
    for (uint8_t row = 0; row < 2; ++row) {
        for (uint8_t x = 0; x < 5; ++x) {
            bmp.data.insert(bmp.data.end(), {x, row, static_cast<uint8_t>(100 + x)});
        }
        // Five pixels take 15 bytes and rows are stored in multiples of four. The odd value would
        // show up in the pixels if padding were copied.
        bmp.data.push_back(0xEE);  // one padding byte per row
    }
    NGImage image;
    ASSERT_TRUE(Read(bmp.Build(), image));
    EXPECT_EQ(image.mComponents, 3);
    EXPECT_EQ(image.mWidth, 5);
    EXPECT_EQ(image.mHeight, 2);
    ASSERT_EQ(image.mPixels.size(), 30u) << "rows lie contiguous, without their padding";
    EXPECT_EQ(Pixel(image, 4, 0), (Rgb{4, 0, 104}));
    EXPECT_EQ(Pixel(image, 0, 1), (Rgb{0, 1, 100}));
}

TEST_F(NGImageRead, WrittenPictureReadsBack) {
    NGImage mask(5, 3, {0x5a, 0x3c});
    const std::string path = dir / "mask.bmp";
    ASSERT_TRUE(mask.WriteBmpFile(path));
    NGImage image;
    ASSERT_TRUE(image.ReadBmp(path));
    EXPECT_EQ(image.mWidth, 5);
    // Comparing the whole arrays also catches a difference in row order or padding that a few
    // sampled pixels could miss.
    EXPECT_EQ(image.mPixels, mask.mPixels);
}

TEST_F(NGImageRead, PaletteIndicesBecomeTheirColours) {
    Bmp bmp;
    bmp.width = 3;
    bmp.height = 1;
    bmp.bitCount = 8;
    bmp.palette = {{1, 2, 3}, {10, 20, 30}};
    // Three indices and one padding byte; the last 0 is not a pixel.
    bmp.data = {1, 0, 1, 0};
    NGImage image;
    ASSERT_TRUE(Read(bmp.Build(), image));
    EXPECT_EQ(Pixel(image, 0, 0), (Rgb{10, 20, 30}));
    EXPECT_EQ(Pixel(image, 1, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(Pixel(image, 2, 0), (Rgb{10, 20, 30}));
}

TEST_F(NGImageRead, OneBitRowsTakeTheMostSignificantBitFirst) {
    Bmp bmp;
    bmp.width = 9;
    bmp.height = 2;
    bmp.bitCount = 1;
    bmp.palette = {{0, 0, 0}, {255, 255, 255}};
    // Four stored bytes per row: pixel 8 is the top bit of the second byte.
    bmp.data = {0x80, 0x80, 0, 0, 0x01, 0x00, 0, 0};
    NGImage image;
    ASSERT_TRUE(Read(bmp.Build(), image));
    EXPECT_EQ(Pixel(image, 0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(Pixel(image, 1, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(Pixel(image, 8, 0), (Rgb{255, 255, 255}));
    // 0x01 sets the lowest bit of the first byte, which is pixel 7. The byte after it is 0, so
    // pixel 8 of this row stays black.
    EXPECT_EQ(Pixel(image, 7, 1), (Rgb{255, 255, 255}));
    EXPECT_EQ(Pixel(image, 8, 1), (Rgb{0, 0, 0}));
}

TEST_F(NGImageRead, FourBitPixelsHighNibbleFirst) {
    Bmp bmp;
    bmp.width = 3;
    bmp.height = 1;
    bmp.bitCount = 4;
    bmp.palette = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    // 0x21 holds pixel 0 in its high half and pixel 1 in its low half. Pixel 2 is the high half of
    // the second byte, and the rest fills the row up to four bytes.
    bmp.data = {0x21, 0x00, 0, 0};
    NGImage image;
    ASSERT_TRUE(Read(bmp.Build(), image));
    EXPECT_EQ(Pixel(image, 0, 0), (Rgb{2, 2, 2}));
    EXPECT_EQ(Pixel(image, 1, 0), (Rgb{1, 1, 1}));
    EXPECT_EQ(Pixel(image, 2, 0), (Rgb{0, 0, 0}));
}

TEST_F(NGImageRead, RunLengthRows) {
    Bmp bmp;
    bmp.width = 5;
    bmp.height = 2;
    bmp.bitCount = 8;
    bmp.compression = 1;
    bmp.palette = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3},
                   {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}};
    // Row 0: a run of three 7s; row 1: an absolute run of 3 (one padding byte), a run of two 2s,
    // then the end of the bitmap.
    bmp.data = {3, 7, 0, 0, 0, 3, 1, 2, 3, 0, 2, 2, 0, 1};
    NGImage image;
    ASSERT_TRUE(Read(bmp.Build(), image));
    EXPECT_EQ(Pixel(image, 0, 0), (Rgb{7, 7, 7}));
    EXPECT_EQ(Pixel(image, 2, 0), (Rgb{7, 7, 7}));
    EXPECT_EQ(Pixel(image, 0, 1), (Rgb{1, 1, 1}));
    EXPECT_EQ(Pixel(image, 2, 1), (Rgb{3, 3, 3}));
    EXPECT_EQ(Pixel(image, 4, 1), (Rgb{2, 2, 2}));

    Bmp four = bmp;
    four.bitCount = 4;
    four.compression = 2;
    // Row 0: three pixels alternating 7 and 1; row 1: an absolute run of 3 pixels in 2 bytes.
    four.data = {3, 0x71, 0, 0, 0, 3, 0x12, 0x30, 0, 1};
    ASSERT_TRUE(Read(four.Build(), image));
    EXPECT_EQ(Pixel(image, 0, 0), (Rgb{7, 7, 7}));
    EXPECT_EQ(Pixel(image, 1, 0), (Rgb{1, 1, 1}));
    EXPECT_EQ(Pixel(image, 2, 0), (Rgb{7, 7, 7}));
    EXPECT_EQ(Pixel(image, 2, 1), (Rgb{3, 3, 3}));
}

TEST_F(NGImageRead, NotABitmapIsNoErrorButGivesNoPixels) {
    Bmp bmp;
    bmp.magic = "PK";
    bmp.data = {1, 2, 3, 0};
    NGImage image;
    // Set beforehand so that an untouched width can be told from one reset to zero.
    image.mWidth = 4;
    EXPECT_TRUE(Read(bmp.Build(), image));
    EXPECT_TRUE(image.mPixels.empty());
    EXPECT_EQ(image.mWidth, 4) << "size unchanged";
    EXPECT_FALSE(image.ReadBmp(""));
    EXPECT_FALSE(image.ReadBmp(dir / "missing.bmp"));
}

// The name becomes part of the generated test name, so it must be unique and made of characters
// GoogleTest accepts there.
struct BadCase {
    const char* name;
    Bmp bmp;
};

// The data goes in as given, without padding or a check against the size, so a mismatch is made
// simply by passing too few bytes. With two palette entries, 0 and 1 are the valid indices.
Bmp Eight(int width, int height, Bytes data) {
    Bmp b;
    b.width = width;
    b.height = height;
    b.bitCount = 8;
    b.palette = {{0, 0, 0}, {9, 9, 9}};
    b.data = std::move(data);
    return b;
}

// One row of four pixels: a run of five goes past it, and any index above 1 is outside the
// palette.
Bmp Rle(Bytes data) {
    Bmp b = Eight(4, 1, std::move(data));
    b.compression = 1;
    return b;
}

// The picture is taken by value, so a change never reaches kGood and the cases stay independent.
template <typename F>
Bmp With(Bmp b, F change) {
    change(b);
    return b;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class NGImageReadRefuses : public NGImageRead, public testing::WithParamInterface<BadCase> {};

TEST_P(NGImageReadRefuses, MalformedFileAnswersFalseWithoutPixels) {
    NGImage image;
    Bytes file = GetParam().bmp.Build();
    EXPECT_FALSE(Read(file, image));
    EXPECT_TRUE(image.mPixels.empty());
    // The size must stay zero even when the headers were readable and the fault lies in the pixel
    // data.
    EXPECT_EQ(image.mWidth, 0);
    EXPECT_EQ(image.mHeight, 0);
}

// The sound starting point for cases that alter header fields: four one-byte pixels fill a row
// exactly, so no padding is involved.
const Bmp kGood = Eight(4, 1, {1, 1, 1, 1});

// Some cases sit right on a limit. Offset 53 is one short of the headers, and 54 + 8 + 4 = 66 is
// the length of the file, so no pixel bytes follow. A height of 16000 asks for 64000 bytes where
// four exist. HugeSize multiplies to far more than 32 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Files, NGImageReadRefuses,
    testing::Values(
        BadCase{"RleDelta", Rle({0, 2, 1, 0, 0, 1})},
        BadCase{"RleRunPastTheRow", Rle({5, 1, 0, 1})},
        BadCase{"RleAbsolutePastTheRow", Rle({0, 5, 1, 1, 1, 1, 1, 0, 0, 1})},
        BadCase{"RleShort", Rle({2, 1})},
        BadCase{"RleEndOfBitmapTooEarly",
                With(Rle({2, 1, 0, 1, 2, 1, 0, 1}), [](Bmp& b) { b.height = 2; })},
        BadCase{"RleIndexOutsideThePalette", Rle({2, 5, 0, 1})},
        BadCase{"OverrunShortPixels", Eight(4, 2, {1, 1, 1, 1})},
        BadCase{"IndexOutsideThePalette", Eight(4, 1, {1, 2, 1, 1})},
        BadCase{"OffsetBelowHeaders", With(kGood, [](Bmp& b) { b.dataOffset = 53; })},
        BadCase{"OffsetPastTheFile", With(kGood, [](Bmp& b) { b.dataOffset = 1000; })},
        BadCase{"OffsetAtTheEnd", With(kGood, [](Bmp& b) { b.dataOffset = 54 + 8 + 4; })},
        BadCase{"HugeOffset", With(kGood, [](Bmp& b) { b.dataOffset = 0xfffffff0; })},
        BadCase{"ZeroWidth", With(kGood, [](Bmp& b) { b.width = 0; })},
        BadCase{"NegativeWidth", With(kGood, [](Bmp& b) { b.width = -4; })},
        BadCase{"TopDown", With(kGood, [](Bmp& b) { b.height = -1; })},
        BadCase{"HugeSize", With(kGood, [](Bmp& b) { b.width = b.height = 0x7fffffff; })},
        BadCase{"WideBeyondTheBound", With(kGood, [](Bmp& b) { b.width = 20000; })},
        BadCase{"SizeBeyondTheData", With(kGood, [](Bmp& b) { b.height = 16000; })},
        BadCase{"SixteenBits", With(kGood, [](Bmp& b) { b.bitCount = 16; })},
        BadCase{"ThirtyTwoBits", With(kGood, [](Bmp& b) { b.bitCount = 32; })},
        BadCase{"BitFields", With(kGood, [](Bmp& b) { b.compression = 3; })},
        BadCase{"RleOnTwentyFourBits", With(kGood,
                                            [](Bmp& b) {
                                                // Depth and compression must agree: compression 1
                                                // goes with 8 bits and 2 with 4 bits, so 24 bits
                                                // with 1 is refused.
                                                b.bitCount = 24;
                                                b.compression = 1;
                                            })},
        BadCase{"Rle4OnEightBits", With(kGood, [](Bmp& b) { b.compression = 2; })},
        BadCase{"NoPalette", With(kGood, [](Bmp& b) { b.palette.clear(); })},
        BadCase{"HeaderCutShort", With(kGood,
                                       [](Bmp& b) {
                                           // With palette and pixels gone, the file is exactly its
                                           // 54 header bytes and the offset points at its end.
                                           b.palette.clear();
                                           b.data.clear();
                                           b.dataOffset = 54;
                                       })}),
    [](const testing::TestParamInfo<BadCase>& p) { return p.param.name; });

TEST_F(NGImageRead, TruncatedFilesAreRefused) {
    Bmp bmp = Eight(4, 2, {1, 0, 1, 0, 0, 1, 0, 1});
    const Bytes whole = bmp.Build();
    // The whole file is 54 + 8 + 8 = 70 bytes, so the cuts run from an empty file to one lacking a
    // single pixel byte. A cut inside the signature is also refused, unlike a complete file with a
    // foreign one.
    for (size_t length = 0; length < whole.size(); ++length) {
        NGImage image;
        const Bytes part(whole.begin(), whole.begin() + static_cast<long>(length));
        EXPECT_FALSE(Read(part, image)) << length << " bytes";
    }
    NGImage image;
    // The uncut file reads, so the refusals above come from the cutting and not from the picture.
    EXPECT_TRUE(Read(whole, image));
}

}  // namespace
