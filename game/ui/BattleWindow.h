#pragma once

#include "game/core/BroadcastCallBack.h"
#include "game/currency/GoldLedger.h"
#include "game/ui/WindowMgr.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Button;
class EventTrigger;
class Graphic;
class Text;
struct PointerEventData;
} // namespace engine

namespace game {

class EmployControl;
class EmployFarmerControl;
class EmployPorterControl;
class EmploySellerControl;

// How a buy button on the hiring panel looks: in its own colours while the gold covers its
// price, greyed (a grey fill, dimmer writing) while it does not. It still takes a tap then, which
// tells the player the gold is short.
struct BuyButtonLook {
    // The button's fill first, then what is written and drawn on it, each with its own colour.
    std::vector<std::pair<engine::Graphic*, glm::vec4>> parts;

    // Keeps the colours of `button` and of what lies on it, leaving out `except` (the level text
    // that hangs beside the upgrade button).
    void Capture(engine::Button* button, const engine::Graphic* except = nullptr);
    void SetBright(bool on);
};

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
    BuyButtonLook employLook;
    BuyButtonLook uplvLook;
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
    // Where the template stands its counters, top first: the counters shown take these places in
    // order, so a hidden one leaves no gap.
    std::vector<glm::vec3> sourceSlots;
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
    // "WorkerBtn/badge": shown while the gold covers a hire or a level-up on an open slot.
    engine::GameObject* workerBadge = nullptr;
    std::vector<engine::Button*> btnPage;
    std::vector<engine::GameObject*> UnSelect;
    std::vector<engine::GameObject*> Select;
    std::vector<engine::GameObject*> ListPage;
    // The top bar's pause and gear (settings) buttons.
    engine::Button* PauseBtn = nullptr;
    engine::Button* SettingsBtn = nullptr;
    // Gold the wallet holds that the counter does not show yet: coins still on their way to it.
    int goldInFlight = 0;
    // The notice after a damaged save was restored, while it shows.
    engine::GameObject* saveNotice = nullptr;
    // Whether the store's last commit failed, as the HUD last told the player (the save notice
    // then says so until saving works again).
    bool savingFails = false;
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

    // Tells the player when saving stops and when it works again.
    void Update() override;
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
    // The gold counter leaves out `gold` until it lands (it is no refresh of the counters).
    void SetGoldInFlight(int gold);
    // Redraws every slot of the hiring panel from its station: hire or upgrade button with the
    // price, level, efficiency or the level-cap marker, and the lock covers.
    void ReSetEmployUI();
    // Greys the buy buttons the gold does not cover and brightens the others, and shows the
    // Workers button's badge while any open slot's next step is within reach.
    void ReSetEmployAffordable();
    // Whether the gold covers the next step (hire or level-up) of slot `slot` of `page`, and the
    // slot is open to take it.
    bool AffordableAt(int page, int slot) const;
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
    // Shows the save notice for a few seconds (what a repaired store restored, and from when), or
    // until the next notice when it `stays`.
    void ShowSaveNotice(const std::string& text, bool stays = false);

private:
    void InitEmployUI();
    void InitEmployMsg();
    void ClearEmployMsg();
    void AddEmploySlot(int page, engine::GameObject* slot);
    std::vector<EmploySlotView>& MutableSlotViews(int page);
    void ReSetEmploySlot(const EmploySlotView& view, const EmployControl& station);
    // Whether slot `slot` of `page` takes a purchase now: open, and not bought this frame.
    bool CanBuyAt(int page, int slot) const;
    void MarkBought(int page, int slot);
    void DumpEmploy(nlohmann::json& out) const;
    // Takes the price of a hire or an upgrade from the wallet; false, with the tip, when the
    // gold does not cover it.
    bool PayForWorker(int page, int price);
    // The ledger's spending accounts for farmer, porter and seller hires, resolved at the first
    // purchase of each.
    std::array<GoldLedger::Account*, 3> hireAccounts_{nullptr, nullptr, nullptr};
};

} // namespace game
