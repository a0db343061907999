#include "src/utils/devices/NImageJPEG.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>

#include "src/utils/core/NException.h"

using NUtils::NImageJPEG;
using NUtils::NIoStream;

namespace {

// A small grey picture encoded by libjpeg.
std::vector<uint8_t> EncodeGrey(int width, int height) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width), 128);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

}  // namespace

TEST(NImageJPEG, RoundTripsAPictureThroughAStreamWithItsLength) {
    NImageJPEG image;
    image.SetData(EncodeGrey(12, 7));
    NIoStream stream;
    stream.WriteInt(image.GetLength());
    image.Write(stream);

    NImageJPEG copy;
    copy.SetLengthAndRead(stream, stream.ReadInt());
    EXPECT_TRUE(stream.IsEmpty());
    EXPECT_EQ(copy.GetData(), image.GetData());
}

TEST(NImageJPEG, LengthZeroWritesNothingAndReadingZeroKeepsTheBytes) {
    NImageJPEG empty;
    NIoStream stream;
    empty.Write(stream);
    EXPECT_TRUE(stream.IsEmpty());

    NImageJPEG image;
    image.SetData({1, 2, 3});
    stream.WriteBlock("\x09", 1);
    image.SetLengthAndRead(stream, 0);
    EXPECT_EQ(image.GetLength(), 0);
    EXPECT_EQ(image.GetData(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(stream.GetSize(), 1u);
}

TEST(NImageJPEG, RefusesALengthBeyondTheStreamOrTheLimitBeforeAllocating) {
    NImageJPEG image;
    image.SetData({1, 2, 3});
    for (int32_t length : {5, NImageJPEG::kMaxLength + 1, 2147483647}) {
        SCOPED_TRACE(length);
        NIoStream stream;
        stream.WriteBlock("\x01\x02\x03\x04", 4);
        EXPECT_THROW(image.SetLengthAndRead(stream, length), NUtilsException);
        EXPECT_EQ(image.GetLength(), 3);
        EXPECT_EQ(stream.GetSize(), 4u);
    }
}
