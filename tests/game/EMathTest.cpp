/*
 * Checks the curve used for thrown or hopping movement at its ends, in its middle and outside the
 * range 0 to 1.
 */
#include "game/core/EMath.h"

#include <gtest/gtest.h>

#include <glm/vec3.hpp>

using game::EMath;

TEST(EMathTest, ParabolaFollowsTheStraightLineAndLiftsAboveIt) {
    struct Case {
        const char* what;
        glm::vec3 start, end;
        float height, t;
        glm::vec3 expected;
    };
    // The values fit a straight line with t held to 0..1, plus a lift of height * 4t(1 - t) in
    // which t is not held. At t 0.25 and height 2.5 the lift is 1.875. At t 1.5 the line stays at
    // the end, y 1, while the lift is -3, which gives -2.
    const Case cases[] = {
        {"starts at start", {1, 2, 3}, {5, 0, -3}, 1, 0, {1, 2, 3}},
        {"ends at end", {1, 2, 3}, {5, 0, -3}, 1, 1, {5, 0, -3}},
        {"middle is raised by the height", {0, 0, 0}, {2, 0, 0}, 1, 0.5f, {1, 1, 0}},
        {"lift adds to the interpolated height", {0, 0, 0}, {0, 2, 0}, 1, 0.5f, {0, 2, 0}},
        {"lift scales with the height", {0, 0, 0}, {4, 0, 4}, 2.5f, 0.25f, {1, 1.875f, 1}},
        {"past the end it stays over end and sinks", {0, 0, 0}, {2, 1, 2}, 1, 1.5f, {2, -2, 2}},
        {"before the start it stays over start and sinks",
         {1, 0, 1},
         {3, 0, 3},
         1,
         -0.5f,
         {1, -3, 1}},
        {"zero height is the straight line", {0, 0, 0}, {2, 4, 6}, 0, 0.5f, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        const glm::vec3 p = EMath::Parabola(c.start, c.end, c.height, c.t);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.what;
        EXPECT_FLOAT_EQ(p.z, c.expected.z) << c.what;
    }
}
