#pragma once

#include "game/core/RefData/BaseRefDataMgr.h"

namespace game {

// Names the reference tables the game loads at start.
class RefDataMgr : public BaseRefDataMgr<RefDataMgr> {
public:
    void InitBasic();

private:
    friend class Singleton<RefDataMgr>;
    RefDataMgr() = default;
};

} // namespace game
