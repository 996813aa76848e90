#include "app/render/DrawLists.h"

#include "engine/fx/ParticleSystem.h"

#include <glm/gtc/matrix_transform.hpp>

#include "app/render/RenderMath.h"

#include "engine/core/Engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>

namespace app {

namespace {

bool Opaque(const glm::vec4& color) {
    return color.a >= 1.0f;
}

// The six planes bounding what the eye sees, each facing inwards, from the rows of the
// view-projection matrix.
std::array<glm::vec4, 6> FrustumPlanes(const glm::mat4& m) {
    const auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    std::array<glm::vec4, 6> planes{row(3) + row(0), row(3) - row(0), row(3) + row(1),
                                    row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    for (glm::vec4& p : planes)
        p /= glm::length(glm::vec3(p));
    return planes;
}

constexpr float kHalfDiagonal = 0.8661f; // of the unit cube

// Every mesh fits the unit cube around its origin, so a sphere of half the cube's diagonal,
// stretched by the largest scale, holds the placed shape.
float BoundingRadius(const glm::mat4& model) {
    const float stretch =
        std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                  glm::length(glm::vec3(model[2]))});
    return kHalfDiagonal * stretch;
}

bool OutOfSight(const std::array<glm::vec4, 6>& planes, const glm::vec3& centre, float radius) {
    for (const glm::vec4& p : planes)
        if (glm::dot(glm::vec3(p), centre) + p.w < -radius)
            return true;
    return false;
}

// A node under a screen canvas belongs to the UI pass; every other text and image stands in the
// world. The groups above a world label fade it as they fade a canvas.
bool InWorld(const engine::GameObject* go, float& alpha) {
    for (const engine::GameObject* g = go; g; g = g->parent()) {
        if (g->GetComponent<engine::Canvas>())
            return false;
        if (auto* group = g->GetComponent<engine::CanvasGroup>(); group && group->enabled())
            alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
    }
    return true;
}

// The rectangle a world graphic is laid out in, in its node's units: the rect transform's size
// around its pivot, or `fallback` without one.
engine::UIRect PlaneRect(const engine::GameObject* go, const engine::UIRect& fallback) {
    const auto* rt = go->GetComponent<engine::RectTransform>();
    if (!rt)
        return fallback;
    const glm::vec2 size = rt->rectSize() * WorldUiUnit;
    return {-rt->pivot * size, (glm::vec2(1.0f) - rt->pivot) * size};
}

// The node's placement, or for a node that always faces the eye, its position and size turned
// the way the eye is turned.
glm::mat4 LabelFrame(const engine::GameObject* go, const glm::quat& eyeRotation) {
    glm::mat4 m = go->transform().localToWorldMatrix();
    if (!go->GetComponent<engine::Billboard>())
        return m;
    const glm::vec3 at(m[3]);
    const glm::vec3 size(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
                         glm::length(glm::vec3(m[2])));
    return glm::scale(glm::translate(glm::mat4(1.0f), at) * glm::mat4_cast(eyeRotation), size);
}

// Whether an image leaves a mark: a clear one may still draw its outline.
template <class Item> bool Shows(const Item& item) {
    return item.color.a > 0.0f || (item.outlineWidth > 0.0f && item.outlineColor.a > 0.0f);
}

bool Round(engine::MeshRenderer::Mesh mesh) {
    return mesh != engine::MeshRenderer::Mesh::Box && mesh != engine::MeshRenderer::Mesh::Plane;
}

void CollectNode(engine::GameObject* go, float alpha, bool isCanvas, float scaleFactor,
                 std::vector<UiItem>& out) {
    if (!go->activeSelf() || go->destroyed())
        return;
    if (!isCanvas && go->GetComponent<engine::Canvas>())
        return;
    if (auto* group = go->GetComponent<engine::CanvasGroup>(); group && group->enabled())
        alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
    if (alpha <= 0.0f)
        return;

    if (auto* rt = go->GetComponent<engine::RectTransform>()) {
        const engine::UIRect rect = CanvasToPixels(rt->WorldRect(), scaleFactor);
        for (engine::Image* image : go->GetComponents<engine::Image>()) {
            if (!image->enabled())
                continue;
            UiItem item;
            item.kind = UiItem::Kind::Rect;
            item.rect = rect;
            item.color = image->color;
            item.color.a *= alpha;
            item.fill = image->fillMethod;
            item.fillAmount = std::clamp(image->fillAmount, 0.0f, 1.0f);
            item.cornerRadius = std::max(0.0f, image->cornerRadius) * scaleFactor;
            item.outlineWidth = std::max(0.0f, image->outlineWidth) * scaleFactor;
            item.outlineColor = image->outlineColor;
            item.outlineColor.a *= alpha;
            if (!Shows(item) ||
                (item.fill != engine::Image::FillMethod::None && item.fillAmount <= 0.0f))
                continue;
            out.push_back(std::move(item));
        }
        for (engine::Text* text : go->GetComponents<engine::Text>()) {
            if (!text->enabled() || text->text.empty())
                continue;
            UiItem item;
            item.kind = UiItem::Kind::Text;
            item.rect = rect;
            item.color = text->color;
            item.color.a *= alpha;
            item.text = text->text;
            item.pixelSize = static_cast<int>(std::lround(text->fontSize * scaleFactor));
            item.bold = text->bold;
            item.align = text->alignment;
            // The letters grow and shrink with their node (a popping counter), drawn at the
            // node's own size so that an animation does not redraw them every frame.
            const glm::vec2 own = rt->rectSize();
            const glm::vec2 shown = rect.size() / scaleFactor;
            for (int axis = 0; axis < 2; ++axis)
                if (own[axis] > 0.0f)
                    item.scale[axis] = shown[axis] / own[axis];
            if (item.color.a <= 0.0f || item.pixelSize < 1)
                continue;
            out.push_back(std::move(item));
        }
    }
    for (size_t i = 0; i < go->childCount(); ++i)
        CollectNode(go->GetChild(i), alpha, false, scaleFactor, out);
}

// Where the eye stands and what it takes in.
struct Sight {
    std::array<glm::vec4, 6> planes;
    glm::mat4 viewMatrix;
    float pixelsPerUnit; // one unit in front of the eye, top to bottom of the screen
    float nearClip;
};

// The shape of a mesh renderer as the eye sees it; false (counting it when it lies wholly out of
// sight) when it draws nothing.
bool PlaceShape(const engine::MeshRenderer& mr, const Sight& sight, ShapeInstance& s,
                int& outOfSight) {
    if (!mr.enabled() || mr.color.a <= 0.0f)
        return false;
    s.mesh = mr.mesh;
    s.model = mr.transform().localToWorldMatrix();
    // What the eye can't see costs the rasteriser nothing if it never gets there.
    const float radius = BoundingRadius(s.model);
    if (OutOfSight(sight.planes, glm::vec3(s.model[3]), radius)) {
        ++outOfSight;
        return false;
    }
    s.color = mr.color;
    s.unlit = mr.unlit;
    s.mirrored = Mirrors(s.model);
    // GL's eye looks down -z: the distance in front is the negated eye-space z.
    s.depth = -(sight.viewMatrix * s.model[3]).z;
    s.farDepth = s.depth + radius;
    // A round shape's outline is half its widest stretch across.
    if (Round(s.mesh) && s.depth > sight.nearClip)
        s.detail = DetailForRadius(0.5f * (radius / kHalfDiagonal) * sight.pixelsPerUnit / s.depth);
    return true;
}

// One instanced draw per kind of mesh; within it, nearest first by the far side, so that what
// stands behind fails the depth test before it is shaded: a floor reaches far behind what stands
// on it and comes after all of it, where its middle might be nearer than their own.
bool ByRunNearestFirst(const ShapeInstance& a, const ShapeInstance& b) {
    return std::make_tuple(static_cast<int>(a.mesh), static_cast<int>(a.detail), a.mirrored,
                           a.farDepth) < std::make_tuple(static_cast<int>(b.mesh),
                                                         static_cast<int>(b.detail), b.mirrored,
                                                         b.farDepth);
}

// A mesh renderer under a SeenThrough, sorted by address so the world's walk can skip it.
struct Marked {
    const engine::MeshRenderer* renderer;
    glm::vec4 tint;
};
bool MarkedOrder(const Marked& a, const Marked& b) {
    return std::less<>{}(a.renderer, b.renderer);
}

void MarkSubtree(const engine::GameObject* go, const engine::SeenThrough& owner,
                 std::vector<Marked>& out) {
    if (!go->activeSelf() || go->destroyed())
        return;
    for (const auto& c : go->components()) {
        if (c->destroyed())
            continue;
        if (auto* inner = dynamic_cast<const engine::SeenThrough*>(c.get());
            inner && inner != &owner && inner->enabled())
            return; // drawn in its own tint, in its own turn
    }
    for (const auto& c : go->components())
        if (auto* mr = dynamic_cast<const engine::MeshRenderer*>(c.get()); mr && !c->destroyed())
            out.push_back({mr, owner.color});
    for (size_t i = 0; i < go->childCount(); ++i)
        MarkSubtree(go->GetChild(i), owner, out);
}

// Gathers the shapes of every SeenThrough's subtree into the view; the renderers it took, for
// the world's walk to leave out.
std::vector<Marked> CollectSeenThrough(WorldView& view, const Sight& sight) {
    std::vector<Marked> marked;
    for (engine::SeenThrough* st :
         engine::Engine::Current().FindObjectsOfType<engine::SeenThrough>())
        if (st->enabled())
            MarkSubtree(st->gameObject(), *st, marked);
    std::vector<std::pair<ShapeInstance, glm::vec4>> shapes;
    for (const Marked& m : marked) {
        ShapeInstance s;
        if (!PlaceShape(*m.renderer, sight, s, view.outOfSight))
            continue;
        if (Opaque(s.color))
            shapes.emplace_back(s, m.tint);
        else // a see-through part hides nothing: it blends in with the rest of the world
            view.transparent.push_back(s);
    }
    std::stable_sort(shapes.begin(), shapes.end(), [](const auto& a, const auto& b) {
        return ByRunNearestFirst(a.first, b.first);
    });
    for (auto& [s, tint] : shapes) {
        view.seenThrough.push_back(s);
        if (tint.a <= 0.0f)
            continue; // kept with the rest, so it hides none of them, but never shown through
        s.color = tint;
        s.unlit = true;
        view.silhouettes.push_back(s);
    }
    std::sort(marked.begin(), marked.end(), MarkedOrder);
    return marked;
}

// A box in the eye's space: across (x), up (y) and ahead (d, the depth).
struct EyeBox {
    glm::vec3 lo{std::numeric_limits<float>::max()};
    glm::vec3 hi{std::numeric_limits<float>::lowest()};

