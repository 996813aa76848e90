#pragma once

namespace engine {
class Animator;
}

namespace game {

class ChocolateControl;

// The press of a mold or process station, which follows the piece passing under it: it closes
// as the piece reaches the station's middle, and the piece comes out finished from there on.
// Progress is measured along the world x axis, which every line's branch runs along.
class PiecePress {
public:
    bool isWorking = false;
    ChocolateControl* chocolateControlNow = nullptr;
    float startOffset = 0.0f;  // the piece's x as it came in
    float middleOffset = 0.0f; // from there to the station's middle
    engine::Animator* animator = nullptr;

    // A piece came in under the press standing at `stationX`.
    void Enter(ChocolateControl* piece, float stationX);
    void Exit() { isWorking = false; }
    // Follows the tracked piece; true on the frame it is finished into look `finishedCode`.
    bool Update(int finishedCode);
    // How far the press has come down and back up for the tracked piece (0..1).
    float Progress() const;
};

} // namespace game
