/*
 * Steers the player with simulated pointer events and checks position, facing, joystick and camera
 * after a set number of frames. A press places the joystick and a drag gives an offset limited to
 * 40 pixels, which sets the direction and the speed on the ground. The finger stays down across
 * frames until a release is sent, so one drag keeps the player walking. The camera tests build on
 * the same movement, then send the camera to another target and back.
 */
#include "support/Session.h"

#include "game/world/CameraMgr.h"
#include "game/world/PlayerMgr.h"

#include "engine/anim/Animator.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

using testing_support::kFrame;
using testing_support::StartSession;

namespace {

// GoogleTest builds a new fixture for each test, and with it a new session. The session must stay
// declared before `player`: members are initialised in order, and the reference is taken from the
// manager once the session has started.
struct PlayerMovementTest : ::testing::Test {
    std::unique_ptr<app::GameSession> session = StartSession();
    game::PlayerMgr& player = game::PlayerMgr::Instance();

    PlayerMovementTest() { Run(1); } // start-up
    void Run(int frames) {
        for (int f = 0; f < frames; ++f)
            session->Step(kFrame);
    }
    glm::vec3 Position() const { return player.Player->transform().position(); }
    float Yaw() const { return player.Player->transform().localEulerAngles().y; }
    // A press in the joystick area, then a drag by (dx, dy) pixels, held.
    void Hold(float dx, float dy) {
        const glm::vec2 start{540, 600};
        engine::EventSystem::PointerDown(start);
        // The drag is sent as a position, not a distance: Hold(100, 0) leaves the finger at (640,
        // 600), where some tests then lift it.
        engine::EventSystem::PointerDrag(start + glm::vec2(dx, dy));
    }
};

} // namespace

TEST_F(PlayerMovementTest, CharacterStartsAtItsPointFacingLeftBeforeAnyTouch) {
    const glm::vec3 p = Position();
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.z, -21, 1e-4);
    EXPECT_TRUE(player.canMove);
    EXPECT_NEAR(Yaw(), -90.0f, 1e-3) << "both pointer positions are zero before a touch";
    EXPECT_FALSE(player.MouseControl->activeSelf()) << "joystick hidden while no finger is down";
}

TEST_F(PlayerMovementTest, DragSetsDirectionConditionSpeedAndFacing) {
    struct Case {
        const char* name;
        glm::vec2 drag;
        glm::vec3 direction;
        // The condition does not decide whether the player moves: 10 pixels counts as Idle and
        // still moves it 2 units a second.
        game::PlayerMoveCondition condition;
        // A fifth of the limited offset, with the joystick's y turned into world z: 20 up gives 4
        // along z, and 100 right is cut to 40 and gives 8 along x.
        glm::vec3 perSecond;
        // Compared without wrapping round, so straight down must be -180 and not 180.
        float yaw;
    } cases[] = {
        {"right 100 clamps to 40",
         {100, 0},
         {40, 0, 0},
         game::PlayerMoveCondition::Move,
         {8, 0, 0},
         90},
        {"exactly 40 up", {0, 40}, {0, 40, 0}, game::PlayerMoveCondition::Move, {0, 0, 8}, 0},
        {"20 up moves", {0, 20}, {0, 20, 0}, game::PlayerMoveCondition::Move, {0, 0, 4}, 0},
        {"10 up creeps while idle",
         {0, 10},
         {0, 10, 0},
         game::PlayerMoveCondition::Idle,
         {0, 0, 2},
         0},
        {"straight down",
         {0, -100},
         {0, -40, 0},
         game::PlayerMoveCondition::Move,
         {0, 0, -8},
         -180},
        {"straight left", {-100, 0}, {-40, 0, 0}, game::PlayerMoveCondition::Move, {-8, 0, 0}, -90},
    };
    // The moves add up to 8 right and 12 up: from the start they would run into the market's
    // back wall, so they are made on the open lawn right of the factory.
    player.Player->transform().SetPosition({18, 0, -34});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each row, since the player carries on from where the last row left it.
        const glm::vec3 before = Position();
        Hold(c.drag.x, c.drag.y);
        Run(60);
        EXPECT_NEAR(player.nowDirection.x, c.direction.x, 1e-3);
        EXPECT_NEAR(player.nowDirection.y, c.direction.y, 1e-3);
        EXPECT_EQ(player.playerMoveCondition, c.condition);
        const glm::vec3 moved = Position() - before;
        EXPECT_NEAR(moved.x, c.perSecond.x, 0.02);
        EXPECT_NEAR(moved.y, 0, 1e-4) << "no vertical motion";
        EXPECT_NEAR(moved.z, c.perSecond.z, 0.02);
        EXPECT_NEAR(Yaw(), c.yaw, 1e-2);
        EXPECT_NEAR(player.Out->transform().localPosition().x, c.direction.x, 1e-3)
            << "knob offset in pixels";
        EXPECT_NEAR(player.Out->transform().localPosition().y, c.direction.y, 1e-3);
        // Lifts the finger and runs a frame, so the next row begins with a fresh press.
        engine::EventSystem::PointerUp({540, 600});
        Run(1);
    }
}

