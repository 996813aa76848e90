/*
 * Drives the window manager with small windows whose templates are written to a temporary asset
 * folder, and checks hook counts, list contents and object placement. The fixture registers the
 * window types, writes their templates and then builds a UI root with four canvases, which has to
 * stand before a window is opened. Opening a window by type or name loads its template, and the
 * settings there decide its layer, group, mask and animation. Animations advance only when a test
 * steps the engine, so checks made before that see the state in the middle of a transition.
 */
#include "support/TempAssets.h"

#include "game/boot/GameBoot.h"
#include "game/core/Singleton.h"
#include "game/ui/UIRootTwoD.h"
#include "game/ui/WindowMgr.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace game;

namespace {

// Counts its hooks so tests can tell what the framework called.
template <int N> struct CountingWindow : BaseWindow {
    int preOpen = 0, open = 0, preClose = 0, close = 0, initMsg = 0, clearMsg = 0, initCtrl = 0;
    void InitCtrl() override { ++initCtrl; }
    void OnPreOpen() override { ++preOpen; }
    void OnOpen() override { ++open; }
    void OnPreClose() override { ++preClose; }
    // Unlike the other hooks, this one passes the call on, so the base class still does its own
    // closing work.
    void OnClose() override {
        ++close;
        BaseWindow::OnClose();
    }
    void InitMsg() override { ++initMsg; }
    void ClearMsg() override { ++clearMsg; }
};
// A different number for each window gives each its own counting base type, and the wrapper
// supplies the typed Instance() the tests use.
struct WinA : CountingWindow<0>, BaseWindowWrapper<WinA> {};
struct WinB : CountingWindow<1>, BaseWindowWrapper<WinB> {};
struct WinC : CountingWindow<2>, BaseWindowWrapper<WinC> {};
struct WinSlide : CountingWindow<3>, BaseWindowWrapper<WinSlide> {};

// The info text is spliced in as raw JSON members after the WindowInfo type, so it must be
// non-empty and carry no comma at either end. For example, "group": 2 gives {"type": "WindowInfo",
// "group": 2}, followed by the window's own component.
std::string WindowJson(const std::string& type, const std::string& info) {
    return R"({"layer": 5, "components": [{"type": "RectTransform", "stretch": true},
               {"type": "WindowInfo", )" +
           info + R"(}, {"type": ")" + type + R"("}]})";
}

struct WindowMgrTest : ::testing::Test {
    Engine engine;
    testing_support::TempAssets assets;
    LogCapture log;
    WindowMgr& windows = WindowMgr::Instance();

    WindowMgrTest() {
        RegisterGameComponents();
        // The registered name, the component type in the template and the part of the file name
        // after Win_ must agree, since windows are also opened and closed by that name.
        ComponentRegistry::Register<WinA>("WinA", {});
        ComponentRegistry::Register<WinB>("WinB", {});
        ComponentRegistry::Register<WinC>("WinC", {});
        ComponentRegistry::Register<WinSlide>("WinSlide", {});
        assets.Write("Scene/Root.json",
                     R"({"name": "UIRoot", "components": [{"type": "UIRootTwoD"}], "children": [
            {"name": "Normal", "components": [{"type": "Canvas", "sortingOrder": 0}]},
            {"name": "Modal", "components": [{"type": "Canvas", "sortingOrder": 1}]},
            {"name": "Tips", "components": [{"type": "Canvas", "sortingOrder": 2}]},
            {"name": "System", "components": [{"type": "Canvas", "sortingOrder": 3}]}]})");
        // WinA and WinB share group 2 so that one closes the other, while WinC is in group 0. WinA
        // names no windowType and is expected in the Normal layer.
        assets.Write("ui/Win_WinA.json", WindowJson("WinA", R"("group": 2, "mask": true)"));
        assets.Write(
            "ui/Win_WinB.json",
            WindowJson(
                "WinB",
                R"("group": 2, "windowType": "Modal", "closeAnimType": "Scale", "animTime": 0.5)"));
        assets.Write(
            "ui/Win_WinC.json",
            WindowJson("WinC", R"("group": 0, "closeOnEmpty": true, "windowType": "Tips")"));
        assets.Write(
            "ui/Win_WinSlide.json",
            WindowJson(
                "WinSlide",
                R"("openAnimType": "Position", "defaultPos": [0, -500, 0], "openPos": [0, 0, 0], "animTime": 0.3)"));
        // Has a WindowInfo but no component called NoScript, so the template loads and the lookup
        // of the window's script fails.
        assets.Write("ui/Win_NoScript.json", R"({"components": [{"type": "WindowInfo"}]})");
        assets.Write(
            "Prefab/ui/WindowMask.json",
            R"({"components": [{"type": "RectTransform", "stretch": true}, {"type": "Image"}]})");
        assets.Write(
            "Prefab/ui/WindowClose.json",
            R"({"components": [{"type": "RectTransform", "stretch": true}, {"type": "Image"}, {"type": "Button"}]})");
        Templates::Instantiate(*Templates::Load("Scene/Root"));
        EventSystem::Reset();
    }
    // The body runs before the members are destroyed, so the singletons are reset while the engine
    // and the assets still exist.
    ~WindowMgrTest() override { ResetAllSingletons(); }

    // Adding a half rounds to the nearest frame, so a float product just below a whole number
    // loses none: 0.6 seconds gives 36 steps.
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i)
            engine.Step(1.0f / 60);
    }
};

} // namespace

