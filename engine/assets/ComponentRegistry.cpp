#include "engine/assets/ComponentRegistry.h"

#include <algorithm>
#include <map>

namespace engine {

namespace {
std::map<std::string, ComponentRegistry::Factory>& Table() {
    static std::map<std::string, ComponentRegistry::Factory> table;
    return table;
}
} // namespace

void ComponentRegistry::Register(const std::string& type, Factory make) {
    Table()[type] = std::move(make);
}

bool ComponentRegistry::Has(const std::string& type) {
    return Table().count(type) > 0;
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& type) {
    auto it = Table().find(type);
    return it == Table().end() ? nullptr : it->second();
}

std::vector<std::string> ComponentRegistry::Types() {
    std::vector<std::string> out;
    for (auto& [k, v] : Table())
        out.push_back(k);
    return out;
}

} // namespace engine
