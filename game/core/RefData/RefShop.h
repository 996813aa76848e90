#pragma once

#include "game/core/RefData/RefBase.h"

#include <map>

namespace game {

// How a shop item is unlocked.
enum class UnLockType { None = 0, Gold = 1, Task = 2 };

template <> struct EnumNames<UnLockType> {
    static constexpr std::array<std::pair<std::string_view, UnLockType>, 3> entries{{
        {"None", UnLockType::None},
        {"Gold", UnLockType::Gold},
        {"Task", UnLockType::Task},
    }};
};

// One item of the shop table: what it is and what unlocks it.
class RefShop : public RefBase {
public:
    int ItemId = 0;
    game::UnLockType UnLockType = game::UnLockType::None;
    int Param = 0;
    std::string Desc;

    // Every loaded row by item id.
    static inline std::map<int, RefShop> cacheMap;

    std::string GetFirstKeyName() const override { return "ItemId"; }
    void LoadByLine(const D2Line& _value, int _line) override;

    // The row of an item; none (and an error line) when the table has no such item.
    static const RefShop* GetRef(int itemID);
};

} // namespace game
