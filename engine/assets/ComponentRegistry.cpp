#include "engine/assets/ComponentRegistry.h"

#include <map>
#include <optional>

namespace engine {

namespace {
struct Entry {
    ComponentRegistry::Factory make;
    std::optional<ComponentRegistry::Fields> fields;
};
std::map<std::string, Entry, std::less<>>& Table() {
    static std::map<std::string, Entry, std::less<>> table;
    return table;
}
} // namespace

void ComponentRegistry::Register(const std::string& type, Factory make) {
    Table()[type] = Entry{std::move(make), std::nullopt};
}

void ComponentRegistry::Register(const std::string& type, Factory make, Fields fields) {
    Table()[type] = Entry{std::move(make), std::move(fields)};
}

bool ComponentRegistry::Has(const std::string& type) {
    return Table().count(type) > 0;
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& type) {
    auto it = Table().find(type);
    return it == Table().end() ? nullptr : it->second.make();
}

const ComponentRegistry::Fields* ComponentRegistry::FieldsOf(const std::string& type) {
    auto it = Table().find(type);
    return it == Table().end() || !it->second.fields ? nullptr : &*it->second.fields;
}

std::vector<std::string> ComponentRegistry::Types() {
    std::vector<std::string> out;
    for (auto& [k, v] : Table())
        out.push_back(k);
    return out;
}

} // namespace engine
