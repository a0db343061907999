#pragma once
// The view's picture: an RGB pixel buffer (rows bottom first, pixels blue, green, red, no padding
// between rows), made from a bit mask and written as a 24-bit Windows bitmap for the debug
// pictures of the contour masks.

#include <cstdint>
#include <string>
#include <vector>

class NGImage {
public:
    NGImage() = default;
    // Pixel j (buffer order) white when bit (j mod 8) of mask byte j / 8 is set, else black.
    NGImage(int width, int height, const std::vector<uint8_t>& mask);
    NGImage(const NGImage&) = delete;
    NGImage& operator=(const NGImage&) = delete;

    void Clear();
    // Only while NGMesh::sDebugImages is on; false without a path, without three components or
    // when the file cannot be written.
    bool WriteBmp(const std::string& path) const;
    // The same without the switch.
    bool WriteBmpFile(const std::string& path) const;

    int mComponents = 0;
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint8_t> mPixels;
};
