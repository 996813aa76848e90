#pragma once

namespace game {

// Where a piece goes at line `line`'s branch point, with `factoryLv` lines unlocked: the last
// unlocked line takes every piece, an earlier one only its own, and a line still locked takes
// nothing (the piece leaves the belts). Junctions and buffers route the same way.
enum class LineRoute { Mine, Onward, Closed };

inline LineRoute RouteAt(int line, int shuntNum, int factoryLv) {
    if (factoryLv < line)
        return LineRoute::Closed;
    if (factoryLv == line || shuntNum == line)
        return LineRoute::Mine;
    return LineRoute::Onward;
}

} // namespace game
