/*
 * Sends pointer events into the UI by direct calls and checks which object reacts. Each test
 * builds a small tree of canvases and panels, presses at screen pixels, and compares the outcome
 * with rectangles worked out in canvas units. The fixture keeps the screen at half the reference
 * size, so positions double on the way from pixels to units. Triggers append what they receive to
 * one list shared by the test, so both the target and the order of events can be compared.
 * EventSystem is reached through static calls, which is why it is reset around each test.
 */
#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct UiInputTest : ::testing::Test {
    Engine engine;
    GameObject* canvas = nullptr;
    std::vector<std::string> events;

    UiInputTest() {
        UIScreen::SetSize(540, 960); // half the reference: one pixel is two canvas units
        EventSystem::Reset();
        canvas = GameObject::Create("canvas");
        canvas->AddComponent<Canvas>();
    }
    // Some tests end with the pointer still down. A destructor's body runs before its members are
    // destroyed, so that press is dropped while the engine is still alive.
    ~UiInputTest() override { EventSystem::Reset(); }

    GameObject* Panel(const std::string& name, GameObject* parent, glm::vec2 anchorMin,
                      glm::vec2 anchorMax) {
        GameObject* go = GameObject::Create(name, parent);
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        // With no size added, the rectangle is exactly the span between its anchors, so tests can
        // place panels by fractions of the parent.
        rt->sizeDelta = {0, 0};
        go->AddComponent<Image>();
        return go;
    }
    EventTrigger* Trigger(GameObject* go) {
        auto* t = go->AddComponent<EventTrigger>();
        for (auto kind : {EventTrigger::Kind::PointerDown, EventTrigger::Kind::Drag,
                          EventTrigger::Kind::PointerUp})
            t->Add(kind, this, "rec", [this, go, kind](PointerEventData& e) {
                const char* k = kind == EventTrigger::Kind::PointerDown ? "down"
                                : kind == EventTrigger::Kind::Drag      ? "drag"
                                                                        : "up";
                // The position is recorded in screen pixels, not canvas units, and cut to a whole
                // number: a press at x 100 on the pad reads "pad:down@100".
                events.push_back(go->name + ":" + k + "@" +
                                 std::to_string(static_cast<int>(e.position.x)));
            });
        return t;
    }
};

} // namespace

TEST_F(UiInputTest, RectsFollowAnchorsPivotOffsetAndScale) {
    EXPECT_EQ(UIScreen::CanvasSize(), glm::vec2(1080, 1920));
    GameObject* bottom = Panel("bottom", canvas, {0, 0}, {1, 0.5f});
    const UIRect r = bottom->GetComponent<RectTransform>()->WorldRect();
    EXPECT_EQ(r.min, glm::vec2(0, 0));
    EXPECT_EQ(r.max, glm::vec2(1080, 960));

    GameObject* box = GameObject::Create("box", bottom);
    auto* rt = box->AddComponent<RectTransform>();
    rt->sizeDelta = {200, 100};
    box->transform().SetLocalPosition({100, 0, 0});
    box->transform().SetLocalScale({0.5f, 0.5f, 1});
    const UIRect b = rt->WorldRect();
    // The parent's centre is (540, 480) and the offset moves the box to (640, 480). Half scale
    // turns 200 by 100 into 100 by 50, which reaches 50 and 25 units either side.
    EXPECT_EQ(b.min, glm::vec2(640 - 50, 480 - 25));
    EXPECT_EQ(b.max, glm::vec2(640 + 50, 480 + 25));
}

TEST_F(UiInputTest, PressDragReleaseGoToWhatTookThePressEvenOffIt) {
    GameObject* pad = Panel("pad", canvas, {0, 0}, {1, 0.5f});
    Trigger(pad);
    EventSystem::PointerDown({100, 100});
    // Pixel 900 is unit 1800, while the pad ends at 960. The drag still reaches the pad because
    // the press began there.
    EventSystem::PointerDrag({300, 900}); // far above the pad
    EventSystem::PointerUp({5000, -40});  // off the screen
    EXPECT_EQ(events, (std::vector<std::string>{"pad:down@100", "pad:drag@300", "pad:up@5000"}));
}

