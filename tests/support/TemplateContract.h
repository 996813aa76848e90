#pragma once

#include "support/TempAssets.h"

#include "game/boot/GameBoot.h"

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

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

} // namespace testing_support
