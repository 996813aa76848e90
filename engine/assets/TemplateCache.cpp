#include "engine/assets/TemplateCache.h"

#include "engine/assets/AssetFiles.h"
#include "engine/assets/CacheFile.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/JsonReader.h"
#include "engine/assets/Resources.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

using json = nlohmann::json;

constexpr char kMagic[8] = {'B', 'T', 'B', 'T', 'P', 'L', 'v', '5'};
// A template's cache holds its JSON's values and little more; a file far beyond what the
// largest JSON a template may be could give is not a cache of one.
constexpr size_t kTemplateCacheLimit = 4 * kAssetFileLimit;

class Writer {
public:
    void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    template <class T> void Raw(T v) {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        out_.append(bytes, sizeof(T));
    }
    void Str(std::string_view s) {
        Raw<uint32_t>(static_cast<uint32_t>(s.size()));
        out_.append(s);
    }
    void Value(const json& v) {
        switch (v.type()) {
        case json::value_t::null:
            U8(0);
            break;
        case json::value_t::boolean:
            U8(v.get<bool>() ? 2 : 1);
            break;
        case json::value_t::number_integer:
            U8(3);
            Raw<int64_t>(v.get<int64_t>());
            break;
        case json::value_t::number_unsigned:
            U8(4);
            Raw<uint64_t>(v.get<uint64_t>());
            break;
        case json::value_t::number_float:
            U8(5);
            Raw<double>(v.get<double>());
            break;
        case json::value_t::string:
            U8(6);
            Str(v.get_ref<const std::string&>());
            break;
        case json::value_t::array:
            U8(7);
            Raw<uint32_t>(static_cast<uint32_t>(v.size()));
            for (auto& e : v)
                Value(e);
            break;
        case json::value_t::object:
            U8(8);
            Raw<uint32_t>(static_cast<uint32_t>(v.size()));
            for (auto& [key, e] : v.items()) {
                Str(key);
                Value(e);
            }
            break;
        default: // binary and discarded values never come out of the JSON reader
            U8(0);
            break;
        }
    }
    void Vec3(const glm::vec3& v) {
        for (int i = 0; i < 3; ++i)
            Raw<float>(v[i]);
    }
    void Stamp(const FileStamp& s) {
        Raw<uint64_t>(s.size);
        Raw<int64_t>(s.modifiedNs);
        Raw<int64_t>(s.changedNs);
        Raw<uint64_t>(s.inode);
    }
    // Components name their type and their values by their places in the file's tables.
    void Node(const TemplateNode& n, class TypeTable& types, class ValueTable& values);
    std::string& bytes() { return out_; }

private:
    std::string out_;
};

// Every component type the template uses once, in the order first met: a start-up looks each
// up once, not once for every component of it.
class TypeTable {
public:
    uint32_t Add(const std::string& type) {
        const auto [at, fresh] = index_.emplace(type, static_cast<uint32_t>(names_.size()));
        if (fresh)
            names_.push_back(type);
        return at->second;
    }
    const std::vector<std::string>& names() const { return names_; }

private:
    std::unordered_map<std::string, uint32_t> index_;
    std::vector<std::string> names_;
};

// Every distinct set of component values once, in the order first met: a template that includes
// the same piece many times keeps its values once, and a start-up builds them once.
class ValueTable {
public:
    uint32_t Add(const std::shared_ptr<const json>& values) {
        if (auto known = byCopy_.find(values.get()); known != byCopy_.end())
            return known->second;
        Writer one;
        one.Value(*values);
        const auto [at, fresh] =
            byBytes_.emplace(std::move(one.bytes()), static_cast<uint32_t>(byBytes_.size()));
        if (fresh)
            table_ += at->first;
        byCopy_.emplace(values.get(), at->second);
        return at->second;
    }
    uint32_t size() const { return static_cast<uint32_t>(byBytes_.size()); }
    const std::string& bytes() const { return table_; }

private:
    std::unordered_map<std::string, uint32_t> byBytes_;
    std::unordered_map<const json*, uint32_t> byCopy_;
    std::string table_;
};

