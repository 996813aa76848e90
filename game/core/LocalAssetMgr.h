#pragma once

#include "game/core/Singleton.h"

#include "engine/assets/Resources.h"

#include <functional>
#include <string>

namespace game {

// Turns the game's relative asset names into loaded resources; logs the miss when absent.
class LocalAssetMgr : public Singleton<LocalAssetMgr> {
public:
    // Text asset "refdata/" + name, handed to the callback at once (none when missing).
    void Load_RefData(const std::string& name,
                      const std::function<void(const engine::TextAsset*)>& callback);
};

} // namespace game
