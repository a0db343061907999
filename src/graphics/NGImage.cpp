#include "src/graphics/NGImage.h"

#include <cstdio>

#include "src/graphics/NGMesh.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

}  // namespace

NGImage::NGImage(int width, int height, const std::vector<uint8_t>& mask) {
    if (width <= 0 || height <= 0) {
        return;
    }
    mComponents = 3;
    mWidth = width;
    mHeight = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    mPixels.assign(count * 3, 0);
    for (size_t j = 0; j < count && j / 8 < mask.size(); ++j) {
        if (mask[j / 8] & (1u << (j % 8))) {
            mPixels[3 * j] = mPixels[3 * j + 1] = mPixels[3 * j + 2] = 255;
        }
    }
}

void NGImage::Clear() {
    mComponents = mWidth = mHeight = 0;
    mPixels.clear();
    mPixels.shrink_to_fit();
}

bool NGImage::WriteBmp(const std::string& path) const {
    if (!NGMesh::sDebugImages) {
        return false;
    }
    NGCreateFolderOf(path);
    return WriteBmpFile(path);
}

bool NGImage::WriteBmpFile(const std::string& path) const {
    if (path.empty() || mComponents != 3 || mWidth <= 0 || mHeight <= 0) {
        return false;
    }
    // Each stored row is padded to a multiple of four bytes, and the sizes in the headers count
    // the padding, so readers that trust them find the whole picture.
    const uint32_t rowBytes = 3u * static_cast<uint32_t>(mWidth);
    const uint32_t padding = (4u - rowBytes % 4u) % 4u;
    const uint32_t imageSize = (rowBytes + padding) * static_cast<uint32_t>(mHeight);
    std::vector<uint8_t> out;
    out.reserve(54 + imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + imageSize);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(mWidth));
    Put32(out, static_cast<uint32_t>(mHeight));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, imageSize);
    Put32(out, 11692);
    Put32(out, 11692);
    Put32(out, 0);
    Put32(out, 0);
    for (int row = 0; row < mHeight; ++row) {
        const auto begin = mPixels.begin() + static_cast<long>(row) * static_cast<long>(rowBytes);
        out.insert(out.end(), begin, begin + static_cast<long>(rowBytes));
        out.insert(out.end(), padding, 0);
    }
    FILE* f = std::fopen(path.c_str(), "w+b");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && written;
}
