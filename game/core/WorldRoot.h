#pragma once

#include "engine/core/GameObject.h"

#include <string>

namespace game {

// The root node a manager builds its part of the world under, made when the manager has none.
inline engine::GameObject* EnsureRoot(engine::GameObject*& root, const std::string& name) {
    if (!root || root->destroyed())
        root = engine::GameObject::Create(name);
    return root;
}

} // namespace game
