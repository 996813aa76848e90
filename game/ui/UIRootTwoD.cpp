/*
 * Finds the four canvas layers of the scene's UI root and hands them out by window type. Load must
 * run before Awake, because Awake looks the canvases up once by the paths Load has read. The root
 * that gets there first is published through Instance, where WindowMgr picks it up to parent new
 * windows.
 */
#include "game/ui/UIRootTwoD.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

namespace game {

void UIRootTwoD::Load(const nlohmann::json& v) {
    normalPath_ = v.value("normalCanvas", normalPath_);
    modalPath_ = v.value("modalCanvas", modalPath_);
    tipPath_ = v.value("tipCanvas", tipPath_);
    systemPath_ = v.value("systemCanvas", systemPath_);
}

void UIRootTwoD::Awake() {
    if (Instance && Instance != this && !Instance->destroyed()) {
        engine::Engine::Current().Destroy(gameObject());
        engine::Log::Info(" UIRoot2D Already Awaked !!! ");
        return;
    }
    Instance = this;
    normalCanvas = gameObject()->Find(normalPath_);
    modalCanvas = gameObject()->Find(modalPath_);
    tipCanvas = gameObject()->Find(tipPath_);
    systemCanvas = gameObject()->Find(systemPath_);
}

void UIRootTwoD::OnDestroy() {
    // A duplicate turned away in Awake ends here too; the check keeps it from clearing the
    // surviving root's pointer.
    if (Instance == this)
        Instance = nullptr;
}

engine::GameObject* UIRootTwoD::CanvasFor(WindowType type) const {
    switch (type) {
    case WindowType::Normal:
        return normalCanvas;
    case WindowType::Modal:
        return modalCanvas;
    case WindowType::Tips:
        return tipCanvas;
    case WindowType::System:
        return systemCanvas;
    }
    return nullptr;
}

} // namespace game
