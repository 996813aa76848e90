// The world's first templates: reading them from their files (as the first start-up does) and
// building a copy of the static world and the character from the cached templates (as every
// start-up does). Also reports how many shapes the copy carries.
#include "game/boot/GameBoot.h"

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Renderables.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kWorld = {"Prefab/MainRoad/BG", "Prefab/MainRoad/floor",
                                         "Prefab/MainRoad/door", "Prefab/Player/Char",
                                         "Prefab/Player/camPos"};

struct Assets {
    std::filesystem::path previous = engine::Resources::Root();
    Assets() {
        game::RegisterGameComponents();
        engine::Resources::SetRoot(game::DefaultAssetRoot(""));
        engine::Templates::ClearCache();
    }
    ~Assets() {
        engine::Resources::SetRoot(previous);
        engine::Templates::ClearCache();
    }
    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;
};

int CountShapes(const engine::GameObject& go) {
    int n = static_cast<int>(go.GetComponents<engine::MeshRenderer>().size());
    for (auto& child : go.children())
        n += CountShapes(*child);
    return n;
}

void BM_ReadWorldTemplates(benchmark::State& state) {
    Assets assets;
    for (auto _ : state) {
        engine::Templates::ClearCache();
        for (const std::string& path : kWorld) {
            const engine::Template* t = engine::Templates::Load(path);
            if (!t) {
                state.SkipWithError(("missing template " + path).c_str());
                return;
            }
            benchmark::DoNotOptimize(t);
        }
    }
}
BENCHMARK(BM_ReadWorldTemplates)->Unit(benchmark::kMicrosecond);

void BM_BuildWorldCopy(benchmark::State& state) {
    Assets assets;
    engine::Engine engine;
    std::vector<const engine::Template*> templates;
    for (const std::string& path : kWorld) {
        templates.push_back(engine::Templates::Load(path));
        if (!templates.back()) {
            state.SkipWithError(("missing template " + path).c_str());
            return;
        }
    }
    int shapes = 0;
    for (auto _ : state) {
        engine::GameObject* root = engine::GameObject::Create("MainRoad");
        for (const engine::Template* t : templates)
            engine::Templates::Instantiate(*t, root);
        state.PauseTiming();
        shapes = CountShapes(*root);
        engine.Destroy(root);
        engine.FlushDestroyed();
        state.ResumeTiming();
    }
    state.counters["shapes"] = shapes;
}
BENCHMARK(BM_BuildWorldCopy)->Unit(benchmark::kMicrosecond);

} // namespace
