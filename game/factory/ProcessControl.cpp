/*
 * Sets the upgrade terms of the process station, whose pressing and paying are inherited.
 */
#include "game/factory/ProcessControl.h"

namespace game {

// A zero speedPerLevel hides the speed text and keeps speedRate at 1.
const UpgradeStation::Kind ProcessControl::kProcess{
    .levelKey = "PROCSEEERMPLOYLV",
    .moneyKey = "PROCESSEMPLOYMONEY",
    .perLine = true,
    .LvMoney = {5, 10, 15, 20, 25, 0},
    .pad = PadKind::Chunked,
    .interval = 0.25f,
    .levelUpFx = "levelUp",
    .levelUpPosition = {0, 0, 0},
    .levelUpScale = 2.0f,
    .levelLabelOffset = 0,
    .ownAnimator = false,
    .speedPerLevel = 0.0f,
};

} // namespace game
