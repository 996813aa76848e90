/*
 * Fills in the fixed settings of the disintegrator's upgrade station; kind() hands this one table
 * to the UpgradeStation base that the class derives from.
 */
#include "game/factory/DisintegratorControl.h"

namespace game {

const UpgradeStation::Kind disintegratorControl::kDisintegrator{
    .levelKey = "DISERMPLOYLV",
    .moneyKey = "DISEREMPLOYMONEY",
    .perLine = false,
    .LvMoney = {5, 10, 15, 20, 25, 0},
    .pad = PadKind::Chunked,
    .interval = 0.25f,
    .levelUpFx = "levelUp",
    .levelUpPosition = {0, 0, 0},
    .levelUpScale = 5.0f,
    .levelLabelOffset = 0,
    .ownAnimator = true,
    .speedPerLevel = 0.0f,
};

} // namespace game
