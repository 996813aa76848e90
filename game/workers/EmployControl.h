#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace game {

// One slot of the hiring panel: the level of the worker it hires (0 until hired), the price of
// its next step, and the worker itself. The farmer, porter and seller slots are this one
// mechanism configured by their `Settings`; the panel takes the gold, the slot never does.
class EmployControl {
public:
    struct Settings {
        const char* levelKeyPrefix;
        const char* priceKeyPrefix;
        std::vector<int> LvMoney; // price of the step from level L is LvMoney[L] x (slot + 1)
        int LvMax;
        const char* folder; // pool folder and template of the worker
        const char* templateName;
    };

    int bh = 0;
    std::string levelKey;
    std::string priceKey;
    std::vector<int> LvMoney;
    int LvMax = 0;

    EmployControl(const EmployControl&) = delete;
    EmployControl& operator=(const EmployControl&) = delete;
    virtual ~EmployControl() = default;

    int EmployLv() const { return m_EmployLv; }
    int EmployMoney() const { return m_EmployMoney; }
    // Hires (1) or raises the level (current + 1). A value outside 1..LvMax, or the level the
    // slot already has, changes nothing: hiring twice must not make a second worker.
    void SetEmployLv(int value);
    void SetEmployMoney(int value);
    bool IsMax() const { return m_EmployLv >= LvMax; }
    // What a worker of `level` does, as the panel shows it: the figure its level really sets
    // (pods a blow, pieces carried, the counter's pace), so a player sees what a step buys.
    virtual std::string EffectText(int level) const = 0;
    // The price of the step from `level` for this slot.
    int PriceOf(int level) const;
    engine::GameObject* Worker() const { return worker_; }
    // Moves the camera to the worker for a while, when there is one.
    void CameraMoveToOther();
    virtual void Dump(nlohmann::json& out) const;

protected:
    EmployControl(Settings settings, int _bh);
    // Reads the stored level and price and, for a worker hired before a restart, re-creates it.
    // Called by the concrete slot's constructor, once its own parts exist.
    void Restore();
    // Takes the worker from the pool, placed; none when its template is missing.
    virtual engine::GameObject* CreateWorker();
    // Gives a worker just created (or re-created after a restart) the slot's level.
    virtual void SetUpWorker(int level) = 0;
    // Applies a raised level to the existing worker.
    virtual void ApplyUpgrade(int level) = 0;

    Settings settings_;
    int m_EmployLv = 0;
    int m_EmployMoney = 0;
    engine::GameObject* worker_ = nullptr;

private:
    void SpawnWorker(int level);
};

} // namespace game
