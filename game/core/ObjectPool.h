#pragma once

#include "game/core/RingQueue.h"
#include "game/core/Singleton.h"

#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace game {

// Hands out copies of templates and takes them back for reuse, so the steady stream of
// short-lived objects creates nothing new once play has warmed up. Copies are named
// template name + "(Clone)"; that name is what they are parked under.
class ObjectPool : public Singleton<ObjectPool> {
public:
    std::unordered_map<std::string, RingQueue<engine::GameObject*>> poolDic;
    std::unordered_map<std::string, const engine::Template*> GODic;
    std::unordered_map<std::string, std::vector<engine::GameObject*>> allPoolDic;
    engine::GameObject* poolTrans = nullptr;

    void Init();
    engine::GameObject* PoolTrans() const { return poolTrans; }
    engine::GameObject* GetTrans() const { return poolTrans; }

    // A copy of template `prefabName` (loaded from "Prefab/" + path + "/" + name, or the bare
    // name without a path), under `parentTrans`; none when the template is missing.
    engine::GameObject* GetGO(const std::string* path, const std::string& prefabName,
                              engine::GameObject* parentTrans, bool isResetPos);
    engine::GameObject* Get(const std::string& prefabName, engine::GameObject* parentTrans,
                            bool isResetPos);
    engine::GameObject* Get(const std::string& prefabName, bool isResetPos);
    engine::GameObject* Get(const std::string& path, const std::string& prefabName,
                            engine::GameObject* parentTrans, bool isResetPos);
    engine::GameObject* Get(const std::string& path, const std::string& prefabName,
                            bool isResetPos);

    // Parks the copy under its current name, inactive; with `isResetParent` under the pool root.
    engine::GameObject* Recycle(engine::GameObject* o, bool isResetParent);

    // Makes copies of a template ahead of need until `count` are waiting, so that the frame that
    // needs one (a purchase, the first pods of a hit) reads no template and builds no object.
    // The copies wait under a holder that is switched off and have not woken: handed out, one
    // wakes, is placed and starts exactly as a copy made there and then would. Returns false
    // when the template is missing. `ready`, when given, sees each new copy once, for an owner
    // that prepares more of it ahead of need.
    bool Prewarm(const std::string& path, const std::string& prefabName, int count,
                 const std::function<void(engine::GameObject*)>& ready = {});
    // Copies made by Prewarm and not handed out yet.
    size_t SpareCount(const std::string& prefabName) const;

    void Clear();
    void Dump(nlohmann::json& out) const;

private:
    // Template name + "(Clone)", made once per template: a reuse then builds no new text, which
    // for names too long for a string's inline buffer would mean an allocation on every Get.
    const std::string& InstanceName(const std::string& key);
    const engine::Template* FindTemplate(const std::string* path, const std::string& key);
    // Each copy made has its place in the parking list ready, so putting every copy of a
    // template away (the first crate emptied, the last pod landed) grows nothing.
    void MakeRoomToPark(const std::string& instanceName);

    std::unordered_map<std::string, std::string> instanceNames_;
    std::unordered_map<std::string, std::vector<engine::GameObject*>> spare_; // by instance name
    struct Made {
        size_t copies = 0;
        bool parked = false; // one has been put away: the dump lists its parking place
    };
    std::unordered_map<std::string, Made> made_; // by instance name
    size_t copies_ = 0;                          // of every template
    engine::GameObject* spareHolder_ = nullptr;
};

} // namespace game