TEST_F(PlayerMovementTest, ReleaseStopsKeepsFacingAndHidesJoystick) {
    Hold(100, 0);
    Run(10);
    EXPECT_TRUE(player.MouseControl->activeSelf());
    engine::EventSystem::PointerUp({640, 600});
    Run(1);
    // Read after the frame that handles the release; from here on the position must not change at
    // all.
    const glm::vec3 stopped = Position();
    Run(30);
    EXPECT_EQ(Position(), stopped);
    EXPECT_EQ(player.nowDirection, glm::vec3(0));
    EXPECT_FLOAT_EQ(player.animator->GetFloat("speed"), 0.0f);
    EXPECT_NEAR(Yaw(), 90.0f, 1e-3);
    EXPECT_FALSE(player.MouseControl->activeSelf());
}

TEST_F(PlayerMovementTest, JoystickBaseLandsUnderTheFingerInCanvasUnits) {
    engine::EventSystem::PointerDown({270, 480}); // a quarter of the 1080 x 1920 screen
    // Checked without running a frame: the press itself must place the base. 270 of 1080 and 480
    // of 1920 are both a quarter.
    EXPECT_NEAR(player.In->transform().localPosition().x, player.initwidth * 0.25f, 1e-3);
    EXPECT_NEAR(player.In->transform().localPosition().y, player.initheight * 0.25f, 1e-3);
    // With a width of zero the first check would pass for a base that never left 0.
    EXPECT_GT(player.initwidth, 0.0f);
}

TEST_F(PlayerMovementTest, BeforePlayJoystickUpdatesButNothingMoves) {
    player.canMove = false;
    const glm::vec3 before = Position();
    const float yaw = Yaw();
    Hold(100, 0);
    Run(30);
    // The offset is still limited to 40 while `canMove` is false; only position and facing are
    // held.
    EXPECT_EQ(player.nowDirection, glm::vec3(40, 0, 0));
    EXPECT_EQ(Position(), before);
    EXPECT_EQ(Yaw(), yaw);
}

TEST_F(PlayerMovementTest, CameraSettlesBehindAndAboveThePlayer) {
    game::CameraMgr& cam = game::CameraMgr::Instance();
    // `Dir` runs from the camera to the player, so its signs are the reverse of the offset checked
    // at the end.
    EXPECT_NEAR(cam.Dir.y, -11, 1e-4);
    EXPECT_NEAR(cam.Dir.z, 9, 1e-4);
    Hold(100, 0);
    Run(60);
    // Released first, so that the camera closes in on a player standing still.
    engine::EventSystem::PointerUp({640, 600});
    Run(120); // a few time constants
    const glm::vec3 offset = cam.Camera->transform().position() - Position();
    EXPECT_NEAR(offset.x, 0, 0.01);
    EXPECT_NEAR(offset.y, 11, 0.01);
    EXPECT_NEAR(offset.z, -9, 0.01);
}

TEST_F(PlayerMovementTest, CameraCutAwayAimsAtHalfDistanceThenFollowsAgain) {
    game::CameraMgr& cam = game::CameraMgr::Instance();
    engine::GameObject* target = engine::GameObject::Create("target");
    target->transform().SetLocalPosition({10, 0, 0});
    cam.MoveToOther(target, 0.05f);
    session->Step(0.5f); // a long frame lands on the target
    // The target's position less half of `Dir`: 0 + 11 / 2 = 5.5 up and 0 - 9 / 2 = -4.5 along z.
    EXPECT_NEAR(cam.Camera->transform().position().x, 10, 1e-4);
    EXPECT_NEAR(cam.Camera->transform().position().y, 5.5, 1e-4);
    EXPECT_NEAR(cam.Camera->transform().position().z, -4.5, 1e-4);
    EXPECT_TRUE(cam.isOther) << "0.5 s counted, the end is found on the next frame";
    session->Step(0.5f);
    EXPECT_FALSE(cam.isOther) << "this frame still aimed at the target, then ended";
    EXPECT_NEAR(cam.Camera->transform().position().x, 10, 1e-4);
    session->Step(0.5f);
    // Following again: over the player, leaning as far towards the guide's goal as it did.
    EXPECT_NEAR(cam.Camera->transform().position().x, Position().x + cam.framing.x, 1e-4)
        << "follows the player again";

    cam.MoveToOther(target, 1.0f);
    session->Step(0.6f);
    // 0.6 s have already been counted, more than the new 0.5 s, so the next frame ends it. Had the
    // count begun again, 0.1 s would not be enough.
    cam.MoveToOther(target, 0.5f); // the elapsed time is kept
    session->Step(0.1f);
    EXPECT_FALSE(cam.isOther);
}
