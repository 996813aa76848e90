/*
 * Turns lines of text into packed RGBA images through SDL_ttf. The constructor starts the library
 * and opens both fonts; Render() and LineSkip() get theirs from Font(), which resizes the shared
 * font object as needed. Render() then passes the surface it gets to SurfaceToRgba(). A font that
 * did not open leads to an empty image or a fallback line distance, not an error.
 */
#include "app/render/TextRaster.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>

namespace app {

RgbaImage SurfaceToRgba(const SDL_Surface& surface) {
    RgbaImage out;
    if (surface.w <= 0 || surface.h <= 0 || !surface.pixels)
        return out;
    out.width = surface.w;
    out.height = surface.h;
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    const auto* rows = static_cast<const unsigned char*>(surface.pixels);
    // The font library's usual format gets a direct path by shifts; the others go through
    // SDL_GetRGBA pixel by pixel.
    const bool argb = surface.format->format == SDL_PIXELFORMAT_ARGB8888;
    const int bpp = surface.format->BytesPerPixel;
    for (int y = 0; y < surface.h; ++y) {
        // Rows are `pitch` bytes apart, which may be more than the pixels in them.
        const unsigned char* row =
            rows + static_cast<size_t>(y) * static_cast<size_t>(surface.pitch);
        unsigned char* dst =
            out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width) * 4;
        for (int x = 0; x < surface.w; ++x, dst += 4) {
            Uint32 word = 0;
            if (argb) {
                // Copied as a whole word, so the shifts hold in either byte order: 0x80FF4000
                // gives red 255, green 64, blue 0, alpha 128.
                std::memcpy(&word, row + static_cast<size_t>(x) * 4, 4);
                dst[0] = static_cast<unsigned char>(word >> 16);
                dst[1] = static_cast<unsigned char>(word >> 8);
                dst[2] = static_cast<unsigned char>(word);
                dst[3] = static_cast<unsigned char>(word >> 24);
                continue;
            }
            std::memcpy(&word, row + static_cast<size_t>(x) * static_cast<size_t>(bpp),
                        static_cast<size_t>(std::min(bpp, 4)));
            SDL_GetRGBA(word, surface.format, &dst[0], &dst[1], &dst[2], &dst[3]);
        }
    }
    return out;
}

void TextRaster::CloseFont::operator()(TTF_Font* font) const {
    TTF_CloseFont(font);
}

TextRaster::TextRaster(const std::filesystem::path& fontDir) {
    if (TTF_Init() != 0) {
        error_ = std::string("the font library did not start: ") + TTF_GetError();
        return;
    }
    initialised_ = true;
    const auto open = [&](const char* file, std::unique_ptr<TTF_Font, CloseFont>& slot) {
        const std::string path = (fontDir / file).string();
        slot.reset(TTF_OpenFont(path.c_str(), 32));
        // Keeps the first failure only; the second font is still tried, so one weight can work
        // without the other.
        if (!slot && error_.empty())
            error_ = "cannot open the font " + path + ": " + TTF_GetError();
    };
    open(RegularFile, regular_);
    open(BoldFile, bold_);
    regularSize_ = boldSize_ = 32;
}

TextRaster::~TextRaster() {
    // The fonts must be closed before TTF_Quit(); left to the members' own destructors, they would
    // close after it.
    regular_.reset();
    bold_.reset();
    if (initialised_)
        TTF_Quit();
}

TTF_Font* TextRaster::Font(int pixelSize, bool bold) {
    TTF_Font* font = bold ? bold_.get() : regular_.get();
    int& current = bold ? boldSize_ : regularSize_;
    if (!font)
        return nullptr;
    pixelSize = std::clamp(pixelSize, 1, MaxPixelSize);
    // Resizes only on a change. If that fails, `current` keeps the old size, so the next call
    // tries again.
    if (current != pixelSize && TTF_SetFontSize(font, pixelSize) == 0)
        current = pixelSize;
    return font;
}

RgbaImage TextRaster::Render(const std::string& line, int pixelSize, bool bold) {
    TTF_Font* font = Font(pixelSize, bold);
    if (!font || line.empty())
        return {};
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface)
        return {};
    RgbaImage image;
    // Pixels may only be read while the surface is locked. If locking fails the image stays empty,
    // and the surface is freed either way.
    if (SDL_LockSurface(surface) == 0) {
        image = SurfaceToRgba(*surface);
        SDL_UnlockSurface(surface);
    }
    SDL_FreeSurface(surface);
    return image;
}

int TextRaster::LineSkip(int pixelSize, bool bold) {
    TTF_Font* font = Font(pixelSize, bold);
    // Without a font, the asked size itself serves as the line distance, unclamped.
    return font ? TTF_FontLineSkip(font) : pixelSize;
}

} // namespace app
