// Frame cost of the renderer on Mesa's software rasteriser without a display: a world of a few
// thousand lit shapes and a HUD, at the reference resolution and at half of it. LP_NUM_THREADS
// sets the rasteriser's threads (the machine's cores when unset).
#include "app/headless/GameSession.h"
#include "app/render/Renderer.h"
#include "app/render/Screenshot.h"
#include "app/window/GlWindow.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/Engine.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Renderables.h"
#include "engine/ui/UI.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Mesh = engine::MeshRenderer::Mesh;

struct Gl {
    std::unique_ptr<app::GlWindow> window;
    std::unique_ptr<app::Renderer> renderer;
};

Gl& Context() {
    static Gl gl = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Gl g;
        app::GlWindow::Options o;
        o.hidden = true;
        o.needVisibleDisplay = false;
        std::string why;
        g.window = app::GlWindow::Open(o, why);
        if (g.window)
            g.renderer = app::Renderer::Create(std::string(BEANTOBAR_ASSET_DIR) + "/fonts", why);
        if (!g.renderer)
            std::cerr << "render_bench: " << why << "\n";
        const char* threads = std::getenv("LP_NUM_THREADS");
        std::cerr << "render_bench: LP_NUM_THREADS=" << (threads ? threads : "(unset)") << "\n";
        return g;
    }();
    return gl;
}

// A garden of shapes on a ground, seen from above and behind as the game's camera sees it.
void BuildWorld(int shapes) {
    engine::GameObject* eye = engine::GameObject::Create("Camera");
    // High enough that every shape is in the picture: the cost of drawing them all.
    eye->transform().SetLocalPosition({0, 34, -34});
    eye->transform().SetLocalEulerAngles({45, 0, 0});
    eye->AddComponent<engine::Camera>();
    engine::GameObject* sun = engine::GameObject::Create("Sun");
    sun->transform().SetLocalEulerAngles({50, 30, 0});
    sun->AddComponent<engine::Light>();
    engine::GameObject* ground = engine::GameObject::Create("Ground");
    ground->transform().SetLocalScale({80, 1, 80});
    auto* g = ground->AddComponent<engine::MeshRenderer>();
    g->mesh = Mesh::Plane;
    g->color = {0.45f, 0.7f, 0.35f, 1};
    const Mesh kinds[] = {Mesh::Box, Mesh::Sphere, Mesh::Cylinder, Mesh::Cone, Mesh::Capsule};
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(shapes))));
    for (int i = 0; i < shapes; ++i) {
        engine::GameObject* go = engine::GameObject::Create("Shape");
        const float x = static_cast<float>(i % side) - side / 2.0f;
        const float z = static_cast<float>(i / side) - side / 2.0f;
        go->transform().SetLocalPosition({x * 0.4f, 0.3f, z * 0.4f});
        go->transform().SetLocalScale({0.3f, 0.5f, 0.3f});
        go->transform().SetLocalEulerAngles({0, static_cast<float>(i * 37 % 360), 0});
        auto* mr = go->AddComponent<engine::MeshRenderer>();
        mr->mesh = kinds[i % 5];
        mr->color = {0.3f + 0.1f * (i % 7), 0.4f, 0.9f - 0.1f * (i % 5), 1};
    }
}

// Counters along the top, a panel with a filled gauge, and the joystick.
void BuildHud() {
    engine::GameObject* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    const auto node = [&](glm::vec2 at, glm::vec2 size, glm::vec4 colour) {
        engine::GameObject* go = engine::GameObject::Create("Node", canvas);
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->sizeDelta = size;
        go->transform().SetLocalPosition({at.x, at.y, 0});
        auto* img = go->AddComponent<engine::Image>();
        img->color = colour;
        img->cornerRadius = 24;
        return go;
    };
    for (int i = 0; i < 7; ++i) {
        engine::GameObject* counter = node({20 + i * 150.0f, 1780}, {140, 110}, {0, 0, 0, 0.5f});
        auto* t = counter->AddComponent<engine::Text>();
        t->text = std::to_string(100 * (i + 1));
        t->fontSize = 44;
        t->bold = true;
    }
    engine::GameObject* panel = node({140, 200}, {800, 300}, {1, 1, 1, 0.85f});
    panel->AddComponent<engine::Text>()->text = "Hire a farmer";
    auto* gauge = node({190, 230}, {700, 40}, {0.2f, 0.8f, 0.3f, 1})->GetComponent<engine::Image>();
    gauge->fillMethod = engine::Image::FillMethod::Horizontal;
    gauge->fillAmount = 0.6f;
    node({390, 520}, {300, 300}, {1, 1, 1, 0.3f})->GetComponent<engine::Image>()->cornerRadius =
        150;
}

