// The view's background picture: the input is read as a bitmap file. A picture read has three
// bytes per pixel for its whole size within the reader's bounds; a refused one has no pixels.

#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "src/graphics/NGImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::PathIn("temp/picture.bmp");
    fuzzsupport::WriteFile(path, fuzzsupport::Text(data, size));
    NGImage image;
    if (!image.ReadBmp(path)) {
        fuzzsupport::Check(image.mPixels.empty(), "a refused picture has no pixels");
        return 0;
    }
    if (image.mPixels.empty()) {
        fuzzsupport::Check(size < 2 || data[0] != 'B' || data[1] != 'M',
                           "only a file that is no bitmap is read without pixels");
        return 0;
    }
    fuzzsupport::Check(image.mWidth > 0 && image.mHeight > 0 && image.mWidth <= NGImage::kMaxSide &&
                           image.mHeight <= NGImage::kMaxSide,
                       "a picture read has a size within the bounds");
    fuzzsupport::Check(image.mPixels.size() == 3u * static_cast<size_t>(image.mWidth) *
                                                   static_cast<size_t>(image.mHeight),
                       "three bytes for every pixel, rows without padding");
    return 0;
}
