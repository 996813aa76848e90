#pragma once

#include "app/render/Gl.h"
#include "app/render/TextRaster.h"

#include <glm/glm.hpp>

#include <filesystem>
#include <string>

namespace app {

// A framebuffer of a fixed size in memory, so a screenshot has exactly the asked size whatever
// the window manager does to the window.
class OffscreenFrame {
public:
    explicit OffscreenFrame(const glm::ivec2& size);
    ~OffscreenFrame();
    OffscreenFrame(const OffscreenFrame&) = delete;
    OffscreenFrame& operator=(const OffscreenFrame&) = delete;

    // False when GL refused the buffers; error() says what it reported.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    glm::ivec2 size() const { return size_; }
    void Bind() const;

private:
    glm::ivec2 size_;
    GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
    std::string error_;
};

// GL hands pixels over from the bottom row up, and a window's alpha means nothing on paper:
// turns the rows top down and makes every pixel opaque.
void FlipRowsAndMakeOpaque(RgbaImage& image);

// The bound framebuffer's pixels, top row first, opaque.
RgbaImage ReadFramebuffer(const glm::ivec2& size);

// False with the reason in `error` when the file can't be written.
bool WritePng(const std::filesystem::path& path, const RgbaImage& image, std::string& error);

} // namespace app