TEST_F(WindowMgrTest, OpeningAnOpenWindowChangesNothing) {
    windows.OpenWindow<WinA>();
    windows.OpenWindow<WinC>();
    WinA* a = WinA::Instance();
    const int index = a->gameObject()->GetSiblingIndex();
    windows.OpenWindow<WinA>();
    EXPECT_EQ(a->preOpen, 1);
    EXPECT_EQ(a->initMsg, 1);
    EXPECT_EQ(a->gameObject()->GetSiblingIndex(), index);
    EXPECT_EQ(windows.openList, (std::vector<std::string>{"WinA", "WinC"}));
    EXPECT_EQ(a->initCtrl, 1) << "InitCtrl ran once, at creation";
}

TEST_F(WindowMgrTest, WindowsAreSortedIntoTheirCanvasLayer) {
    windows.OpenWindow<WinA>();
    // This closes WinA, which shares its group, but a closed window keeps its object and parent,
    // so its layer can still be checked below.
    windows.OpenWindow<WinB>();
    windows.OpenWindow<WinC>();
    EXPECT_EQ(WinA::Instance()->gameObject()->parent()->name, "Normal");
    EXPECT_EQ(WinB::Instance()->gameObject()->parent()->name, "Modal");
    EXPECT_EQ(WinC::Instance()->gameObject()->parent()->name, "Tips");
    EXPECT_EQ(WinA::Instance()->gameObject()->name, "Win_WinA");
}

TEST_F(WindowMgrTest, OpeningAWindowClosesTheOthersOfItsGroupOnly) {
    windows.OpenWindow<WinB>();
    windows.OpenWindow<WinC>(); // group 0: closes nothing
    EXPECT_TRUE(WinB::Instance()->hasOpen);
    windows.OpenWindow<WinA>(); // group 2: closes B, with B's half-second scale-out
    WinB* b = WinB::Instance();
    EXPECT_FALSE(b->hasOpen);
    EXPECT_EQ(b->preClose, 1);
    EXPECT_EQ(b->clearMsg, 1);
    EXPECT_TRUE(b->gameObject()->activeSelf()) << "visible until its closing animation ends";
    EXPECT_EQ(b->close, 0);
    // 36 frames pass the half-second animation; OnClose and the deactivation wait for its end,
    // while OnPreClose and ClearMsg have already run.
    Run(0.6f);
    EXPECT_EQ(b->close, 1);
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_EQ(windows.openList, (std::vector<std::string>{"WinC", "WinA"}));
}

TEST_F(WindowMgrTest, ClosingGroupsAndUnopenedWindowsIsHarmless) {
    windows.CloseGroupWindow(3);
    EXPECT_TRUE(windows.openList.empty());
    // Closing by name still creates the window and enters it in allList, but the closing hooks are
    // skipped because it was not open.
    windows.CloseWindow("WinC"); // never opened: made, stays closed
    ASSERT_EQ(windows.allList.count("WinC"), 1u);
    WinC* c = WinC::Instance();
    EXPECT_FALSE(c->hasOpen);
    EXPECT_FALSE(c->gameObject()->activeSelf());
    EXPECT_EQ(c->preClose, 0);
}

