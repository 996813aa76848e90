#include "game/core/RefData/RefDataMgr.h"

#include "game/core/RefData/RefShop.h"

namespace game {

bool RefDataMgr::InitBasic() {
    // A second start-up in the same process (tests, replays) reads the table afresh.
    RefShop::cacheMap.clear();
    pendings = 0;
    LoadGeneric<int, RefShop>(RefShop::cacheMap);
    return pendings == 0;
}

} // namespace game
