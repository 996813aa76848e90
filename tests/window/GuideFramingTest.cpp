// What a phone's portrait screen shows of what the guide points at: the pad it shows, with its
// price whole and clear of the marker over it, and the player, projected the way the renderer
// draws them at 540 x 960 and on a taller phone (390 x 844 points at three pixels each).
#include "support/MarketSession.h"

#include "app/render/RenderMath.h"

#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryControl.h"
#include "game/factory/FactoryMgr.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/world/ArrowMgr.h"

#include "engine/physics/Collider.h"
#include "engine/render/Renderables.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

namespace {

using testing_support::MarketSession;

// A rectangle on the screen in view coordinates (-1..1, y up).
struct ScreenRect {
    glm::vec2 min{1e9f};
    glm::vec2 max{-1e9f};
    bool behind = false;
    void Add(const glm::vec2& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    bool Inside(float top) const {
        return !behind && min.x >= -1.0f && max.x <= 1.0f && min.y >= -1.0f && max.y <= top;
    }
    bool Overlaps(const ScreenRect& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
};

struct FramingCase {
    const char* name;
    std::map<std::string, int> stored;
    // How many of the guide's goals are reached first, in order (their unsaved parts).
    int achieved;
    glm::vec3 playerAt;
    // The trigger node of the pad that must show, and its price label.
    std::function<engine::GameObject*(MarketSession&)> pad;
    std::function<engine::Text*(MarketSession&)> price;
};

void PrintTo(const FramingCase& c, std::ostream* os) {
    *os << c.name;
}

engine::Text* TextAt(engine::GameObject* root, const char* path) {
    engine::GameObject* go = root ? root->Find(path) : nullptr;
    return go ? go->GetComponent<engine::Text>() : nullptr;
}

class GuideFraming : public MarketSession, public ::testing::WithParamInterface<FramingCase> {
public:
    // The screen the game is played on, set before the camera settles.
    glm::ivec2 screen_{540, 960};
    // The top row of the HUD (the gold and the workers' button) covers the screen above this.
    static constexpr float kBelowTheHud = 0.74f;

    // Plays case `c` on `screen` until the camera settles and checks what it shows.
    void Framed(const FramingCase& c, const glm::ivec2& screen);
    glm::mat4 ViewProjection() const {
        const engine::Camera* camera = engine::Camera::main();
        const engine::Transform& eye = camera->transform();
        const float aspect = static_cast<float>(screen_.x) / static_cast<float>(screen_.y);
        return app::ProjectionMatrix(camera->VerticalFieldOfView(aspect), aspect, camera->nearClip,
                                     camera->farClip) *
               app::ViewMatrix(eye.position(), eye.rotation());
    }
    static void Project(const glm::mat4& vp, const glm::vec3& world, ScreenRect& into) {
        const glm::vec4 clip = vp * glm::vec4(world, 1.0f);
        if (clip.w <= 0.0f) {
            into.behind = true;
            return;
        }
        into.Add(glm::vec2(clip) / clip.w);
    }
    // The price as it lies on the tile: the digits and the coin beside them, flat on the floor.
    static ScreenRect PriceRect(const glm::mat4& vp, const engine::Text* label) {
        const float h = label->fontSize / 100.0f;
        const float digits = 0.7f * h * static_cast<float>(label->text.size());
        const glm::vec3 at = label->transform().position();
        ScreenRect r;
        for (float x : {-0.5f * digits - 1.1f * h, 0.5f * digits})
            for (float z : {-0.5f * h, 0.5f * h})
                Project(vp, at + glm::vec3(x, 0.0f, z), r);
        return r;
    }
    // Each shape drawn of `root`, by points on its surface: the corners of a box, the rims
    // and tip of a round shape.
    static std::vector<ScreenRect> ShapeRects(const glm::mat4& vp, engine::GameObject* root) {
        std::vector<ScreenRect> rects;
        std::function<void(engine::GameObject*)> walk = [&](engine::GameObject* go) {
            if (!go->activeInHierarchy())
                return;
            if (auto* m = go->GetComponent<engine::MeshRenderer>())
                rects.push_back(ShapeRect(vp, *m));
            for (const auto& child : go->children())
                walk(child.get());
        };
        walk(root);
        return rects;
    }
    static ScreenRect ShapeRect(const glm::mat4& vp, const engine::MeshRenderer& m) {
        ScreenRect r;
        const glm::mat4 model = m.transform().localToWorldMatrix();
        const auto add = [&](const glm::vec3& local) {
            Project(vp, glm::vec3(model * glm::vec4(local, 1.0f)), r);
        };
        if (m.mesh == engine::MeshRenderer::Mesh::Box) {
            for (float x : {-0.5f, 0.5f})
                for (float y : {-0.5f, 0.5f})
                    for (float z : {-0.5f, 0.5f})
                        add({x, y, z});
            return r;
        }
        const bool cone = m.mesh == engine::MeshRenderer::Mesh::Cone;
        for (int i = 0; i < 24; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / 24.0f;
            const glm::vec3 rim{0.5f * std::cos(a), -0.5f, 0.5f * std::sin(a)};
            add(rim);
            if (!cone)
                add({rim.x, 0.5f, rim.z});
        }
        if (cone)
            add({0.0f, 0.5f, 0.0f});
        return r;
    }
};

// Reaches the guide's first `n` goals the quick way: a piece in the first crate, cocoa in the
// intake, chocolate in hand, chocolate on the first shelf.
void Reach(MarketSession& s, int n) {
    if (n > 0)
        game::GardenMgr::Instance().cocoaControls[0]->nowBoxNumTrue = 1;
    if (n > 1)
        game::FactoryMgr::Instance().factory0Control->AddCocoaNum(1);
    if (n > 2)
        s.Carry({1});
    if (n > 3)
        s.Stock(1, 0, 1);
}

TEST_P(GuideFraming, ThePadShownIsOnScreenWithItsPriceClearAndThePlayerInView) {
    Framed(GetParam(), {540, 960});
}

// A phone taller than the layout's 9:16 sees as wide and more of the height, so what the guide
// shows stays on screen there too.
TEST_P(GuideFraming, OnATallPhoneTooThePadShownIsOnScreenWithItsPriceClear) {
    Framed(GetParam(), {1170, 2532});
}

void GuideFraming::Framed(const FramingCase& c, const glm::ivec2& screen) {
    screen_ = screen;
    Boot(c.stored);
    engine::UIScreen::SetSize(screen.x, screen.y);
    NoSpawning();
    PlaceAt(c.playerAt);
    Reach(*this, c.achieved);
    Run(3.0f); // the camera settles
    engine::GameObject* pad = c.pad(*this);
    const engine::Text* price = c.price(*this);
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(price, nullptr);
    const glm::mat4 vp = ViewProjection();

    ScreenRect centre;
    const auto* box = pad->GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    Project(vp, pad->transform().TransformPoint(box->center) * glm::vec3(1, 0, 1), centre);
    EXPECT_TRUE(centre.Inside(1.0f))
        << "the pad's centre at " << centre.min.x << ", " << centre.min.y;
    const ScreenRect digits = PriceRect(vp, price);
    EXPECT_TRUE(digits.Inside(kBelowTheHud))
        << "the price from " << digits.min.x << ", " << digits.min.y << " to " << digits.max.x
        << ", " << digits.max.y;
    ScreenRect body;
    const glm::vec3 player = game::PlayerMgr::Instance().Player->transform().position();
    Project(vp, player, body);
    Project(vp, player + glm::vec3(0.0f, 1.8f, 0.0f), body);
    EXPECT_TRUE(body.Inside(kBelowTheHud)) << "the player";

    // Whatever marks the pad (the guide's marker, or the hint after the guide) leaves the price
    // readable.
    game::ArrowMgr& guide = game::ArrowMgr::Instance();
    engine::GameObject* marker = guide.endnow() ? guide.Hint : guide.ArrowSum[guide.numnow];
    ASSERT_TRUE(marker->activeInHierarchy());
    for (const ScreenRect& shape : ShapeRects(vp, marker))
        EXPECT_FALSE(shape.Overlaps(digits))
            << "a part of the marker from " << shape.min.x << ", " << shape.min.y << " to "
            << shape.max.x << ", " << shape.max.y;
}

engine::GameObject* TreePad(MarketSession&) {
    return game::GardenMgr::Instance().cocoaControls[0]->gameObject()->Find("baseVolume");
}
engine::Text* TreePrice(MarketSession&) {
    return TextAt(game::GardenMgr::Instance().cocoaControls[0]->gameObject(), "Unlock/num");
}
engine::GameObject* IntakePad(MarketSession&) {
    return game::FactoryMgr::Instance().factory0Control->LockPad;
}
engine::Text* IntakePrice(MarketSession& s) {
    return TextAt(IntakePad(s), "Unlock/num");
}
engine::GameObject* CounterPad(MarketSession& s) {
    return s.Counter(0)->Lock;
}
engine::Text* CounterPrice(MarketSession& s) {
    return TextAt(CounterPad(s), "Sign/Unlock/num");
}
engine::GameObject* LineTwoPad(MarketSession&) {
    return game::FactoryMgr::Instance().FactoryControls[1]->gameObject()->Find("lockPad");
}
engine::Text* LineTwoPrice(MarketSession& s) {
    return TextAt(LineTwoPad(s), "newlineMesh/Unlock/num");
}

const std::map<std::string, int> kFactoryOpen = {
    {"GARDENLV", 1},
    {"FACTORYLV", 1},
    {"ISLOCK1", 0},
    {"CHOCOLATENUM1", 1},
    {"CHOCOLATEMONEY1", game::MarketMgr::ShelfPrice(1, 1)},
    {"CHOCOLATENUM2", 0},
    {"CHOCOLATEMONEY2", 500}};

std::map<std::string, int> With(std::map<std::string, int> base,
                                const std::map<std::string, int>& more) {
    for (const auto& [k, v] : more)
        base[k] = v;
    return base;
}

INSTANTIATE_TEST_SUITE_P(
    Moments, GuideFraming,
    ::testing::Values(
        // A fresh game: the first tree's pad to the left of the start, beyond the screen's edge
        // for a camera straight behind the player.
        FramingCase{"firstTreeAtTheStart", {}, 0, {0, 0, -21}, TreePad, TreePrice},
        // Cocoa in the crate and the intake still locked: its pad to the right of the start.
        FramingCase{
            "intakeFromTheStart", {{"GARDENLV", 1}}, 1, {0, 0, -21}, IntakePad, IntakePrice},
        // Chocolate on the first shelf and the first counter not bought: its pad to the right
        // of the main aisle.
        FramingCase{"counterFromTheAisle",
                    With(kFactoryOpen, {{"COUNTERLV", 0}}),
                    4,
                    {1, 0, -9},
                    CounterPad,
                    CounterPrice},
        // After the guide, the hint at line 2's pad, to the right of the pickups' alley and
        // clearly nearer than line 1's process station.
        FramingCase{"hintOnLineTwo",
                    With(kFactoryOpen, {{"COUNTERLV", 1}, {"ENDNOW", 1}, {"Gold", 1000}}),
                    0,
                    {1.5f, 0, -31.5f},
                    LineTwoPad,
                    LineTwoPrice}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
