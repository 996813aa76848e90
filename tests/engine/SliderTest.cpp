#include "engine/ui/Slider.h"
#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace engine;

namespace {

// A 0..100 slider in whole numbers on a 540 x 960 screen (a pixel is two canvas units): its track
// is 400 units wide about the middle of the canvas, from pixel x 170 to 370, at pixel y 470..490.
struct SliderTest : ::testing::Test {
    Engine engine;
    GameObject* canvas = nullptr;
    GameObject* track = nullptr;
    Slider* slider = nullptr;
    std::vector<float> changes;
    std::vector<float> releases;

    SliderTest() {
        UIScreen::SetSize(540, 960);
        EventSystem::Reset();
        canvas = GameObject::Create("canvas");
        canvas->AddComponent<Canvas>();
        track = GameObject::Create("volume", canvas);
        track->AddComponent<RectTransform>()->sizeDelta = {400, 40};
        track->AddComponent<Image>();
        GameObject* fill = GameObject::Create("Fill", track);
        auto* fillRect = fill->AddComponent<RectTransform>();
        fillRect->anchorMin = {0, 0};
        fillRect->anchorMax = {1, 1};
        fillRect->sizeDelta = {0, 0};
        fill->AddComponent<Image>()->raycastTarget = false;
        GameObject* handle = GameObject::Create("Handle", track);
        handle->AddComponent<RectTransform>()->sizeDelta = {60, 60};
        handle->AddComponent<Image>();
        slider = track->AddComponent<Slider>();
        slider->maxValue = 100.0f;
        slider->wholeNumbers = true;
        slider->AddListener([this](float v) { changes.push_back(v); });
        slider->AddReleaseListener([this](float v) { releases.push_back(v); });
    }
    ~SliderTest() override { EventSystem::Reset(); }

    float HandleAt() const {
        return track->Find("Handle")->GetComponent<RectTransform>()->anchorMin.x;
    }
    float FillShown() const { return track->Find("Fill")->GetComponent<Image>()->fillAmount; }
};

} // namespace

TEST_F(SliderTest, TakesTheValueUnderTheFingerAndFollowsItsDragBeyondTheEnds) {
    struct Case {
        float press, drag; // pixel x of the press on the track, then of a drag anywhere
        float pressed, dragged;
    };
    const Case cases[] = {
        {170, 370, 0, 100},       // end to end
        {270, 220, 50, 25},       // the middle, then a quarter
        {172, 10, 1, 0},          // one step in; dragged off the left edge
        {369.6f, 5000, 100, 100}, // nearer the last step than the one before; off the right
        {250.8f, 251.4f, 40, 41}, // between two steps: the nearer one
    };
    for (const Case& c : cases) {
        slider->SetValueWithoutNotify(60);
        EventSystem::PointerDown({c.press, 480});
        EXPECT_FLOAT_EQ(slider->value(), c.pressed) << "pressed at " << c.press;
        EventSystem::PointerDrag({c.drag, 800}); // the finger may wander off the track
        EXPECT_FLOAT_EQ(slider->value(), c.dragged) << "dragged to " << c.drag;
        EXPECT_FLOAT_EQ(HandleAt(), c.dragged / 100.0f);
        EXPECT_FLOAT_EQ(FillShown(), c.dragged / 100.0f);
        EventSystem::PointerUp({c.drag, 800});
        EXPECT_FLOAT_EQ(releases.back(), c.dragged);
    }
}

TEST_F(SliderTest, ListenersHearEachChangeOnceAndTheReleaseOnce) {
    slider->SetValueWithoutNotify(50);
    EventSystem::PointerDown({270, 480}); // where it already stands: no change
    EventSystem::PointerDrag({320, 480});
    EventSystem::PointerDrag({320, 470}); // the same value again
    EventSystem::PointerDrag({900, 480});
    EventSystem::PointerDrag({950, 480}); // still the end
    EXPECT_EQ(changes, (std::vector<float>{75, 100}));
    EXPECT_TRUE(releases.empty()) << "the finger is still down";
    EventSystem::PointerUp({950, 480});
    EXPECT_EQ(releases, (std::vector<float>{100}));
    // A press beside the track never reaches it, and its release tells nothing either.
    EventSystem::PointerDown({100, 100});
    EventSystem::PointerUp({100, 100});
    EXPECT_EQ(releases.size(), 1u);
}

TEST_F(SliderTest, AValueSetFromCodeKeepsToTheRangeAndOnlyAChangeIsTold) {
    struct Case {
        float set, held;
    };
    const Case cases[] = {
        {-5, 0}, {150, 100}, {33.4f, 33}, {66.5f, 67}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        slider->SetValueWithoutNotify(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.held) << c.set;
    }
    EXPECT_TRUE(changes.empty()) << "without notify is without";
    slider->SetValue(20);
    slider->SetValue(20.2f);
    EXPECT_EQ(changes, (std::vector<float>{20}));
}

TEST_F(SliderTest, ASliderThatIsNotInteractableIgnoresTheFinger) {
    slider->SetValueWithoutNotify(10);
    slider->interactable = false;
    EventSystem::PointerDown({370, 480});
    EventSystem::PointerDrag({300, 480});
    EventSystem::PointerUp({300, 480});
    EXPECT_FLOAT_EQ(slider->value(), 10);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(releases.empty());
}

TEST_F(SliderTest, FractionsStayWhenNotWholeNumbers) {
    slider->wholeNumbers = false;
    EventSystem::PointerDown({271, 480}); // canvas x 542: 202 of 400 units along
    EXPECT_NEAR(slider->value(), 50.5f, 1e-4);
    EventSystem::PointerUp({271, 480});
}
