#pragma once

namespace engine {

// Shapes of a tween's progress over its duration.
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InOutBack,
};

// What a tween uses unless told otherwise: quick start, gentle landing.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Eased progress for linear progress t in [0, 1] (t outside is clamped). Every curve starts at 0
// and ends at 1; the Back curves overshoot in between.
float Evaluate(Ease ease, float t);

} // namespace engine