void Writer::Node(const TemplateNode& n, TypeTable& types, ValueTable& values) {
    Str(n.name);
    Str(n.tag);
    Raw<int32_t>(n.layer);
    U8(n.active ? 1 : 0);
    Vec3(n.position);
    Vec3(n.euler);
    Vec3(n.scale);
    Raw<uint32_t>(static_cast<uint32_t>(n.components.size()));
    for (auto& c : n.components) {
        Raw<uint32_t>(types.Add(c.type));
        Raw<uint32_t>(values.Add(c.values));
    }
    Raw<uint32_t>(static_cast<uint32_t>(n.children.size()));
    for (auto& child : n.children)
        Node(child, types, values);
}

// Reads what Writer wrote; any count, length or tag that does not fit the bytes left fails the
// whole read (no exceptions: the caller only learns "not a cache").
class Reader {
public:
    explicit Reader(std::string_view bytes) : in_(bytes) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == in_.size(); }

    uint8_t U8() {
        if (!Need(1))
            return 0;
        return static_cast<uint8_t>(in_[at_++]);
    }
    template <class T> T Raw() {
        T v{};
        if (!Need(sizeof(T)))
            return v;
        std::memcpy(&v, in_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return v;
    }
    std::string Str() {
        const uint32_t n = Raw<uint32_t>();
        if (!Need(n))
            return {};
        std::string s(in_.substr(at_, n));
        at_ += n;
        return s;
    }
    // Into a string that may already hold it (most nodes keep the default tag).
    void StrInto(std::string& out) {
        const uint32_t n = Raw<uint32_t>();
        if (!Need(n))
            return;
        const std::string_view s = in_.substr(at_, n);
        if (out != s)
            out.assign(s);
        at_ += n;
    }
    // A count of things that each take at least `least` bytes.
    uint32_t Count(size_t least) {
        const uint32_t n = Raw<uint32_t>();
        if (ok_ && n > (in_.size() - at_) / least)
            ok_ = false;
        return ok_ ? n : 0;
    }
    json Value(int depth) {
        if (depth > kJsonDepthLimit) {
            ok_ = false;
            return nullptr;
        }
        switch (U8()) {
        case 0:
            return nullptr;
        case 1:
            return false;
        case 2:
            return true;
        case 3:
            return Raw<int64_t>();
        case 4:
            return Raw<uint64_t>();
        case 5:
            return Raw<double>();
        case 6:
            return Str();
        case 7: {
            json a = json::array();
            for (uint32_t i = Count(1); ok_ && i > 0; --i)
                a.push_back(Value(depth + 1));
            return a;
        }
        case 8: {
            json o = json::object();
            for (uint32_t i = Count(5); ok_ && i > 0; --i) {
                std::string key = Str();
                o[key] = Value(depth + 1);
            }
            return o;
        }
        default:
            ok_ = false;
            return nullptr;
        }
    }
    glm::vec3 Vec3() {
        glm::vec3 v;
        for (int i = 0; i < 3; ++i)
            v[i] = Raw<float>();
        return v;
    }
    FileStamp Stamp() {
        FileStamp s;
        s.size = Raw<uint64_t>();
        s.modifiedNs = Raw<int64_t>();
        s.changedNs = Raw<int64_t>();
        s.inode = Raw<uint64_t>();
        return s;
    }
    // The template's component types, each looked up once; a type no longer registered makes
    // the cache useless (the JSON then says what is wrong).
    void Types() {
        for (uint32_t i = Count(4); ok_ && i > 0; --i) {
            types_.push_back(Str());
            makers_.push_back(ComponentRegistry::FactoryOf(types_.back()));
            if (!makers_.back())
                ok_ = false;
        }
    }
    void Values() {
        for (uint32_t i = Count(1); ok_ && i > 0; --i)
            values_.push_back(std::make_shared<const json>(Value(0)));
    }
    TemplateNode Node(int depth) {
        TemplateNode n;
        if (depth > kJsonDepthLimit) {
            ok_ = false;
            return n;
        }
        StrInto(n.name);
        StrInto(n.tag);
        n.layer = Raw<int32_t>();
        n.active = U8() != 0;
        n.position = Vec3();
        n.euler = Vec3();
        n.scale = Vec3();
        const uint32_t components = Count(8);
        n.components.reserve(components);
        for (uint32_t i = components; ok_ && i > 0; --i) {
            TemplateNode::ComponentEntry c;
            const uint32_t type = Raw<uint32_t>();
            const uint32_t value = Raw<uint32_t>();
            if (type >= types_.size() || value >= values_.size()) {
                ok_ = false;
                break;
            }
            c.type = types_[type];
            c.make = makers_[type];
            c.values = values_[value];
            n.components.push_back(std::move(c));
        }
        // The smallest node: two empty names, layer, flag, nine floats and two counts.
        const uint32_t children = Count(50);
        n.children.reserve(children);
        for (uint32_t i = children; ok_ && i > 0; --i)
            n.children.push_back(Node(depth + 1));
        return n;
    }

private:
    bool Need(size_t n) {
        if (ok_ && n > in_.size() - at_)
            ok_ = false;
        return ok_;
    }

    std::string_view in_;
    size_t at_ = 0;
    bool ok_ = true;
    std::vector<std::string> types_;
    std::vector<const ComponentRegistry::Factory*> makers_;
    std::vector<std::shared_ptr<const json>> values_;
};

} // namespace

