#pragma once

#include "game/core/BroadcastCallBack.h"
#include "game/ui/WindowMgr.h"

namespace game {

// The window that covers the building of the world at start-up.
class LoadingWindow : public BaseWindow, public BaseWindowWrapper<LoadingWindow> {
public:
    void InitMsg() override;
    void ClearMsg() override;
    void OnLoadingProgress(MsgPayload payload);
    bool listening() const { return listening_; }
    void Dump(nlohmann::json& out) const override;

private:
    bool listening_ = false;
};

} // namespace game
