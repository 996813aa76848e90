#include "game/factory/PiecePress.h"

#include "game/factory/ChocolateControl.h"

#include "engine/anim/Animator.h"

#include <algorithm>

namespace game {

void PiecePress::Enter(ChocolateControl* piece, float stationX) {
    chocolateControlNow = piece;
    startOffset = piece->transform().position().x;
    middleOffset = startOffset - stationX;
    isWorking = true;
}

float PiecePress::Progress() const {
    if (!chocolateControlNow)
        return 0.0f;
    // A piece that came in at or past the middle is under the press at once.
    if (middleOffset <= 0.0f)
        return 1.0f;
    const float x = chocolateControlNow->transform().position().x;
    return std::clamp((startOffset - x) / (2.0f * middleOffset), 0.0f, 1.0f);
}

bool PiecePress::Update(int finishedCode) {
    if (!isWorking || !chocolateControlNow)
        return false;
    if (!chocolateControlNow->gameObject()->activeSelf()) {
        // The piece left the belts while under the press.
        isWorking = false;
        chocolateControlNow = nullptr;
        return false;
    }
    const float p = Progress();
    if (animator)
        animator->Play("working", 0, p);
    if (p > 0.5f && chocolateControlNow->nowbh != finishedCode) {
        chocolateControlNow->ChangeCondition(finishedCode);
        return true;
    }
    return false;
}

} // namespace game
