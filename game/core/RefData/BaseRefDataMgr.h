#pragma once

#include "game/core/LocalAssetMgr.h"
#include "game/core/RefData/D2TableMgr.h"
#include "game/core/Singleton.h"

#include "engine/log/Log.h"

#include <fmt/format.h>

#include <map>

namespace game {

// Loads reference tables into typed row caches. T is the concrete manager.
template <class T> class BaseRefDataMgr : public Singleton<T> {
public:
    // Tables asked for whose rows have not arrived yet.
    static inline int pendings = 0;

    // Loads the table of row type V ("refdata/" + its table name) into the cache.
    template <class K, class V> void LoadGeneric(std::map<K, V>& cache) {
        ++pendings;
        const std::string name = RefTableName<V>();
        engine::Log::Info(fmt::format("LoadTable:<{0}> start ...", name));
        LocalAssetMgr::Instance().Load_RefData(name, [&cache](const engine::TextAsset* asset) {
            const D2Table table = D2TableMgr::LoadTable(asset, 2, 3);
            if (D2TableMgr::LoadByTable<K, V>(cache, table))
                --pendings;
        });
    }

protected:
    BaseRefDataMgr() = default;
};

} // namespace game