uint64_t HashBytes(std::string_view bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string TemplateCache::Encode(const Template& t) {
    Writer body;
    body.Raw<uint64_t>(ProgramStamp());
    body.Raw<uint64_t>(ComponentRegistry::Fingerprint());
    body.Str(t.path);
    body.Raw<uint32_t>(static_cast<uint32_t>(t.sources.size()));
    for (auto& s : t.sources) {
        body.Str(s.path);
        body.Raw<uint64_t>(s.hash);
        body.Stamp(s.stamp);
    }
    Writer tree;
    TypeTable types;
    ValueTable values;
    tree.Node(t.root, types, values);
    body.Raw<uint32_t>(static_cast<uint32_t>(types.names().size()));
    for (const std::string& type : types.names())
        body.Str(type);
    body.Raw<uint32_t>(values.size());
    body.bytes() += values.bytes();
    body.bytes() += tree.bytes();
    return SealCache(std::string_view(kMagic, sizeof kMagic), body.bytes());
}

std::unique_ptr<Template> TemplateCache::Decode(std::string_view bytes, const std::string& path) {
    const auto body = UnsealCache(bytes, std::string_view(kMagic, sizeof kMagic));
    if (!body)
        return nullptr;
    Reader r(*body);
    if (r.Raw<uint64_t>() != ProgramStamp() ||
        r.Raw<uint64_t>() != ComponentRegistry::Fingerprint() || r.Str() != path || !r.ok())
        return nullptr;
    auto t = std::make_unique<Template>();
    t->path = path;
    for (uint32_t i = r.Count(44); r.ok() && i > 0; --i) {
        TemplateSource s;
        s.path = r.Str();
        s.hash = r.Raw<uint64_t>();
        s.stamp = r.Stamp();
        t->sources.push_back(std::move(s));
    }
    r.Types();
    r.Values();
    t->root = r.Node(0);
    if (!r.ok() || !r.atEnd() || t->sources.empty() || t->sources.front().path != path)
        return nullptr;
    return t;
}

std::unique_ptr<Template> TemplateCache::Read(const std::string& path) {
    const auto file = Resources::FileFor(path, ".cache");
    if (!file)
        return nullptr;
    const auto bytes = ReadWholeFile(*file, kTemplateCacheLimit);
    if (!bytes)
        return nullptr;
    auto t = Decode(*bytes, path);
    if (!t)
        return nullptr;
    // Every file it was read from must still hold what it held then: a file whose stamp is
    // unchanged does; any other is read and compared by its hash.
    bool restamped = false;
    for (TemplateSource& s : t->sources) {
        const auto json = Resources::FileFor(s.path, ".json");
        if (!json)
            return nullptr;
        if (s.stamp.known() && StampOf(*json) == s.stamp)
            continue;
        const FileStamp now = SettledStampOf(*json); // before the read, as when it was parsed
        const auto text = ReadWholeFile(*json, kAssetFileLimit);
        if (!text || HashBytes(*text) != s.hash)
            return nullptr;
        if (now.known()) {
            s.stamp = now;
            restamped = true;
        }
    }
    // The same bytes under a new stamp (a fresh checkout, a copy, a file that has settled since):
    // the cache learns the stamp so the next start-up need not read the file.
    if (restamped)
        Write(*t);
    return t;
}

void TemplateCache::Write(const Template& t) {
    const auto file = Resources::FileFor(t.path, ".cache");
    if (!file || t.sources.empty())
        return;
    ReplaceFile(*file, Encode(t));
}

} // namespace engine
