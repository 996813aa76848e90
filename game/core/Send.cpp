/*
 * Raises std::out_of_range with the index and the payload's size, as in "message element 2 of 2".
 */
#include "game/core/Send.h"

#include <stdexcept>
#include <string>

namespace game {

void MsgPayload::ThrowOutOfRange(std::size_t i) const {
    throw std::out_of_range("message element " + std::to_string(i) + " of " +
                            std::to_string(size_));
}

} // namespace game
