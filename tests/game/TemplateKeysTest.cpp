#include "support/TempAssets.h"

#include "game/boot/GameBoot.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Every component kind a packaged template names takes only the keys it reads: one misspelt key
// in any of them stops the template with an error that names the file the key stands in (not a
// template including it), the line and column, the JSON pointer and the key.

namespace fs = std::filesystem;
using engine::ComponentRegistry;
using engine::Templates;
using ordered_json = nlohmann::ordered_json;

namespace {

// The first component of a kind in the packaged templates.
struct Use {
    std::string path;    // resource path of the template, e.g. "Prefab/Market/shelf"
    std::string pointer; // of the component in that file
};

struct PackagedUses {
    std::map<std::string, Use> firstUse;                        // by component kind
    std::map<std::string, std::vector<std::string>> includedBy; // resource path -> includers
};

void Collect(const ordered_json& node, const std::string& pointer, const std::string& path,
             PackagedUses& uses) {
    if (!node.is_object())
        return;
    if (auto inc = node.find("include"); inc != node.end() && inc->is_string())
        uses.includedBy[inc->get<std::string>()].push_back(path);
    if (auto comps = node.find("components"); comps != node.end())
        for (size_t i = 0; i < comps->size(); ++i) {
            const std::string type = (*comps)[i].value("type", std::string());
            uses.firstUse.emplace(type, Use{path, pointer + "/components/" + std::to_string(i)});
        }
    if (auto children = node.find("children"); children != node.end())
        for (size_t i = 0; i < children->size(); ++i)
            Collect((*children)[i], pointer + "/children/" + std::to_string(i), path, uses);
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every template file under the folders templates live in, by resource path, in a stable order.
std::vector<std::string> TemplatePaths(const fs::path& root) {
    std::vector<std::string> out;
    for (const char* folder : {"Prefab", "ui", "Scene"})
        for (auto& e : fs::recursive_directory_iterator(root / folder))
            if (e.path().extension() == ".json")
                out.push_back(fs::relative(e.path(), root).replace_extension("").generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

// "line:column" of the only place `needle` stands in `text`; "" when it is not there once.
std::string PlaceOf(const std::string& text, const std::string& needle) {
    const size_t at = text.find(needle);
    if (at == std::string::npos || text.find(needle, at + 1) != std::string::npos)
        return "";
    const size_t line = std::count(text.begin(), text.begin() + at, '\n') + 1;
    const size_t lineStart = text.rfind('\n', at);
    const size_t column = lineStart == std::string::npos ? at + 1 : at - lineStart;
    return std::to_string(line) + ":" + std::to_string(column);
}

// The object with `from` renamed `to` where it stood, or `to` added last when `from` is "".
ordered_json WithKey(const ordered_json& object, const std::string& from, const std::string& to) {
    ordered_json out = ordered_json::object();
    for (auto& [key, value] : object.items())
        out[key == from ? to : key] = value;
    if (from.empty())
        out[to] = 1;
    return out;
}

struct TemplateKeysTest : ::testing::Test {
    testing_support::TempAssets assets;
    engine::LogCapture log;
    TemplateKeysTest() {
        game::RegisterGameComponents();
        testing_support::CopyGameAssets(assets.dir());
    }
    fs::path FileOf(const std::string& path) const { return assets.dir() / (path + ".json"); }
    // The one error line a fresh load of the template gives; "" when it loads or says more.
    std::string LoadError(const std::string& path) {
        log.Clear();
        Templates::ClearCache();
        if (Templates::Load(path) != nullptr || log.Lines().size() != 1)
            return "";
        return log.Lines()[0].text;
    }
};

} // namespace

TEST_F(TemplateKeysTest, AMisspeltKeyInAnyPackagedComponentNamesItsFilePlaceAndKey) {
    PackagedUses uses;
    const std::vector<std::string> paths = TemplatePaths(assets.dir());
    for (const std::string& path : paths) {
        Collect(ordered_json::parse(ReadText(FileOf(path))), "", path, uses);
        // Loaded whole first, so each leaves its cache beside it: a cache must never hide the
        // broken file that replaces its JSON.
        ASSERT_NE(Templates::Load(path), nullptr) << path;
    }
    ASSERT_TRUE(log.Lines().empty()) << log.Lines()[0].text;

    std::vector<std::string> covered;
    for (const auto& [type, use] : uses.firstUse) {
        const ComponentRegistry::Fields* fields = ComponentRegistry::FieldsOf(type);
        ASSERT_NE(fields, nullptr) << type;
        const fs::path file = FileOf(use.path);
        const std::string original = ReadText(file);
        ordered_json doc = ordered_json::parse(original);
        ordered_json& component = doc.at(ordered_json::json_pointer(use.pointer));

        // A key the template gives, one letter doubled; where it gives none, the kind's first
        // key so misspelt, or for a kind without keys a made-up one.
        std::string key;
        for (auto& [k, value] : component.items())
            if (k != "type") {
                key = k;
                break;
            }
        const std::string meant = !key.empty() ? key : fields->keys.empty() ? "" : fields->keys[0];
        const std::string bad = meant.empty() ? "speeed" : meant + meant.back();
        ASSERT_EQ(std::count(fields->keys.begin(), fields->keys.end(), bad), 0) << type;
        component = WithKey(component, key, bad);
        const std::string broken = doc.dump(2);
        const std::string place = PlaceOf(broken, "\"" + bad + "\":");
        ASSERT_FALSE(place.empty()) << type << ": the misspelt key stands once in " << use.path;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << broken;

        const std::string expected = file.string() + ":" + place + ": at " + use.pointer + "/" +
                                     bad + ": unknown key \"" + bad + "\"" +
                                     (meant.empty() ? "" : " (did you mean \"" + meant + "\"?)") +
                                     "; component \"" + type + "\" takes";
        const std::string error = LoadError(use.path);
        EXPECT_EQ(error.rfind(expected, 0), 0u)
            << type << " in " << use.path << "\n  expected: " << expected
            << "\n  got:      " << error;
        // A template that includes the broken one reports it in the broken file, from where it
        // was included.
        if (auto it = uses.includedBy.find(use.path); it != uses.includedBy.end()) {
            const std::string& includer = it->second.front();
            const std::string fromIncluder = LoadError(includer);
            EXPECT_EQ(fromIncluder.rfind(expected, 0), 0u)
                << type << " through " << includer << ": " << fromIncluder;
            EXPECT_NE(fromIncluder.find("included from " + FileOf(includer).string() + ":"),
                      std::string::npos)
                << fromIncluder;
        }

        std::ofstream(file, std::ios::binary | std::ios::trunc) << original;
        covered.push_back(type);
    }
    // The kinds of every area are among them, the windows' included.
    for (const char* kind :
         {"FactoryControl", "DisplayControl", "ChocolateControl", "Spline", "SplineFollower",
          "DisplayGoodsRoot", "CounterUnLockTrigger", "CustomerControl", "FarmerControl",
          "PorterControl", "SellerControl", "PadLook", "BlobShadow", "NavMeshAgent",
          "NavMeshObstacle", "NavMeshSurface", "BattleWindow", "WindowInfo", "MoveHint"})
        EXPECT_NE(std::find(covered.begin(), covered.end(), kind), covered.end()) << kind;
    for (const std::string& path : paths)
        EXPECT_NE(Templates::Load(path), nullptr) << path << " loads again once mended";
}

// Kinds with keys close to another kind's, and the one no packaged template names yet: each takes
// its own spelling only.
TEST_F(TemplateKeysTest, KeysCloseToAnotherKindsAreRefused) {
    struct Case {
        const char* type;
        const char* key;
        const char* meant;
    } cases[] = {
        {"DiaControl", "maxtime", "maxTime"},
        {"CounterUnLockTrigger", "maxTime", "maxtime"},
        {"DisplayGoodsRoot", "nowTrueNum", "nowTureNum"},
        {"FactoryControl", "isZero", "IsZero"},
        {"SplineFollower", "speed", ""},
        {"NavMeshObstacle", "isTrigger", ""},
    };
    for (const Case& c : cases) {
        const std::string path = std::string("Prefab/Keys/") + c.type;
        assets.Write(path + ".json", std::string("{\"components\": [{\"type\": \"") + c.type +
                                         "\",\n  \"" + c.key + "\": 1}]}");
        const std::string error = LoadError(path);
        const std::string expected =
            FileOf(path).string() + ":2:3: at /components/0/" + c.key + ": unknown key \"" + c.key +
            "\"" + (*c.meant ? std::string(" (did you mean \"") + c.meant + "\"?)" : "");
        EXPECT_EQ(error.rfind(expected, 0), 0u) << c.type << ": " << error;
    }
}

// An animator's controller is objects within objects; each takes only the keys read from it,
// and the error points at the misspelt key itself.
TEST_F(TemplateKeysTest, AMisspeltKeyDeepInAnAnimatorIsPinnedWhereItStands) {
    struct Case {
        const char* values; // of the animator
        const char* pointer;
        const char* key;
        const char* meant;
    } cases[] = {
        {R"("parameters": {"bool": {"open": false}})", "/parameters/bool", "bool", "bools"},
        {R"("layers": [{"states": [{"name": "A"}], "wieght": 1}])", "/layers/0/wieght", "wieght",
         "weight"},
        {R"("layers": [{"states": [{"name": "A", "lenght": 2}]}])", "/layers/0/states/0/lenght",
         "lenght", "length"},
        {R"("layers": [{"states": [{"name": "A",
             "events": [{"time": 0.5, "name": "Hit", "flaot": 1}]}]}])",
         "/layers/0/states/0/events/0/flaot", "flaot", "float"},
        {R"("layers": [{"states": [{"name": "A",
             "curves": [{"path": "", "propery": "localScale", "keys": [[0, 1, 1, 1]]}]}]}])",
         "/layers/0/states/0/curves/0/propery", "propery", "property"},
        {R"("layers": [{"states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "exitTime": 1, "ofset": 0}]}])",
         "/layers/0/transitions/0/ofset", "ofset", "offset"},
        {R"("parameters": {"bools": {"open": false}},
            "layers": [{"states": [{"name": "A"}],
             "transitions": [{"from": "Any", "to": "A",
                              "conditions": [{"param": "open", "op": "If", "vlaue": 1}]}]}])",
         "/layers/0/transitions/0/conditions/0/vlaue", "vlaue", "value"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = "Prefab/Keys/animator" + std::to_string(n++);
        const std::string text =
            std::string("{\"components\": [{\"type\": \"Animator\",\n  ") + c.values + "}]}";
        assets.Write(path + ".json", text);
        const std::string expected = FileOf(path).string() + ":" +
                                     PlaceOf(text, std::string("\"") + c.key + "\"") +
                                     ": at /components/0" + c.pointer +
                                     ": component \"Animator\" refused its values: unknown key \"" +
                                     c.key + "\" (did you mean \"" + c.meant + "\"?)";
        const std::string error = LoadError(path);
        EXPECT_EQ(error.rfind(expected, 0), 0u)
            << c.pointer << "\n  expected: " << expected << "\n  got:      " << error;
    }
}
