/*
 * Hands hand-built SDL events to an InputRouter and compares what reaches a screen-filling UI pad.
 * Window or finger coordinates go in, the router turns them into pointer events for the engine's
 * EventSystem, and the pad's trigger appends each one to a shared list that the tests read back.
 * Adverts come from a demo ads SDK that the router also watches, so a showing advert can take a
 * press away from the pad. The last test adds a recorder to the router and plays its file back
 * through an InputScript into the same list.
 */
#include "app/window/InputRouter.h"

#include "support/TempDir.h"

#include "app/headless/InputRecorder.h"
#include "app/headless/InputScript.h"

#include "engine/ads/DesktopAdsSdk.h"
#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using app::InputRouter;
using engine::EventTrigger;
using testing_support::TempDir;

struct Seen {
    char kind; // 'd'own, 'm'ove, 'u'p
    glm::vec2 position;
    int pointer;
};

// A screen-filling pad that takes every pointer event, as the HUD's joystick area does.
class InputRouting : public ::testing::Test {
protected:
    void SetUp() override {
        engine::UIScreen::SetSize(540, 960);
        engine::EventSystem::Reset();
        engine::GameObject* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        engine::GameObject* pad = engine::GameObject::Create("Pad", canvas);
        auto* rt = pad->AddComponent<engine::RectTransform>();
        // Anchors at opposite corners with no extra size stretch the pad over the whole canvas, so
        // no test position can miss it.
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        pad->AddComponent<engine::Image>();
        auto* trigger = pad->AddComponent<EventTrigger>();
        // The inner handler copies the kind, because the outer parameter is gone by the time an
        // event fires. It also holds this, so it must not be called after the fixture is
        // destroyed.
        const auto record = [this](char kind) {
            return [this, kind](engine::PointerEventData& e) {
                seen_.push_back({kind, e.position, e.pointerId});
            };
        };
        trigger->Add(EventTrigger::Kind::PointerDown, this, "down", record('d'));
        trigger->Add(EventTrigger::Kind::Drag, this, "drag", record('m'));
        trigger->Add(EventTrigger::Kind::PointerUp, this, "up", record('u'));
        // Window size and pixel size are equal here, so one window point is one pixel in the
        // expected positions.
        router_.SetScreen({540, 960}, {540, 960});
    }
    // The event system and the screen size are static state shared with other tests in the
    // process, so both are put back.
    void TearDown() override {
        engine::EventSystem::Reset();
        engine::UIScreen::SetSize(1080, 1920);
    }

    // The motion and button records share one union with different layouts, so the fields filled
    // must follow the event's type. The device id tells a real mouse from the one SDL makes up for
    // touches.
    static SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    // SDL gives finger positions as fractions of the window with y counted from the top, not as
    // pixels.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event Key(Uint32 type, SDL_Scancode code) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        return e;
    }
    // Joins the kinds in order of arrival, so one comparison checks both order and number: a
    // press, a move and a release give "dmu".
    std::string Kinds() const {
        std::string s;
        for (const auto& e : seen_)
            s += e.kind;
        return s;
    }
    // Brings up a full-screen advert that stays until tapped away.
    void ShowAdvert() {
        // Even with no delay the load needs engine steps to finish, so up to five are given. A
        // failed ASSERT here leaves this helper only, and the calling test would run on.
        ads_.SetDemoMode(true);
        ads_.SetLoadDelay(0.0f);
        advert_ = ads_.CreateInterstitial("unit");
        advert_->Load({});
        for (int i = 0; i < 5 && !advert_->IsLoaded(); ++i)
            engine_.Step(0.1f);
        ASSERT_TRUE(advert_->IsLoaded());
        advert_->Show();
        ASSERT_TRUE(ads_.IsShowing());
    }

    engine::Engine engine_;
    engine::DesktopAdsSdk ads_;
    std::unique_ptr<engine::InterstitialAd> advert_;
    // Declared after the ads SDK, whose address it takes, and so destroyed before it.
    InputRouter router_{&ads_};
    std::vector<Seen> seen_;
};

TEST(ScreenPoints, TheWindowsTopLeftIsTheScreensTopAndHighDensityDoublesPixels) {
    // A window point stands for the centre of its pixel: x is 0 + 0.5 and y is 960 - 0.5. In the
    // double-density case (10, 20) becomes 10.5 * 2 = 21 and 960 - 20.5 * 2 = 919. Fingers get no
    // half pixel: 0.25 * 540 = 135 and (1 - 0.75) * 960 = 240.
    EXPECT_EQ(app::WindowToScreen({0, 0}, {540, 960}, {540, 960}), glm::vec2(0.5f, 959.5f));
    EXPECT_EQ(app::WindowToScreen({539, 959}, {540, 960}, {540, 960}), glm::vec2(539.5f, 0.5f));
    EXPECT_EQ(app::WindowToScreen({10, 20}, {270, 480}, {540, 960}), glm::vec2(21, 919));
    EXPECT_EQ(app::FingerToScreen(0.25f, 0.75f, {540, 960}), glm::vec2(135, 240));
    EXPECT_EQ(app::FingerToScreen(-0.5f, 1.5f, {540, 960}), glm::vec2(0, 0)); // off the glass
}

