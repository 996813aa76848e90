#pragma once

#include "support/Process.h"

#include "app/render/TextRaster.h"

#include <stb_image.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Every window test draws with Mesa's software rasteriser without a display; its thread count
// is pinned so that a run does not depend on the machine.
inline void UseSoftwareDisplay() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("LP_NUM_THREADS", "2", 1);
}

// Runs the game binary with environment changes (a value of none removes the variable).
inline ProcessResult RunGame(const std::vector<std::string>& args, const EnvChanges& env = {},
                             const std::string& program = BEANTOBAR_BINARY) {
    return RunProcess(program, args, env);
}

// A PNG as RGBA pixels; empty when it can't be read.
inline app::RgbaImage LoadPng(const std::string& path) {
    app::RgbaImage image;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (!data)
        return {};
    image.pixels.assign(data, data + static_cast<size_t>(image.width) * image.height * 4);
    stbi_image_free(data);
    return image;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The pixel at x from the left and y from the top.
inline Rgb PixelAt(const app::RgbaImage& image, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

inline bool Near(const Rgb& a, const Rgb& b, int tolerance = 8) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// How many pixels of the box (left, top, right, bottom exclusive, from the top left) match.
template <class Pred>
int CountPixels(const app::RgbaImage& image, int left, int top, int right, int bottom, Pred pred) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (pred(PixelAt(image, x, y)))
                ++n;
    return n;
}

} // namespace testing_support
