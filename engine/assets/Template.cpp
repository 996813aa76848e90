#include "engine/assets/Template.h"

#include "engine/assets/AssetError.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/JsonReader.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateCache.h"
#include "engine/assets/TemplatePrefetch.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace engine {

namespace {

using json = nlohmann::json;

// No number in a template means anything beyond this (the world is a few hundred units across,
// counts and layers are small); the bound keeps every float and int a component reads sound.
constexpr double kNumberLimit = 1e9;
// Bounds position, euler and scale, which Node reads itself; CheckNumbers sees just the values of
// components.
constexpr float kPlacementLimit = 1e9f;

// Node refuses a key outside this list, so a new member has to be added here as well as read
// there.
const std::vector<std::string> kNodeKeys = {"name",     "tag",     "layer",          "active",
                                            "position", "euler",   "scale",          "components",
                                            "children", "include", "componentValues"};

// Never destroyed: at exit the process hands its memory back whole, far quicker than freeing
// every node of every template one by one. ClearCache still empties it.
std::map<std::string, std::unique_ptr<Template>>& Cache() {
    static auto* cache = new std::map<std::string, std::unique_ptr<Template>>();
    return *cache;
}

// Templates being loaded right now, so a chain of includes that comes back is caught.
std::set<std::string>& Loading() {
    static std::set<std::string> loading;
    return loading;
}

// An included template that is broken: its own error, which the includer passes on.
struct IncludeBroken {
    AssetError error;
    std::string pointer; // of the "include" member in the includer
};

// Missing and Broken both come with a null template and a filled error. They are kept apart
// because a missing include is the includer's fault, while a broken one has its own error to pass
// on.
enum class LoadStatus { Loaded, Missing, Broken };

// Declared ahead because loading and parsing call each other: Parser::Included needs this, and its
// definition below runs a Parser.
const Template* LoadTemplate(const std::string& path, AssetError& error, LoadStatus& status);

// The pointer (relative to `v`) of the first number beyond the limit; none when all are sound.
std::optional<std::string> FirstWildNumber(const json& v) {
    if (v.is_number()) {
        const double d = v.get<double>();
        // Negating the range test makes NaN count as beyond the limit too. The empty string
        // returned here points at `v` itself and differs from none, which means that nothing was
        // found.
        if (!(d >= -kNumberLimit && d <= kNumberLimit))
            return std::string();
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i)
            if (auto at = FirstWildNumber(v[i]))
                return JsonPointerChild("", i) + *at;
    } else if (v.is_object()) {
        // The pointer grows from the inside out as the recursion returns: for {"a": [1, 2e9]} the
        // number gives "", the array makes it "/1" and the object "/a/1".
        for (auto& [key, value] : v.items())
            if (auto at = FirstWildNumber(value))
                return JsonPointerChild("", key) + *at;
    }
    return std::nullopt;
}

void CheckNumbers(const json& values, const std::string& pointer) {
    if (auto at = FirstWildNumber(values)) {
        const json* wild = &values.at(json::json_pointer(*at));
        throw JsonValueError(pointer + *at,
                             "expected a number from -1000000000 to 1000000000, found " +
                                 DescribeJsonValue(*wild));
    }
}

// Loads the values into a fresh component of the type, as every copy will: a value the
// component refuses fails the template now rather than a copy in play. A refusal that names
// its place inside the values (an animator state's misspelt key) is pinned there; any other on
// the first key that the component refuses on its own, when there is one.
void CheckLoads(const std::string& type, const json& values, const std::string& pointer) {
    try {
        // The component is thrown away at once; what matters is whether Load throws.
        ComponentRegistry::Create(type)->Load(values);
        return;
    } catch (const JsonValueError& e) {
        throw JsonValueError(pointer + e.pointer(),
                             "component \"" + type + "\" refused its values: " + e.what(),
                             e.atKey());
    } catch (const std::exception& e) {
        std::string at = pointer;
        // Tries the keys one at a time in fresh components to find a culprit. When each loads
        // alone and just the combination fails, `at` stays on the whole component. The message is
        // that of the first, full refusal either way.
        for (auto& [key, value] : values.items()) {
            try {
                ComponentRegistry::Create(type)->Load(json{{key, value}});
            } catch (const std::exception&) {
                at = JsonPointerChild(pointer, key);
                break;
            }
        }
        throw JsonValueError(at, "component \"" + type +
                                     "\" refused its values: " + PlainJsonReason(e.what()));
    }
}

// A type without declared fields passes unchecked here, which leaves CheckLoads to judge its
// values.
void CheckDeclaredKeys(const std::string& type, const json& values, const std::string& pointer) {
    if (const ComponentRegistry::Fields* fields = ComponentRegistry::FieldsOf(type))
        RejectUnknownKeys(values, pointer, fields->keys, "component \"" + type + "\"");
}

