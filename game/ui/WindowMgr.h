#pragma once

#include "game/core/Singleton.h"
#include "game/ui/WindowInfo.h"

#include "engine/core/GameObject.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game {

class BaseWindow;

// A dimming panel behind an open window; kept and reused once made.
class MaskItemView {
public:
    engine::GameObject* ItemGO = nullptr;
    UIMaskState State = UIMaskState::None;
    void ClearData();
};

// Creates windows from their templates on first use, keeps them for the run, opens and closes
// them, and keeps opening one window of a group from leaving the others of that group open.
class WindowMgr : public Singleton<WindowMgr> {
public:
    std::map<std::string, BaseWindow*> allList;
    std::vector<std::string> openList;
    std::vector<std::unique_ptr<MaskItemView>> maskItemViewList;

    void Init() {}
    void Clear();

    template <class T> void OpenWindow() { OpenWindow(engine::ClassNameOf<T>()); }
    void OpenWindow(const std::string& name);
    void CloseWindow(const std::string& winName);
    void CloseGroupWindow(int group);
    BaseWindow* GetWindow(const std::string& name);
    BaseWindow* InstantiateWin(const std::string& winName);
    void WinSetParent(BaseWindow* window);
    MaskItemView* GetMaskView(engine::GameObject* winTR);
    bool IsOpen(const std::string& name) const;

private:
    bool lastMissingTemplate_ = false;
};

// A cached accessor for a concrete window type.
template <class T> class BaseWindowWrapper {
public:
    static T* Instance();

private:
    static inline T* cached_ = nullptr;
    static inline bool registered_ = false;
};

} // namespace game

#include "game/ui/BaseWindow.h"

template <class T> T* game::BaseWindowWrapper<T>::Instance() {
    if (!cached_) {
        cached_ = dynamic_cast<T*>(WindowMgr::Instance().GetWindow(engine::ClassNameOf<T>()));
        if (cached_ && !registered_) {
            registered_ = true;
            detail::SingletonResetters().push_back([] {
                cached_ = nullptr;
                registered_ = false;
            });
        }
    }
    return cached_;
}
