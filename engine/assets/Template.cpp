#include "engine/assets/Template.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace engine {

namespace {

std::map<std::string, std::unique_ptr<Template>>& Cache() {
    static std::map<std::string, std::unique_ptr<Template>> cache;
    return cache;
}

glm::vec3 Vec3(const nlohmann::json& j, const char* key, glm::vec3 fallback) {
    auto it = j.find(key);
    if (it == j.end())
        return fallback;
    if (!it->is_array() || it->size() != 3)
        throw std::runtime_error(std::string("\"") + key + "\" must be [x, y, z]");
    return {it->at(0).get<float>(), it->at(1).get<float>(), it->at(2).get<float>()};
}

// Templates being loaded right now, so a chain of includes that comes back is caught.
std::set<std::string>& Loading() {
    static std::set<std::string> loading;
    return loading;
}

struct Parser {
    std::string path;

    void ReadFields(const nlohmann::json& j, TemplateNode& n) {
        if (auto it = j.find("name"); it != j.end())
            n.name = it->get<std::string>();
        if (auto it = j.find("tag"); it != j.end())
            n.tag = it->get<std::string>();
        if (auto it = j.find("layer"); it != j.end())
            n.layer = it->get<int>();
        if (auto it = j.find("active"); it != j.end())
            n.active = it->get<bool>();
        n.position = Vec3(j, "position", n.position);
        n.euler = Vec3(j, "euler", n.euler);
        n.scale = Vec3(j, "scale", n.scale);
    }

    TemplateNode Node(const nlohmann::json& j) {
        if (!j.is_object())
            throw std::runtime_error("a node must be an object");
        TemplateNode n;
        if (auto inc = j.find("include"); inc != j.end()) {
            const std::string incPath = inc->get<std::string>();
            if (Loading().count(incPath))
                throw std::runtime_error("template includes itself: " + incPath);
            const Template* base = Templates::Load(incPath);
            if (!base)
                throw std::runtime_error("included template missing or broken: " + incPath);
            n = base->root;
            if (auto cv = j.find("componentValues"); cv != j.end()) {
                for (auto& [type, values] : cv->items()) {
                    bool merged = false;
                    for (auto& c : n.components)
                        if (c.type == type) {
                            c.values.merge_patch(values);
                            merged = true;
                        }
                    if (!merged)
                        throw std::runtime_error("componentValues names no included component: " +
                                                 type);
                }
            }
        }
        ReadFields(j, n);
        if (auto comps = j.find("components"); comps != j.end()) {
            for (auto& c : *comps) {
                TemplateNode::ComponentSpec spec;
                spec.type = c.at("type").get<std::string>();
                if (!ComponentRegistry::Has(spec.type))
                    throw std::runtime_error("unknown component type \"" + spec.type + "\"");
                spec.values = c;
                spec.values.erase("type");
                // Values are checked once here, so a bad one fails the load, not a copy in play.
                try {
                    ComponentRegistry::Create(spec.type)->Load(spec.values);
                } catch (const std::exception& e) {
                    throw std::runtime_error("component \"" + spec.type + "\": " + e.what());
                }
                n.components.push_back(std::move(spec));
            }
        }
        if (auto ch = j.find("children"); ch != j.end())
            for (auto& c : *ch)
                n.children.push_back(Node(c));
        return n;
    }
};

void Build(const TemplateNode& n, GameObject* go) {
    go->tag = n.tag;
    go->layer = n.layer;
    go->transform().localPosition = n.position;
    go->transform().SetLocalEulerAngles(n.euler);
    go->transform().localScale = n.scale;
    for (auto& spec : n.components) {
        auto c = ComponentRegistry::Create(spec.type);
        if (!c)
            continue; // checked at parse time; a registry change in between is not ours to fix
        c->Load(spec.values);
        go->AddComponent(std::move(c));
    }
    for (auto& child : n.children)
        Build(child, GameObject::Create(child.name, go));
    if (!n.active)
        go->SetActive(false);
}

} // namespace

const TemplateNode* TemplateNode::Find(const std::string& path) const {
    const TemplateNode* node = this;
    std::stringstream ss(path);
    std::string part;
    while (std::getline(ss, part, '/')) {
        const TemplateNode* next = nullptr;
        for (auto& c : node->children)
            if (c.name == part) {
                next = &c;
                break;
            }
        if (!next)
            return nullptr;
        node = next;
    }
    return node == this ? nullptr : node;
}

const TemplateNode::ComponentSpec* TemplateNode::FindComponent(const std::string& type) const {
    for (auto& c : components)
        if (c.type == type)
            return &c;
    return nullptr;
}

std::unique_ptr<Template> Templates::Parse(const std::string& path, const std::string& text,
                                           std::string& error) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        error = "malformed JSON at byte " + std::to_string(e.byte) + ": " + e.what();
        return nullptr;
    }
    try {
        Parser p{path};
        auto t = std::make_unique<Template>();
        t->path = path;
        t->root = p.Node(j);
        if (t->root.name.empty())
            t->root.name = std::filesystem::path(path).filename().string();
        return t;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

const Template* Templates::Load(const std::string& path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end())
        return it->second.get();
    auto file = Resources::FileFor(path, ".json");
    std::error_code ec;
    if (!file || !std::filesystem::is_regular_file(*file, ec))
        return nullptr;
    std::ifstream in(*file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    Loading().insert(path);
    auto t = Parse(path, ss.str(), error);
    Loading().erase(path);
    if (!t) {
        Log::Error("template " + file->string() + ": " + error);
        return nullptr;
    }
    return cache.emplace(path, std::move(t)).first->second.get();
}

GameObject* Templates::Instantiate(const TemplateNode& node, GameObject* parent,
                                   const std::string* name) {
    Engine& e = Engine::Current();
    e.BeginBatch();
    GameObject* go = GameObject::Create(name ? *name : node.name, parent);
    Build(node, go);
    e.EndBatch(go);
    return go;
}

GameObject* Templates::Instantiate(const Template& t, GameObject* parent, const std::string* name) {
    return Instantiate(t.root, parent, name);
}

std::vector<GameObject*> Templates::InstantiateScene(const Template& scene) {
    Engine& e = Engine::Current();
    std::vector<GameObject*> roots;
    e.BeginBatch();
    for (auto& node : scene.root.children) {
        GameObject* go = GameObject::Create(node.name);
        Build(node, go);
        roots.push_back(go);
    }
    e.EndBatch(nullptr);
    if (!e.batching())
        for (GameObject* go : roots)
            e.EndBatchWake(go);
    return roots;
}

void Templates::ClearCache() {
    Cache().clear();
}

} // namespace engine
