/*
 * Checks the path from font files to pixels without opening a window: surfaces become tightly
 * packed RGBA images, lines of text are rendered from the game's fonts, and finished images are
 * flipped and written as PNG. The conversion and flip checks use small hand-made buffers, so
 * expected bytes are exact. The font checks compare sizes and ink loosely instead, and failures
 * are expected as a false result with a message naming the file.
 */
#include "app/render/TextRaster.h"
#include "app/render/Screenshot.h"

#include "support/Process.h"
#include "support/TempAssets.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using app::RgbaImage;

struct FreeSurface {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// Rows padded past their pixels, as the font library hands them out.
TEST(SurfaceToRgba, ReordersArgbWordsAndSkipsRowPadding) {
    const int w = 3, h = 2, pitch = 20; // 12 bytes of pixels, 8 of padding
    // Five words to a row, three of them pixels. A reader that took rows as 12 bytes would start
    // the second row on filler at word 3 instead of word 5.
    std::vector<Uint32> words(pitch / 4 * h, 0xDEADBEEF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) // alpha, red, green, blue from the top byte down
            words[y * (pitch / 4) + x] = (Uint32(10 + x) << 24) | (Uint32(20 + y) << 16) |
                                         (Uint32(30 + x) << 8) | Uint32(40);
    // The surface borrows this memory rather than copying it, so the vector is declared first and
    // outlives it.
    std::unique_ptr<SDL_Surface, FreeSurface> s(SDL_CreateRGBSurfaceWithFormatFrom(
        words.data(), w, h, 32, pitch, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(s);
    const RgbaImage img = app::SurfaceToRgba(*s);
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    ASSERT_EQ(img.pixels.size(), size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The image has no padding, so the pixel at x = 2, y = 1 starts at byte 20 and reads
            // 21, 32, 40, 12.
            const unsigned char* p = &img.pixels[(y * w + x) * 4];
            EXPECT_EQ(p[0], 20 + y);
            EXPECT_EQ(p[1], 30 + x);
            EXPECT_EQ(p[2], 40);
            EXPECT_EQ(p[3], 10 + x);
        }
}

TEST(SurfaceToRgba, ReadsOtherPixelFormatsByTheirOwnLayout) {
    // Three bytes a pixel and no alpha channel: the result must gain an alpha of 255.
    std::unique_ptr<SDL_Surface, FreeSurface> s(
        SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 24, SDL_PIXELFORMAT_RGB24));
    ASSERT_TRUE(s);
    auto* bytes = static_cast<unsigned char*>(s->pixels);
    const unsigned char src[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(bytes, src, 6);
    const RgbaImage img = app::SurfaceToRgba(*s);
    EXPECT_EQ(img.pixels, (std::vector<unsigned char>{1, 2, 3, 255, 4, 5, 6, 255}));
}

class Fonts : public ::testing::Test {
protected:
    app::TextRaster raster_{testing_support::GameAssets() / "fonts"};
};

TEST_F(Fonts, DrawsALineWhiteWithCoverageInAlpha) {
    ASSERT_TRUE(raster_.ok()) << raster_.error();
    const RgbaImage img = raster_.Render("Gold 50", 32, false);
    ASSERT_FALSE(img.empty());
    EXPECT_GT(img.width, img.height);
    int inked = 0;
    // Steps pixel by pixel; red must be 255 even where alpha is 0, so only alpha tells ink from
    // background.
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
        EXPECT_EQ(img.pixels[i], 255);
        if (img.pixels[i + 3] > 128)
            ++inked;
    }
    EXPECT_GT(inked, 50);
}

TEST_F(Fonts, BoldAndBiggerTextsAreWiderAndAnEmptyLineIsNothing) {
    ASSERT_TRUE(raster_.ok());
    const int regular = raster_.Render("Bean to Bar", 24, false).width;
    EXPECT_GT(raster_.Render("Bean to Bar", 24, true).width, regular);
    // Twice the size should give about twice the width; half as much again leaves room for
    // rounding.
    EXPECT_GT(raster_.Render("Bean to Bar", 48, false).width, regular * 3 / 2);
    EXPECT_TRUE(raster_.Render("", 24, false).empty());
    EXPECT_GT(raster_.LineSkip(48, false), raster_.LineSkip(24, false));
}

TEST(FontsMissing, SayWhichFileIsMissing) {
    testing_support::TempDir empty;
    app::TextRaster raster(empty.path());
    EXPECT_FALSE(raster.ok());
    EXPECT_NE(raster.error().find(app::TextRaster::RegularFile), std::string::npos);
    EXPECT_TRUE(raster.Render("x", 20, false).empty());
}

TEST(Screenshot, RowsComeTopDownAndEveryPixelOpaque) {
    RgbaImage img;
    img.width = 2;
    img.height = 3;
    // Rows as GL hands them over: the bottom one first.
    img.pixels = {1, 1, 1, 0, 1, 1, 1, 9, 2, 2, 2, 0, 2, 2, 2, 0, 3, 3, 3, 7, 3, 3, 3, 0};
    // With three rows the middle one stays in place, yet its alpha must still become 255.
    app::FlipRowsAndMakeOpaque(img);
    EXPECT_EQ(img.pixels, (std::vector<unsigned char>{3, 3, 3, 255, 3, 3, 3, 255, 2, 2, 2, 255,
                                                      2, 2, 2, 255, 1, 1, 1, 255, 1, 1, 1, 255}));
}

TEST(Screenshot, APngThatCannotBeWrittenSaysSo) {
    RgbaImage img;
    img.width = img.height = 1;
    img.pixels = {1, 2, 3, 255};
    std::string why;
    EXPECT_FALSE(app::WritePng("/nonexistent-folder/shot.png", img, why));
    EXPECT_NE(why.find("/nonexistent-folder/shot.png"), std::string::npos);

    testing_support::TempDir dir;
    EXPECT_TRUE(app::WritePng(dir / "shot.png", img, why)) << why;
    // A PNG signature alone takes 8 bytes, so more must follow it.
    EXPECT_TRUE(std::filesystem::file_size(dir / "shot.png") > 8);
}

} // namespace