void BM_Frame(benchmark::State& state) {
    Gl& gl = Context();
    if (!gl.renderer) {
        state.SkipWithError("no GL context");
        return;
    }
    const glm::ivec2 size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    engine::Engine engine;
    engine::UIScreen::SetSize(size.x, size.y);
    BuildWorld(static_cast<int>(state.range(2)));
    BuildHud();
    app::OffscreenFrame frame(size);
    frame.Bind();
    gl.renderer->DrawScene(size); // shaders and glyphs warm
    glFinish();
    for (auto _ : state) {
        gl.renderer->DrawScene(size);
        glFinish(); // the rasteriser works behind the calls; a frame is done when it is
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawCalls"] = gl.renderer->stats().drawCalls;
    state.counters["shapes"] = gl.renderer->stats().shapes;
}

BENCHMARK(BM_Frame)
    ->ArgNames({"w", "h", "shapes"})
    ->Args({1080, 1920, 0})
    ->Args({1080, 1920, 2000})
    ->Args({1080, 1920, 4000})
    ->Args({540, 960, 2000})
    ->Args({540, 960, 4000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

namespace {
// The renderer's walk of the scene alone: what it costs the game's thread before GL sees a thing.
void BM_CollectWorld(benchmark::State& state) {
    engine::Engine engine;
    BuildWorld(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(app::CollectWorld({1080, 1920}));
}
BENCHMARK(BM_CollectWorld)->ArgName("shapes")->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
} // namespace

namespace {
// The game's own world as the player sees it, drawn at 540 x 960: at the start of play on a fresh
// store (view 0) or one with every tree bought (1), after two seconds of play so that trees
// have grown their pods; standing in the market hall with every tree bought (2), where the
// floor's tiles and marks lie over the hall's floor; or with everything bought (every line
// running, every shelf and both counters, workers on every slot) after ten seconds of play, in
// the hall by the counters (3) or among the factory's lines (4). BEANTOBAR_BENCH_ASSETS draws
// another checkout's assets with this renderer.
void StoreEverything(engine::PrefStore& store) {
    const int shelves[] = {6, 4, 3, 2, 1};
    for (const auto& [key, value] : std::vector<std::pair<std::string, int>>{{"FACTORYLV", 5},
                                                                             {"COCOANUM", 100},
                                                                             {"COUNTERLV", 2},
                                                                             {"ENDNOW", 1},
                                                                             {"LOCKPORTERNUM", 5},
                                                                             {"LOCKSELLERNUM", 2},
                                                                             {"Gold", 5000}})
        store.SetInt(key, value);
    for (int k = 1; k <= 5; ++k) {
        store.SetInt("ISLOCK" + std::to_string(k), 0);
        store.SetInt("CHOCOLATENUM" + std::to_string(k), shelves[k - 1]);
        store.SetInt("PORTEREMPLOYLV" + std::to_string(k), 1);
    }
    for (int n = 1; n <= 3; ++n)
        store.SetInt("FARMEREMPLOYLV" + std::to_string(n), 1);
    for (int n = 1; n <= 2; ++n)
        store.SetInt("SELLEREMPLOYLV" + std::to_string(n), 1);
}

void BM_GameWorld(benchmark::State& state) {
    Gl& gl = Context();
    if (!gl.renderer) {
        state.SkipWithError("no GL context");
        return;
    }
    const glm::ivec2 size{540, 960};
    const int view = static_cast<int>(state.range(0));
    app::SessionOptions options;
    const char* assets = std::getenv("BEANTOBAR_BENCH_ASSETS");
    if (assets && !*assets)
        assets = nullptr;
    options.assetRoot = assets ? assets : BEANTOBAR_ASSET_DIR;
    options.screenWidth = size.x;
    options.screenHeight = size.y;
    std::string error;
    auto session = app::GameSession::Create(options, error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (view >= 1)
        session->store().SetInt("GARDENLV", 6);
    if (view >= 3)
        StoreEverything(session->store());
    session->Step(1.0f / 60.0f);
    const int frames = view >= 3 ? 600 : 120;
    for (int i = 1; i < frames; ++i)
        session->Step(1.0f / 60.0f);
    const glm::vec3 stand[] = {
        {}, {}, {0.0f, 0.0f, -4.0f}, {4.0f, 0.0f, -6.5f}, {6.0f, 0.0f, -30.0f}};
    if (view >= 2) {
        game::PlayerMgr::Instance().Player->transform().SetPosition(stand[view]);
        for (int i = 0; i < 60; ++i) // the camera catches up
            session->Step(1.0f / 60.0f);
    }
    app::OffscreenFrame frame(size);
    frame.Bind();
    gl.renderer->DrawScene(size);
    glFinish();
    for (auto _ : state) {
        gl.renderer->DrawScene(size);
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawCalls"] = gl.renderer->stats().drawCalls;
    state.counters["shapes"] = gl.renderer->stats().shapes;
    state.counters["shadows"] = gl.renderer->stats().shadows;
}
BENCHMARK(BM_GameWorld)
    ->ArgName("view")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