TEST_F(WindowMgrTest, MaskIsPutBehindTheWindowAndReused) {
    windows.OpenWindow<WinA>();
    WinA* a = WinA::Instance();
    ASSERT_NE(a->mask, nullptr);
    GameObject* maskObject = a->mask->ItemGO;
    ASSERT_NE(maskObject, nullptr);
    EXPECT_EQ(maskObject->name, "Mask");
    EXPECT_EQ(maskObject->parent(), a->gameObject()->parent());
    // The mask comes directly before its window among the siblings, so nothing else of that layer
    // can lie between the two.
    EXPECT_EQ(maskObject->GetSiblingIndex() + 1, a->gameObject()->GetSiblingIndex());
    windows.CloseWindow("WinA");
    EXPECT_FALSE(maskObject->activeSelf());
    windows.OpenWindow<WinA>();
    EXPECT_EQ(a->mask->ItemGO, maskObject);
    EXPECT_EQ(windows.maskItemViewList.size(), 1u);
}

TEST_F(WindowMgrTest, PositionOpeningRunsOnUnscaledTimeAndOpensWhenDone) {
    // With game time stopped, only an animation on unscaled time can move the window.
    engine.SetTimeScale(0.0f);
    windows.OpenWindow<WinSlide>();
    WinSlide* w = WinSlide::Instance();
    EXPECT_EQ(w->open, 0);
    EXPECT_EQ(w->gameObject()->transform().localPosition().y, -500.0f);
    Run(0.15f);
    EXPECT_EQ(w->open, 0);
    EXPECT_GT(w->gameObject()->transform().localPosition().y, -500.0f);
    // With the 9 frames before, these 12 make 21 frames, or 0.35 seconds, just past the 0.3 second
    // animation.
    Run(0.2f);
    EXPECT_EQ(w->open, 1);
    EXPECT_EQ(w->gameObject()->transform().localPosition().y, 0.0f);
}

TEST_F(WindowMgrTest, TappingOutsideTheContentClosesACloseOnEmptyWindow) {
    windows.OpenWindow<WinC>();
    WinC* c = WinC::Instance();
    ASSERT_NE(c->emptyClose, nullptr);
    // As the first child it precedes the window's other children, and WinC's template has none
    // that could take the tap instead.
    EXPECT_EQ(c->gameObject()->GetChild(0), c->emptyClose);
    EXPECT_EQ(c->emptyClose->name, "EmptyClose");
    EventSystem::PointerDown({500, 500});
    EventSystem::PointerUp({500, 500});
    // WinC names no closing animation, so it is closed without a frame being stepped.
    EXPECT_FALSE(c->hasOpen);
    EXPECT_TRUE(windows.openList.empty());
}

TEST_F(WindowMgrTest, MissingTemplateIsRememberedAndMissingScriptIsRetried) {
    windows.OpenWindow("Nowhere");
    // This message reports that the window's resource could not be obtained and is expected on the
    // first attempt only; the one about the null window comes each time.
    EXPECT_TRUE(log.Contains("无法获得窗口Nowhere资源！"));
    EXPECT_TRUE(log.Contains("open window fail window is null Nowhere"));
    log.Clear();
    windows.OpenWindow("Nowhere");
    EXPECT_FALSE(log.Contains("无法获得窗口Nowhere资源！")) << "remembered as missing";
    EXPECT_TRUE(log.Contains("open window fail window is null Nowhere"));

    windows.OpenWindow("NoScript");
    EXPECT_TRUE(log.Contains("预制上没有挂对应的脚本:NoScript"));
    // The failed window is not kept in allList, so the next call goes through creation again and
    // logs the missing script once more.
    EXPECT_EQ(windows.allList.count("NoScript"), 0u);
    log.Clear();
    windows.OpenWindow("NoScript");
    EXPECT_TRUE(log.Contains("预制上没有挂对应的脚本:NoScript")) << "tried again";
}

TEST_F(WindowMgrTest, SecondUiRootRemovesItself) {
    UIRootTwoD* first = UIRootTwoD::Instance;
    Templates::Instantiate(*Templates::Load("Scene/Root"));
    EXPECT_EQ(UIRootTwoD::Instance, first);
    int roots = 0;
    // Each comparison adds 0 or 1. No frame has been stepped, so the second root must have left
    // the engine's root list by the time Instantiate returns.
    for (auto& r : engine.roots())
        roots += r->name == "UIRoot";
    EXPECT_EQ(roots, 1);
    EXPECT_TRUE(log.Contains(" UIRoot2D Already Awaked !!! "));
}
