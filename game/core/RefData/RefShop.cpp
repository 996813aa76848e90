/*
 * Fills a shop row from the named columns of its line, and finds rows by id in cacheMap, which
 * RefDataMgr::InitBasic loads.
 */
#include "game/core/RefData/RefShop.h"

#include "engine/log/Log.h"

namespace game {

void RefShop::LoadByLine(const D2Line& _value, int _line) {
    RefBase::LoadByLine(_value, _line);
    ItemId = GetInt("ItemId");
    UnLockType = GetEnum<game::UnLockType>("UnLockType");
    Param = GetInt("Param");
    Desc = GetString("Desc");
}

const RefShop* RefShop::GetRef(int itemID) {
    // Unlike operator[], find adds no blank row for an unknown id.
    auto it = cacheMap.find(itemID);
    if (it != cacheMap.end())
        return &it->second;
    engine::Log::Error("error RefShop key:" + std::to_string(itemID));
    return nullptr;
}

} // namespace game
