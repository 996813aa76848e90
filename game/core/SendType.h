#pragma once

#include <cstdint>

namespace game {

// Every kind of message the bus carries. The values are fixed: nothing may renumber them.
enum class SendType : int32_t {
    TimeUpdate = 1,
    LoadingProgress = 2,
    SignChane = 3,
    GradeChange = 4,
    ExpChange = 5,
    GoldChange = 6,
    ScoreChange = 7,
    RoleChange = 8,
    SignDayChange = 9,
    TryUnLockItem = 10,
    UnLockItemSuccess = 11,
    UseItemChange = 12,
    TaskComplete = 13,
    TaskValueChange = 14,
    CtrlDown = 15,
    CtrlUp = 16,
    CtrlDrag = 17,
    GardenLvChange = 18,
    ChocoaCarryChange = 19,
    ChocolateNumChange = 20,
    FactoryLvChange = 21,
};

} // namespace game
