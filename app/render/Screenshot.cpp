/*
 * Gives GL an offscreen target to draw into, reads the bound framebuffer back as packed RGBA and
 * writes such a picture as a PNG. OffscreenFrame owns GL objects, so a context must be current
 * from its construction to its destruction. ReadFramebuffer takes whatever is bound at the time
 * and flips the rows itself, so its picture can go to WritePng as it is.
 */
#include "app/render/Screenshot.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace app {

// A side below 1 becomes 1, so 0x600 is made as 1x600, and size() tells the result. The new
// framebuffer stays bound afterwards.
OffscreenFrame::OffscreenFrame(const glm::ivec2& size) : size_(glm::max(size, 1)) {
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size_.x, size_.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // With a stencil, as the window's own buffer has (the renderer's silhouettes use it).
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size_.x, size_.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        error_ = "the offscreen framebuffer of " + std::to_string(size_.x) + "x" +
                 std::to_string(size_.y) + " is incomplete (status " + std::to_string(status) + ")";
}

OffscreenFrame::~OffscreenFrame() {
    // Drawing goes to the default framebuffer from here on, not back to one bound earlier.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteFramebuffers(1, &framebuffer_);
}

void OffscreenFrame::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void FlipRowsAndMakeOpaque(RgbaImage& image) {
    if (image.empty())
        return;
    const size_t row = static_cast<size_t>(image.width) * 4;
    unsigned char* p = image.pixels.data();
    // Swaps the outer rows and works inwards: of five rows, 0 and 4 swap, then 1 and 3, and row 2
    // stays.
    for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(p + static_cast<size_t>(top) * row, p + static_cast<size_t>(top + 1) * row,
                         p + static_cast<size_t>(bottom) * row);
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        p[i] = 255;
}

RgbaImage ReadFramebuffer(const glm::ivec2& size) {
    RgbaImage image;
    image.width = size.x;
    image.height = size.y;
    image.pixels.resize(static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4);
    // A row of four-byte pixels is always a multiple of 4, so GL adds no padding and the buffer
    // above fits exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    FlipRowsAndMakeOpaque(image);
    return image;
}

bool WritePng(const std::filesystem::path& path, const RgbaImage& image, std::string& error) {
    if (image.empty()) {
        error = "there is no picture to write";
        return false;
    }
    // Cleared so that an older failure's errno is not reported as the reason for this one.
    errno = 0;
    if (!stbi_write_png(path.string().c_str(), image.width, image.height, 4, image.pixels.data(),
                        image.width * 4)) {
        error = "cannot write " + path.string() +
                (errno ? std::string(": ") + std::strerror(errno) : "");
        return false;
    }
    return true;
}

} // namespace app
