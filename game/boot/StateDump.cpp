/*
 * Turns the running game into one JSON snapshot by walking the engine, the stored preferences and
 * the managers. DumpState puts the document together: DumpPrefs fills in the stored keys,
 * DumpManager adds a singleton under its name, and DumpObject works down from each root object.
 * Managers and components write their own fields through their Dump methods, so a new field
 * belongs there, while a new manager also needs a line in DumpState.
 */
#include "game/boot/StateDump.h"

#include "game/boot/AwayMgr.h"
#include "game/boot/GameStateMgr.h"
#include "game/core/ObjectPool.h"
#include "game/currency/CurrencyMgr.h"
#include "game/factory/ConveyorMgr.h"
#include "game/factory/FactoryMgr.h"
#include "game/harvest/GardenMgr.h"
#include "game/market/CustomerMgr.h"
#include "game/market/MarketMgr.h"
#include "game/ui/WindowMgr.h"
#include "game/world/ArrowMgr.h"
#include "game/world/BattleMgr.h"
#include "game/world/CameraMgr.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/Engine.h"
#include "engine/prefs/PrefStore.h"

namespace game {

namespace {

nlohmann::json V3(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}

// Appends the object and then its descendants to one flat array, parent first: a root A with
// children B and C, where B has a child D, gives A, B, D, C. The tree can be read back only from
// "path". A destroyed object is left out together with everything below it, while an inactive one
// is kept.
void DumpObject(const engine::GameObject& go, nlohmann::json& out) {
    if (go.destroyed())
        return;
    nlohmann::json o;
    o["path"] = go.Path();
    o["active"] = go.activeSelf();
    o["activeInHierarchy"] = go.activeInHierarchy();
    o["pos"] = V3(go.transform().position());
    o["euler"] = V3(go.transform().localEulerAngles());
    o["scale"] = V3(go.transform().localScale());
    o["tag"] = go.tag;
    o["layer"] = go.layer;
    nlohmann::json comps = nlohmann::json::array();
    for (auto& c : go.components()) {
        if (c->destroyed())
            continue;
        nlohmann::json fields = nlohmann::json::object();
        c->Dump(fields);
        // Written after the component's own Dump, so the type name wins if the component used the
        // same key.
        fields["type"] = c->TypeName();
        // Present only when false; a component without this key is enabled unless its own Dump
        // says otherwise.
        if (!c->enabled())
            fields["enabled"] = false;
        comps.push_back(std::move(fields));
    }
    o["components"] = std::move(comps);
    out.push_back(std::move(o));
    for (auto& child : go.children())
        DumpObject(*child, out);
}

// A manager that doesn't exist gets no key at all, which tells it apart from one that exists but
// writes nothing and appears as {}.
template <class M> void DumpManager(nlohmann::json& managers, const char* name) {
    if (!M::Exists())
        return;
    nlohmann::json fields = nlohmann::json::object();
    M::Instance().Dump(fields);
    managers[name] = std::move(fields);
}

} // namespace

nlohmann::json DumpPrefs(const engine::PrefStore& store) {
    nlohmann::json prefs = nlohmann::json::object();
    for (const std::string& key : store.Keys()) {
        const engine::PrefValue* v = store.Find(key);
        nlohmann::json entry;
        entry["kind"] = engine::PrefKindName(engine::KindOf(*v));
        // The visitor receives the value in the type it is held in, so a number stays a JSON
        // number and a string stays a string.
        std::visit([&](auto& x) { entry["value"] = x; }, *v);
        prefs[key] = std::move(entry);
    }
    return prefs;
}

// The store may be null, in which case "prefs" is an empty object.
nlohmann::json DumpState(const engine::Engine& engine, const engine::PrefStore* store) {
    nlohmann::json out;
    out["frame"] = engine.time().frameCount;
    out["time"] = engine.time().time;
    const bool hasState = GameStateMgr::Exists();
    out["gameState"] = hasState ? ToString(GameStateMgr::Instance().curState) : "None";
    out["preState"] = hasState ? ToString(GameStateMgr::Instance().preState) : "None";
    out["openWindows"] =
        WindowMgr::Exists() ? WindowMgr::Instance().openList : std::vector<std::string>{};
    out["prefs"] = store ? DumpPrefs(*store) : nlohmann::json::object();

    // Starts as an object, so that with no manager alive the result is {} and not null. The
    // library sorts keys by name, so the order of the calls below doesn't show in the output.
    nlohmann::json managers = nlohmann::json::object();
    DumpManager<GameStateMgr>(managers, "GameStateMgr");
    DumpManager<ObjectPool>(managers, "ObjectPool");
    DumpManager<BattleMgr>(managers, "BattleMgr");
    DumpManager<PlayerMgr>(managers, "PlayerMgr");
    DumpManager<CameraMgr>(managers, "CameraMgr");
    DumpManager<GardenMgr>(managers, "GardenMgr");
    DumpManager<ConveyorMgr>(managers, "ConveyorMgr");
    DumpManager<FactoryMgr>(managers, "FactoryMgr");
    DumpManager<MarketMgr>(managers, "MarketMgr");
    DumpManager<CustomerMgr>(managers, "CustomerMgr");
    DumpManager<ArrowMgr>(managers, "ArrowMgr");
    DumpManager<CurrencyMgr>(managers, "CurrencyMgr");
    DumpManager<AwayMgr>(managers, "AwayMgr");
    out["managers"] = std::move(managers);

    nlohmann::json objects = nlohmann::json::array();
    for (auto& root : engine.roots())
        DumpObject(*root, objects);
    out["objects"] = std::move(objects);
    return out;
}

} // namespace game
