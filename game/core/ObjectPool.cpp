/*
 * Answers a request for a copy from three sources in turn: parked copies, spares made by Prewarm,
 * then a new instantiation of the template. The instance name ties them together: it is written to
 * the object on the way out and read back by Recycle, so a copy renamed in between is parked under
 * its new name. Init comes first, since it creates the root used when no parent is given.
 */
#include "game/core/ObjectPool.h"

#include "game/core/LocalAssetMgr.h"

#include "engine/assets/Template.h"

#include <nlohmann/json.hpp>

namespace game {

using engine::GameObject;

void ObjectPool::Init() {
    poolTrans = GameObject::Create("Pool");
}

GameObject* ObjectPool::GetGO(const std::string* path, const std::string& prefabName,
                              GameObject* parentTrans, bool isResetPos) {
    const std::string& key = prefabName;
    const std::string& instanceName = InstanceName(key);
    GameObject* go = nullptr;

    // An empty list is normal here: MakeRoomToPark creates one for a template before any copy of
    // it has been parked.
    if (auto it = poolDic.find(instanceName); it != poolDic.end() && !it->second.empty()) {
        go = it->second.front(); // parked longest ago
        it->second.pop_front();
        go->SetParent(parentTrans, true);
    } else if (auto spare = spare_.find(instanceName);
               spare != spare_.end() && !spare->second.empty()) {
        go = spare->second.back();
        spare->second.pop_back();
        go->SetParent(parentTrans, false); // placed under the parent as a new copy would be
    } else {
        const engine::Template* t = FindTemplate(path, key);
        if (!t)
            return nullptr;
        go = engine::Templates::Instantiate(*t, parentTrans, &instanceName);
        MakeRoomToPark(instanceName);
    }
    go->name = instanceName; // a parked copy's name already has the room, so nothing allocates
    // Position and rotation are reset, but scale stays as the last user left it.
    if (isResetPos) {
        go->transform().SetLocalPosition({0, 0, 0});
        go->transform().SetLocalEulerAngles({0, 0, 0});
    }
    // Recycle switched a parked copy off; it goes on again once its parent, name and place are
    // set.
    go->SetActive(true);
    return go;
}

GameObject* ObjectPool::Get(const std::string& prefabName, GameObject* parentTrans,
                            bool isResetPos) {
    return GetGO(nullptr, prefabName, parentTrans, isResetPos);
}

GameObject* ObjectPool::Get(const std::string& prefabName, bool isResetPos) {
    return GetGO(nullptr, prefabName, poolTrans, isResetPos);
}

GameObject* ObjectPool::Get(const std::string& path, const std::string& prefabName,
                            GameObject* parentTrans, bool isResetPos) {
    return GetGO(&path, prefabName, parentTrans, isResetPos);
}

GameObject* ObjectPool::Get(const std::string& path, const std::string& prefabName,
                            bool isResetPos) {
    return GetGO(&path, prefabName, poolTrans, isResetPos);
}

GameObject* ObjectPool::Recycle(GameObject* o, bool isResetParent) {
    // Park a copy once per hand-out: a second call would list it twice, and two later requests
    // would get the same object.
    poolDic[o->name].push_back(o);
    if (auto made = made_.find(o->name); made != made_.end())
        made->second.parked = true;
    if (isResetParent)
        o->SetParent(poolTrans, true);
    o->SetActive(false);
    return o;
}

bool ObjectPool::Prewarm(const std::string& path, const std::string& prefabName, int count,
                         const std::function<void(GameObject*)>& ready) {
    const engine::Template* t = FindTemplate(&path, prefabName);
    if (!t)
        return false;
    // The holder is switched off before the first spare is built under it, so no spare wakes
    // early.
    if (!spareHolder_) {
        spareHolder_ = GameObject::Create("Spare", poolTrans);
        spareHolder_->SetActive(false);
    }
    const std::string& instanceName = InstanceName(prefabName);
    std::vector<GameObject*>& spares = spare_[instanceName];
    // `count` is a target, not an addition: with 3 spares waiting and a count of 5, two are made.
    // The cast makes a negative count build nothing instead of turning into a huge unsigned
    // number.
    while (static_cast<int>(spares.size()) < count) {
        spares.push_back(engine::Templates::Instantiate(*t, spareHolder_, &instanceName));
        MakeRoomToPark(instanceName);
        if (ready)
            ready(spares.back());
    }
    return true;
}

size_t ObjectPool::SpareCount(const std::string& prefabName) const {
    auto name = instanceNames_.find(prefabName);
    if (name == instanceNames_.end())
        return 0;
    auto it = spare_.find(name->second);
    return it == spare_.end() ? 0 : it->second.size();
}

void ObjectPool::MakeRoomToPark(const std::string& instanceName) {
    // Must run once per copy built. The third copy raises the list's room to 3, wherever the first
    // two are.
    poolDic[instanceName].reserve(++made_[instanceName].copies);
    // Copies handed out without a parent, or put away with theirs reset, wait under the pool's
    // root: it has room for every copy there is (and the holder of the spares).
    ++copies_;
    // With 5 copies and 2 children, room for 4 more is reserved: 5 + 1 - 2. The test also keeps
    // the unsigned subtraction from wrapping.
    if (poolTrans && copies_ + 1 > poolTrans->childCount())
        poolTrans->Reserve(copies_ + 1 - poolTrans->childCount(), 0);
}

const engine::Template* ObjectPool::FindTemplate(const std::string* path, const std::string& key) {
    // The cache goes by name alone, so once a template is loaded the path no longer matters; names
    // must differ between folders.
    if (auto cached = GODic.find(key); cached != GODic.end())
        return cached->second;
    const engine::Template* t =
        LocalAssetMgr::Instance().Load_Prefab(path ? *path + "/" + key : key);
    // A miss is not remembered, so the next request tries to load again.
    if (t)
        GODic.emplace(key, t);
    return t;
}

const std::string& ObjectPool::InstanceName(const std::string& key) {
    auto it = instanceNames_.find(key);
    if (it == instanceNames_.end())
        it = instanceNames_.emplace(key, key + "(Clone)").first;
    return it->second;
}

// Forgets the copies without destroying them. The root and the instance names stay, and the next
// Prewarm makes a new holder.
void ObjectPool::Clear() {
    spare_.clear();
    made_.clear();
    copies_ = 0;
    spareHolder_ = nullptr;
    allPoolDic.clear();
    poolDic.clear();
    GODic.clear();
}

void ObjectPool::Dump(nlohmann::json& out) const {
    nlohmann::json parked = nlohmann::json::object();
    for (auto& [name, list] : poolDic) {
        // A parking place made ahead for copies none of which has been put away yet is not one.
        auto made = made_.find(name);
        // A name without a record in made_ was parked without being built here since the last
        // Clear, so it is listed too.
        if (made == made_.end() || made->second.parked)
            parked[name] = list.size();
    }
    out["parked"] = parked;
    out["templates"] = GODic.size();
}

} // namespace game
