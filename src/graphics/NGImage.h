#pragma once
// The view's picture: an RGB pixel buffer (rows bottom first, pixels blue, green, red, no padding
// between rows), made from a bit mask and written as a 24-bit Windows bitmap for the debug
// pictures of the contour masks, or read from a Windows bitmap for the view's background
// picture. The background picture's path is a setting, so a file read here is outside input:
// its header is checked before anything is allocated.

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

    // Largest width or height, and largest pixel count, a read accepts.
    static constexpr int kMaxSide = 16384;
    static constexpr int64_t kMaxPixels = int64_t{32} << 20;

    void Clear();
    // Reads a bottom-up bitmap of 1, 4 or 8 bits with a palette (8 bits also run-length coded,
    // 4 bits also in its 4-bit coding) or of 24 bits. True when read, and also for a file that
    // does not begin with "BM" (no pixels then, size unchanged). False, without pixels or size,
    // for a file that cannot be read or whose header is not one of those (data offset below 54
    // or past the file's end, a size not positive or beyond the bounds, another bit count or
    // coding), or whose pixels run short or name a colour outside the palette.
    bool ReadBmp(const std::string& path);
    // A debug picture: written only while debugImages (the mesh build's option) is on; false
    // without a path, without three components or when the file cannot be written.
    bool WriteBmp(const std::string& path, bool debugImages) const;
    // The same without the switch.
    bool WriteBmpFile(const std::string& path) const;

    // The picture as a 2-D texture of the current GL context (0 when none could be made); no
    // texture parameters are set. BindTexture binds and enables a texture with repeat wrapping
    // and linear filters; false, with the GL state untouched, for name 0. Both are GL code and
    // are defined with the view's windows (src/graphics/view): a program that calls them links
    // tarvo_graphics_view.
    uint32_t CreateTexture() const;
    static bool BindTexture(uint32_t name);

    int mComponents = 0;
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint8_t> mPixels;
};
