// The shop table's text, read into rows and typed cells as start-up reads it. Whatever the text,
// rows load or are refused with a message; nothing crashes and no row's cells leak into the next.
#include "fuzz/FuzzSupport.h"

#include "game/core/RefData/D2TableMgr.h"
#include "game/core/RefData/RefShop.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::QuietLog();
    game::RefShop::cacheMap.clear();
    const game::D2Table table =
        game::D2TableMgr::LoadTableByText("shop", fuzzing::Text(data, size), 2, 3);
    game::D2TableMgr::LoadByTable<int, game::RefShop>(game::RefShop::cacheMap, table);
    if (!game::RefBase::lineValue.empty())
        std::abort();
    return 0;
}
