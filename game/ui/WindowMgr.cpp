/*
 * Builds windows by name on first request, parents them to their canvas layer, and opens and
 * closes them from then on. allList caches every lookup that is settled, including missing
 * templates as null, while openList holds the names of open windows in opening order. Masks are
 * pooled separately: GetMaskView lends one out and ClearData makes it available again.
 */
#include "game/ui/WindowMgr.h"

#include "game/core/LocalAssetMgr.h"
#include "game/ui/BaseWindow.h"
#include "game/ui/UIRootTwoD.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include <algorithm>

namespace game {

void MaskItemView::ClearData() {
    State = UIMaskState::None;
    if (ItemGO)
        ItemGO->SetActive(false);
}

// Only the lists are emptied here; the window objects are not destroyed by this call.
void WindowMgr::Clear() {
    allList.clear();
    openList.clear();
    maskItemViewList.clear();
}

bool WindowMgr::IsOpen(const std::string& name) const {
    return std::find(openList.begin(), openList.end(), name) != openList.end();
}

BaseWindow* WindowMgr::GetWindow(const std::string& name) {
    // The stored pointer may be null for a missing template, so callers must check it; the failed
    // load is then neither repeated nor logged again.
    if (auto it = allList.find(name); it != allList.end())
        return it->second;
    BaseWindow* w = InstantiateWin(name);
    // A missing template stays missing for the run; a template without its window component is
    // tried again next time.
    if (w || lastMissingTemplate_)
        allList[name] = w;
    return w;
}

BaseWindow* WindowMgr::InstantiateWin(const std::string& winName) {
    // Reset on each call so that GetWindow can tell the two kinds of null result apart.
    lastMissingTemplate_ = false;
    const engine::Template* t = LocalAssetMgr::Instance().Load_UI(winName);
    if (!t) {
        lastMissingTemplate_ = true;
        engine::Log::Error("无法获得窗口" + winName + "资源！");
        return nullptr;
    }
    const std::string objectName = "Win_" + winName;
    engine::GameObject* go = engine::Templates::Instantiate(*t, nullptr, &objectName);
    // Hidden from the start, because merely asking for a window must not show it.
    go->SetActive(false);
    BaseWindow* window = nullptr;
    for (BaseWindow* w : go->GetComponents<BaseWindow>())
        if (w->WindowName() == winName)
            window = w;
    if (!window) {
        engine::Log::Error("预制上没有挂对应的脚本:" + winName);
        engine::Engine::Current().Destroy(go);
        return nullptr;
    }
    WinSetParent(window);
    return window;
}

// The window stays without a parent when there is no UI root or the root has no canvas for its
// type.
void WindowMgr::WinSetParent(BaseWindow* window) {
    if (!UIRootTwoD::Instance)
        return;
    if (engine::GameObject* canvas =
            UIRootTwoD::Instance->CanvasFor(window->windowInfo().windowType))
        window->gameObject()->SetParent(canvas, false);
}

void WindowMgr::OpenWindow(const std::string& name) {
    BaseWindow* window = GetWindow(name);
    if (!window) {
        engine::Log::Error("open window fail window is null " + name);
        return;
    }
    if (window->hasOpen)
        return;
    // Group 0 means no group, and such windows do not push each other out. Opening one of group 2
    // first closes the open windows of group 2 and leaves the rest alone.
    if (const int group = window->windowInfo().group; group != 0)
        CloseGroupWindow(group);
    openList.push_back(name);
    window->gameObject()->SetAsLastSibling();
    window->DoOpen();
}

void WindowMgr::CloseWindow(const std::string& winName) {
    BaseWindow* window = GetWindow(winName);
    if (!window) {
        engine::Log::Error("open window fail window is null " + winName);
        return;
    }
    if (!window->hasOpen)
        return;
    // The name leaves the list before DoClose runs, so IsOpen already answers false to code called
    // during closing.
    openList.erase(std::remove(openList.begin(), openList.end(), winName), openList.end());
    window->DoClose(true);
}

void WindowMgr::CloseGroupWindow(int group) {
    const std::vector<std::string> open = openList; // closing edits the list
    for (const std::string& name : open) {
        auto it = allList.find(name);
        if (it != allList.end() && it->second && it->second->windowInfo().group == group)
            CloseWindow(name);
    }
}

// Reuses the first idle mask and makes a new one only when all are in use. The list owns the views
// through unique_ptr, so a returned pointer stays valid when the list grows. Without a mask
// template the view is still handed out, with a null ItemGO.
MaskItemView* WindowMgr::GetMaskView(engine::GameObject* winTR) {
    MaskItemView* view = nullptr;
    for (auto& m : maskItemViewList)
        if (m->State == UIMaskState::None) {
            view = m.get();
            break;
        }
    if (!view) {
        auto made = std::make_unique<MaskItemView>();
        if (const engine::Template* t = LocalAssetMgr::Instance().Load_UIPrefab("WindowMask"))
            made->ItemGO = engine::Templates::Instantiate(*t);
        view = made.get();
        maskItemViewList.push_back(std::move(made));
    }
    if (view->ItemGO) {
        engine::GameObject* mask = view->ItemGO;
        mask->layer = winTR->layer;
        mask->name = "Mask";
        mask->SetParent(winTR->parent(), false);
        // With the window at index 3, the mask takes 3 and the window moves to 4, which keeps both
        // above the siblings that were below the window.
        mask->SetSiblingIndex(winTR->GetSiblingIndex());
        winTR->SetSiblingIndex(mask->GetSiblingIndex() + 1); // drawn right behind the window
        mask->SetActive(true);
    }
    view->State = UIMaskState::Use;
    return view;
}

} // namespace game
