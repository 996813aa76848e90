#pragma once

#include "game/ui/WindowInfo.h"

#include "engine/core/Component.h"
#include "engine/ui/UI.h"

#include <functional>
#include <memory>
#include <string>

namespace game {

class MaskItemView;

// The base of every window: opens and closes with the animation its WindowInfo names, puts its
// mask behind it, and calls the hooks a concrete window fills in.
class BaseWindow : public engine::Component {
public:
    engine::GameObject* emptyClose = nullptr;
    MaskItemView* mask = nullptr;
    WindowInfo* m_windowInfo = nullptr;
    bool hasOpen = false;
    std::shared_ptr<void> tweener; // the running opening or closing animation
    engine::CanvasGroup* canvasGroup = nullptr;

    void Awake() override;
    void Dump(nlohmann::json& out) const override;

    WindowInfo& windowInfo();
    // The window's name: its class name.
    std::string WindowName() const { return TypeName(); }

    void DoOpen();
    void DoClose(bool needPlay);

    virtual void InitCtrl() {}
    virtual void DestroyUI() {}
    virtual void OnPreOpen() {}
    virtual void OnOpen() {}
    virtual void OnPreClose() {}
    virtual void OnClose();
    virtual void InitMsg() {}
    virtual void ClearMsg() {}
    virtual void InitBtn() {}
    virtual void CloseWindow();

private:
    void CreateCloseCatcher();
    void PlayOpenAnimation();
    void PlayCloseAnimation();
    void StopAnimation();
};

} // namespace game
