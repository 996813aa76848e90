#pragma once

#include "game/currency/GoldLedger.h"

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Animator;
class Collider;
class Component;
class GameObject;
class Text;
} // namespace engine

namespace game {

class PadLook;

enum class PadKind {
    WholeBalance, // each tick takes what is owed, or the whole wallet when it holds less
    Chunked,      // each tick takes a chunk one larger than the last
    Free,         // takes no gold: one call shortly after the player steps on
};

// A floor pad that turns the gold of the player standing on it into a purchase. The owner (a
// tree, a line, a shelf, a counter, a station) holds one, forwards its trigger and frame calls,
// and says through the settings what is bought, where the owed amount is kept and what happens
// once it is paid. The owed amount is written after every change, so leaving the pad or quitting
// the game never loses what was paid.
//
// The look on the floor is shared too. An owner takes it up in its template, not in code: the
// node that holds the price label includes Prefab/Shared/Pad, centred on the trigger box, with
// the box's width and depth as its size, for example
//     {"include": "Prefab/Shared/Pad", "name": "Unlock", "position": [0, 0, 0],
//      "componentValues": {"PadLook": {"size": [3.0, 2.4]}}}
// and passes that node's "num" as `label`. The pad finds the PadLook above its label, grows its
// fill with every payment and pulses it when the player steps on. The coins fly to `coinTarget`,
// the thing the gold pays for (the tree, the press, the shelf), so the player sees where it goes;
// only a pad that names nothing throws them into its tile's centre (PadLook::Centre()).
// An upgrade pad has no price label of its own: its owner passes the tile as `look`, and the
// tile's "num" shows what the next level still asks ("MAX" at the top level).
class UnlockPad {
public:
    static constexpr float TickDelay = 0.25f;
    static constexpr float CountSeconds = 0.5f;
    static constexpr int MaxLv = 4;
    static constexpr const char* TickName = "PadTick";
    static constexpr const char* MaxLabel = "MAX";

    struct Settings {
        PadKind kind = PadKind::WholeBalance;
        // Levels bought one by one (LvMoney holds each level's price); otherwise one purchase.
        bool upgrade = false;
        float firstTick = TickDelay;
        float interval = TickDelay;
        // Where the owed amount (and an upgrade pad's level) is kept; empty keeps nothing.
        std::string owedKey;
        std::string levelKey;
        // An unlock pad's full price; an upgrade pad's prices are LvMoney.
        int price = 0;
        // For an owner that keeps its owed amount itself and passes it as `price`: the whole
        // price, which the look's fill measures payments against. 0: `price` is the whole price.
        int fullPrice = 0;
        std::vector<int> LvMoney;
        // Where the coins fly: what the gold buys (see CoinsTo).
        std::function<glm::vec3()> coinTarget;
        // Told every new owed amount, after it is stored.
        std::function<void(int)> onOwedChanged;
        // The purchase: an unlock pad's effect, or an upgrade pad's new level.
        std::function<void()> onComplete;
        std::function<void(int)> onLevelUp;
        // The price label of an unlock pad.
        engine::Text* label = nullptr;
        // An upgrade pad's panel ("UIRoot") and the model that plays "Up".
        engine::GameObject* panel = nullptr;
        engine::Animator* animator = nullptr;
        // What the gold ledger files this pad's payments under; the owner's type name when
        // empty, so every kind of pad has its own line.
        std::string ledgerName;
        // The tile on the floor; none: the PadLook the label's node carries, if any.
        PadLook* look = nullptr;
        // The panel's level label reads "lv " and the level plus this (1: the first level is
        // "lv 1").
        int levelLabelOffset = 0;
        // After every panel refresh: what the owner shows of the level itself (its models, its
        // speed).
        std::function<void()> onPanelRefresh;
    };

    int owed = 0;
    int level = 0;
    int moneyMax = 0;
    bool endLv = false;
    bool OnceTrigger = false;
    bool isDecreaseBgPrecent = true;
    int OnceMoney = 0;

    // Reads the stored values; call from the owner's Start. `owner` runs the ticks.
    void Init(engine::Component* owner, Settings settings);

    // The player's body (layer 3, tag "Player") and nobody else works a pad.
    static bool IsPlayer(const engine::Collider* other);
    void OnTriggerEnter(engine::Collider* other);
    void OnTriggerExit(engine::Collider* other);
    void OnPlayerEnter();
    void OnPlayerExit();
    // The owner's frame step: an upgrade pad starts charging the frame after the player arrives.
    void Update();

    void Tick();
    void SetOwed(int value);
    void SetLevel(int v);
    // Puts a bought unlock pad back on sale at `price` (the next tree on the same key).
    void Rearm(int price);
    // For an owner that keeps the amount itself and whose price an earlier purchase may have
    // changed (a market pad): `owedNow` is owed of `wholePrice`; the tile's fill shows the rest
    // as paid. Nothing is stored.
    void Reprice(int owedNow, int wholePrice);

    bool onPad() const { return onPad_; }
    bool done() const { return done_; }
    // Something is still for sale here: the pad is set up, its purchase not made and its top
    // level not reached. A bought tree's pad was never set up.
    bool onSale() const { return owner_ && !done_ && !endLv; }
    bool ticking() const;
    const Settings& settings() const { return settings_; }
    PadLook* look() const { return look_; }
    // How much of the current purchase is paid, 0 to 1; a free pad counts as paid once used.
    float PaidFraction() const;

    // A coin target at `station`, the point of what the pad buys as its template places it, or at
    // `fallback` when the template has no such point.
    static std::function<glm::vec3()> CoinsTo(const engine::GameObject* station,
                                              const engine::GameObject* fallback);

    // Label helpers: count a whole-number label to `target` over half a second, or set it.
    static void CountLabel(engine::Text* label, int target);
    static void SetLabel(engine::Text* label, int target);

private:
    void StartTicks();
    void StopTicks();
    void WholeBalanceTick();
    void ChunkedTick();
    void FreeCall();
    void Completed();
    void RefreshPanel(bool tween);
    void ShowLevelOnTile(bool tween);
    void CoinEffect();
    int ReadOwed(int fallback, int max);

    engine::Component* owner_ = nullptr;
    Settings settings_;
    GoldLedger::Account* ledger_ = nullptr; // where every payment of this pad is written
    PadLook* look_ = nullptr;
    bool onPad_ = false;
    bool done_ = false;
};

} // namespace game
