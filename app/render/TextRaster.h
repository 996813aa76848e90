#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace app {

// Pixels four bytes each (red, green, blue, alpha), rows packed from the top down.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    bool empty() const { return width <= 0 || height <= 0; }
};

// A surface of any pixel format as packed RGBA rows. Text comes out of the font library as
// ARGB words with padded rows; GLES takes neither the order nor the padding.
RgbaImage SurfaceToRgba(const SDL_Surface& surface);

// The packaged typeface, regular and bold, drawn a line at a time in white on clear (the UI
// tints it), at a size in pixels.
class TextRaster {
public:
    static constexpr const char* RegularFile = "DejaVuSans.ttf";
    static constexpr const char* BoldFile = "DejaVuSans-Bold.ttf";
    static constexpr int MaxPixelSize = 512;

    explicit TextRaster(const std::filesystem::path& fontDir);
    ~TextRaster();
    TextRaster(const TextRaster&) = delete;
    TextRaster& operator=(const TextRaster&) = delete;

    // False when a font could not be opened; error() says which and why.
    bool ok() const { return regular_ && bold_; }
    const std::string& error() const { return error_; }

    // One line; empty for an empty line (or one the font cannot draw).
    RgbaImage Render(const std::string& line, int pixelSize, bool bold);
    // The distance from one line's top to the next one's.
    int LineSkip(int pixelSize, bool bold);

private:
    struct CloseFont {
        void operator()(TTF_Font* font) const;
    };
    TTF_Font* Font(int pixelSize, bool bold);

    std::unique_ptr<TTF_Font, CloseFont> regular_;
    std::unique_ptr<TTF_Font, CloseFont> bold_;
    int regularSize_ = 0;
    int boldSize_ = 0;
    bool initialised_ = false;
    std::string error_;
};

} // namespace app