TEST_F(InputRouting, MouseButtonMotionAndReleaseReachTheUiWithYFromTheBottom) {
    router_.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    router_.Handle(Mouse(SDL_MOUSEMOTION, 150, 300));
    router_.Handle(Mouse(SDL_MOUSEBUTTONUP, 150, 300));
    ASSERT_EQ(Kinds(), "dmu");
    EXPECT_EQ(seen_[0].position, glm::vec2(100.5f, 859.5f));
    EXPECT_EQ(seen_[1].position, glm::vec2(150.5f, 659.5f));
    EXPECT_EQ(seen_[0].pointer, InputRouter::MousePointerId);
}

TEST_F(InputRouting, MotionWithoutTheButtonAndTheTouchScreensOwnMouseGoNowhere) {
    SDL_Event hover = Mouse(SDL_MOUSEMOTION, 10, 10);
    // The state mask holds the buttons down during the motion; zero makes it a plain hover.
    hover.motion.state = 0;
    router_.Handle(hover);
    // SDL can report a touch a second time as a mouse event under this id. The finger events
    // already carry the touch, so passing it on would press twice.
    router_.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID));
    EXPECT_EQ(Kinds(), "");
}

TEST_F(InputRouting, EachFingerIsItsOwnPointerNumberedFromZero) {
    // Finger ids are arbitrary, so each new finger takes the lowest free number: 77 gets 0 and 91
    // gets 1. Once 77 lifts, 12 gets 0 while 91 keeps 1.
    router_.Handle(Finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
    router_.Handle(Finger(SDL_FINGERDOWN, 91, 0.25f, 0.75f));
    router_.Handle(Finger(SDL_FINGERMOTION, 91, 0.5f, 0.75f));
    router_.Handle(Finger(SDL_FINGERUP, 77, 0.5f, 0.5f));
    router_.Handle(Finger(SDL_FINGERDOWN, 12, 0.1f, 0.1f)); // takes the freed number
    ASSERT_EQ(Kinds(), "ddmud");
    EXPECT_EQ(seen_[0].pointer, 0);
    EXPECT_EQ(seen_[1].pointer, 1);
    EXPECT_EQ(seen_[1].position, glm::vec2(135, 240));
    EXPECT_EQ(seen_[2].pointer, 1);
    EXPECT_EQ(seen_[3].pointer, 0);
    EXPECT_EQ(seen_[4].pointer, 0);
}

TEST_F(InputRouting, DirectionKeysDragFromTheJoystickArea) {
    // One key press yields a press and a drag: down at half the width and a quarter of the height,
    // (270, 240), then 100 up to (270, 340).
    router_.Handle(Key(SDL_KEYDOWN, SDL_SCANCODE_W));
    router_.Handle(Key(SDL_KEYDOWN, SDL_SCANCODE_F)); // not a direction
    router_.Handle(Key(SDL_KEYUP, SDL_SCANCODE_W));
    ASSERT_EQ(Kinds(), "dmu");
    EXPECT_EQ(seen_[0].position, glm::vec2(270, 240));
    EXPECT_EQ(seen_[1].position, glm::vec2(270, 340));
    EXPECT_EQ(seen_[0].pointer, app::KeyJoystick::PointerId);
}

TEST_F(InputRouting, LosingFocusLetsGoOfEverythingHeld) {
    router_.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    router_.Handle(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    router_.Handle(Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT));
    // Forgets the presses so that the releases alone are counted, one each for the mouse, the
    // finger and the keys.
    seen_.clear();
    router_.ReleaseAll();
    EXPECT_EQ(Kinds(), "uuu");
    // The key's release, arriving later, sends nothing more.
    router_.Handle(Key(SDL_KEYUP, SDL_SCANCODE_LEFT));
    // The mouse pointer was lifted already, so its late release is dropped too.
    router_.Handle(Mouse(SDL_MOUSEBUTTONUP, 100, 100));
    EXPECT_EQ(Kinds(), "uuu");
}

TEST_F(InputRouting, ATapOnTheAdvertClosesItAndGoesNoFurther) {
    ShowAdvert();
    router_.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 200, 200));
    EXPECT_FALSE(ads_.IsShowing());
    // The advert is gone by now, but this motion and release belong to the press that closed it.
    // Passed on, they would give the pad a drag and a release with no press before them.
    router_.Handle(Mouse(SDL_MOUSEMOTION, 210, 200));
    router_.Handle(Mouse(SDL_MOUSEBUTTONUP, 210, 200));
    EXPECT_EQ(Kinds(), "");
    // The next tap is the game's again.
    router_.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 200, 200));
    EXPECT_EQ(Kinds(), "d");
}