    // A shape's box (every mesh fits the unit cube round its origin) as the eye sees it.
    void Add(const glm::mat4& viewMatrix, const ShapeInstance& s) {
        const glm::mat4 m = viewMatrix * s.model;
        const glm::vec3 half = 0.5f * (glm::abs(glm::vec3(m[0])) + glm::abs(glm::vec3(m[1])) +
                                       glm::abs(glm::vec3(m[2])));
        const glm::vec3 at(m[3].x, m[3].y, -m[3].z);
        lo = glm::min(lo, at - half);
        hi = glm::max(hi, at + half);
    }
    // The box round a shape's bounding sphere: quicker, and larger.
    void AddSphere(const glm::mat4& viewMatrix, const ShapeInstance& s) {
        const glm::vec4 v = viewMatrix * s.model[3];
        const glm::vec3 at(v.x, v.y, -v.z);
        const float r = s.farDepth - s.depth; // the radius it was placed with
        lo = glm::min(lo, at - r);
        hi = glm::max(hi, at + r);
    }
    // Where it can fall on the screen, as the tangents of the angles off the eye's axis across
    // and up; false when it reaches the eye, and so may fall anywhere.
    bool Tangents(glm::vec2& from, glm::vec2& to) const {
        if (lo.z <= 1e-3f)
            return false;
        for (int i = 0; i < 2; ++i) {
            from[i] = lo[i] / (lo[i] < 0.0f ? lo.z : hi.z);
            to[i] = hi[i] / (hi[i] > 0.0f ? lo.z : hi.z);
        }
        return true;
    }
};

// A shape's box in the world, along the world's axes: every mesh fits the unit cube round its
// origin.
struct WorldBox {
    glm::vec3 lo{std::numeric_limits<float>::max()};
    glm::vec3 hi{std::numeric_limits<float>::lowest()};

