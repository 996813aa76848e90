#include "game/core/LocalSave.h"

#include "engine/log/Log.h"

#include <algorithm>
#include <memory>

namespace game {

namespace {
engine::PrefStore* g_store = nullptr;
std::unique_ptr<engine::PrefStore> g_runOnly; // stands in while no store is set
} // namespace

static_assert(sizeof(int) == sizeof(std::int32_t), "stored integers are 32-bit");

void LocalSave::SetStore(engine::PrefStore* store) {
    g_store = store;
    g_runOnly.reset();
}

engine::PrefStore& LocalSave::Store() {
    if (g_store)
        return *g_store;
    if (!g_runOnly) {
        engine::Log::Warning("no preference store is open: progress is kept for this run only");
        g_runOnly = engine::PrefStore::InMemory();
    }
    return *g_runOnly;
}

int LocalSave::GetInt(std::string_view key, int defaultValue) {
    return Store().GetInt(key, defaultValue);
}

void LocalSave::SetInt(std::string_view key, int value) {
    Store().SetInt(key, value);
}

float LocalSave::GetFloat(std::string_view key, float defaultValue) {
    return Store().GetFloat(key, defaultValue);
}

void LocalSave::SetFloat(std::string_view key, float value) {
    Store().SetFloat(key, value);
}

std::string LocalSave::GetString(std::string_view key, const std::string& defaultValue) {
    return Store().GetString(key, defaultValue);
}

void LocalSave::SetString(std::string_view key, const std::string& value) {
    Store().SetString(key, value);
}

bool LocalSave::GetBool(std::string_view key, bool defaultValue) {
    return Store().GetInt(key, defaultValue ? 1 : 0) == 1;
}

void LocalSave::SetBool(std::string_view key, bool value) {
    Store().SetInt(key, value ? 1 : 0);
}

namespace {

void WarnOutOfRange(std::string_view key, int stored, int lo, int hi, int used) {
    engine::Log::Warning("stored \"" + std::string(key) + "\" " + std::to_string(stored) +
                         " is outside " + std::to_string(lo) + ".." + std::to_string(hi) +
                         ", using " + std::to_string(used));
}

} // namespace

int LocalSave::GetLevel(std::string_view key, int minLevel, int maxLevel, int defaultValue) {
    const int stored = GetInt(key, defaultValue);
    const int used = std::clamp(stored, minLevel, std::max(minLevel, maxLevel));
    if (used != stored)
        WarnOutOfRange(key, stored, minLevel, maxLevel, used);
    return used;
}

int LocalSave::GetOwed(std::string_view key, int price) {
    price = std::max(price, 0);
    const int stored = GetInt(key, price);
    if (stored >= 0 && stored <= price)
        return stored;
    WarnOutOfRange(key, stored, 0, price, price);
    return price;
}

int LocalSave::GetCount(std::string_view key, int maxValue, int defaultValue) {
    return GetLevel(key, 0, maxValue, defaultValue);
}

bool LocalSave::HasKey(std::string_view key) {
    return Store().HasKey(key);
}

void LocalSave::DeleteAll() {
    Store().DeleteAll();
}

std::string LocalSave::NumberedKey(std::string_view prefix, int n) {
    std::string key(prefix);
    key += std::to_string(n);
    return key;
}

} // namespace game