// A child by slash path; with `star`, "*" stands for the first child.
const TemplateNode* FindChild(const TemplateNode& node, const std::string& path, bool star) {
    // An empty path never enters the loop and gives `node` itself. Where siblings share a name,
    // the first one wins and the search doesn't go back to try the others.
    const TemplateNode* at = &node;
    std::stringstream ss(path);
    std::string part;
    while (std::getline(ss, part, '/')) {
        const TemplateNode* next = nullptr;
        if (star && part == "*") {
            next = at->children.empty() ? nullptr : &at->children.front();
        } else {
            for (auto& c : at->children)
                if (c.name == part) {
                    next = &c;
                    break;
                }
        }
        if (!next)
            return nullptr;
        at = next;
    }
    return at;
}

void CheckRequiredChildren(const TemplateNode& n, const std::string& pointer) {
    for (auto& c : n.components)
        if (const ComponentRegistry::Fields* fields = ComponentRegistry::FieldsOf(c.type))
            for (const std::string& child : fields->children)
                if (!FindChild(n, child, true))
                    throw JsonValueError(pointer, "component \"" + c.type +
                                                      "\" needs the child \"" + child +
                                                      "\", which this node lacks");
}

// A node's own fields, read from the JSON's typed reads or from a cache: both give the same
// ranges.
constexpr int kHighestLayer = 31;

// Throws at the first thing in a tree that its JSON could not have given (see Templates::Check);
// `checked` holds the value sets already taken, which included pieces share.
void CheckTree(const TemplateNode& n, std::set<const json*>& checked, int depth) {
    if (depth > kJsonDepthLimit || n.layer < 0 || n.layer > kHighestLayer)
        throw JsonValueError("", "a node out of range");
    for (const glm::vec3* v : {&n.position, &n.euler, &n.scale})
        for (int i = 0; i < 3; ++i)
            if (!((*v)[i] >= -kPlacementLimit && (*v)[i] <= kPlacementLimit))
                throw JsonValueError("", "a placement out of range");
    for (const auto& c : n.components) {
        if (!ComponentRegistry::Has(c.type) || !c.values || !c.values->is_object())
            throw JsonValueError("", "a component no JSON gives");
        if (checked.insert(c.values.get()).second) {
            CheckNumbers(*c.values, "");
            CheckDeclaredKeys(c.type, *c.values, "");
            CheckLoads(c.type, *c.values, "");
        }
    }
    CheckRequiredChildren(n, "");
    for (const auto& child : n.children)
        CheckTree(child, checked, depth + 1);
}

struct Parser {
    std::string path;                    // resource path of the template being read
    std::vector<TemplateSource> sources; // of the templates it includes

    TemplateNode Node(json& j, const std::string& pointer) {
        JsonObjectReader r(j, pointer, "a node");
        RejectUnknownKeys(j, pointer, kNodeKeys, "a node");
        TemplateNode n;
        if (const json* inc = r.Find("include")) {
            if (!inc->is_string())
                throw JsonValueError(r.PointerOf("include"),
                                     "expected the path of a template, found " +
                                         DescribeJsonValue(*inc));
            n = Included(inc->get<std::string>(), r.PointerOf("include"));
            if (const json* values = r.Object("componentValues"))
                MergeValues(n, *values, r.PointerOf("componentValues"));
        } else if (r.Find("componentValues")) {
            throw JsonValueError(r.PointerOf("componentValues"),
                                 "componentValues change an included template's components; "
                                 "this node has no \"include\"",
                                 true);
        }
        n.name = r.String("name", n.name);
        n.tag = r.String("tag", n.tag);
        n.layer = r.Int("layer", n.layer, 0, kHighestLayer);
        n.active = r.Bool("active", n.active);
        n.position = r.Vec3("position", n.position, kPlacementLimit);
        n.euler = r.Vec3("euler", n.euler, kPlacementLimit);
        n.scale = r.Vec3("scale", n.scale, kPlacementLimit);
        if (r.Array("components")) {
            json& comps = j["components"];
            for (size_t i = 0; i < comps.size(); ++i)
                n.components.push_back(
                    Component(comps[i], JsonPointerChild(r.PointerOf("components"), i)));
        }
        if (r.Array("children")) {
            json& children = j["children"];
            for (size_t i = 0; i < children.size(); ++i)
                n.children.push_back(
                    Node(children[i], JsonPointerChild(r.PointerOf("children"), i)));
        }
        CheckRequiredChildren(n, pointer);
        return n;
    }

