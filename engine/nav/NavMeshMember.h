#pragma once

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavMeshScene.h"

namespace engine {

// A component that takes part in its engine's navigation while it is active and enabled (an
// agent, an obstacle, a surface): it joins the scene when enabled and leaves it when switched
// off or destroyed.
template <class Self> class NavMeshMember : public Component {
public:
    void OnEnable() override { NavMeshScene::Of(Engine::Current()).Add(static_cast<Self*>(this)); }
    void OnDisable() override { Leave(); }
    void OnDestroy() override { Leave(); }

protected:
    friend class NavMeshScene;
    NavMeshScene* scene_ = nullptr;

private:
    void Leave() {
        if (scene_)
            scene_->Remove(static_cast<Self*>(this));
    }
};

} // namespace engine
