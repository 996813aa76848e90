#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <vector>

namespace engine {
class MeshRenderer;
}

namespace game {

class DisplayGoodsSignTrigger;
class PadLook;
class UnlockPad;

// The guide that leads a new player through the first loop: one marker at a time over where
// to go next (the first crate, the intake, line 1's pickup, the first shelf, the first counter),
// each step finished by what the player achieves there. A goal that waits for a purchase (the
// tree, the intake, the shelf, the counter not bought yet) is shown at the pad that buys it
// first. Once the last step is done the guide is gone for good, and a smaller marker, the hint,
// goes on showing the nearest pad the wallet pays for.
class ArrowMgr : public Singleton<ArrowMgr> {
public:
    static constexpr const char* ENDNOW = "ENDNOW";
    static constexpr int StepCount = 5;
    // A marker over a pad hangs low over the tile (the origin's height; the tip is about half a
    // unit lower), just beyond the price, so that the price stays readable beneath it.
    static constexpr float PadHover = 1.0f;
    static constexpr float PriceClearance = 0.3f;
    // The hint is smaller and calmer: a soft frame round the pad's tile that breathes, and a
    // small head that bobs gently this high over the pad, once in this many seconds.
    static constexpr float HintHover = 1.2f;
    static constexpr float HintBob = 0.1f;
    static constexpr float HintBobSeconds = 1.6f;
    static constexpr float HintFrameGap = 0.08f; // between the tile's edge and the frame
    static constexpr float HintFrameWidth = 0.18f;
    static constexpr float HintFrameHeight = 0.09f; // above every floor, below the tile's frame
    // Another pad takes the hint over only when it is nearer by this much, so that the hint
    // does not flick between two pads at about the same distance.
    static constexpr float HintSwitch = 1.0f;

    // A pad the guide or the hint can show: its payment and the tile it is drawn on.
    struct PadSpot {
        UnlockPad* pad = nullptr;
        engine::GameObject* owner = nullptr;
        // The tile found under `owner`, for a pad that does not keep its own (the free intake
        // pad has no price to count).
        PadLook* look = nullptr;
        bool searched = false;
        // A shelf's pad: worth showing only once its kind's line makes chocolate.
        const DisplayGoodsSignTrigger* shelf = nullptr;
    };
    // What the camera keeps in view while the player is near: the goal's lowest and highest
    // points and how far it reaches to either side of them.
    struct Goal {
        glm::vec3 low{0.0f};
        glm::vec3 high{0.0f};
        float halfWidth = 0.0f;
    };

    engine::GameObject* ArrowF = nullptr;
    engine::GameObject* Arrow = nullptr;
    std::vector<engine::GameObject*> ArrowSum;
    int numnow = 0;
    bool m_endnow = false;
    int num = 0;
    engine::GameObject* Hint = nullptr;

    // Reads the end flag, makes a fresh "ArrowF" and builds the markers and the hint; false
    // when a marker template is missing.
    bool Init();
    bool InitArrow();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;

    // Moves on past every step already achieved and shows the marker of the step reached, over
    // its goal or over the pad the goal waits for.
    void ArrowBh();
    bool IsEnd() const;
    void UnActive();
    // True when step `step`'s goal holds now.
    static bool StepDone(int step);

    // After the guide, once a frame: the hint shows over the nearest pad still selling whose
    // owed amount the wallet covers (a free pad too), and hides when there is none or the
    // player already stands on it.
    void HintStep(const glm::vec3& player);
    // The pad the hint shows, or none.
    const PadSpot* hintSpot() const { return hint_; }
    // What the guide's marker or the hint shows now, for the camera; false when nothing shows.
    bool FramedGoal(Goal& out);

    // The guide has ended for good (customers then ask for more than one piece).
    bool endnow() const { return m_endnow; }
    void Setendnow(bool value);

private:
    // The pad to buy before step `step`'s goal can be reached, or none when it can be.
    PadSpot* BlockingPad(int step);
    // The tile a pad is drawn on, or none.
    static PadLook* LookOf(PadSpot& spot);
    // Where a marker hangs over a tile at `height`: past the far edge of its price (up the
    // screen), so that nothing of it is drawn over the digits.
    static glm::vec3 OverPrice(const PadLook& look, float height);
    // Finds, once, every pad the guide and the hint may show.
    void ResolvePads();
    // Puts marker `step` over its goal, or over the pad the goal waits for.
    void PlaceMarker(int step);
    // The tree on sale in the garden, or none.
    PadSpot* TreeForSale();
    // Lays the hint's frame round `look`'s tile and hangs its head over the price.
    void LayOutHint(PadLook& look);
    static void PadGoal(PadLook& look, float height, Goal& out);

    // Each marker's own place (its goal) and the marks it lays on the ground there.
    std::vector<glm::vec3> homes_;
    std::vector<std::array<engine::GameObject*, 2>> grounds_;
    // The pads the guide's goals wait for: tree 0, the intake, kind 1's first shelf, the first
    // counter.
    PadSpot firstTree_;
    PadSpot intake_;
    PadSpot firstShelf_;
    PadSpot firstCounter_;
    // Every pad of the factory and the market; the tree on sale is read from the garden.
    std::vector<PadSpot> spots_;
    PadSpot saleTree_;
    // What marker `num` stands over now (none: its own goal), and the hint's pad.
    PadSpot* shownPad_ = nullptr;
    PadSpot* hint_ = nullptr;
    engine::GameObject* hintBob_ = nullptr;
    std::array<engine::GameObject*, 4> hintSides_{};
    std::array<engine::MeshRenderer*, 4> hintGlow_{};
    // The tile the hint was last laid out round, and where its head hangs there.
    const PadLook* laidOutOn_ = nullptr;
    glm::vec3 hintHead_{0.0f};
};

} // namespace game