    TemplateNode::ComponentEntry Component(json& c, const std::string& pointer) {
        JsonObjectReader r(c, pointer, "a component");
        const json* type = r.Find("type");
        // A "type" of the wrong kind is pinned on that member; an absent one has no place of its
        // own, so the component is named.
        if (!type || !type->is_string())
            throw JsonValueError(type ? r.PointerOf("type") : pointer,
                                 "a component needs its \"type\", the name of a component type");
        TemplateNode::ComponentEntry entry;
        entry.type = type->get<std::string>();
        if (!ComponentRegistry::Has(entry.type))
            throw JsonValueError(r.PointerOf("type"),
                                 "unknown component type \"" + entry.type + "\"");
        // "type" is not one of the component's values, and the key check below would take it for
        // an unknown key. The `type` pointer dangles from here on, which is why the name was
        // copied first.
        c.erase("type");
        CheckNumbers(c, pointer);
        CheckDeclaredKeys(entry.type, c, pointer);
        CheckLoads(entry.type, c, pointer);
        // Empties this part of the document. Later errors can still be placed, since positions are
        // looked up in the text and not in the JSON.
        entry.values = std::make_shared<const json>(std::move(c));
        return entry;
    }

    TemplateNode Included(const std::string& incPath, const std::string& pointer) {
        // If A includes B and B includes A, loading A puts both paths in the set, and the
        // "include" inside B is refused here instead of recursing without end.
        if (Loading().count(incPath))
            throw JsonValueError(pointer, "the template includes itself through " + incPath);
        AssetError error;
        LoadStatus status = LoadStatus::Loaded;
        const Template* base = LoadTemplate(incPath, error, status);
        if (status == LoadStatus::Missing)
            throw JsonValueError(pointer, "expected the path of a template, but " + error.file +
                                              " is missing");
        if (!base)
            throw IncludeBroken{std::move(error), pointer};
        // The base's sources bring along those of its own includes. Two includes may share a third
        // template, so one already listed is skipped.
        for (const TemplateSource& source : base->sources)
            if (std::find(sources.begin(), sources.end(), source) == sources.end())
                sources.push_back(source);
        // Returns a copy of the tree, which the includer may change; the cached base stays as it
        // was.
        return base->root;
    }

    // Changes components on the included root node only, not on its children. If several there
    // have the same type, each gets the same changes.
    void MergeValues(TemplateNode& n, const json& changes, const std::string& pointer) {
        for (auto& [type, values] : changes.items()) {
            const std::string at = JsonPointerChild(pointer, type);
            if (!values.is_object())
                throw JsonValueError(at, "expected the values of the included component \"" + type +
                                             "\" (an object), found " + DescribeJsonValue(values));
            CheckNumbers(values, at);
            CheckDeclaredKeys(type, values, at);
            bool merged = false;
            for (auto& c : n.components)
                if (c.type == type) {
                    // The included template keeps its own values; this node gets a changed copy.
                    json changed = *c.values;
                    // A merge patch goes into nested objects, replaces arrays whole and removes a
                    // key whose new value is null: {"a": 1, "b": 2} patched with {"a": 5, "b":
                    // null} gives {"a": 5}.
                    changed.merge_patch(values);
                    // The merged result is tried, not just the changes, because a new value may
                    // clash with one that was kept.
                    CheckLoads(type, changed, at);
                    c.values = std::make_shared<const json>(std::move(changed));
                    merged = true;
                }
            if (!merged)
                throw JsonValueError(at, "componentValues names no included component: " + type,
                                     true);
        }
    }
};

// The template read from its document; none with `error` set when something in it is wrong.
std::unique_ptr<Template> ParseDocument(const std::string& path, const std::string& file,
                                        std::string_view text, json& doc, AssetError& error) {
    // Nothing derived from std::exception leaves this function. JsonValueError is one of those, so
    // its handler must stand before the general one or its position would be lost.
    try {
        Parser p{path, {}};
        auto t = std::make_unique<Template>();
        t->path = path;
        t->root = p.Node(doc, "");
        // A root without a name takes the last element of its path: "props/crate" becomes "crate".
        // A root that includes another template already has that one's name and keeps it.
        if (t->root.name.empty())
            t->root.name = std::filesystem::path(path).filename().string();
        t->sources = std::move(p.sources);
        return t;
    } catch (IncludeBroken& broken) {
        // The fault is in the included file; the includer is where it was reached from.
        error = std::move(broken.error);
        // Each level adds its own place while the error travels outward. If A includes B and B
        // includes a broken C, the error is C's and includedFrom lists B's place, then A's.
        const TextPosition at = LocateJsonPointer(text, broken.pointer);
        error.includedFrom.push_back(file + ":" + std::to_string(at.line) + ":" +
                                     std::to_string(at.column));
    } catch (const JsonValueError& e) {
        error = JsonValueAssetError(file, text, e);
    } catch (const std::exception& e) {
        error = AssetError{};
        error.file = file;
        error.message = PlainJsonReason(e.what());
    }
    return nullptr;
}

