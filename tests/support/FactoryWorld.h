#pragma once

#include "support/Session.h"

#include "game/factory/ChocolateControl.h"
#include "game/factory/ChocolateCourier.h"
#include "game/factory/CocoaCourier.h"
#include "game/factory/ContainersControl.h"
#include "game/factory/DisplayControl.h"
#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryControl.h"
#include "game/factory/FactoryMgr.h"
#include "game/factory/MoldControl.h"
#include "game/factory/ProcessControl.h"
#include "game/factory/RoasterTrigger.h"
#include "game/harvest/PlayerControl.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// The factory's places, from the world layout.
inline const glm::vec3 kIntakePad{5.48f, 0.0f, -20.43f};
inline const glm::vec3 kDropZone{2.4f, 0.0f, -17.17f};
inline const glm::vec3 kAway{-1.0f, 0.0f, -12.0f}; // the back yard: in no volume at all
inline float LineZ(int k) {
    return -23.0f - 5.0f * static_cast<float>(k - 1);
}
inline glm::vec3 LinePad(int k) {
    return {3.65f, 0.0f, LineZ(k)};
}
inline glm::vec3 SignZone(int k) {
    return {0.6f, 0.0f, LineZ(k)};
}
inline glm::vec3 MoldPad(int k) {
    return {10.2f, 0.0f, LineZ(k) - 2.3f};
}
inline glm::vec3 ProcessPad(int k) {
    return {6.9f, 0.0f, LineZ(k) - 2.3f};
}
inline const glm::vec3 kRoasterPad{10.48f, 0.0f, -20.2f};

// A farmer as the intake sees it: a worker's body bringing a crate.
struct StandInFarmer : engine::Component, game::CocoaCourier {
    bool hasCrate = true;
    int tipped = 0;
    bool BringsCrate() const override { return hasCrate; }
    void UseBox(const glm::vec3&) override {
        hasCrate = false;
        ++tipped;
    }
};

// A porter as a pickup sees it: a worker's body of one line with a stack of slots.
struct StandInPorter : engine::Component, game::ChocolateCourier {
    int line = 1;
    std::vector<engine::GameObject*> slots;
    std::vector<int> carried;
    int CourierLine() const override { return line; }
    bool CourierFull() const override { return carried.size() >= slots.size(); }
    engine::GameObject* NextFreeSlot() const override {
        return CourierFull() ? nullptr : slots[carried.size()];
    }
    void IsCarryChocolate(int code) override { carried.push_back(code); }
};

// The real game, booted from a store holding the given values, with the factory's parts at
// hand.
struct FactoryWorld : ::testing::Test {
    std::unique_ptr<app::GameSession> session;
    engine::LogCapture log;

    void Boot(std::vector<std::pair<std::string, int>> stored = {}) {
        session = StartSession();
        for (auto& [key, value] : stored)
            session->store().SetInt(key, value);
        Frames(2); // the world is built and every component has started
    }
    // A factory that is open with `lines` lines bought.
    void BootOpen(int lines, std::vector<std::pair<std::string, int>> more = {}) {
        std::vector<std::pair<std::string, int>> stored = {{"GARDENLV", 1}, {"FACTORYLV", lines}};
        for (int k = 1; k <= lines; ++k)
            stored.emplace_back("ISLOCK" + std::to_string(k), 0);
        for (auto& kv : more)
            stored.push_back(kv);
        Boot(stored);
    }

    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i)
            session->Step(dt);
    }
    void Run(float seconds, float dt = kFrame) {
        Frames(static_cast<int>(seconds / dt + 0.5f), dt);
    }
    template <class Pred> bool RunUntil(Pred done, float limitSeconds, float dt = kFrame) {
        for (int f = 0; f < static_cast<int>(limitSeconds / dt); ++f) {
            if (done())
                return true;
            session->Step(dt);
        }
        return done();
    }

    // Log lines that name `key` in quotes, as a damaged stored value's warning does.
    int WarningsNaming(const std::string& key) const {
        int n = 0;
        for (auto& line : log.Lines())
            if (line.text.find("\"" + key + "\"") != std::string::npos)
                ++n;
        return n;
    }

    game::FactoryMgr& factory() { return game::FactoryMgr::Instance(); }
    game::PlayerControl* player() { return game::PlayerMgr::Instance().playerControl; }
    int Stored(const std::string& key, int fallback = -99) {
        return session->store().GetInt(key, fallback);
    }

    // Puts the character at `p` and lets the volumes notice.
    void PlaceAt(const glm::vec3& p) {
        game::PlayerMgr::Instance().Player->transform().SetPosition(p);
        Frames(2);
    }

    game::FactoryControl* Line(int k) {
        return factory().FactoryControls[static_cast<size_t>(k - 1)];
    }
    engine::GameObject* Part(int k, const std::string& path) {
        return Line(k)->gameObject()->Find("UnlockMachine/" + path);
    }
    game::DisplayControl* Pickup(int k) {
        return Part(k, "productionDisplay/Display")->GetComponent<game::DisplayControl>();
    }
    game::ContainersControl* Buffer(int k) {
        return Part(k, "head/buffer")->GetComponent<game::ContainersControl>();
    }
    game::MoldControl* Mold(int k) {
        return Part(k, "moldingMachine/Mold")->GetComponent<game::MoldControl>();
    }
    game::ProcessControl* Process(int k) {
        return Part(k, "processMachine/Process")->GetComponent<game::ProcessControl>();
    }
    game::Factory0Control* Intake() { return factory().factory0Control; }
    game::RoasterTrigger* Roaster() { return Intake()->roasterTrigger; }

    // A worker's body (layer 7) standing at `p`, carrying `T`.
    template <class T> T* Worker(const std::string& tag, const glm::vec3& p) {
        engine::GameObject* go = engine::GameObject::Create("worker");
        go->tag = tag;
        go->layer = 7;
        auto* body = go->AddComponent<engine::CapsuleCollider>();
        body->center = {0, 0.9f, 0};
        body->radius = 0.3f;
        body->height = 1.8f;
        go->transform().SetPosition(p);
        return go->AddComponent<T>();
    }
    StandInPorter* Porter(int line, int room, const glm::vec3& p) {
        auto* porter = Worker<StandInPorter>("porter", p);
        porter->line = line;
        for (int i = 0; i < room; ++i) {
            engine::GameObject* slot =
                engine::GameObject::Create("slot" + std::to_string(i), porter->gameObject());
            slot->transform().SetLocalPosition({0, 1.0f + 0.11f * static_cast<float>(i), -0.4f});
            slot->SetActive(false);
            porter->slots.push_back(slot);
        }
        return porter;
    }

    // Every piece on the belts now.
    std::vector<game::ChocolateControl*> PiecesOnBelts() {
        return session->engine().FindObjectsOfType<game::ChocolateControl>();
    }
};

} // namespace testing_support
