#include "support/TempAssets.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateCache.h"
#include "engine/core/Component.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct Marker : Component {
    void Load(const nlohmann::json&) override {}
};

const char* kCounter = R"({"name": "Counter", "layer": 5, "position": [1, 2, 3],
    "components": [{"type": "Marker", "text": "0", "sizes": [1.5, -2, 3e8], "deep": {"a": [true, null]}}]})";
const char* kPanel = R"({"name": "Panel", "active": false, "tag": "UI", "scale": [2, 2, 2],
    "children": [{"include": "Prefab/ui/Counter", "euler": [0, 90, 0],
                  "componentValues": {"Marker": {"text": "7"}}},
                 {"name": "empty"}]})";

struct TemplateCacheTest : ::testing::Test {
    testing_support::TempAssets assets;
    LogCapture log;
    TemplateCacheTest() {
        ComponentRegistry::Register<Marker>("Marker");
        assets.Write("Prefab/ui/Counter.json", kCounter);
        assets.Write("Prefab/ui/Panel.json", kPanel);
    }
    fs::path CacheOf(const std::string& path) const { return assets.dir() / (path + ".cache"); }
    // Reads the template afresh, as a new start-up would.
    const Template* LoadAfresh(const std::string& path) {
        Templates::ClearCache();
        return Templates::Load(path);
    }
};

} // namespace

TEST_F(TemplateCacheTest, ReadingATemplateKeepsItsCheckedFormBesideTheJson) {
    const Template* fromJson = LoadAfresh("Prefab/ui/Panel");
    ASSERT_NE(fromJson, nullptr);
    ASSERT_TRUE(fs::exists(CacheOf("Prefab/ui/Panel")));
    ASSERT_EQ(fromJson->sources.size(), 2u) << "itself and the template it includes";
    EXPECT_EQ(fromJson->sources[0].path, "Prefab/ui/Panel");
    EXPECT_EQ(fromJson->sources[1].path, "Prefab/ui/Counter");

    const auto cached = TemplateCache::Read("Prefab/ui/Panel");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(TemplateCache::Encode(*cached), TemplateCache::Encode(*fromJson));
    const TemplateNode* counter = cached->root.Find("Counter");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->layer, 5);
    EXPECT_EQ(counter->euler, glm::vec3(0, 90, 0));
    EXPECT_EQ(counter->FindComponent("Marker")->values,
              nlohmann::json::parse(R"({"text": "7", "sizes": [1.5, -2, 3e8],
                                        "deep": {"a": [true, null]}})"));
    EXPECT_FALSE(cached->root.active);
    EXPECT_EQ(cached->root.tag, "UI");
}

// The cache stands for the JSON only while every file it was read from is unchanged and the
// component types are the ones that checked it; otherwise the JSON is read again, with its
// errors, and the cache rewritten.
TEST_F(TemplateCacheTest, AnyChangeToItsFilesOrTypesMeansTheJsonIsReadAgain) {
    struct Case {
        const char* what;
        std::function<void(TemplateCacheTest&)> change;
        int layerAfter; // of Panel's Counter once read again; -1: Panel no longer loads
    };
    const Case cases[] = {
        {"the template's own file changed",
         [](TemplateCacheTest& t) {
             const std::string text = kPanel;
             const size_t at = text.find("\"euler\"");
             t.assets.Write("Prefab/ui/Panel.json",
                            text.substr(0, at) + "\"layer\": 9, " + text.substr(at));
         },
         9},
        {"an included file changed",
         [](TemplateCacheTest& t) {
             const std::string text = kCounter;
             const size_t at = text.find('5');
             t.assets.Write("Prefab/ui/Counter.json",
                            text.substr(0, at) + "6" + text.substr(at + 1));
         },
         6},
        {"an included file broke",
         [](TemplateCacheTest& t) {
             t.assets.Write("Prefab/ui/Counter.json", "{\"layer\": 1e999}");
         },
         -1},
        {"an included file is gone",
         [](TemplateCacheTest& t) { fs::remove(t.assets.dir() / "Prefab/ui/Counter.json"); }, -1},
        {"a component type now declares its keys",
         [](TemplateCacheTest&) { ComponentRegistry::Register<Marker>("Marker", {"text"}); }, -1},
    };
    for (const Case& c : cases) {
        ComponentRegistry::Register<Marker>("Marker");
        assets.Write("Prefab/ui/Counter.json", kCounter);
        assets.Write("Prefab/ui/Panel.json", kPanel);
        ASSERT_NE(LoadAfresh("Prefab/ui/Panel"), nullptr) << c.what;
        ASSERT_NE(TemplateCache::Read("Prefab/ui/Panel"), nullptr) << c.what;

        c.change(*this);
        EXPECT_EQ(TemplateCache::Read("Prefab/ui/Panel"), nullptr) << c.what;
        log.Clear();
        const Template* again = LoadAfresh("Prefab/ui/Panel");
        if (c.layerAfter < 0) {
            EXPECT_EQ(again, nullptr) << c.what;
            EXPECT_FALSE(log.Lines().empty()) << c.what << ": the error is reported again";
            continue;
        }
        ASSERT_NE(again, nullptr) << c.what;
        EXPECT_EQ(again->root.Find("Counter")->layer, c.layerAfter) << c.what;
        const auto rewritten = TemplateCache::Read("Prefab/ui/Panel");
        ASSERT_NE(rewritten, nullptr) << c.what;
        EXPECT_EQ(TemplateCache::Encode(*rewritten), TemplateCache::Encode(*again)) << c.what;
    }
    ComponentRegistry::Register<Marker>("Marker");
}

// A damaged cache is never taken for a template: every cut and every changed byte of one is
// refused, and the template still loads whole from its JSON.
TEST_F(TemplateCacheTest, ADamagedCacheIsRefusedAndTheJsonServes) {
    const Template* fromJson = LoadAfresh("Prefab/ui/Panel");
    ASSERT_NE(fromJson, nullptr);
    const std::string good = TemplateCache::Encode(*fromJson);
    ASSERT_NE(TemplateCache::Decode(good, "Prefab/ui/Panel"), nullptr);
    EXPECT_EQ(TemplateCache::Decode(good, "Prefab/ui/Counter"), nullptr) << "another template's";
    for (size_t size = 0; size < good.size(); ++size)
        EXPECT_EQ(TemplateCache::Decode(good.substr(0, size), "Prefab/ui/Panel"), nullptr) << size;
    for (size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x20);
        EXPECT_EQ(TemplateCache::Decode(bad, "Prefab/ui/Panel"), nullptr) << at;
    }
    EXPECT_EQ(TemplateCache::Decode(good + "x", "Prefab/ui/Panel"), nullptr);

    std::ofstream(CacheOf("Prefab/ui/Panel"), std::ios::binary | std::ios::trunc) << "x";
    const Template* again = LoadAfresh("Prefab/ui/Panel");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(TemplateCache::Encode(*again), good);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_NE(TemplateCache::Read("Prefab/ui/Panel"), nullptr) << "rewritten sound";
}
