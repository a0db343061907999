/*
 * Turns the three-byte pixel buffer into a Windows bitmap file and back. Writing assembles the
 * whole file in memory through Put16 and Put32 and sends it out in one call. Reading goes from
 * ReadBmp to ReadBmpPixels, which checks the headers, then fills rows through DecodeRleRow or from
 * stored bytes, with Palette turning indices into colours. It works on local buffers and hands
 * them over only after the last row, so a failed read never leaves half a picture.
 */
#include "src/graphics/NGImage.h"

#include <algorithm>
#include <cstdio>

#include "src/graphics/NGMesh.h"

namespace {

// Low byte first whatever the host's byte order, as the format asks: 54 through Put32 becomes 54,
// 0, 0, 0.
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
    // Bits run on across row ends without padding: at width 10, pixel 10, the first of the second
    // row, is bit 2 of byte 1. A mask that is too short leaves the rest black.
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

bool NGImage::WriteBmp(const std::string& path, bool debugImages) const {
    // Tested before the folder call, so with the switch off nothing reaches the disk.
    if (!debugImages) {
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
    // A width of 5 gives 15 bytes and 1 of padding; a width of 4 gives 12, where the outer modulo
    // turns 4 into 0.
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
    // A positive height declares the bottom row first, which is the buffer's own order, so rows
    // are copied below without flipping.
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
    // fclose runs even after a short write, and its own failure counts, because buffered bytes may
    // be written out only then.
    return std::fclose(f) == 0 && written;
}

// ---- Reading ----

namespace {

uint32_t Get16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

uint32_t Get32(const uint8_t* p) {
    return Get16(p) | (Get16(p + 2) << 16);
}

// An open file, closed when the reader ends.
class BmpFile {
public:
    explicit BmpFile(const std::string& path) : mFile(std::fopen(path.c_str(), "rb")) {}
    // A copy would close the same FILE a second time.
    BmpFile(const BmpFile&) = delete;
    BmpFile& operator=(const BmpFile&) = delete;
    ~BmpFile() {
        if (mFile != nullptr) {
            std::fclose(mFile);
        }
    }
    bool IsOpen() const { return mFile != nullptr; }
    bool Read(uint8_t* out, size_t n) { return n == 0 || std::fread(out, 1, n, mFile) == n; }
    bool Seek(long offset) { return std::fseek(mFile, offset, SEEK_SET) == 0; }
    // The file's length, or -1.
    long Length() {
        const long here = std::ftell(mFile);
        if (here < 0 || std::fseek(mFile, 0, SEEK_END) != 0) {
            return -1;
        }
        const long length = std::ftell(mFile);
        // The old position is put back so that the next read goes on where it was, at the magic
        // bytes in ReadBmpPixels.
        return std::fseek(mFile, here, SEEK_SET) == 0 ? length : -1;
    }

private:
    FILE* mFile;
};

// The palette of the information header; a pixel's index must name one of its entries.
struct Palette {
    // Points into the header buffer of ReadBmpPixels, which must outlive the palette.
    const uint8_t* mEntries = nullptr;
    uint32_t mCount = 0;

    bool Put(uint32_t index, uint8_t* pixel) const {
        if (index >= mCount) {
            return false;
        }
        // An entry takes four bytes, of which the first three, blue, green and red, match the
        // buffer's pixel order.
        const uint8_t* e = mEntries + 4 * static_cast<size_t>(index);
        pixel[0] = e[0];
        pixel[1] = e[1];
        pixel[2] = e[2];
        return true;
    }
};

// One run-length coded row (8-bit or 4-bit coding) into `row` (width pixels of three bytes).
// False on a delta, a run past the row's end, a colour outside the palette or a short read;
// endOfBitmap is set at the end-of-bitmap mark, after which no row is left.
bool DecodeRleRow(BmpFile& file, bool fourBit, const Palette& palette, int width, uint8_t* row,
                  bool& endOfBitmap) {
    // A mark that comes before the last row thus fails the whole read instead of leaving the
    // remaining rows black.
    if (endOfBitmap) {
        return false;
    }
    int x = 0;
    uint8_t pair[2];
    uint8_t absolute[256];
    // Only a mark ends a row with success, and a full row still needs one. Pixels cut off by an
    // early mark keep the zero the caller filled in.
    while (true) {
        if (!file.Read(pair, 2)) {
            return false;
        }
        const int count = pair[0];
        const uint8_t value = pair[1];
        if (count > 0) {
            if (count > width - x) {
                return false;
            }
            for (int k = 0; k < count; ++k, ++x) {
                // A 4-bit run alternates the two halves of value: 0x12 with count 3 gives 1, 2, 1.
                const uint32_t index = fourBit ? ((k % 2 == 0) ? value >> 4 : value & 0x0f) : value;
                if (!palette.Put(index, row + 3 * static_cast<size_t>(x))) {
                    return false;
                }
            }
            continue;
        }
        if (value == 0 || value == 1) {
            endOfBitmap = value == 1;
            return true;
        }
        if (value == 2) {
            return false;
        }
        const int n = value;
        if (n > width - x) {
            return false;
        }
        const int bytes = fourBit ? (n + 1) / 2 : n;
        // Literal pixels are padded to an even byte count, and the pad must be read or the next
        // pair starts one byte off. Five 4-bit pixels take 3 bytes, stored as 4; the largest n,
        // 255, needs 256 in 8-bit coding, the size of absolute.
        const int stored = bytes + (bytes % 2);
        if (!file.Read(absolute, static_cast<size_t>(stored))) {
            return false;
        }
        for (int k = 0; k < n; ++k, ++x) {
            const uint32_t index =
                fourBit ? ((k % 2 == 0) ? absolute[k / 2] >> 4 : absolute[k / 2] & 0x0f)
                        : absolute[k];
            if (!palette.Put(index, row + 3 * static_cast<size_t>(x))) {
                return false;
            }
        }
    }
}

}  // namespace

namespace {

enum class BmpRead { Failed, NotBmp, Read };

BmpRead ReadBmpPixels(const std::string& path, int32_t& outWidth, int32_t& outHeight,
                      std::vector<uint8_t>& outPixels) {
    constexpr BmpRead kFailed = BmpRead::Failed;
    BmpFile file(path);
    if (!file.IsOpen()) {
        return kFailed;
    }
    const long fileLength = file.Length();
    uint8_t magic[2];
    if (fileLength < 0 || !file.Read(magic, 2)) {
        return kFailed;
    }
    if (magic[0] != 'B' || magic[1] != 'M') {
        return BmpRead::NotBmp;
    }
    uint8_t fileHeader[12];
    if (!file.Read(fileHeader, sizeof fileHeader)) {
        return kFailed;
    }
    // The two magic bytes are already read, so the offset field at byte 10 of the file is at 8
    // here.
    const uint32_t dataOffset = Get32(fileHeader + 8);
    // The information header (40 bytes) and the palette lie before the pixels, which start
    // inside the file.
    if (dataOffset < 54 || dataOffset >= static_cast<uint64_t>(fileLength)) {
        return kFailed;
    }
    constexpr size_t kInfoBytes = 40;
    constexpr size_t kLargestPalette = 4 * 256;
    // Bytes between the palette and the pixels are passed over, not read.
    const size_t headerBytes = std::min<size_t>(dataOffset - 14, kInfoBytes + kLargestPalette);
    std::vector<uint8_t> header(headerBytes);
    if (!file.Read(header.data(), headerBytes)) {
        return kFailed;
    }
    // A top-down bitmap has a negative height, which the signed cast keeps visible so that the
    // check below refuses it.
    const int32_t width = static_cast<int32_t>(Get32(header.data() + 4));
    const int32_t height = static_cast<int32_t>(Get32(header.data() + 8));
    const uint32_t bitCount = Get16(header.data() + 14);
    const uint32_t compression = Get32(header.data() + 16);
    if (width <= 0 || height <= 0 || width > NGImage::kMaxSide || height > NGImage::kMaxSide ||
        int64_t{width} * int64_t{height} > NGImage::kMaxPixels) {
        return kFailed;
    }
    const bool rle = compression != 0;
    const bool supported =
        (bitCount == 1 && !rle) || (bitCount == 4 && (!rle || compression == 2)) ||
        (bitCount == 8 && (!rle || compression == 1)) || (bitCount == 24 && !rle);
    if (!supported) {
        return kFailed;
    }
    Palette palette;
    if (bitCount <= 8) {
        palette.mEntries = header.data() + kInfoBytes;
        // The palette cannot reach past the start of the pixels, even when the bit count allows
        // more: 8-bit pixels at offset 118 leave (104 - 40) / 4 = 16 entries, and Put refuses
        // index 16.
        palette.mCount = std::min<uint32_t>(static_cast<uint32_t>((headerBytes - kInfoBytes) / 4),
                                            1u << bitCount);
        if (palette.mCount == 0) {
            return kFailed;
        }
    }
    // What the pixels need at the least must be in the file before their buffer is made.
    const uint64_t available = static_cast<uint64_t>(fileLength) - dataOffset;
    const uint64_t w = static_cast<uint64_t>(width);
    // Rows are rounded up to whole 32-bit words: 10 pixels of 1 bit take 4 bytes, 5 pixels of 24
    // bits take 16.
    const uint64_t storedRow = ((w * bitCount + 31) / 32) * 4;
    // A run-length coded row can be as short as its two-byte end mark, so that is the least it
    // needs.
    const uint64_t needed =
        rle ? 2 * static_cast<uint64_t>(height) : storedRow * static_cast<uint64_t>(height);
    if (needed > available || !file.Seek(static_cast<long>(dataOffset))) {
        return kFailed;
    }

    const size_t rowBytes = 3 * static_cast<size_t>(width);
    std::vector<uint8_t> pixels(rowBytes * static_cast<size_t>(height), 0);
    std::vector<uint8_t> stored(static_cast<size_t>(storedRow));
    bool endOfBitmap = false;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels.data() + rowBytes * static_cast<size_t>(y);
        if (rle) {
            if (!DecodeRleRow(file, bitCount == 4, palette, width, row, endOfBitmap)) {
                return kFailed;
            }
            continue;
        }
        if (!file.Read(stored.data(), stored.size())) {
            return kFailed;
        }
        if (bitCount == 24) {
            // Stored pixels are already blue, green, red; only rowBytes are taken, which leaves
            // the padding behind.
            std::copy(stored.begin(), stored.begin() + static_cast<long>(rowBytes), row);
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            const size_t ux = static_cast<size_t>(x);
            uint32_t index = 0;
            if (bitCount == 1) {
                // The leftmost pixel is the highest bit: pixel 10 is byte 1 shifted right by 5.
                index = (stored[ux / 8] >> (7 - ux % 8)) & 1u;
            } else if (bitCount == 4) {
                index = (ux % 2 == 0) ? stored[ux / 2] >> 4 : stored[ux / 2] & 0x0fu;
            } else {
                index = stored[ux];
            }
            if (!palette.Put(index, row + 3 * ux)) {
                return kFailed;
            }
        }
    }
    outWidth = width;
    outHeight = height;
    outPixels = std::move(pixels);
    return BmpRead::Read;
}

}  // namespace

bool NGImage::ReadBmp(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    mComponents = 3;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
    switch (ReadBmpPixels(path, width, height, pixels)) {
        case BmpRead::Read:
            mWidth = width;
            mHeight = height;
            mPixels = std::move(pixels);
            return true;
        case BmpRead::NotBmp:
            mPixels.clear();
            return true;
        case BmpRead::Failed:
            break;
    }
    // A failed read also drops the picture held before.
    mPixels.clear();
    mWidth = 0;
    mHeight = 0;
    return false;
}