// Loads, parses and caches a template without logging; `status` says why there is none.
const Template* LoadTemplate(const std::string& path, AssetError& error, LoadStatus& status) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) {
        status = LoadStatus::Loaded;
        return it->second.get();
    }
    const auto file = Resources::FileFor(path, ".json");
    std::error_code ec;
    if (!file || !std::filesystem::exists(*file, ec)) {
        error = AssetError{};
        error.file = file ? file->string() : path;
        error.message = "missing";
        status = LoadStatus::Missing;
        return nullptr;
    }
    auto cached = TemplatePrefetch::Take(path);
    if (!cached)
        cached = TemplateCache::Read(path);
    // A cache that holds what no JSON could give is outside input, not ours: the JSON serves.
    if (cached && !Templates::Check(cached->root))
        cached.reset();
    if (cached) {
        status = LoadStatus::Loaded;
        return cache.emplace(path, std::move(cached)).first->second.get();
    }
    status = LoadStatus::Broken;
    // Taken before the read, so a write after it shows as a changed stamp.
    const FileStamp stamp = SettledStampOf(*file);
    auto asset = ReadJsonAsset(file->string(), error);
    if (!asset)
        return nullptr;
    Loading().insert(path);
    struct Done {
        const std::string& path;
        ~Done() { Loading().erase(path); }
    } done{path};
    auto t = ParseDocument(path, file->string(), asset->text, asset->value, error);
    if (!t)
        return nullptr;
    t->sources.insert(t->sources.begin(), TemplateSource{path, HashBytes(asset->text), stamp});
    TemplateCache::Write(*t);
    status = LoadStatus::Loaded;
    return cache.emplace(path, std::move(t)).first->second.get();
}

void Build(const TemplateNode& n, GameObject* go) {
    go->tag = n.tag;
    go->layer = n.layer;
    go->transform().SetLocalPosition(n.position);
    go->transform().SetLocalEulerAngles(n.euler);
    go->transform().SetLocalScale(n.scale);
    go->Reserve(n.children.size(), n.components.size());
    for (auto& entry : n.components) {
        if (!entry.make)
            entry.make = ComponentRegistry::FactoryOf(entry.type);
        auto c = entry.make ? (*entry.make)() : nullptr;
        if (!c)
            continue; // checked at parse time; a registry change in between is not ours to fix
        c->LoadShared(entry.values);
        go->AddComponent(std::move(c));
    }
    for (auto& child : n.children)
        Build(child, GameObject::Create(child.name, go));
    if (!n.active)
        go->SetActive(false);
}

} // namespace

const std::shared_ptr<const json>& TemplateNode::NoValues() {
    static const auto none = std::make_shared<const json>(json::object());
    return none;
}

// An empty path leads back to this node, which is not a child, so it gives null. Here "*" is an
// ordinary name.
const TemplateNode* TemplateNode::Find(const std::string& path) const {
    const TemplateNode* node = FindChild(*this, path, false);
    return node == this ? nullptr : node;
}

// Gives the first component of the type on this node; children are not searched.
const TemplateNode::ComponentEntry* TemplateNode::FindComponent(const std::string& type) const {
    for (auto& c : components)
        if (c.type == type)
            return &c;
    return nullptr;
}

// The result belongs to the caller and is not cached, though templates it includes are. `path`
// also stands for the file name in errors, and `error` is left untouched on success.
std::unique_ptr<Template> Templates::Parse(const std::string& path, const std::string& text,
                                           std::string& error) {
    AssetError e;
    auto doc = ParseJsonAsset(text, path, e);
    auto t = doc ? ParseDocument(path, path, text, *doc, e) : nullptr;
    if (!t)
        error = e.Text();
    return t;
}

const Template* Templates::Load(const std::string& path) {
    AssetError error;
    LoadStatus status = LoadStatus::Loaded;
    const Template* t = LoadTemplate(path, error, status);
    if (status == LoadStatus::Broken)
        AssetErrors::Report(error);
    else if (status == LoadStatus::Missing)
        AssetErrors::Remember(error); // the caller logs the miss in its own words
    return t;
}

// The batch spans the whole tree, from creating the root to its last descendant. A null `name`
// takes the node's own; an empty string is used as given.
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

bool Templates::Check(const TemplateNode& root) {
    try {
        std::set<const json*> checked;
        CheckTree(root, checked, 0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The scene's root node is just a container: its own components and placement are not built, and
// its children become objects without a parent.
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
    // With several roots there is no single object to hand to EndBatch, so each is woken here,
    // after all of them have been built. While an outer batch is still open this is skipped.
    if (!e.batching())
        for (GameObject* go : roots)
            e.EndBatchWake(go);
    return roots;
}

// Destroys the cached templates, so pointers that Load gave out must not be used after this.
void Templates::ClearCache() {
    TemplatePrefetch::Stop();
    Cache().clear();
}

} // namespace engine
