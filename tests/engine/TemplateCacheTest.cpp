#include "support/NoThreads.h"
#include "support/TempAssets.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateCache.h"
#include "engine/assets/TemplatePrefetch.h"
#include "engine/core/Component.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct Marker : Component {
    void Load(const nlohmann::json&) override {}
};

// A shape that knows its meshes by name, as the renderer's does, and needs its child "kid".
struct Shape : Component {
    void Load(const nlohmann::json& v) override {
        if (v.value("mesh", std::string("Box")) != "Box")
            throw std::runtime_error("no mesh named " + v["mesh"].dump());
    }
};
const char* kShaped = R"({"name": "Shaped", "components": [{"type": "Shape", "mesh": "Box"},
    {"type": "Marker", "text": "0", "sizes": [1, 2]}], "children": [{"name": "kid"}]})";

const char* kCounter = R"({"name": "Counter", "layer": 5, "position": [1, 2, 3],
    "components": [{"type": "Marker", "text": "0", "sizes": [1.5, -2, 3e8], "deep": {"a": [true, null]}}]})";
const char* kPanel = R"({"name": "Panel", "active": false, "tag": "UI", "scale": [2, 2, 2],
    "children": [{"include": "Prefab/ui/Counter", "euler": [0, 90, 0],
                  "componentValues": {"Marker": {"text": "7"}}},
                 {"name": "empty"}]})";

// The keys kCounter gives its marker.
void RegisterMarker() {
    ComponentRegistry::Register<Marker>("Marker", {"text", "sizes", "deep"});
    ComponentRegistry::Register<Shape>("Shape", {"mesh"}, {"kid"});
}

