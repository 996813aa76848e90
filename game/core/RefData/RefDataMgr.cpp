#include "game/core/RefData/RefDataMgr.h"

#include "game/core/RefData/RefShop.h"

namespace game {

void RefDataMgr::InitBasic() {
    LoadGeneric<int, RefShop>(RefShop::cacheMap);
}

} // namespace game
