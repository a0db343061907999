// The view's picture uploaded to and bound from the current GL context.

#include <epoxy/gl.h>

#include "src/graphics/NGImage.h"

uint32_t NGImage::CreateTexture() const {
    glDisable(GL_TEXTURE_2D);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    if (name != 0 && !mPixels.empty() && mWidth > 0 && mHeight > 0) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Rows are read without padding. Three-byte pixels at width 3 make 9-byte rows, which the
        // default alignment of 4 would step through as 12.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, mComponents, mWidth, mHeight, 0,
                     mComponents == 3 ? GL_BGR : GL_BGRA, GL_UNSIGNED_BYTE, mPixels.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

bool NGImage::BindTexture(uint32_t name) {
    if (name == 0) {
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only level 0 is uploaded, while GL's default minifying filter expects mipmaps. Without this
    // setting the texture would count as incomplete and its picture would not show.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    return true;
}
