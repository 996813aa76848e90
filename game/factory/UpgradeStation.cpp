#include "game/factory/UpgradeStation.h"

#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/factory/LineNumber.h"
#include "game/factory/RecycleFx.h"
#include "game/harvest/PadLook.h"

#include "engine/anim/Animator.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace game {

void UpgradeStation::Start() {
    const Kind& k = kind();
    engine::GameObject* go = gameObject();
    engine::GameObject* animated = k.ownAnimator ? go : go->parent();
    ani = animated ? animated->GetComponent<engine::Animator>() : nullptr;
    UIRoot = go->Find("UIRoot");
    engine::GameObject* speed = go->Find("UIRoot/upgradeUI/bg/speed");
    speedText = speed ? speed->GetComponent<engine::Text>() : nullptr;
    if (k.perLine) {
        bh = LineNumber::FromAncestor(go, 3);
        levelKey = LocalSave::NumberedKey(k.levelKey, bh);
        moneyKey = LocalSave::NumberedKey(k.moneyKey, bh);
    } else {
        levelKey = k.levelKey;
        moneyKey = k.moneyKey;
    }
    lvSum.clear();
    lvSum2.clear();
    FindLevelModels();

    UnlockPad::Settings s;
    s.kind = k.pad;
    s.upgrade = true;
    s.firstTick = UnlockPad::TickDelay;
    s.interval = k.interval;
    s.owedKey = moneyKey;
    s.levelKey = levelKey;
    s.LvMoney.assign(k.LvMoney.begin(), k.LvMoney.end());
    // The coins fly into the station itself: the press, the roaster's mouth, the intake machine.
    s.coinTarget = UnlockPad::CoinsTo(go->Find("MoneyEndPos"), go);
    s.onLevelUp = [this](int) { AddFxLvTrue(); };
    s.panel = UIRoot;
    // The tile on the floor in front of the station shows the next level's price.
    engine::GameObject* tile = go->Find("Pad");
    s.look = tile ? tile->GetComponent<PadLook>() : nullptr;
    s.animator = ani;
    s.levelLabelOffset = k.levelLabelOffset;
    s.onPanelRefresh = [this] { ShowLevel(); };
    // Hides the panel, and shows the "Max" badge only at the top level.
    pad.Init(this, std::move(s));
}

void UpgradeStation::Update() {
    pad.Update();
}

void UpgradeStation::OnTriggerEnter(engine::Collider* other) {
    pad.OnTriggerEnter(other);
}

void UpgradeStation::OnTriggerExit(engine::Collider* other) {
    pad.OnTriggerExit(other);
}

void UpgradeStation::ShowLevel() {
    const int level = pad.level;
    for (auto* list : {&lvSum, &lvSum2})
        for (size_t i = 0; i < list->size(); ++i)
            (*list)[i]->SetActive(static_cast<int>(i) == level);
    // The panel shows the pace the level really gives the machine it drives, so a player who
    // pays for a level sees what it bought; a station whose level drives nothing promises nothing.
    const float perLevel = kind().speedPerLevel;
    speedRate = 1.0f + perLevel * static_cast<float>(level);
    if (!speedText)
        return;
    speedText->gameObject()->SetActive(perLevel > 0.0f);
    if (perLevel > 0.0f)
        // Rounded to whole percent, so 1.45 reads 145 and not the 144 a float gives.
        speedText->text = "Speed:\n" + std::to_string(std::lround(speedRate * 100.0f)) + "%";
}

void UpgradeStation::AddFxLvTrue() {
    const Kind& k = kind();
    engine::GameObject* fx = ObjectPool::Instance().Get("Fx", k.levelUpFx, gameObject(), false);
    if (!fx)
        return;
    fx->transform().SetLocalPosition(k.levelUpPosition);
    if (k.levelUpScale > 0.0f)
        fx->transform().SetLocalScale(glm::vec3(k.levelUpScale));
    if (auto* recycle = fx->GetComponent<RecycleFx>())
        recycle->OnceDemo(2.0f);
}

// Missing models are skipped without leaving a gap, so later ones move down: with "lv2" absent,
// "lv3" lands at index 1 and shows at level 1. A null parent adds nothing.
void UpgradeStation::CollectLevels(engine::GameObject* parent,
                                   std::vector<engine::GameObject*>& out, bool anyLv) {
    if (!parent)
        return;
    if (anyLv) {
        for (auto& child : parent->children())
            if (child->name.find("lv") != std::string::npos)
                out.push_back(child.get());
        return;
    }
    // Names count from 1 but levels from 0, hence one name more than the top level.
    for (int i = 1; i <= UnlockPad::MaxLv + 1; ++i)
        if (engine::GameObject* model = parent->Find("lv" + std::to_string(i)))
            out.push_back(model);
}

void UpgradeStation::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["level"] = pad.level;
    out["owed"] = pad.owed;
    out["moneyMax"] = pad.moneyMax;
    out["endLv"] = pad.endLv;
    out["speedRate"] = speedRate;
    out["onPad"] = pad.onPad();
}

} // namespace game
