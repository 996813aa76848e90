#pragma once

#include "support/Session.h"
#include "support/TempDir.h"

#include "game/core/LocalSave.h"
#include "game/harvest/PlayerControl.h"
#include "game/market/CounterControl.h"
#include "game/market/CounterOne.h"
#include "game/market/CounterUnLockTrigger.h"
#include "game/market/CustomerControl.h"
#include "game/market/CustomerMgr.h"
#include "game/market/DisplayGoodsControl.h"
#include "game/market/DisplayGoodsRoot.h"
#include "game/market/DisplayGoodsSignTrigger.h"
#include "game/market/MarketMgr.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/physics/CharacterController.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace testing_support {

// The real game with its market, from a store prepared before start-up: the stored values are
// written first, then the world is built. Helpers put the player somewhere, hand it chocolate
// and bring customers in, the way the pickup and the customer manager would.
struct MarketSession : ::testing::Test {
    // A folder for a store file kept across a restart: made before the session and removed after
    // it, so a store still open at the end of a test closes into a folder that is still there.
    TempDir storeDir;
    std::unique_ptr<app::GameSession> session;
    engine::LogCapture log;

    game::MarketMgr& market() { return game::MarketMgr::Instance(); }
    game::CustomerMgr& customers() { return game::CustomerMgr::Instance(); }
    game::PlayerControl* player() { return game::PlayerMgr::Instance().playerControl; }

    // Starts the game with `stored` already in the store.
    void Boot(const std::map<std::string, int>& stored = {},
              const std::filesystem::path& save = {}) {
        session = StartSession(save);
        ASSERT_NE(session, nullptr);
        for (const auto& [key, value] : stored)
            game::LocalSave::SetInt(key, value);
        Run(2 * kFrame);
        ASSERT_TRUE(session->InPlay()) << session->FailedStartupStep();
    }
    // A market with kind 1 open and `shelves` kind-1 shelves bought (the first counter's pad
    // shown, or bought when `counters` says so).
    void BootMarket(int shelves = 1, int counters = 1, std::map<std::string, int> more = {},
                    const std::filesystem::path& save = {}) {
        std::map<std::string, int> stored = {
            {"CHOCOLATENUM1", shelves},
            {"CHOCOLATEMONEY1", game::MarketMgr::ShelfPrice(1, shelves)},
            {"COUNTERLV", counters},
            {"COUNTERMONEY", game::MarketMgr::CounterPrice(counters)}};
        if (shelves >= 1)
            stored["CHOCOLATENUM2"] = 0, stored["CHOCOLATEMONEY2"] = 500;
        for (const auto& [k, v] : more)
            stored[k] = v;
        Boot(stored, save);
    }

    void Run(float seconds) { RunFor(*session, seconds); }
    template <class Pred> bool RunUntil(Pred done, float limitSeconds) {
        return testing_support::RunUntil(*session, done, limitSeconds);
    }

    // Puts the character at a world point, standing still.
    void PlaceAt(const glm::vec3& p) {
        engine::GameObject* body = game::PlayerMgr::Instance().Player;
        body->transform().SetPosition(p);
        Run(2 * kFrame);
    }
    void PlaceAway() { PlaceAt({0.0f, 0.0f, -21.0f}); }

    // Puts chocolate of these kinds on the character's back, as the pickup does.
    void Carry(std::initializer_list<int> kinds) {
        for (int kind : kinds) {
            const int n = player()->nowChocolateNum();
            player()->IsCarryChocolate(2 * kind + 1);
            if (n < static_cast<int>(player()->ChocolateEnds.size()))
                player()->ChocolateEnds[static_cast<size_t>(n)]->SetActive(true);
        }
    }

    game::DisplayGoodsControl* Shelf(int kind, int j) {
        const auto& ini = market().nowShelfs[static_cast<size_t>(kind - 1)];
        return ini.displayGoodsControls[static_cast<size_t>(j)];
    }
    game::DisplayGoodsRoot* Stack(int kind, int j) { return Shelf(kind, j)->displayGoodsRoot; }
    game::DisplayGoodsSignTrigger* Pad(int kind, int j) {
        return Shelf(kind, j)->Sign->GetComponent<game::DisplayGoodsSignTrigger>();
    }
    glm::vec3 PadPoint(int kind, int j) { return Shelf(kind, j)->Sign->transform().position(); }
    glm::vec3 StandPoint(int kind, int j) {
        return Shelf(kind, j)->CustomerPos->transform().position();
    }
    // Fills a bought shelf's stack at once, as if the pieces had landed.
    void Stock(int kind, int j, int n) {
        game::DisplayGoodsRoot* stack = Stack(kind, j);
        for (int i = 0; i < n && stack->nowTureNum < static_cast<int>(stack->chocolateSum.size());
             ++i)
            stack->GetChocolateView(stack->transform().position(), 2 * kind);
        Run(0.6f);
    }

    game::CounterOne* Counter(int i) {
        return market().counterControl->counterOnes[static_cast<size_t>(i)];
    }
    game::CounterUnLockTrigger* Till(int i) { return Counter(i)->counterUnLockTrigger; }
    glm::vec3 SellerSpot(int i) { return Counter(i)->gameObject()->transform().position(); }

    // A customer from the pool, placed at `at`, wanting `count` of `kind`.
    game::CustomerControl* Customer(const glm::vec3& at, int kind, int count) {
        customers().CustomerNumMax = 100;
        customers().AddCustomer();
        engine::GameObject* go = customers().CustomerSum.back();
        go->transform().SetPosition(at);
        auto* c = go->GetComponent<game::CustomerControl>();
        c->ChangeNeed(kind, count);
        Run(2 * kFrame);
        return c;
    }
    // Stops the customer manager from spawning on its own.
    void NoSpawning() { customers().waitTime = 1e9f; }
};

} // namespace testing_support
