#pragma once

#include "game/harvest/UnlockPad.h"

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <array>
#include <string>
#include <vector>

namespace engine {
class Animator;
class Text;
} // namespace engine

namespace game {

// What the factory's four upgradeable stations share (the roaster, each line's mold and process
// station, the disintegrator): an upgrade pad with levels 0 to 4, its panel with the amount
// owed, the level and the pace it gives, the models that change with the level, and a burst when
// a level is bought. Each member says how it differs through its `Kind`.
class UpgradeStation : public engine::Component {
public:
    struct Kind {
        const char* levelKey;
        const char* moneyKey;
        bool perLine; // the line number follows both keys
        std::array<int, 6> LvMoney;
        PadKind pad;
        float interval;
        const char* levelUpFx;
        glm::vec3 levelUpPosition;
        float levelUpScale; // 0: as the effect comes
        int levelLabelOffset;
        bool ownAnimator; // "Up" plays on the station itself rather than on its parent
        // What each level adds to the pace of the machine the station drives (the intake's, the
        // line buffer's); 0 when its level drives nothing, and then its panel promises nothing.
        float speedPerLevel;
    };

    UnlockPad pad;

    // Whether a level bought here changes anything in play (the pace of a machine).
    bool LevelDrivesAMachine() const { return kind().speedPerLevel > 0.0f; }
    int bh = 0;
    std::string levelKey;
    std::string moneyKey;
    float speedRate = 1.0f;
    std::vector<engine::GameObject*> lvSum;
    std::vector<engine::GameObject*> lvSum2;
    engine::Animator* ani = nullptr;
    engine::GameObject* UIRoot = nullptr;
    engine::Text* speedText = nullptr;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    int Level() const { return pad.level; }
    void SetLevel(int v) { pad.SetLevel(v); }
    int Owed() const { return pad.owed; }
    void SetOwed(int v) { pad.SetOwed(v); }
    void DecreaseGold() { pad.Tick(); }
    // The level-up burst.
    void AddFxLvTrue();
    void AddFxLv(float) { AddFxLvTrue(); }

    void Dump(nlohmann::json& out) const override;

protected:
    virtual const Kind& kind() const = 0;
    // The member's level models, into `lvSum` (and `lvSum2`): its own children "lv1".."lv5"
    // unless it says otherwise.
    virtual void FindLevelModels() { CollectLevels(gameObject(), lvSum); }
    // Children of `parent` whose names are "lv1".."lv5" (or contain "lv", when `anyLv`).
    static void CollectLevels(engine::GameObject* parent, std::vector<engine::GameObject*>& out,
                              bool anyLv = false);

private:
    // The level's own view: its models and, for a station whose level drives a machine, the
    // pace that machine runs at.
    void ShowLevel();
};

} // namespace game
