#pragma once

#include "support/TempAssets.h"

#include "game/boot/GameBoot.h"

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// What the game's code looks up in its packaged assets, checked per template: a template that
// lacks a child, a tag or a component listed in a contract fails a test rather than a play
// session. Each area keeps its contracts in a test file of its own and checks them with this.
namespace testing_support {

struct Need {
    std::string child; // "" for the root itself
    std::vector<std::string> components = {};
    std::string tag = "";
    int layer = -1;      // -1: any layer
    int childCount = -1; // -1: any number of children
    int minChildren = 0;
};

struct Contract {
    std::string path;
    std::vector<Need> needs;
};

// The packaged assets with every game component registered, caches fresh on both ends.
struct PackagedAssetsTest : ::testing::Test {
    engine::LogCapture log;
    std::filesystem::path previous = engine::Resources::Root();
    PackagedAssetsTest() {
        game::RegisterGameComponents();
        engine::Resources::SetRoot(GameAssets());
        engine::Templates::ClearCache();
    }
    ~PackagedAssetsTest() override {
        engine::Resources::SetRoot(previous);
        engine::Templates::ClearCache();
    }
};

inline void CheckContracts(const std::vector<Contract>& contracts) {
    using engine::TemplateNode;
    for (const Contract& c : contracts) {
        const engine::Template* t = engine::Templates::Load(c.path);
        ASSERT_NE(t, nullptr) << c.path;
        for (const Need& need : c.needs) {
            const TemplateNode* node = need.child.empty() ? &t->root : t->root.Find(need.child);
            ASSERT_NE(node, nullptr) << c.path << " lacks child " << need.child;
            for (const std::string& type : need.components)
                EXPECT_NE(node->FindComponent(type), nullptr)
                    << c.path << "/" << need.child << " lacks " << type;
            if (!need.tag.empty()) {
                EXPECT_EQ(node->tag, need.tag) << c.path << "/" << need.child;
            }
            if (need.layer >= 0) {
                EXPECT_EQ(node->layer, need.layer) << c.path << "/" << need.child;
            }
            if (need.childCount >= 0) {
                EXPECT_EQ(static_cast<int>(node->children.size()), need.childCount)
                    << c.path << "/" << need.child;
            }
            EXPECT_GE(static_cast<int>(node->children.size()), need.minChildren)
                << c.path << "/" << need.child;
        }
    }
}

// The placement of the node at `path` (slash separated, "" for the root) in the template's frame:
// each node's position, turn and scale from the root down.
inline bool NodeFrame(const engine::TemplateNode& root, const std::string& path, glm::mat4& out) {
    out = glm::mat4(1.0f);
    const engine::TemplateNode* node = &root;
    const auto place = [&](const engine::TemplateNode& n) {
        out = glm::translate(out, n.position) *
              glm::mat4_cast(engine::Transform::EulerToQuat(n.euler)) *
              glm::scale(glm::mat4(1.0f), n.scale);
    };
    place(*node);
    for (size_t start = 0; start < path.size();) {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, slash - start);
        const auto it = std::find_if(node->children.begin(), node->children.end(),
                                     [&](const engine::TemplateNode& c) { return c.name == name; });
        if (it == node->children.end())
            return false;
        node = &*it;
        place(*node);
        start = slash + 1;
    }
    return true;
}

// The floor area (x, z from the lowest to the highest) a box of `size` around `centre` in the
// frame `m` covers.
inline std::pair<glm::vec2, glm::vec2> FloorArea(const glm::mat4& m, const glm::vec3& centre,
                                                 const glm::vec3& size) {
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 c =
            centre +
            0.5f * size * glm::vec3(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
        const glm::vec3 w(m * glm::vec4(c, 1.0f));
        lo = glm::min(lo, glm::vec2(w.x, w.z));
        hi = glm::max(hi, glm::vec2(w.x, w.z));
    }
    return {lo, hi};
}

// A pad drawn with the shared look: the tile at `tile` (a node carrying PadLook, the included
// Prefab/Shared/Pad) lies over exactly the floor area of the trigger box at `trigger`, so that
// standing on the tile is standing on the pad.
inline void ExpectTileCoversTrigger(const engine::Template& t, const std::string& trigger,
                                    const std::string& tile) {
    SCOPED_TRACE(t.path + ": " + tile + " over " + trigger);
    const engine::TemplateNode* volume = trigger.empty() ? &t.root : t.root.Find(trigger);
    const engine::TemplateNode* look = t.root.Find(tile);
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(look, nullptr);
    const auto* box = volume->FindComponent("BoxCollider");
    const auto* padLook = look->FindComponent("PadLook");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(padLook, nullptr) << "the tile includes Prefab/Shared/Pad";
    const auto vec3 = [](const nlohmann::json& v, glm::vec3 fallback) {
        return v.is_array() && v.size() == 3
                   ? glm::vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>())
                   : fallback;
    };
    const glm::vec3 centre = vec3(box->values->value("center", nlohmann::json()), glm::vec3(0.0f));
    const glm::vec3 size = vec3(box->values->value("size", nlohmann::json()), glm::vec3(1.0f));
    const nlohmann::json tileSize = padLook->values->value("size", nlohmann::json());
    ASSERT_TRUE(tileSize.is_array() && tileSize.size() == 2) << "the tile says its size";
    glm::mat4 volumeFrame, tileFrame;
    ASSERT_TRUE(NodeFrame(t.root, trigger, volumeFrame));
    ASSERT_TRUE(NodeFrame(t.root, tile, tileFrame));
    const auto want = FloorArea(volumeFrame, centre, size);
    const auto got = FloorArea(tileFrame, glm::vec3(0.0f),
                               {tileSize[0].get<float>(), 0.0f, tileSize[1].get<float>()});
    for (int axis = 0; axis < 2; ++axis) {
        EXPECT_NEAR(got.first[axis], want.first[axis], 1e-3f) << (axis ? "z" : "x") << " low edge";
        EXPECT_NEAR(got.second[axis], want.second[axis], 1e-3f)
            << (axis ? "z" : "x") << " high edge";
    }
}

} // namespace testing_support