TEST_F(InputRouting, AnAdvertComingUpReleasesWhatWasHeldAndKeysPressAgainAfterIt) {
    router_.Handle(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    router_.Handle(Key(SDL_KEYDOWN, SDL_SCANCODE_D));
    ASSERT_EQ(Kinds(), "ddm");
    ShowAdvert();
    seen_.clear();
    // No input event announces an advert, so Update is what notices it and lifts the finger's and
    // the keys' pointers.
    router_.Update();
    EXPECT_EQ(Kinds(), "uu");
    // The finger is still on the glass, but its pointer has ended, so the rest of its gesture is
    // dropped.
    router_.Handle(Finger(SDL_FINGERMOTION, 5, 0.6f, 0.5f));
    router_.Handle(Finger(SDL_FINGERUP, 5, 0.6f, 0.5f));
    EXPECT_EQ(Kinds(), "uu");

    ads_.CloseShown();
    // D is still held, so the keys press afresh and drag to 270 + 100 = 370. The finger has to
    // touch down again to count.
    router_.Update();
    ASSERT_EQ(Kinds(), "uudm");
    EXPECT_EQ(seen_.back().position, glm::vec2(370, 240));
}

TEST_F(InputRouting, WithoutTheStandInsPlaceholderAdvertsTakeNoInput) {
    // With no ads SDK to ask, the router cannot tell that an advert is up: the press goes to the
    // pad and the advert stays.
    InputRouter plain(nullptr);
    plain.SetScreen({540, 960}, {540, 960});
    ShowAdvert();
    plain.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 200, 200));
    EXPECT_EQ(Kinds(), "d");
    EXPECT_TRUE(ads_.IsShowing());
}

} // namespace

// What the game is handed is what a recording keeps: played back, the same events reach the UI
// with the same pointers, the mouse's, each finger's and the keys' own, held at once.
TEST_F(InputRouting, ARecordingPlaysBackWhatTheGameWasHandedPointerForPointer) {
    TempDir dir;
    const std::string path = (dir / "recorded.txt").string();
    std::vector<Seen> live;
    {
        // The recorder lives in this block so that it is destroyed before the script reads its
        // file. The router is handed null first, so it keeps no pointer to a dead recorder.
        app::InputRecorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.Open(path, "test", error)) << error;
        router_.SetRecorder(&recorder);
        // Events handled from here on are stamped with this time until the next call.
        recorder.SetNow(0.5);
        router_.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
        router_.Handle(Finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
        recorder.SetNow(0.75);
        router_.Handle(Key(SDL_KEYDOWN, SDL_SCANCODE_D));
        router_.Handle(Mouse(SDL_MOUSEMOTION, 123, 321));
        router_.Handle(Finger(SDL_FINGERMOTION, 77, 0.3f, 0.6f));
        recorder.SetNow(1.0);
        router_.Handle(Key(SDL_KEYUP, SDL_SCANCODE_D));
        router_.Handle(Finger(SDL_FINGERUP, 77, 0.3f, 0.6f));
        router_.Handle(Mouse(SDL_MOUSEBUTTONUP, 123, 321));
        // A tap the advert swallows never reached the game, so it is not kept either.
        ShowAdvert();
        router_.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10));
        router_.Handle(Mouse(SDL_MOUSEBUTTONUP, 10, 10));
        router_.SetRecorder(nullptr);
        live = seen_;
    }
    // D adds a press and a drag at once, which makes three presses before three drags. The
    // advert's tap would have shown up as extra letters at the end.
    ASSERT_EQ(Kinds(), "dddmmmuuu");

    app::InputScript script;
    std::string error;
    ASSERT_TRUE(script.Load(path, error)) << error;
    seen_.clear();
    // Clears the pointer state left by the live run; the pad keeps its handlers and hears the
    // playback.
    engine::EventSystem::Reset();
    // 0.6 falls between the presses at 0.5 and the key at 0.75, so just the mouse's and the
    // finger's presses are due.
    script.FeedUntil(0.6);
    EXPECT_EQ(seen_.size(), 2u) << "only what came by then";
    script.FeedUntil(2.0);
    ASSERT_EQ(seen_.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(seen_[i].kind, live[i].kind) << i;
        // The comparison is exact, so the positions must survive being written to text and read
        // back without rounding.
        EXPECT_EQ(seen_[i].position, live[i].position) << i;
        EXPECT_EQ(seen_[i].pointer, live[i].pointer) << i;
    }
}
