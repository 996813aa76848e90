// The world's first templates: reading them from their JSON (as the first start-up after a
// change does: parsed, checked and their binary caches written), reading them from those caches
// (as every later start-up does), and building a copy of the static world and the character
// from the loaded templates. Also reports how many shapes the copy carries.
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

void RemoveTemplateCaches() {
    for (auto& e : std::filesystem::recursive_directory_iterator(engine::Resources::Root()))
        if (e.path().extension() == ".cache")
            std::filesystem::remove(e.path());
}

// Loads the world's templates afresh; false, with the benchmark skipped, when one is missing.
bool LoadWorld(benchmark::State& state) {
    engine::Templates::ClearCache();
    for (const std::string& path : kWorld) {
        const engine::Template* t = engine::Templates::Load(path);
        if (!t) {
            state.SkipWithError(("missing template " + path).c_str());
            return false;
        }
        benchmark::DoNotOptimize(t);
    }
    return true;
}

void BM_ReadWorldTemplatesFromJson(benchmark::State& state) {
    Assets assets;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveTemplateCaches();
        state.ResumeTiming();
        if (!LoadWorld(state))
            return;
    }
}
BENCHMARK(BM_ReadWorldTemplatesFromJson)->Unit(benchmark::kMicrosecond);

void BM_ReadWorldTemplates(benchmark::State& state) {
    Assets assets;
    if (!LoadWorld(state)) // the caches exist, as after any earlier start-up
        return;
    for (auto _ : state)
        if (!LoadWorld(state))
            return;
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
