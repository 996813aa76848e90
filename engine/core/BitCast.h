#pragma once

#include <type_traits>

namespace engine {

// The bits of one value read as another type of the same size (a float's 32 bits as an
// integer), as std::bit_cast does; the browser's library has no std::bit_cast, both compilers
// have the builtin beneath it.
template <class To, class From> constexpr To BitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "a bit cast keeps the size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>,
                  "a bit cast copies plain bits");
    return __builtin_bit_cast(To, from);
}

} // namespace engine
