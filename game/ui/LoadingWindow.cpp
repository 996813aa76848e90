#include "game/ui/LoadingWindow.h"

#include "game/core/Send.h"

#include <nlohmann/json.hpp>

namespace game {

void LoadingWindow::InitMsg() {
    Send::RegisterMsg(SendType::LoadingProgress,
                      BroadcastCallBack::Of(this, &LoadingWindow::OnLoadingProgress));
    listening_ = true;
}

void LoadingWindow::ClearMsg() {
    Send::UnregisterMsg(SendType::LoadingProgress,
                        BroadcastCallBack::Of(this, &LoadingWindow::OnLoadingProgress));
    listening_ = false;
}

// The progress is read and not shown: nothing sends it during this game's short start-up.
void LoadingWindow::OnLoadingProgress(MsgPayload payload) {
    (void)payload.GetFloat(0);
}

void LoadingWindow::Dump(nlohmann::json& out) const {
    BaseWindow::Dump(out);
    out["listening"] = listening_;
}

} // namespace game
