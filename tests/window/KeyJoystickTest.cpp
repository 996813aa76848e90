/*
 * Drives a KeyJoystick, which turns held direction keys into the press, drags and lift of one
 * pointer. SetKey and ClearKeys change only which keys are held; Sync compares that with the
 * pointer's state and returns the actions needed to catch up. Its flag says whether pressing is
 * allowed at the moment, and the tests call Sync after each change to see what it sends.
 */
#include "app/window/KeyJoystick.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using app::KeyJoystick;
using app::PointerAction;
using Key = KeyJoystick::Key;
using Kind = PointerAction::Kind;

const glm::ivec2 kScreen{540, 960};
const glm::vec2 kPress{270, 240}; // half across, a quarter up

// Keys are pressed in the listed order; the target is where the last drag must end.
struct HeldCase {
    std::string name;
    std::vector<Key> keys;
    glm::vec2 target;
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes.
void PrintTo(const HeldCase& c, std::ostream* os) {
    *os << c.name;
}

class KeysToDrag : public ::testing::TestWithParam<HeldCase> {};

TEST_P(KeysToDrag, HeldKeysDragThatFarFromThePressedPoint) {
    KeyJoystick j;
    std::vector<PointerAction> actions;
    for (Key k : GetParam().keys) {
        // Syncing after each key gives one press, then a drag per change. W then S goes up to 340
        // and back to 240, and the last drag is the one compared.
        j.SetKey(k, true);
        for (const auto& a : j.Sync(kScreen, true))
            actions.push_back(a);
    }
    // Also keeps front() and back() from being called on an empty list.
    ASSERT_GE(actions.size(), 2u);
    EXPECT_EQ(actions.front().kind, Kind::Down);
    EXPECT_EQ(actions.front().position, kPress);
    EXPECT_EQ(actions.back().kind, Kind::Drag);
    EXPECT_NEAR(actions.back().position.x, GetParam().target.x, 1e-3f);
    EXPECT_NEAR(actions.back().position.y, GetParam().target.y, 1e-3f);
    for (const auto& a : actions)
        EXPECT_EQ(a.pointerId, KeyJoystick::PointerId);
}

// A reach of 100 split evenly over two axes: 100 / sqrt(2) on each.
constexpr float kDiag = 70.7107f;

INSTANTIATE_TEST_SUITE_P(
    Directions, KeysToDrag,
    ::testing::Values(HeldCase{"W", {Key::W}, {270, 340}}, HeldCase{"S", {Key::S}, {270, 140}},
                      HeldCase{"A", {Key::A}, {170, 240}}, HeldCase{"D", {Key::D}, {370, 240}},
                      HeldCase{"ArrowUp", {Key::Up}, {270, 340}},
                      HeldCase{"ArrowLeft", {Key::Left}, {170, 240}},
                      HeldCase{"ArrowDown", {Key::Down}, {270, 140}},
                      HeldCase{"ArrowRight", {Key::Right}, {370, 240}},
                      // A diagonal reaches no farther than a straight push.
                      HeldCase{"WD", {Key::W, Key::D}, {270 + kDiag, 240 + kDiag}},
                      HeldCase{"SA", {Key::S, Key::Left}, {270 - kDiag, 240 - kDiag}},
                      // Opposite keys cancel: back to the middle, still pressed.
                      HeldCase{"WS", {Key::W, Key::S}, {270, 240}},
                      HeldCase{"WAndUpAreOneDirection", {Key::W, Key::Up}, {270, 340}}),
    [](const auto& info) { return info.param.name; });

TEST(KeyJoystick, PressesOnceDragsOnEveryChangeAndLiftsWithTheLastKey) {
    KeyJoystick j;
    EXPECT_TRUE(j.Sync(kScreen, true).empty()); // nothing held, nothing sent

    ASSERT_TRUE(j.SetKey(Key::W, true));
    auto a = j.Sync(kScreen, true);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].kind, Kind::Down);
    EXPECT_EQ(a[1].kind, Kind::Drag);

    // The key's auto-repeat changes nothing.
    EXPECT_FALSE(j.SetKey(Key::W, true));
    EXPECT_TRUE(j.Sync(kScreen, true).empty());

    // The pointer is already down, so a second key adds a drag and no new press.
    j.SetKey(Key::D, true);
    a = j.Sync(kScreen, true);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].kind, Kind::Drag);

    // With W gone D alone remains, so the drag goes from the diagonal to straight right, 270 +
    // 100.
    j.SetKey(Key::W, false);
    a = j.Sync(kScreen, true);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].position, glm::vec2(370, 240));

    j.SetKey(Key::D, false);
    a = j.Sync(kScreen, true);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].kind, Kind::Up);
    EXPECT_EQ(a[0].position, glm::vec2(370, 240)); // lifted where it was last dragged
    EXPECT_FALSE(j.pressed());
}

TEST(KeyJoystick, LetsGoWhileNotAllowedAndPressesAgainAfterwards) {
    KeyJoystick j;
    j.SetKey(Key::A, true);
    j.Sync(kScreen, true);

    // Not allowed lifts the pointer once but leaves the key held, which is why the next allowed
    // Sync presses again without another SetKey.
    auto a = j.Sync(kScreen, false);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].kind, Kind::Up);
    EXPECT_TRUE(j.Sync(kScreen, false).empty());

    a = j.Sync(kScreen, true);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].kind, Kind::Down);
    EXPECT_EQ(a[1].position, glm::vec2(170, 240));
}

TEST(KeyJoystick, ClearingTheKeysLiftsThePointer) {
    KeyJoystick j;
    j.SetKey(Key::S, true);
    j.Sync(kScreen, true);
    // Clearing sends nothing by itself; the lift comes out of the next Sync.
    j.ClearKeys();
    const auto a = j.Sync(kScreen, true);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].kind, Kind::Up);
    EXPECT_EQ(j.Direction(), glm::vec2(0.0f));
}

TEST(KeyJoystick, PressesInTheLowerMiddleOfWhateverScreenItIsOn) {
    KeyJoystick j;
    j.SetKey(Key::W, true);
    // Half of 1080 is 540 and a quarter of 1920 is 480, so the press point scales with the screen.
    const auto a = j.Sync({1080, 1920}, true);
    EXPECT_EQ(a[0].position, glm::vec2(540, 480));
}

} // namespace
