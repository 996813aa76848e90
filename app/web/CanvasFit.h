#pragma once

#include <glm/glm.hpp>

namespace app {

// Where the page's canvas stands and how many pixels it draws. It fills a page held upright,
// and stands as an upright column in the middle of a wide one (a phone on its side, a desktop's
// browser), at most three quarters as wide as it is tall; its drawing buffer has as many pixels
// as the screen shows there, at most two to a point (phones have three or more, and the fill
// rate they cost buys nothing the eye sees at a phone's size).
struct CanvasFit {
    double left = 0;         // in points from the page's left edge
    glm::dvec2 size{1, 1};   // in points
    glm::ivec2 pixels{1, 1}; // the drawing buffer
};

// `viewport`: the page's inner size in points; `pixelRatio`: the device's pixels per point.
CanvasFit FitCanvasTo(const glm::dvec2& viewport, double pixelRatio);

} // namespace app
