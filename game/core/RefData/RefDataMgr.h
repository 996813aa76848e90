#pragma once

#include "game/core/RefData/BaseRefDataMgr.h"

namespace game {

// Names the reference tables the game loads at start.
class RefDataMgr : public BaseRefDataMgr<RefDataMgr> {
public:
    // Loads the tables play starts with; false when one is missing or not sound (every fault
    // has been reported, naming the file).
    bool InitBasic();

private:
    friend class Singleton<RefDataMgr>;
    RefDataMgr() = default;
};

} // namespace game
