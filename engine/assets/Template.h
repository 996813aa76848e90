#pragma once

#include "engine/assets/AssetFiles.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

// One node of a scene template: what the object is called, where it stands, which components
// it carries with which values, and its children.
struct TemplateNode {
    // A component by its type name with its template values. Values are never changed once
    // read, so every node that gives the same ones (a piece a template includes many times)
    // holds the same copy.
    struct ComponentEntry {
        std::string type;
        std::shared_ptr<const nlohmann::json> values = NoValues();
        // The type's maker, looked up by name at the first copy rather than at every one.
        mutable const ComponentRegistry::Factory* make = nullptr;
    };
    static const std::shared_ptr<const nlohmann::json>& NoValues();

    TemplateNode() = default;
    TemplateNode(const TemplateNode&) = default;
    TemplateNode& operator=(const TemplateNode&) = default;
    // glm's vectors (built to zero themselves) have copy constructors that may throw as far as
    // the type system knows, which would make every vector of children copy whole subtrees
    // when it grows; moving a node only moves names, lists and JSON, none of which throws.
    TemplateNode(TemplateNode&&) noexcept = default;
    TemplateNode& operator=(TemplateNode&&) noexcept = default;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    glm::vec3 position{0.0f};
    glm::vec3 euler{0.0f};
    glm::vec3 scale{1.0f};
    std::vector<ComponentEntry> components;
    std::vector<TemplateNode> children;

    const TemplateNode* Find(const std::string& path) const;
    const ComponentEntry* FindComponent(const std::string& type) const;
};
static_assert(std::is_nothrow_move_constructible_v<TemplateNode>);

// A JSON file a template was read from, with a hash of its bytes and, once the file has
// settled, its stamp: a later start-up that finds the same stamp need not read the file again.
struct TemplateSource {
    std::string path; // resource path, e.g. "Prefab/ui/Counter"
    uint64_t hash = 0;
    FileStamp stamp = {};
    // The same file with the same bytes, whenever either was stamped.
    bool operator==(const TemplateSource& o) const { return path == o.path && hash == o.hash; }
};

struct Template {
    std::string path; // resource path, e.g. "Prefab/MainRoad/BG"
    TemplateNode root;
    // Its own file first (when it was read from one), then every template it includes, once
    // each.
    std::vector<TemplateSource> sources;
};

// Scene templates: JSON files under the resource root, parsed once and cached, in memory and in
// a binary file beside each JSON (TemplateCache) that later start-ups read instead.
//
// A node is {"name", "tag", "layer", "active", "position", "euler", "scale", "components":
// [{"type": ..., values...}], "children": [...]}. A node may instead start from another template
// with {"include": "Prefab/ui/Counter", ...}: its own fields override the included root's,
// "componentValues": {"Text": {...}} merges into the included components, and its "children"
// are added after the included ones.
class Templates {
public:
    // The template at the resource path, or none. A missing file is the caller's to report; a
    // malformed file or an unknown component type logs an error naming the file and the
    // position or the type, and counts as missing.
    static const Template* Load(const std::string& path);
    // Parses template text; on failure returns none and sets `error`.
    static std::unique_ptr<Template> Parse(const std::string& path, const std::string& text,
                                           std::string& error);
    // A copy of the template in the scene under `parent` (a root when none), with the template's
    // local placement; its components wake together once the whole copy exists.
    // `name` replaces the root's name before anything wakes.
    static GameObject* Instantiate(const Template& t, GameObject* parent = nullptr,
                                   const std::string* name = nullptr);
    static GameObject* Instantiate(const TemplateNode& node, GameObject* parent = nullptr,
                                   const std::string* name = nullptr);
    // Whether a tree read from elsewhere than its JSON (a template's cache, which anyone may
    // write) holds only what its JSON could have given: every node's layer and placement in
    // range, every component of a registered type with values its type takes, and the children
    // its components need. Copies are made from a tree only once it has passed this.
    static bool Check(const TemplateNode& root);
    // Every child of the template's root as a scene root; all of them wake once all exist.
    static std::vector<GameObject*> InstantiateScene(const Template& scene);
    static void ClearCache();
};

} // namespace engine
