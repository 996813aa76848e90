// The coins a pad throws fly into what the gold buys, not onto the tile under the player's feet.
#include "support/Session.h"

#include "game/core/ObjectPool.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/GameObject.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using testing_support::kFrame;

struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> stored;
    glm::vec3 standAt; // on the pad
    glm::vec3 coinsTo; // the point of what it buys, from the world layout
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The factory open with line 1 running, line 2 on sale.
const std::vector<std::pair<std::string, int>> kFactory = {
    {"GARDENLV", 1}, {"FACTORYLV", 1}, {"ISLOCK1", 0}, {"Gold", 5000}};
// Kind 1's six shelves bought, so the second counter is on sale too; the first counter bought.
const std::vector<std::pair<std::string, int>> kMarket = {
    {"GARDENLV", 1},  {"FACTORYLV", 1},       {"ISLOCK1", 0}, {"CHOCOLATENUM1", 6},
    {"COUNTERLV", 1}, {"COUNTERMONEY", 1000}, {"Gold", 5000}};
std::vector<std::pair<std::string, int>> With(std::vector<std::pair<std::string, int>> base,
                                              std::vector<std::pair<std::string, int>> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

const Case kCases[] = {
    {"tree", {{"Gold", 50}}, {-5.75f, 0, -14.75f}, {-5.75f, 0, -14.75f}},
    {"line", kFactory, {3.65f, 0, -28}, {8.0f, 1.2f, -28}},
    {"roaster", kFactory, {10.48f, 0, -20.2f}, {9.48f, 0.6f, -17.17f}},
    {"mold", kFactory, {10.2f, 0, -25.3f}, {10.2f, 1.2f, -23}},
    {"process", kFactory, {6.9f, 0, -25.3f}, {6.9f, 1.2f, -23}},
    {"disintegrator", kFactory, {7.78f, 0, -15.4f}, {5.3f, 1.4f, -17.17f}},
    {"shelf",
     With(kFactory, {{"CHOCOLATENUM1", 1}, {"CHOCOLATEMONEY1", 80}, {"COUNTERLV", 0}}),
     {-0.9f, 0, -5.9f},
     {-2.0f, 0.5f, -5.9f}},
    {"counter", kMarket, {6.5f, 0, -5.35f}, {6.85f, 0.6f, -5.1f}},
    {"counter level", kMarket, {9.6f, 0, -8.9f}, {6.85f, 0.6f, -8.75f}},
};

struct PadCoins : ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(PadCoins, LandInWhatThePadBuys) {
    const Case& c = GetParam();
    auto session = testing_support::StartSession();
    ASSERT_NE(session, nullptr);
    for (auto& [key, value] : c.stored)
        session->store().SetInt(key, value);
    session->Step(kFrame);
    game::PlayerMgr::Instance().Player->transform().SetPosition(c.standAt);
    testing_support::RunFor(*session, 2.5f); // a few ticks, and the slowest coin lands in 1.2 s

    int landed = 0;
    for (const auto& child : game::ObjectPool::Instance().PoolTrans()->children()) {
        if (child->name != "money(Clone)")
            continue;
        EXPECT_FALSE(child->activeSelf()) << "every coin has landed";
        const glm::vec3 at = child->transform().position();
        EXPECT_LT(glm::distance(at, c.coinsTo), 1e-3f)
            << "a coin landed at " << at.x << ", " << at.y << ", " << at.z;
        ++landed;
    }
    EXPECT_GT(landed, 0) << "standing on the pad with gold throws coins";
}

INSTANTIATE_TEST_SUITE_P(EveryPadKind, PadCoins, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (ch == ' ')
            ch = '_';
    return name;
});