TEST_F(UiInputTest, StrayEventsAndPressesOutsideTargetsDoNothing) {
    GameObject* pad = Panel("pad", canvas, {0, 0}, {1, 0.5f});
    Trigger(pad);
    EventSystem::PointerUp({10, 10});    // release without a press
    EventSystem::PointerDrag({10, 10});  // drag without a press
    EventSystem::PointerDown({10, 900}); // upper half: nothing there
    // This position is over the pad, but the press took no target, so moving onto one later must
    // not start anything.
    EventSystem::PointerDrag({10, 100});
    EventSystem::PointerUp({10, 100});
    EXPECT_TRUE(events.empty());
}

TEST_F(UiInputTest, TopmostTargetWinsAndCoverSwallowsTaps) {
    GameObject* pad = Panel("pad", canvas, {0, 0}, {1, 1});
    Trigger(pad);
    GameObject* cover = Panel("cover", canvas, {0, 0}, {0.5f, 1}); // later sibling: on top
    int clicks = 0;
    cover->AddComponent<Button>(); // no listener: it only blocks
    GameObject* topCanvas = GameObject::Create("top");
    topCanvas->AddComponent<Canvas>()->sortingOrder = 5;
    GameObject* btn = Panel("btn", topCanvas, {0.9f, 0.9f}, {1, 1});
    btn->AddComponent<Button>()->AddListener([&] { ++clicks; });

    EventSystem::PointerDown({100, 100});
    EventSystem::PointerUp({100, 100});
    EXPECT_TRUE(events.empty()) << "the cover took the tap";

    // Pixel 400 is unit 800, to the right of the cover's edge at 540. The pad gets a press and a
    // release, hence two events.
    EventSystem::PointerDown({400, 100});
    EventSystem::PointerUp({400, 100});
    EXPECT_EQ(events.size(), 2u);

    // Unit (1060, 1900) lies in the button's corner, which starts at (972, 1728). The pad is there
    // too, but the button's canvas has the higher sorting order.
    EventSystem::PointerDown({530, 950});
    EventSystem::PointerUp({530, 950});
    EXPECT_EQ(clicks, 1);
    EventSystem::PointerDown({530, 950});
    EventSystem::PointerUp({10, 10}); // released elsewhere: no click
    EXPECT_EQ(clicks, 1);

    cover->SetActive(false);
    events.clear();
    EventSystem::PointerDown({100, 100});
    EXPECT_EQ(events, (std::vector<std::string>{"pad:down@100"}));
}

TEST_F(UiInputTest, ACanvasInsideAnotherTakesTapsWhereItStandsAboveWhatItsParentDrawsLater) {
    GameObject* window = Panel("window", canvas, {0, 0}, {1, 1});
    // The window spans the whole canvas only as a parent; its own image must not take the taps.
    window->GetComponent<Image>()->raycastTarget = false;
    GameObject* left = Panel("left", window, {0, 0}, {0.5f, 1}); // the left half
    left->AddComponent<Canvas>();
    int clicks = 0;
    left->AddComponent<Button>()->AddListener([&] { ++clicks; });
    Panel("cover", window, {0, 0}, {1, 1})->AddComponent<Button>(); // later sibling: blocks
    // Unit 200 is inside both the left panel and the cover. The later sibling would normally win,
    // but the inner canvas puts the left panel above it.
    EventSystem::PointerDown({100, 100});
    EventSystem::PointerUp({100, 100});
    EXPECT_EQ(clicks, 1);
    EventSystem::PointerDown({400, 100}); // right half: the cover's
    EventSystem::PointerUp({400, 100});
    EXPECT_EQ(clicks, 1);
    // A group above it that lets taps through lets them through the inner canvas too.
    window->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    // The same tap that clicked before now finds no target, so the count stays at 1.
    EventSystem::PointerDown({100, 100});
    EventSystem::PointerUp({100, 100});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiInputTest, GroupThatDoesNotBlockRaycastsIsSkipped) {
    GameObject* pad = Panel("pad", canvas, {0, 0}, {1, 1});
    Trigger(pad);
    GameObject* overlay = Panel("overlay", canvas, {0, 0}, {1, 1});
    Trigger(overlay);
    overlay->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    EventSystem::PointerDown({10, 10});
    EXPECT_EQ(events, (std::vector<std::string>{"pad:down@10"}));
}
