/*
 * Holds one process-wide table from type name to factory and declared fields, built on first use
 * so that it exists whenever a registration runs. Lookups hand out pointers into the table, and
 * Register drops the cached fingerprint that Fingerprint works out again on demand. No lock guards
 * either, so registration must not overlap other calls.
 */
#include "engine/assets/ComponentRegistry.h"

#include "engine/assets/TemplateCache.h"

#include <map>
#include <optional>

namespace engine {

namespace {
struct Entry {
    ComponentRegistry::Factory make;
    ComponentRegistry::Fields fields;
};
std::map<std::string, Entry, std::less<>>& Table() {
    static std::map<std::string, Entry, std::less<>> table;
    return table;
}
// The fingerprint of the table as it stands; none once a registration changed it.
std::optional<uint64_t>& KnownFingerprint() {
    static std::optional<uint64_t> known;
    return known;
}
} // namespace

void ComponentRegistry::Register(const std::string& type, Factory make, Fields fields) {
    // Registering a name again assigns into the existing map node, so pointers from FactoryOf and
    // FieldsOf keep their address but see the new contents.
    Table()[type] = Entry{std::move(make), std::move(fields)};
    KnownFingerprint().reset();
}

bool ComponentRegistry::Has(const std::string& type) {
    return Table().count(type) > 0;
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& type) {
    auto it = Table().find(type);
    return it == Table().end() ? nullptr : it->second.make();
}

const ComponentRegistry::Factory* ComponentRegistry::FactoryOf(const std::string& type) {
    auto it = Table().find(type);
    return it == Table().end() ? nullptr : &it->second.make;
}

const ComponentRegistry::Fields* ComponentRegistry::FieldsOf(const std::string& type) {
    auto it = Table().find(type);
    return it == Table().end() ? nullptr : &it->second.fields;
}

std::vector<std::string> ComponentRegistry::Types() {
    std::vector<std::string> out;
    for (auto& [k, v] : Table())
        out.push_back(k);
    return out;
}

uint64_t ComponentRegistry::Fingerprint() {
    if (KnownFingerprint())
        return *KnownFingerprint();
    // Every name ends with a byte no name holds, so ("ab", "c") and ("a", "bc") differ.
    std::string all;
    // Type "A" with key "b" ends in \x03 and with child "b" in \x04, so the two hash differently.
    // The map's sorted order makes registration order irrelevant, but the order within a key list
    // counts.
    for (auto& [type, entry] : Table()) {
        all.append(type).push_back('\x01');
        for (auto& key : entry.fields.keys)
            all.append(key).push_back('\x03');
        for (auto& child : entry.fields.children)
            all.append(child).push_back('\x04');
    }
    KnownFingerprint() = HashBytes(all);
    return *KnownFingerprint();
}

} // namespace engine