    void Add(const glm::mat4& model) {
        const glm::vec3 half =
            0.5f * (glm::abs(glm::vec3(model[0])) + glm::abs(glm::vec3(model[1])) +
                    glm::abs(glm::vec3(model[2])));
        lo = glm::min(lo, glm::vec3(model[3]) - half);
        hi = glm::max(hi, glm::vec3(model[3]) + half);
    }
};

// Whether a face of the shape's box has the eye in front of it and all of `box` in front of it
// too, give or take the slack: then no line from the eye to what is in the box goes through the
// shape.
bool FaceSeparates(const ShapeInstance& s, const glm::vec3& eye, const WorldBox& box) {
    const glm::vec3 centre = 0.5f * (box.lo + box.hi), half = 0.5f * (box.hi - box.lo);
    for (int j = 0; j < 3; ++j) {
        const glm::vec3 axis(s.model[j]);
        const float length = glm::length(axis);
        if (length <= 0.0f)
            continue;
        const glm::vec3 n = axis / length;
        const float at = glm::dot(n, glm::vec3(s.model[3]));
        const float mid = glm::dot(n, centre), reach = glm::dot(glm::abs(n), half);
        const float seen = glm::dot(n, eye);
        for (const float side : {1.0f, -1.0f}) {
            const float face = side * at + 0.5f * length; // the face: side * n.X = face
            if (side * seen > face && side * mid - reach >= face - SilhouetteSlack)
                return true;
        }
    }
    return false;
}

// Whether any opaque shape of the world may stand between the eye and a shape that shows
// through: in front of their farthest part, over them on the screen, and with no face of its
// box between it and them. Boxes round the meshes make it err on the side of yes.
bool MayBeHidden(const WorldView& view, const glm::mat4& viewMatrix) {
    EyeBox kept;
    WorldBox keptBox;
    for (const ShapeInstance& s : view.silhouettes) {
        kept.Add(viewMatrix, s);
        keptBox.Add(s.model);
    }
    glm::vec2 from, to;
    if (!kept.Tangents(from, to))
        return true;
    // Whether the box lies wholly behind them or elsewhere on the screen.
    const auto clear = [&](const EyeBox& box) {
        if (box.lo.z >= kept.hi.z)
            return true;
        glm::vec2 a, b;
        return box.Tangents(a, b) && (a.x > to.x || b.x < from.x || a.y > to.y || b.y < from.y);
    };
    for (const ShapeInstance& s : view.opaque) {
        // Most of the world is told apart by its bounding sphere alone.
        EyeBox round, box;
        round.AddSphere(viewMatrix, s);
        if (clear(round))
            continue;
        box.Add(viewMatrix, s);
        if (clear(box))
            continue;
        if (!FaceSeparates(s, view.eye, keptBox))
            return true;
    }
    return false;
}

void CollectShadows(WorldView& view, const glm::mat4& viewMatrix,
                    const std::array<glm::vec4, 6>& planes) {
    for (engine::BlobShadow* blob :
         engine::Engine::Current().FindObjectsOfType<engine::BlobShadow>()) {
        if (!blob->enabled() || blob->radius <= 0.0f || blob->strength <= 0.0f)
            continue;
        const glm::vec3 at = blob->transform().position();
        // Lifted off the ground, the blob shrinks a little and fades: the throw of a crate
        // reads as a throw.
        const float lift = 1.0f / (1.0f + 0.35f * std::max(at.y, 0.0f));
        // It grows and shrinks with its object (a tree growing in).
        const glm::vec3 size = glm::abs(blob->transform().lossyScale());
        const float radius = blob->radius * std::max(size.x, size.z) * (0.5f + 0.5f * lift);
        const glm::vec3 ground(at.x, ShadowHeight, at.z);
        if (OutOfSight(planes, ground, radius)) {
            ++view.outOfSight;
            continue;
        }
        ShapeInstance s;
        s.shadow = true;
        s.model = glm::scale(glm::translate(glm::mat4(1.0f), ground),
                             glm::vec3(2.0f * radius, 1.0f, 2.0f * radius));
        s.color = {0.0f, 0.0f, 0.0f, std::min(blob->strength, 1.0f) * lift};
        s.unlit = true;
        s.depth = -(viewMatrix * s.model[3]).z;
        view.shadows.push_back(s);
    }
}

void CollectLabels(WorldView& view, const glm::mat4& viewMatrix, const engine::Transform& eye,
                   const std::array<glm::vec4, 6>& planes, float pixelsPerUnit) {
    const glm::vec3 eyeAt = eye.position();
    const glm::quat eyeTurn = eye.rotation();
    for (engine::Graphic* graphic :
         engine::Engine::Current().FindObjectsOfType<engine::Graphic>()) {
        if (!graphic->enabled())
            continue;
        auto* text = dynamic_cast<engine::Text*>(graphic);
        auto* image = dynamic_cast<engine::Image*>(graphic);
        if ((!text && !image) || (text && text->text.empty()))
            continue;
        engine::GameObject* go = graphic->gameObject();
        float alpha = 1.0f;
        if (!InWorld(go, alpha))
            continue;
        WorldUiItem item;
        item.color = graphic->color;
        item.color.a *= alpha;
        if (item.color.a <= 0.0f && !(image && image->outlineWidth > 0.0f))
            continue;
        item.frame = LabelFrame(go, eyeTurn);
        const glm::vec3 centre(item.frame[3]);
        // Read from the -z side only: a sign seen from behind shows nothing.
        const glm::vec3 facing = -glm::cross(glm::vec3(item.frame[0]), glm::vec3(item.frame[1]));
        if (glm::dot(facing, eyeAt - centre) <= 0.0f)
            continue;
        float reach = 0.0f; // how far from the node the graphic can spread, in its units
        if (text) {
            item.kind = WorldUiItem::Kind::Text;
            item.text = text->text;
            item.emHeight = text->fontSize * WorldUiUnit;
            item.bold = text->bold;
            item.align = text->alignment;
            item.rect = PlaneRect(go, {});
            // Letters are narrower than they are high; a line of n is at most about n wide.
            reach = item.emHeight * (static_cast<float>(item.text.size()) + 1.0f);
        } else {
            item.kind = WorldUiItem::Kind::Rect;
            item.rect = PlaneRect(go, {{-0.5f, -0.5f}, {0.5f, 0.5f}});
            item.fill = image->fillMethod;
            item.fillAmount = std::clamp(image->fillAmount, 0.0f, 1.0f);
            item.cornerRadius = std::max(0.0f, image->cornerRadius) * WorldUiUnit;
            item.outlineWidth = std::max(0.0f, image->outlineWidth) * WorldUiUnit;
            item.outlineColor = image->outlineColor;
            item.outlineColor.a *= alpha;
            if (!Shows(item) ||
                (item.fill != engine::Image::FillMethod::None && item.fillAmount <= 0.0f))
                continue;
        }
        reach = std::max({reach, glm::length(item.rect.min), glm::length(item.rect.max)});
        if (item.emHeight <= 0.0f && item.rect.size() == glm::vec2(0.0f))
            continue;
        const float stretch =
            std::max(glm::length(glm::vec3(item.frame[0])), glm::length(glm::vec3(item.frame[1])));
        if (OutOfSight(planes, centre, reach * stretch)) {
            ++view.outOfSight;
            continue;
        }
        item.depth = -(viewMatrix * glm::vec4(centre, 1.0f)).z;
        if (item.depth <= 0.0f)
            continue;
        item.pixelsPerUnit = pixelsPerUnit / item.depth * stretch;
        view.labels.push_back(std::move(item));
    }
    // From the farthest in, so that edges blend over what is behind; a node's image goes under
    // its text.
    std::stable_sort(view.labels.begin(), view.labels.end(), [](const auto& a, const auto& b) {
        if (a.depth != b.depth)
            return a.depth > b.depth;
        return a.kind == WorldUiItem::Kind::Rect && b.kind == WorldUiItem::Kind::Text;
    });
}

} // namespace