struct TemplateCacheTest : ::testing::Test {
    testing_support::TempAssets assets;
    LogCapture log;
    TemplateCacheTest() {
        RegisterMarker();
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
    EXPECT_EQ(*counter->FindComponent("Marker")->values,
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
        {"a component type no longer takes a key the template gives",
         [](TemplateCacheTest&) { ComponentRegistry::Register<Marker>("Marker", {"text"}); }, -1},
        {"a component type takes a new key",
         [](TemplateCacheTest&) {
             ComponentRegistry::Register<Marker>("Marker", {"text", "sizes", "deep", "more"});
         },
         5},
        {"a component type now needs a child",
         [](TemplateCacheTest&) {
             ComponentRegistry::Register<Marker>("Marker", {"text", "sizes", "deep"}, {"num"});
         },
         -1},
    };
    for (const Case& c : cases) {
        RegisterMarker();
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
    RegisterMarker();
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

// The cache's check only tells damage from a whole file: anyone may write a whole one. What a
// whole cache holds is checked as its JSON was, and a tree no JSON could give is refused, so the
// template loads from its JSON and no copy of the forgery is ever made.
TEST_F(TemplateCacheTest, AForgedCacheIsRefusedAndTheJsonServes) {
    assets.Write("Prefab/ui/Shaped.json", kShaped);
    const Template* fromJson = LoadAfresh("Prefab/ui/Shaped");
    ASSERT_NE(fromJson, nullptr);
    const std::string good = TemplateCache::Encode(*fromJson);
    const auto values = [](TemplateNode& n, size_t i) -> nlohmann::json {
        return *n.components[i].values;
    };
    const auto setValues = [](TemplateNode& n, size_t i, nlohmann::json v) {
        n.components[i].values = std::make_shared<const nlohmann::json>(std::move(v));
    };
    const struct {
        const char* forgery;
        std::function<void(TemplateNode&)> forge;
    } cases[] = {
        {"a layer beyond the last", [](TemplateNode& n) { n.layer = 99; }},
        {"a negative layer", [](TemplateNode& n) { n.layer = -1; }},
        {"a position that is not a number", [](TemplateNode& n) { n.position.y = NAN; }},
        {"a scale beyond the world", [](TemplateNode& n) { n.children[0].scale.x = 1e30f; }},
        {"a mesh its component does not know",
         [&](TemplateNode& n) {
             setValues(n, 0, {{"mesh", "Bxo"}});
         }},
        {"a misspelt key",
         [&](TemplateNode& n) {
             auto v = values(n, 1);
             v["tixt"] = v["text"];
             v.erase("text");
             setValues(n, 1, v);
         }},
        {"a number beyond any template's",
         [&](TemplateNode& n) {
             auto v = values(n, 1);
             v["sizes"][0] = 1e300;
             setValues(n, 1, v);
         }},
        {"values that are not an object",
         [&](TemplateNode& n) {
             setValues(n, 1, {1, 2});
         }},
        {"a child its component needs, renamed",
         [](TemplateNode& n) { n.children[0].name = "kit"; }},
        {"a child its component needs, gone", [](TemplateNode& n) { n.children.clear(); }},
    };
    for (const auto& c : cases) {
        auto forged = TemplateCache::Decode(good, "Prefab/ui/Shaped");
        ASSERT_NE(forged, nullptr);
        c.forge(forged->root);
        const std::string bytes = TemplateCache::Encode(*forged);
        const auto decoded = TemplateCache::Decode(bytes, "Prefab/ui/Shaped");
        ASSERT_NE(decoded, nullptr) << "whole, as far as its seal tells: " << c.forgery;
        EXPECT_FALSE(Templates::Check(decoded->root)) << c.forgery;
        std::ofstream(CacheOf("Prefab/ui/Shaped"), std::ios::binary | std::ios::trunc) << bytes;
        const Template* again = LoadAfresh("Prefab/ui/Shaped");
        ASSERT_NE(again, nullptr) << c.forgery;
        EXPECT_EQ(TemplateCache::Encode(*again), good) << c.forgery;
    }
    EXPECT_TRUE(log.Lines().empty());
}

namespace {

// Moves a file's modification time by `shift` from now (into the past: a file that has settled).
void SetModifiedFromNow(const fs::path& file, std::chrono::seconds shift) {
    fs::last_write_time(file, fs::file_time_type::clock::now() + shift);
}

} // namespace

// A file that has not been modified for a while is trusted by its stamp, but a rewrite that keeps
// its size, and even its modification time, still shows.
TEST_F(TemplateCacheTest, ARewriteOfAStampedFileIsStillNoticed) {
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::function<void(const fs::path& file, const std::string& text)> rewrite;
    };
    const Case cases[] = {
        {"written again in place",
         [](const fs::path& file, const std::string& text) { std::ofstream(file) << text; }},
        {"written again with the old modification time put back",
         [](const fs::path& file, const std::string& text) {
             const auto modified = fs::last_write_time(file);
             std::ofstream(file) << text;
             fs::last_write_time(file, modified);
         }},
        {"replaced by a copy renamed over it, with the old modification time",
         [](const fs::path& file, const std::string& text) {
             const auto modified = fs::last_write_time(file);
             const fs::path aside = file.string() + ".new";
             std::ofstream(aside) << text;
             fs::last_write_time(aside, modified);
             fs::rename(aside, file);
         }},
    };
    std::string changed = kCounter; // the same size, another layer
    changed[changed.find('5')] = '6';
    const fs::path counter = assets.dir() / "Prefab/ui/Counter.json";
    for (const Case& c : cases) {
        assets.Write("Prefab/ui/Counter.json", kCounter);
        SetModifiedFromNow(counter, -1h);
        SetModifiedFromNow(assets.dir() / "Prefab/ui/Panel.json", -1h);
        const Template* read = LoadAfresh("Prefab/ui/Panel");
        ASSERT_NE(read, nullptr) << c.what;
        for (const TemplateSource& s : read->sources)
            EXPECT_TRUE(s.stamp.known()) << c.what << ": " << s.path;
        ASSERT_NE(TemplateCache::Read("Prefab/ui/Panel"), nullptr) << c.what;

        c.rewrite(counter, changed);
        EXPECT_EQ(TemplateCache::Read("Prefab/ui/Panel"), nullptr) << c.what;
        const Template* again = LoadAfresh("Prefab/ui/Panel");
        ASSERT_NE(again, nullptr) << c.what;
        EXPECT_EQ(again->root.Find("Counter")->layer, 6) << c.what;
    }
}

// A file modified moments ago (or, by a skewed clock, in the future) could change again within
// the same tick of the file system's clock: the cache keeps no stamp for it and compares its
// bytes, and learns its stamp at a later start-up once it has settled.
TEST_F(TemplateCacheTest, ACacheLearnsTheStampsOfItsFilesOnceTheyHaveSettled) {
    using namespace std::chrono_literals;
    const fs::path files[] = {assets.dir() / "Prefab/ui/Panel.json",
                              assets.dir() / "Prefab/ui/Counter.json"};
    for (const fs::path& file : files)
        SetModifiedFromNow(file, 1h);
    const Template* fresh = LoadAfresh("Prefab/ui/Panel");
    ASSERT_NE(fresh, nullptr);
    for (const TemplateSource& s : fresh->sources)
        EXPECT_FALSE(s.stamp.known()) << s.path;
    auto unstamped = TemplateCache::Read("Prefab/ui/Panel");
    ASSERT_NE(unstamped, nullptr) << "the bytes are unchanged";
    for (const TemplateSource& s : unstamped->sources)
        EXPECT_FALSE(s.stamp.known()) << s.path << " has not settled yet";

    for (const fs::path& file : files)
        SetModifiedFromNow(file, -1h);
    ASSERT_NE(TemplateCache::Read("Prefab/ui/Panel"), nullptr);
    const auto stamped = TemplateCache::Read("Prefab/ui/Panel");
    ASSERT_NE(stamped, nullptr);
    for (const TemplateSource& s : stamped->sources)
        EXPECT_TRUE(s.stamp.known()) << s.path << " is stamped in the rewritten cache";
    EXPECT_EQ(stamped->root.Find("Counter")->layer, 5);
}

// The read-ahead of a start-up: what it hands out is what the cache holds, each template once;
// a template whose cache no longer stands is left to the JSON; stopping it mid-way loses nothing.
TEST_F(TemplateCacheTest, ReadAheadHandsOutEachCurrentCacheOnceAndLeavesStaleOnesToTheJson) {
    ASSERT_NE(LoadAfresh("Prefab/ui/Panel"), nullptr); // both caches written
    const std::string panelBytes = TemplateCache::Encode(*TemplateCache::Read("Prefab/ui/Panel"));
    Templates::ClearCache();

    TemplatePrefetch::Start({"Prefab/ui/Panel", "Prefab/ui/Counter", "Prefab/ui/Panel"});
    auto panel = TemplatePrefetch::Take("Prefab/ui/Panel");
    if (panel) { // the thread got there first
        EXPECT_EQ(TemplateCache::Encode(*panel), panelBytes);
    }
    EXPECT_EQ(TemplatePrefetch::Take("Prefab/ui/Panel"), nullptr) << "handed out once";
    EXPECT_EQ(TemplatePrefetch::Take("Prefab/ui/Missing"), nullptr) << "never listed";
    const Template* counter = Templates::Load("Prefab/ui/Counter");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->root.layer, 5);
    TemplatePrefetch::Stop();

    // Counter changes after its caches were written: neither cache stands any more.
    std::string text = kCounter;
    text.replace(text.find("\"layer\": 5"), 10, "\"layer\": 6");
    assets.Write("Prefab/ui/Counter.json", text);
    Templates::ClearCache();
    TemplatePrefetch::Start({"Prefab/ui/Panel", "Prefab/ui/Counter"});
    const Template* again = Templates::Load("Prefab/ui/Panel");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->root.Find("Counter")->layer, 6);
    EXPECT_EQ(Templates::Load("Prefab/ui/Counter")->root.layer, 6);

