/*
 * Answers the steps' questions about shelves, stock and the player's stack straight from the live
 * game objects, keeping nothing between calls. The shelf queries share two helpers, one deciding
 * whether a shelf counts as bought and one giving its free places. ShelfForStack builds on
 * ShelfWithRoom, running it for each kind the stack holds and keeping the nearest result. Without
 * a market the answers are false, 0 or null.
 */
#include "app/headless/autopilot/MarketReads.h"

#include "game/harvest/PlayerControl.h"
#include "game/market/DisplayGoodsControl.h"
#include "game/market/DisplayGoodsRoot.h"
#include "game/market/MarketMgr.h"
#include "game/world/ArrowMgr.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace app::market_reads {

bool KindSold(int kind) {
    if (kind < 1 || kind > game::MarketMgr::KindCount || !game::MarketMgr::Exists())
        return false;
    const int bought = game::MarketMgr::Instance().chocolateNum()[static_cast<size_t>(kind - 1)];
    // A count of 0 is enough for kind 1, while the other kinds need at least 1; a negative count
    // means not sold for either.
    return kind == 1 ? bought >= 0 : bought >= 1;
}

bool KindAskedFor(int kind) {
    return kind == 1 || (game::ArrowMgr::Exists() && game::ArrowMgr::Instance().endnow());
}

int StackOf(const game::PlayerControl* player, int kind) {
    int n = 0;
    // Look codes are 2k + 1, so for kind 2 only the entries equal to 5 are counted.
    for (int code : player->chocoNum)
        n += code == 2 * kind + 1 ? 1 : 0;
    return n;
}

namespace {
// Also requires the root, because Room dereferences it unchecked.
bool Bought(const game::DisplayGoodsControl* shelf) {
    return shelf && shelf->displayGoodsCondition == game::DisplayGoodsCondition::UnLock &&
           shelf->displayGoodsRoot;
}
int Room(const game::DisplayGoodsRoot* root) {
    return static_cast<int>(root->chocolateSum.size()) - root->nowTureNum;
}
} // namespace

// Sums over all bought shelves of the kind, so 0 can mean either that they are full or that none
// is bought.
int ShelfRoom(int kind) {
    if (!game::MarketMgr::Exists())
        return 0;
    int room = 0;
    for (const game::DisplayGoodsControl* shelf : game::MarketMgr::Instance().displayGoodsControls)
        if (Bought(shelf) && shelf->bh == kind)
            room += Room(shelf->displayGoodsRoot);
    return room;
}

// A shelf without a PlayerPos is passed over, since the distance is measured to it and
// ShelfForStack dereferences the result's without checking. On equal distances the earlier shelf
// in the list wins.
game::DisplayGoodsControl* ShelfWithRoom(int kind, const glm::vec3& from) {
    if (!game::MarketMgr::Exists())
        return nullptr;
    game::DisplayGoodsControl* best = nullptr;
    float nearest = 1e9f;
    for (game::DisplayGoodsControl* shelf : game::MarketMgr::Instance().displayGoodsControls) {
        if (!Bought(shelf) || shelf->bh != kind || Room(shelf->displayGoodsRoot) <= 0 ||
            !shelf->PlayerPos)
            continue;
        const float d = glm::length(shelf->PlayerPos->transform().position() - from);
        if (d < nearest) {
            nearest = d;
            best = shelf;
        }
    }
    return best;
}

// Distance alone decides between kinds; the order of the loop matters only for a tie, which the
// lower kind wins.
game::DisplayGoodsControl* ShelfForStack(const game::PlayerControl* player, const glm::vec3& from) {
    game::DisplayGoodsControl* best = nullptr;
    float nearest = 1e9f;
    for (int kind = 1; kind <= game::MarketMgr::KindCount; ++kind) {
        // A chocolate's look code is 2k + 1 for kind k.
        if (player->nowChocolateNum() <= 0 || !player->GetEndChocolatebh2D(2 * kind + 1))
            continue;
        game::DisplayGoodsControl* shelf = ShelfWithRoom(kind, from);
        if (!shelf)
            continue;
        const float d = glm::length(shelf->PlayerPos->transform().position() - from);
        if (d < nearest) {
            nearest = d;
            best = shelf;
        }
    }
    return best;
}

int CarriedKind(const game::PlayerControl* player) {
    // A chocolate's look code is 2k + 1 for kind k.
    if (!player || player->nowChocolateNum() <= 0 || player->chocoNum.empty())
        return 0;
    // Integer division undoes the 2k + 1 code: 7 / 2 gives kind 3.
    return player->chocoNum.back() / 2;
}

// The collider's centre is local to the pad, so it goes through the pad's transform to reach world
// space. The pad itself must not be null.
glm::vec3 PadCentre(const engine::GameObject* pad) {
    if (const auto* c = pad->GetComponent<engine::Collider>())
        return pad->transform().TransformPoint(c->center);
    return pad->transform().position();
}

} // namespace app::market_reads
