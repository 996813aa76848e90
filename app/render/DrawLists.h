#pragma once

#include "app/render/MeshGen.h"

#include "engine/render/Renderables.h"
#include "engine/ui/UI.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace app {

// One shape to draw: its mesh at its object's world placement.
struct ShapeInstance {
    engine::MeshRenderer::Mesh mesh = engine::MeshRenderer::Mesh::Box;
    Detail detail = Detail::Fine;
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    bool unlit = false;
    bool mirrored = false; // winds the other way on screen
    bool shadow = false;   // a soft blob on the ground rather than the mesh
    float depth = 0.0f;    // distance in front of the eye
    float farDepth = 0.0f; // the same for the far side of its bounding sphere
};

// A text or an image standing in the world rather than on a screen canvas: a price on a pad, a
// counter over a crate. It lies in the plane of its node: x along the node's +x, up along its
// +y, read from the node's -z side. Sizes are in the node's own units (before its world scale,
// which `frame` carries), a hundredth of the template's numbers: a font size of 48 makes letters
// 0.48 high, an image 100 wide is one unit wide.
constexpr float WorldUiUnit = 0.01f;

// Blob shadows lie this high: over every floor and the pads' tiles, under what stands on them.
constexpr float ShadowHeight = 0.08f;

// A shape that shows through counts as hidden only behind what stands this far in front of it: a
// shoe's sole a centimetre into the floor, or a hand against a wall, is no reason to show it.
constexpr float SilhouetteSlack = 0.12f;

struct WorldUiItem {
    enum class Kind { Rect, Text };
    Kind kind = Kind::Rect;
    glm::mat4 frame{1.0f}; // the node's plane to the world
    // The rectangle in the plane: a text is laid out in it, an image fills it.
    engine::UIRect rect;
    glm::vec4 color{1.0f};
    engine::Image::FillMethod fill = engine::Image::FillMethod::None;
    float fillAmount = 1.0f;
    float cornerRadius = 0.0f;
    float outlineWidth = 0.0f;
    glm::vec4 outlineColor{0.0f};
    std::string text;
    float emHeight = 0.0f; // the font size in the plane's units
    bool bold = false;
    engine::Text::Align align = engine::Text::Align::Center;
    float depth = 0.0f; // distance in front of the eye
    // Screen pixels one unit of the plane covers at that distance: what size to draw letters at.
    float pixelsPerUnit = 0.0f;
};

// What the world pass needs for one frame, gathered from the scene without touching GL.
struct WorldView {
    bool hasCamera = false;
    glm::vec4 background{0.1f, 0.1f, 0.12f, 1.0f};
    glm::mat4 viewProjection{1.0f};
    glm::vec3 eye{0.0f}; // where the eye stands in the world
    // Towards the light, in the engine's world; a scene without a light shows its colours flat.
    glm::vec3 toLight{0.0f, 1.0f, 0.0f};
    glm::vec3 lightColor{0.0f};
    glm::vec3 ambient{1.0f};
    // Opaque shapes grouped by mesh, detail and winding; see-through ones from the farthest in.
    std::vector<ShapeInstance> opaque;
    std::vector<ShapeInstance> transparent;
    // The opaque shapes under a SeenThrough, kept out of `opaque` and grouped the same way: drawn
    // once the rest of the world stands, first in their tint (`silhouettes`, unlit, in the same
    // order, leaving out those whose tint is clear) wherever the world hides them, then as
    // themselves. When no opaque shape can stand in front of them, both stay empty and the
    // shapes are in `opaque`.
    std::vector<ShapeInstance> seenThrough;
    std::vector<ShapeInstance> silhouettes;
    // Blob shadows on the ground, blended over it before anything see-through.
    std::vector<ShapeInstance> shadows;
    // World texts and images, from the farthest in; each blends over what stands behind it.
    std::vector<WorldUiItem> labels;
    int outOfSight = 0; // shapes and labels left out for lying wholly outside the view
};

// The main camera's view of every enabled mesh renderer on an active object that can be in
// sight, and of every text and image outside the screen canvases that faces the eye, for a
// screen of `size` pixels. A SeenThrough's subtree gives its opaque shapes to `seenThrough` and
// `silhouettes` instead of `opaque`; one inside another keeps its own tint.
WorldView CollectWorld(const glm::ivec2& size);

// One thing the UI pass draws, in screen pixels with the origin at the bottom left.
struct UiItem {
    enum class Kind { Rect, Text };
    Kind kind = Kind::Rect;
    engine::UIRect rect;
    glm::vec4 color{1.0f}; // alpha already times every canvas group above
    // A rectangle: how much of it shows, and how round its corners are (pixels).
    engine::Image::FillMethod fill = engine::Image::FillMethod::None;
    float fillAmount = 1.0f;
    float cornerRadius = 0.0f;
    float outlineWidth = 0.0f; // pixels
    glm::vec4 outlineColor{0.0f};
    // A text: drawn at `pixelSize`, then stretched by `scale` with its node.
    std::string text;
    int pixelSize = 0;
    bool bold = false;
    engine::Text::Align align = engine::Text::Align::Center;
    glm::vec2 scale{1.0f};
};

// Every screen-space canvas in sorting order (ties: a canvas inside another after it, then scene
// order), each drawn depth first in child order; a node's image goes under its text, and both
// under its children. Inactive nodes, disabled graphics and subtrees faded to nothing are left
// out; a canvas inside another canvas draws in its own turn, not its parent's, where its parent's
// layout puts it.
std::vector<UiItem> CollectUi();

} // namespace app