WorldView CollectWorld(const glm::ivec2& size) {
    WorldView view;
    engine::Camera* camera = engine::Camera::main();
    if (!camera)
        return view;
    view.hasCamera = true;
    view.background = camera->background;
    const engine::Transform& eye = camera->transform();
    view.eye = eye.position();
    const glm::mat4 viewMatrix = ViewMatrix(eye.position(), eye.rotation());
    const float aspect =
        static_cast<float>(std::max(size.x, 1)) / static_cast<float>(std::max(size.y, 1));
    const float fieldOfView = camera->VerticalFieldOfView(aspect);
    view.viewProjection =
        ProjectionMatrix(fieldOfView, aspect, camera->nearClip, camera->farClip) * viewMatrix;
    // Pixels a unit covers one unit in front of the eye, top to bottom of the screen.
    const float pixelsPerUnit =
        0.5f * static_cast<float>(std::max(size.y, 1)) / std::tan(glm::radians(0.5f * fieldOfView));
    const float nearClip = camera->nearClip;

    if (engine::Light* light = engine::Light::main()) {
        view.toLight = -glm::normalize(light->transform().forward());
        view.lightColor = light->color * light->intensity;
        view.ambient = light->ambient;
    }

    const Sight sight{FrustumPlanes(view.viewProjection), viewMatrix, pixelsPerUnit, nearClip};
    const auto& planes = sight.planes;
    const std::vector<Marked> marked = CollectSeenThrough(view, sight);
    for (engine::MeshRenderer* mr :
         engine::Engine::Current().FindObjectsOfType<engine::MeshRenderer>()) {
        if (!marked.empty() &&
            std::binary_search(marked.begin(), marked.end(), Marked{mr, {}}, MarkedOrder))
            continue;
        ShapeInstance s;
        if (!PlaceShape(*mr, sight, s, view.outOfSight))
            continue;
        (Opaque(s.color) ? view.opaque : view.transparent).push_back(s);
    }
    // Particles are small unlit balls: effects glow in their own colour.
    for (engine::ParticleSystem* ps :
         engine::Engine::Current().FindObjectsOfType<engine::ParticleSystem>()) {
        if (!ps->enabled())
            continue;
        for (const engine::Particle& p : ps->particles()) {
            if (p.color.a <= 0.0f || p.size <= 0.0f)
                continue;
            ShapeInstance s;
            s.mesh = engine::MeshRenderer::Mesh::Sphere;
            s.model = glm::scale(glm::translate(glm::mat4(1.0f), p.position), glm::vec3(p.size));
            if (OutOfSight(planes, p.position, p.size)) {
                ++view.outOfSight;
                continue;
            }
            s.color = p.color;
            s.unlit = true;
            s.depth = -(viewMatrix * s.model[3]).z;
            s.farDepth = s.depth + p.size;
            s.detail = Detail::Coarse;
            (Opaque(s.color) ? view.opaque : view.transparent).push_back(s);
        }
    }
    // Nothing in front of them: they are drawn with the world, and cost it nothing more.
    if (view.silhouettes.empty() || !MayBeHidden(view, viewMatrix)) {
        view.opaque.insert(view.opaque.end(), view.seenThrough.begin(), view.seenThrough.end());
        view.seenThrough.clear();
        view.silhouettes.clear();
    }
    CollectShadows(view, viewMatrix, planes);
    CollectLabels(view, viewMatrix, eye, planes, pixelsPerUnit);
    std::stable_sort(view.opaque.begin(), view.opaque.end(), ByRunNearestFirst);
    std::stable_sort(view.transparent.begin(), view.transparent.end(),
                     [](const auto& a, const auto& b) { return a.depth > b.depth; });
    return view;
}

std::vector<UiItem> CollectUi() {
    std::vector<engine::Canvas*> canvases =
        engine::Engine::Current().FindObjectsOfType<engine::Canvas>();
    std::stable_sort(canvases.begin(), canvases.end(), engine::Canvas::DrawsBefore);
    const float scaleFactor = engine::UIScreen::ScaleFactor();
    std::vector<UiItem> out;
    for (engine::Canvas* canvas : canvases) {
        if (!canvas->enabled())
            continue;
        // Groups above the canvas fade it too.
        float alpha = 1.0f;
        for (engine::GameObject* g = canvas->gameObject()->parent(); g; g = g->parent())
            if (auto* group = g->GetComponent<engine::CanvasGroup>(); group && group->enabled())
                alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
        CollectNode(canvas->gameObject(), alpha, true, scaleFactor, out);
    }
    return out;
}

} // namespace app
