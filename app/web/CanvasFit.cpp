#include "app/web/CanvasFit.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr double kWidestShape = 3.0 / 4.0;
constexpr double kMostPixelsPerPoint = 2.0;

int Pixels(double points, double ratio) {
    return std::max(1, static_cast<int>(std::lround(points * ratio)));
}

} // namespace

CanvasFit FitCanvasTo(const glm::dvec2& viewport, double pixelRatio) {
    const glm::dvec2 page = glm::max(viewport, glm::dvec2(1.0));
    CanvasFit fit;
    fit.size = {std::max(1.0, std::min(page.x, std::floor(page.y * kWidestShape))), page.y};
    fit.left = std::floor((page.x - fit.size.x) / 2);
    // A ratio the browser does not know (0) or below one point a pixel draws a pixel a point.
    const double ratio = std::clamp(pixelRatio, 1.0, kMostPixelsPerPoint);
    fit.pixels = {Pixels(fit.size.x, ratio), Pixels(fit.size.y, ratio)};
    return fit;
}

} // namespace app
