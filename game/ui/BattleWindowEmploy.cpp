// The hiring panel half of the HUD: building the panel from its template, drawing the slots
// from their stations and the buttons that hire and upgrade workers.
#include "game/ui/BattleWindow.h"

#include "game/core/LocalSave.h"
#include "game/core/SoundMgr.h"
#include "game/core/Util.h"
#include "game/core/Vibration.h"
#include "game/currency/CurrencyMgr.h"
#include "game/workers/EmployFarmerControl.h"
#include "game/workers/EmployPorterControl.h"
#include "game/workers/EmploySellerControl.h"
#include "game/world/CameraMgr.h"

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <utility>

namespace game {

namespace {

const char* const kEmployBtnPath = "bar/Btn/EmployBtn "; // the template's name ends in a blank
const char* const kUpgradeBtnPath = "bar/Btn/UpgradeBtn";

// A null node is skipped, so a slot whose template lacks one of these parts still draws the rest.
void Show(engine::GameObject* go, bool shown) {
    if (go)
        go->SetActive(shown);
}

// Switches the whole object that carries the component, so a button goes together with its node
// and not just its click handling.
void Show(engine::Component* c, bool shown) {
    if (c)
        c->gameObject()->SetActive(shown);
}

void SetText(engine::Text* t, const std::string& text) {
    if (t)
        t->text = text;
}

// A greyed button's fill, and how much of their own strength its writing and coin keep.
constexpr glm::vec3 kGreyFill{0.58f, 0.56f, 0.54f};
constexpr float kGreyedAlpha = 0.6f;

// Weighs the channels by how bright the eye sees them (the Rec. 709 weights). They add up to 1, so
// white stays white and black stays black. Opaque pure red (1, 0, 0, 1) becomes (0.2126, 0.2126,
// 0.2126, 0.6).
glm::vec4 Greyed(const glm::vec4& c) {
    const float grey = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    return {grey, grey, grey, c.a * kGreyedAlpha};
}

// Walks depth first and takes an object's own graphics before its children's. That order puts the
// button's fill at the front of `out`, where SetBright looks for it. `except` drops that one
// graphic; the children of its object are still visited.
void CaptureGraphics(engine::GameObject* go, const engine::Graphic* except,
                     std::vector<std::pair<engine::Graphic*, glm::vec4>>& out) {
    for (const auto& component : go->components())
        if (auto* g = dynamic_cast<engine::Graphic*>(component.get()); g && g != except)
            out.emplace_back(g, g->color);
    for (auto& child : go->children())
        CaptureGraphics(child.get(), except, out);
}

} // namespace

// Has to run while the button wears its own colours: after SetBright(false) the grey would be
// stored as the original and could not be undone. The list is emptied first, so a second capture
// replaces the first. The graphics are held as plain pointers and must outlive this look.
void BuyButtonLook::Capture(engine::Button* button, const engine::Graphic* except) {
    parts.clear();
    if (button)
        CaptureGraphics(button->gameObject(), except, parts);
}

// Starts from the captured colours and not from what is on screen, so repeated calls give the same
// result and greying never builds up.
void BuyButtonLook::SetBright(bool on) {
    // The button's own fill, first, greys to one shade; what lies on it keeps its lightness.
    for (size_t n = 0; n < parts.size(); ++n) {
        const auto& [graphic, own] = parts[n];
        // Greyed, a fill with alpha 0.8 turns to kGreyFill and keeps its 0.8, while opaque white
        // writing stays white and drops to alpha 0.6.
        graphic->color = on ? own : n == 0 ? glm::vec4(kGreyFill, own.a) : Greyed(own);
    }
}

// Constructor and destructor are defined here because the header only forward-declares the worker
// controls, and the unique_ptr members need the complete types to delete them.
BattleWindow::BattleWindow() = default;
BattleWindow::~BattleWindow() = default;

// Finds the nodes, makes one view and one station per slot, reads the saved unlock counts, then
// draws. InitEmployMsg attaches its handlers to the buttons collected here, so this has to come
// first.
void BattleWindow::InitEmployUI() {
    engine::GameObject* go = gameObject();
    WorkerBtn = Util::GetChildControl<engine::Button>(go, "WorkerBtn");
    WorkerStatus = go->Find("employUI");
    WorkerStatusClose = Util::GetChildControl<engine::Button>(go, "employUI/close");
    workerBadge = go->Find("WorkerBtn/badge");
    // Everything is emptied before the search, so a second run rebuilds the panel instead of
    // appending to it. Without an "employUI" node the lists stay empty, and the loops over them
    // elsewhere do nothing.
    btnPage.clear();
    UnSelect.clear();
    Select.clear();
    ListPage.clear();
    employFarmerControls.clear();
    employPorterControls.clear();
    employSellerControls.clear();
    por_farmer.clear();
    por_worker.clear();
    por_seller.clear();
    if (!WorkerStatus)
        return;

    for (auto& child : WorkerStatus->children()) {
        engine::GameObject* node = child.get();
        // Tabs and lists are paired by their order among the children, not by name: the first
        // "page" node opens the first "List" node, and so on. Reordering the template therefore
        // changes which kind of worker a tab shows.
        if (node->name.find("page") != std::string::npos) {
            btnPage.push_back(node->GetComponent<engine::Button>());
            UnSelect.push_back(node->GetChild(0));
            Select.push_back(node->GetChild(1));
        } else if (node->name.find("List") != std::string::npos) {
            // The count before the push is the page number: 0 farmers, 1 porters, 2 sellers. A
            // fourth list would give min(3, 2) = 2, and its slots would join the sellers.
            const int page = std::min(static_cast<int>(ListPage.size()), SellerPage);
            ListPage.push_back(node);
            for (auto& slot : node->children())
                AddEmploySlot(page, slot.get());
        }
    }

    // Read after the pages are known, so a damaged count can open no more slots than exist.
    m_LockPorterNum =
        LocalSave::GetCount(LOCKPORTERNUM, static_cast<int>(employPorterControls.size()), 0);
    m_LockSellerNum =
        LocalSave::GetCount(LOCKSELLERNUM, static_cast<int>(employSellerControls.size()), 0);

    // Sets every look explicitly, so the opening state does not depend on what the template was
    // saved with.
    for (auto* page : ListPage)
        Show(page, false);
    for (auto* look : Select)
        Show(look, false);
    for (auto* look : UnSelect)
        Show(look, true);
    for (int page = 0; page <= SellerPage; ++page)
        for (const EmploySlotView& view : SlotViews(page))
            Show(view.select2, false);
    // Needs the unlock counts read above, since the lock covers are drawn from them.
    ReSetEmployUI();
    if (!Select.empty())
        Show(Select[0], true);
    if (!UnSelect.empty())
        Show(UnSelect[0], false);
    if (!ListPage.empty())
        Show(ListPage[0], true);
    // The panel starts closed with its first page already chosen, so opening it needs no further
    // set-up.
    Show(WorkerStatus, false);
}

// Adds the view and its station in the same step, which keeps the two vectors of a page parallel:
// index n in one belongs to index n in the other. Station() and SlotViews() rely on this.
void BattleWindow::AddEmploySlot(int page, engine::GameObject* slot) {
    EmploySlotView view;
    view.slot = slot;
    view.Lock = slot->Find("locked");
    view.select = slot->GetChild(0);
    if (engine::GameObject* second = slot->GetChild(1)) {
        view.selectBtn = second->GetComponent<engine::Button>();
        view.select2 = second->GetChild(1);
    }
    view.employ = Util::GetChildControl<engine::Button>(slot, kEmployBtnPath);
    // The blank stays in the middle of the path: "bar/Btn/EmployBtn /num".
    view.employ_num =
        Util::GetChildControl<engine::Text>(slot, std::string(kEmployBtnPath) + "/num");
    view.uplv = Util::GetChildControl<engine::Button>(slot, kUpgradeBtnPath);
    view.uplv_num =
        Util::GetChildControl<engine::Text>(slot, std::string(kUpgradeBtnPath) + "/num");
    view.uplv_lv = Util::GetChildControl<engine::Text>(slot, std::string(kUpgradeBtnPath) + "/lv");
    view.Max = slot->Find("bar/Btn/LevelMax");
    view.efficiency = Util::GetChildControl<engine::Text>(slot, "bar/efficiency");
    // Both looks are captured before the view is copied into its vector and before anything has
    // greyed the buttons.
    view.employLook.Capture(view.employ);
    view.uplvLook.Capture(view.uplv, view.uplv_lv);

    // Slots are numbered from 1 in row order; the station restores its worker as it is made.
    switch (page) {
    case FarmerPage: {
        // The station number is one above the index: the first farmer slot finds an empty vector,
        // gets number 1 and lands at index 0.
        const int s = static_cast<int>(employFarmerControls.size()) + 1;
        employFarmerControls.push_back(std::make_unique<EmployFarmerControl>(s));
        por_farmer.push_back(view);
        break;
    }
    case PorterPage: {
        const int s = static_cast<int>(employPorterControls.size()) + 1;
        employPorterControls.push_back(std::make_unique<EmployPorterControl>(s));
        por_worker.push_back(view);
        break;
    }
    default: {
        const int s = static_cast<int>(employSellerControls.size()) + 1;
        employSellerControls.push_back(std::make_unique<EmploySellerControl>(s));
        por_seller.push_back(view);
        break;
    }
    }
}

// The handlers carry page and slot numbers instead of pointers to views, so each tap looks up the
// view and station held at that moment.
void BattleWindow::InitEmployMsg() {
    Util::OnClick(WorkerBtn, [this] { OnWorkerBtn(); });
    Util::OnClick(WorkerStatusClose, [this] { OnWorkerStatusClose(); });
    for (size_t n = 0; n < btnPage.size(); ++n)
        Util::OnClick(btnPage[n], [this, n] { OnPageBtn(static_cast<int>(n)); });
    for (int page = 0; page <= SellerPage; ++page) {
        const auto& views = SlotViews(page);
        for (size_t n = 0; n < views.size(); ++n) {
            // A copy for each pass, captured by value, so every button keeps its own slot number.
            const int slot = static_cast<int>(n);
            Util::OnClick(views[n].selectBtn, [this, page, slot] { OnSlotSelect(page, slot); });
            Util::OnClick(views[n].employ, [this, page, slot] { OnEmployBtn(page, slot); });
            Util::OnClick(views[n].uplv, [this, page, slot] { OnUpgradeBtn(page, slot); });
        }
    }
}

void BattleWindow::ClearEmployMsg() {
    Util::ClearClicks(WorkerBtn);
    Util::ClearClicks(WorkerStatusClose);
    for (auto* tab : btnPage)
        Util::ClearClicks(tab);
    for (int page = 0; page <= SellerPage; ++page)
        for (const EmploySlotView& view : SlotViews(page)) {
            Util::ClearClicks(view.selectBtn);
            Util::ClearClicks(view.employ);
            Util::ClearClicks(view.uplv);
        }
}

// An unknown page falls through to the sellers here, while Station() gives null and
// UnlockedSlots() gives 0 for it. Code that acts on a slot has to pass one of those checks as
// well.
const std::vector<EmploySlotView>& BattleWindow::SlotViews(int page) const {
    switch (page) {
    case FarmerPage:
        return por_farmer;
    case PorterPage:
        return por_worker;
    default:
        return por_seller;
    }
}

// Reuses the page choice of SlotViews(). Casting the const away is allowed because the vectors are
// ordinary members of this non-const window.
std::vector<EmploySlotView>& BattleWindow::MutableSlotViews(int page) {
    return const_cast<std::vector<EmploySlotView>&>(std::as_const(*this).SlotViews(page));
}

// Returns null for a page or slot out of range, so callers test the pointer instead of the
// numbers. The window keeps ownership, and the pointer is good until InitEmployUI rebuilds the
// stations.
EmployControl* BattleWindow::Station(int page, int slot) const {
    if (slot < 0)
        return nullptr;
    const auto n = static_cast<size_t>(slot);
    switch (page) {
    case FarmerPage:
        return n < employFarmerControls.size() ? employFarmerControls[n].get() : nullptr;
    case PorterPage:
        return n < employPorterControls.size() ? employPorterControls[n].get() : nullptr;
    case SellerPage:
        return n < employSellerControls.size() ? employSellerControls[n].get() : nullptr;
    default:
        return nullptr;
    }
}

int BattleWindow::UnlockedSlots(int page) const {
    switch (page) {
    case FarmerPage:
        return LockFarmerNum;
    case PorterPage:
        return m_LockPorterNum;
    case SellerPage:
        return m_LockSellerNum;
    default:
        return 0;
    }
}

// Stores the new count at once but does not redraw; the covers follow at the next ReSetEmployUI.
void BattleWindow::SetLockPorterNum(int value) {
    m_LockPorterNum = value;
    LocalSave::SetInt(LOCKPORTERNUM, value);
}

void BattleWindow::SetLockSellerNum(int value) {
    m_LockSellerNum = value;
    LocalSave::SetInt(LOCKSELLERNUM, value);
}

bool BattleWindow::IsEmployOpen() const {
    return WorkerStatus && WorkerStatus->activeSelf();
}

void BattleWindow::ReSetEmployUI() {
    for (int page = 0; page <= SellerPage; ++page) {
        const auto& views = SlotViews(page);
        const int unlocked = UnlockedSlots(page);
        for (size_t n = 0; n < views.size(); ++n) {
            if (const EmployControl* station = Station(page, static_cast<int>(n)))
                ReSetEmploySlot(views[n], *station);
            // The count opens slots from the front: with 2 unlocked, slots 0 and 1 lose their
            // cover and slot 2 onward keeps it.
            Show(views[n].Lock, static_cast<int>(n) >= unlocked);
        }
    }
    // Comes after the slots are drawn, so a change of level or unlock count also reaches the
    // button colours and the badge.
    ReSetEmployAffordable();
}

bool BattleWindow::AffordableAt(int page, int slot) const {
    const EmployControl* station = Station(page, slot);
    // The null station check also rules out a negative slot, which the comparison with the
    // unlocked count would let through.
    if (!station || slot >= UnlockedSlots(page) || station->IsMax())
        return false;
    // Exactly enough is enough: 50 gold covers a price of 50. PayForWorker draws the line at the
    // same place.
    return CurrencyMgr::Instance().Gold() >= station->EmployMoney();
}

void BattleWindow::ReSetEmployAffordable() {
    bool any = false;
    for (int page = FarmerPage; page <= SellerPage; ++page) {
        std::vector<EmploySlotView>& views = MutableSlotViews(page);
        for (size_t n = 0; n < views.size(); ++n) {
            const EmployControl* station = Station(page, static_cast<int>(n));
            // A covered slot's price is greyed by the same rule, so it reads right the moment
            // its cover lifts.
            const bool paysFor =
                station && CurrencyMgr::Instance().Gold() >= station->EmployMoney();
            // Hire and upgrade share one answer because EmployMoney() is the price of the slot's
            // next step, whichever button is showing. At the cap both buttons are hidden, so their
            // colour does not matter.
            views[n].employLook.SetBright(paysFor);
            views[n].uplvLook.SetBright(paysFor);
            // Stricter than `paysFor`: a locked slot may have a bright button under its cover
            // without lighting the badge. Once one slot qualifies the test is skipped, but the
            // colours of the remaining slots are still set.
            any = any || AffordableAt(page, static_cast<int>(n));
        }
    }
    Show(workerBadge, any);
}

// Shows one of three things by level. With a cap of 5, level 0 shows the hire button, levels 1 to
// 4 the upgrade button, and level 5 the LevelMax marker.
void BattleWindow::ReSetEmploySlot(const EmploySlotView& view, const EmployControl& station) {
    const int lv = station.EmployLv();
    const int cap = station.LvMax;
    Show(view.employ, lv <= 0);
    Show(view.uplv, lv > 0 && lv < cap);
    Show(view.Max, lv >= cap);
    // What the worker does at its level, the cap included, so a worker at the cap after a
    // restart shows its real figure; a slot not hired yet shows what the hire gives.
    SetText(view.efficiency, station.EffectText(std::max(lv, 1)));
    // At the cap neither branch runs: both buttons are hidden, so their old texts are left as they
    // are.
    if (lv <= 0) {
        SetText(view.employ_num, std::to_string(station.EmployMoney()));
    } else if (lv < cap) {
        SetText(view.uplv_num, std::to_string(station.EmployMoney()));
        SetText(view.uplv_lv, "Lv " + std::to_string(lv));
    }
}

// Toggles the panel. The camera goes back to the player on closing, not on opening.
void BattleWindow::OnWorkerBtn() {
    if (!WorkerStatus)
        return;
    if (!WorkerStatus->activeSelf()) {
        WorkerStatus->SetActive(true);
    } else {
        WorkerStatus->SetActive(false);
        CameraMgr::Instance().MoveToPlayer();
    }
}

// Unlike the toggle, this returns the camera even when the panel is already hidden.
void BattleWindow::OnWorkerStatusClose() {
    Show(WorkerStatus, false);
    CameraMgr::Instance().MoveToPlayer();
}

// Switches everything off, then turns on the entries of `page`. Each vector has its own bounds
// check because the template may hold different numbers of tabs and lists. A page out of range
// leaves none shown.
void BattleWindow::OnPageBtn(int page) {
    for (auto* list : ListPage)
        Show(list, false);
    for (auto* look : Select)
        Show(look, false);
    for (auto* look : UnSelect)
        Show(look, true);
    const auto n = static_cast<size_t>(page);
    if (page < 0)
        return;
    if (n < Select.size())
        Show(Select[n], true);
    if (n < UnSelect.size())
        Show(UnSelect[n], false);
    if (n < ListPage.size())
        Show(ListPage[n], true);
}

// Clears the highlights of this page alone, so a slot highlighted on another page keeps its frame
// when the player switches back.
void BattleWindow::OnSlotSelect(int page, int slot) {
    const auto& views = SlotViews(page);
    for (const EmploySlotView& view : views)
        Show(view.select2, false);
    if (slot >= 0 && static_cast<size_t>(slot) < views.size())
        Show(views[static_cast<size_t>(slot)].select2, true);
}

// Takes the whole price or nothing. With 30 gold and a price of 50 it plays the sound, shows the
// tip and leaves the wallet untouched; callers must then leave the level alone.
bool BattleWindow::PayForWorker(int page, int price) {
    CurrencyMgr& wallet = CurrencyMgr::Instance();
    if (wallet.Gold() < price) {
        SoundMgr::Play(Sfx::NotEnoughGold);
        TipAc(0);
        return false;
    }
    // Hires and upgrades are spending like any pad: the ledger files them per kind of worker.
    static const char* const kHireAccounts[] = {"hire.farmer", "hire.porter", "hire.seller"};
    // The clamp keeps the index inside the two three-entry arrays, which both follow the page
    // order.
    const auto kind = static_cast<size_t>(std::clamp(page, FarmerPage, SellerPage));
    // Looked up once and kept as a pointer, so the ledger has to keep the account at the same
    // address while the window lives.
    if (!hireAccounts_[kind])
        hireAccounts_[kind] = &wallet.ledger.Spending(kHireAccounts[kind]);
    wallet.Spend(price, *hireAccounts_[kind]);
    return true;
}

// Lets a slot take one purchase per frame. After a hire in frame 100, an upgrade tap in frame 100
// is refused and one in frame 101 goes through. Other slots are not held back.
bool BattleWindow::CanBuyAt(int page, int slot) const {
    // A locked slot's cover takes its taps; a tap that reaches a button anyway buys nothing.
    const auto& views = SlotViews(page);
    if (slot < 0 || slot >= UnlockedSlots(page) || static_cast<size_t>(slot) >= views.size())
        return false;
    return views[static_cast<size_t>(slot)].boughtFrame != engine::Time::frameCount();
}

// Does not check the slot itself: call it after CanBuyAt has accepted the same page and slot.
void BattleWindow::MarkBought(int page, int slot) {
    MutableSlotViews(page)[static_cast<size_t>(slot)].boughtFrame = engine::Time::frameCount();
}

// Checks first, then pays, and raises the level after the payment succeeded, so a refused purchase
// changes nothing on the station.
void BattleWindow::OnEmployBtn(int page, int slot) {
    EmployControl* station = Station(page, slot);
    // A slot already hired would pay again for the worker it has.
    if (!station || !CanBuyAt(page, slot) || station->EmployLv() > 0)
        return;
    if (!PayForWorker(page, station->EmployMoney()))
        return;
    MarkBought(page, slot);
    station->SetEmployLv(1);
    SoundMgr::Play(Sfx::Hire);
    Vibration::Play(Vibration::Pulse::Hire);
    ReSetEmployUI();
}

// Accepts levels from 1 up to one below the cap; level 0 belongs to the hire button.
void BattleWindow::OnUpgradeBtn(int page, int slot) {
    EmployControl* station = Station(page, slot);
    if (!station || !CanBuyAt(page, slot) || station->EmployLv() <= 0 || station->IsMax())
        return;
    // The price is read before the level goes up, because afterwards EmployMoney() speaks for the
    // step after this one.
    if (!PayForWorker(page, station->EmployMoney()))
        return;
    MarkBought(page, slot);
    station->SetEmployLv(station->EmployLv() + 1);
    SoundMgr::Play(Sfx::LevelUp);
    Vibration::Play(Vibration::Pulse::LevelUp);
    // Redraws the whole panel, not just this slot: the gold spent may have put other slots' next
    // steps out of reach.
    ReSetEmployUI();
}

// Writes the unlock counts, whether the panel is open, and one array of slots per kind of worker.
void BattleWindow::DumpEmploy(nlohmann::json& out) const {
    out["LockFarmerNum"] = LockFarmerNum;
    out["LockPorterNum"] = m_LockPorterNum;
    out["LockSellerNum"] = m_LockSellerNum;
    out["employOpen"] = IsEmployOpen();
    // In page order, since the loop below indexes it by page number.
    const char* names[] = {"farmers", "porters", "sellers"};
    for (int page = 0; page <= SellerPage; ++page) {
        nlohmann::json slots = nlohmann::json::array();
        const auto& views = SlotViews(page);
        for (size_t n = 0; n < views.size(); ++n) {
            nlohmann::json slot = nlohmann::json::object();
            if (const EmployControl* station = Station(page, static_cast<int>(n)))
                station->Dump(slot);
            // Taken from the cover as it stands on screen, not from the unlock count, so the dump
            // shows when the two disagree. A slot without a cover node reports false.
            slot["locked"] = views[n].Lock && views[n].Lock->activeSelf();
            slots.push_back(slot);
        }
        out[names[page]] = slots;
    }
}

} // namespace game
