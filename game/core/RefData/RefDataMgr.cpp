#include "game/core/RefData/RefDataMgr.h"

#include "game/core/RefData/RefShop.h"

namespace game {

void RefDataMgr::InitBasic() {
    // A second start-up in the same process (tests, replays) reads the table afresh.
    RefShop::cacheMap.clear();
    LoadGeneric<int, RefShop>(RefShop::cacheMap);
}

} // namespace game
