/*
 * Runs app::FitCanvasTo over a table of page sizes and pixel ratios, and compares the canvas's
 * left offset, size and pixel count exactly.
 */
#include "app/web/CanvasFit.h"

#include <gtest/gtest.h>

namespace {

TEST(CanvasFitTest, FillsAnUprightPageAndStandsUprightInAWideOneAtUpToTwoPixelsAPoint) {
    const struct {
        const char* page;
        glm::dvec2 viewport;
        double ratio;
        // Half the width left over: the phone on its side leaves 844 - 292 = 552, so 276.
        double left;
        // A page wider than three quarters of its height is narrowed to that: 1080 gives 810. An
        // empty page still gets 1 by 1.
        glm::dvec2 size;
        // The size times the ratio, held between 1 and 2: 390 at ratio 3 gives 780, not 1170.
        glm::ivec2 pixels;
    } cases[] = {
        {"a phone held upright, three pixels a point", {390, 844}, 3.0, 0, {390, 844}, {780, 1688}},
        {"the same phone at two", {390, 844}, 2.0, 0, {390, 844}, {780, 1688}},
        {"a phone of 2.75", {412, 915}, 2.75, 0, {412, 915}, {824, 1830}},
        {"a desktop window of the game's shape", {540, 960}, 1.0, 0, {540, 960}, {540, 960}},
        {"a fractional ratio", {540, 960}, 1.5, 0, {540, 960}, {810, 1440}},
        {"a ratio below one", {540, 960}, 0.5, 0, {540, 960}, {540, 960}},
        {"no ratio known", {540, 960}, 0.0, 0, {540, 960}, {540, 960}},
        {"a tablet upright, just narrow enough", {768, 1024}, 2.0, 0, {768, 1024}, {1536, 2048}},
        {"the phone on its side", {844, 390}, 3.0, 276, {292, 390}, {584, 780}},
        {"a desktop's wide browser", {1920, 1080}, 1.0, 555, {810, 1080}, {810, 1080}},
        {"a page of nothing", {0, 0}, 1.0, 0, {1, 1}, {1, 1}},
    };
    for (const auto& c : cases) {
        const app::CanvasFit fit = app::FitCanvasTo(c.viewport, c.ratio);
        EXPECT_EQ(fit.left, c.left) << c.page;
        EXPECT_EQ(fit.size, c.size) << c.page;
        EXPECT_EQ(fit.pixels, c.pixels) << c.page;
    }
}

} // namespace