    // Stopped before it could read anything: every template still loads, from its cache.
    Templates::ClearCache();
    TemplatePrefetch::Start({"Prefab/ui/Panel", "Prefab/ui/Counter"});
    TemplatePrefetch::Stop();
    EXPECT_EQ(TemplatePrefetch::Take("Prefab/ui/Panel"), nullptr);
    ASSERT_NE(Templates::Load("Prefab/ui/Panel"), nullptr);
    EXPECT_EQ(Templates::Load("Prefab/ui/Panel")->root.Find("Counter")->layer, 6);
}

// Without threads (a browser) nothing is read ahead: however long the start-up takes, every
// template is read from its cache when it is asked for, by the one who asks.
TEST_F(TemplateCacheTest, WithoutThreadsNothingIsReadAheadAndEveryTemplateIsReadWhenAsked) {
    ASSERT_NE(LoadAfresh("Prefab/ui/Panel"), nullptr); // both caches written
    Templates::ClearCache();
    testing_support::NoThreads noThreads;
    const int threads = testing_support::RunningThreads();
    TemplatePrefetch::Start({"Prefab/ui/Panel", "Prefab/ui/Counter"});
    EXPECT_EQ(testing_support::RunningThreads(), threads);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // ample for a thread to read both
    EXPECT_EQ(TemplatePrefetch::Take("Prefab/ui/Counter"), nullptr);
    const Template* panel = Templates::Load("Prefab/ui/Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->root.Find("Counter")->layer, 5);
    TemplatePrefetch::Stop();
}
