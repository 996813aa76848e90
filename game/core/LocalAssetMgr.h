#pragma once

#include "game/core/Singleton.h"

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"

#include <functional>
#include <string>

namespace game {

// Turns the game's relative asset names into loaded resources; logs the miss when absent.
class LocalAssetMgr : public Singleton<LocalAssetMgr> {
public:
    // Scene template "Prefab/" + name.
    const engine::Template* Load_Prefab(const std::string& name);
    // UI template "Prefab/ui/" + name.
    const engine::Template* Load_UIPrefab(const std::string& name);
    // Window template "ui/Win_" + name.
    const engine::Template* Load_UI(const std::string& name);
    // Text asset "refdata/" + name, handed to the callback at once (none when missing).
    void Load_RefData(const std::string& name,
                      const std::function<void(const engine::TextAsset*)>& callback);
};

} // namespace game
