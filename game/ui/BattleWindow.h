#pragma once

#include "game/core/BroadcastCallBack.h"
#include "game/ui/WindowMgr.h"

#include <array>
#include <string>
#include <vector>

namespace engine {
class EventTrigger;
class Text;
struct PointerEventData;
} // namespace engine

namespace game {

// The gameplay HUD, open for the whole of play: the joystick area, the resource counters (gold,
// cocoa carried, chocolate of each kind carried), the tips and the hiring panel.
class BattleWindow : public BaseWindow, public BaseWindowWrapper<BattleWindow> {
public:
    engine::EventTrigger* imgCtrl = nullptr;
    engine::GameObject* MouseControl = nullptr;
    engine::GameObject* In = nullptr;
    engine::GameObject* Out = nullptr;
    engine::GameObject* SourceRoot = nullptr;
    std::vector<engine::GameObject*> SourceObj;
    std::vector<engine::Text*> SourceTxt;
    std::vector<int> SourceNum;
    int i = 0;
    std::array<engine::GameObject*, 2> tip{nullptr, nullptr};
    std::array<std::string, 2> objName{"TipBG", "TipBG_Shelf"};
    // Farmer slots the garden has granted on the hiring panel.
    int LockFarmerNum = 0;
    // Porter slots the factory has granted, one per unlocked line; kept under "LOCKPORTERNUM".
    static constexpr const char* LOCKPORTERNUM = "LOCKPORTERNUM";
    int m_LockPorterNum = 0;

    void InitCtrl() override;
    void OnPreOpen() override;
    void InitMsg() override;
    void ClearMsg() override;
    void Dump(nlohmann::json& out) const override;

    void OnPointDown(engine::PointerEventData& e);
    void OnDrag(engine::PointerEventData& e);
    void OnPointUp(engine::PointerEventData& e);
    void ChangeGold(MsgPayload payload);
    void ChangeChocoaCarry(MsgPayload payload);
    void ChangeChocolateNum(MsgPayload payload);
    // Refreshes the counters; every 11th refresh, from the first, asks for an interstitial.
    void ResetUI();
    // Redraws the hiring panel's farmer slots; nothing to draw while the panel is absent.
    void ReSetEmployUI();
    int LockPorterNum() const { return m_LockPorterNum; }
    void SetLockPorterNum(int value);
    // Shows tip `bh` (0: the gold does not cover a price, 1: the shelf for a chocolate kind is
    // not bought yet) unless that tip is still showing; it removes itself after its own time.
    void TipAc(int bh);
};

} // namespace game
