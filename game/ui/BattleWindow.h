#pragma once

#include "game/core/BroadcastCallBack.h"
#include "game/ui/WindowMgr.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Button;
class EventTrigger;
class Text;
struct PointerEventData;
} // namespace engine

namespace game {

class EmployControl;
class EmployFarmerControl;
class EmployPorterControl;
class EmploySellerControl;

// The parts of one slot on the hiring panel, as the panel finds them in the slot's node.
struct EmploySlotView {
    engine::GameObject* slot = nullptr;
    engine::GameObject* Lock = nullptr;    // "locked": covers the slot until it is unlocked
    engine::GameObject* select = nullptr;  // first child: the frame
    engine::GameObject* select2 = nullptr; // the highlight shown when the slot is tapped
    engine::Button* selectBtn = nullptr;   // second child: tapping it highlights the slot
    engine::Button* employ = nullptr;      // "bar/Btn/EmployBtn " (the name ends in a blank)
    engine::Text* employ_num = nullptr;
    engine::Button* uplv = nullptr; // "bar/Btn/UpgradeBtn"
    engine::Text* uplv_num = nullptr;
    engine::Text* uplv_lv = nullptr;
    engine::GameObject* Max = nullptr;  // "bar/Btn/LevelMax"
    engine::Text* efficiency = nullptr; // "bar/efficiency"
    // The frame of the slot's last purchase: a second tap in that frame lands on a button the
    // player has not seen yet (the upgrade button where hire just was), and buys nothing.
    int64_t boughtFrame = -1;
};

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

    // The hiring panel: three pages (farmers, porters, sellers) of slots, each hiring one worker
    // and raising its level for gold.
    static constexpr const char* LOCKPORTERNUM = "LOCKPORTERNUM";
    static constexpr const char* LOCKSELLERNUM = "LOCKSELLERNUM";
    static constexpr int FarmerPage = 0;
    static constexpr int PorterPage = 1;
    static constexpr int SellerPage = 2;
    engine::Button* WorkerBtn = nullptr;
    engine::GameObject* WorkerStatus = nullptr;
    engine::Button* WorkerStatusClose = nullptr;
    std::vector<engine::Button*> btnPage;
    std::vector<engine::GameObject*> UnSelect;
    std::vector<engine::GameObject*> Select;
    std::vector<engine::GameObject*> ListPage;
    // The notice after a damaged save was restored, while it shows.
    engine::GameObject* saveNotice = nullptr;
    // Farmer slots the garden has granted; rebuilt from the garden at every start.
    int LockFarmerNum = 0;
    int m_LockPorterNum = 0;
    int m_LockSellerNum = 0;
    std::vector<std::unique_ptr<EmployFarmerControl>> employFarmerControls;
    std::vector<std::unique_ptr<EmployPorterControl>> employPorterControls;
    std::vector<std::unique_ptr<EmploySellerControl>> employSellerControls;
    std::vector<EmploySlotView> por_farmer;
    std::vector<EmploySlotView> por_worker;
    std::vector<EmploySlotView> por_seller;

    BattleWindow();
    ~BattleWindow() override;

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
    // Redraws every slot of the hiring panel from its station: hire or upgrade button with the
    // price, level, efficiency or the level-cap marker, and the lock covers.
    void ReSetEmployUI();
    int LockPorterNum() const { return m_LockPorterNum; }
    void SetLockPorterNum(int value);
    int LockSellerNum() const { return m_LockSellerNum; }
    void SetLockSellerNum(int value);
    // Slots open on `page` (0 farmers, 1 porters, 2 sellers).
    int UnlockedSlots(int page) const;
    bool IsEmployOpen() const;
    // The panel's buttons, as a tap on them runs them.
    void OnWorkerBtn();
    void OnWorkerStatusClose();
    void OnPageBtn(int page);
    void OnSlotSelect(int page, int slot);
    void OnEmployBtn(int page, int slot);
    void OnUpgradeBtn(int page, int slot);
    EmployControl* Station(int page, int slot) const;
    const std::vector<EmploySlotView>& SlotViews(int page) const;
    // Shows tip `bh` (0: the gold does not cover a price, 1: the shelf for a chocolate kind is
    // not bought yet) unless that tip is still showing; it removes itself after its own time.
    void TipAc(int bh);
    // Shows the save notice for a few seconds: what a repaired store restored, and from when.
    void ShowSaveNotice(const std::string& text);

private:
    void InitEmployUI();
    void InitEmployMsg();
    void ClearEmployMsg();
    void AddEmploySlot(int page, engine::GameObject* slot);
    void ReSetEmploySlot(const EmploySlotView& view, const EmployControl& station);
    // Whether slot `slot` of `page` takes a purchase now: open, and not bought this frame.
    bool CanBuyAt(int page, int slot) const;
    void MarkBought(int page, int slot);
    void DumpEmploy(nlohmann::json& out) const;
    // Takes the price of a hire or an upgrade from the wallet; false, with the tip, when the
    // gold does not cover it.
    bool PayForWorker(int page, int price);
};

} // namespace game
