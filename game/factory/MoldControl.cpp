/*
 * Gives the inherited station code the mold's upgrade terms and its two sets of level models.
 */
#include "game/factory/MoldControl.h"

namespace game {

const UpgradeStation::Kind MoldControl::kMold{
    .levelKey = "MOLDERMPLOYLV",
    .moneyKey = "MOLDEREMPLOYMONEY",
    .perLine = true,
    .LvMoney = {250, 300, 400, 1000, 2000, 0},
    .pad = PadKind::WholeBalance,
    .interval = 0.25f,
    .levelUpFx = "levelUp",
    .levelUpPosition = {0, 0, 0},
    .levelUpScale = 2.0f,
    .levelLabelOffset = 1,
    .ownAnimator = false,
    .speedPerLevel = 0.15f,
};

// ShowLevel picks from both lists by index, so level 0 shows the first of each.
void MoldControl::FindLevelModels() {
    CollectLevels(gameObject()->Find("mech_5_root"), lvSum);
    CollectLevels(gameObject()->Find("Base"), lvSum2);
}

} // namespace game
