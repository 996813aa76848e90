/*
 * Checks paths that are addressed by distance in world units, and followers that ride them at a
 * set speed. The fixture makes splines and followers as components of game objects and moves time
 * on with Engine::Step, so each ride is a known number of frames. Where a follower should be is
 * then worked out from speed, frame time and frame count, or asked of the spline itself through
 * Evaluate. The last test loads a spline from JSON values without any object or engine step.
 */
#include "engine/spline/Spline.h"
#include "engine/spline/SplineFollower.h"

#include "engine/core/Engine.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <vector>

using namespace engine;

namespace {

// As a float this is not exactly 1/60, so expected distances are computed from this same value
// widened to double.
constexpr float kFrame = 1.0f / 60;

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float eps = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// Each test gets a new Engine, but objects made in a loop within one test stay in it and are
// stepped along with the later ones.
struct SplineTest : ::testing::Test {
    Engine engine;

    // Points are local to the new object. Without a parent they are world positions too; with one,
    // the parent's transform applies.
    Spline* MakeSpline(std::vector<glm::vec3> points, Spline::Kind kind = Spline::Kind::Linear,
                       GameObject* parent = nullptr) {
        auto* s = GameObject::Create("path", parent)->AddComponent<Spline>();
        s->SetPoints(std::move(points), kind);
        return s;
    }
    // After the zero-length step the follower stands at distance 0, so the frames a test runs
    // afterwards account for all its travel.
    SplineFollower* MakeFollower(Spline* s, float speed) {
        auto* f = GameObject::Create("rider")->AddComponent<SplineFollower>();
        f->followSpeed = speed;
        f->SetSpline(s);
        engine.Step(0.0f); // starts the follower without moving it
        return f;
    }
    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i)
            engine.Step(dt);
    }
};

// An L of two straight pieces, 3 along x then 4 along z: 7 long, its corner at 3.
const std::vector<glm::vec3> kElbow{{0, 0, 0}, {3, 0, 0}, {3, 0, 4}};

} // namespace

// Distance 5 uses up the 3 units of the first piece and goes 2 into the second, giving (3, 0, 2).
// Distances below 0 or past 7 are held to the ends. Tangents have unit length and are read inside
// a piece, not at the corner where the direction changes.
TEST_F(SplineTest, StraightPiecesAreMeasuredByLengthAlongTheWay) {
    Spline* s = MakeSpline(kElbow);
    EXPECT_DOUBLE_EQ(s->length(), 7.0);
    struct Case {
        double distance;
        glm::vec3 point;
    };
    for (const Case& c : std::vector<Case>{{0.0, {0, 0, 0}},
                                           {1.5, {1.5f, 0, 0}},
                                           {3.0, {3, 0, 0}},
                                           {5.0, {3, 0, 2}},
                                           {7.0, {3, 0, 4}},
                                           {-2.0, {0, 0, 0}},
                                           {99.0, {3, 0, 4}}}) {
        SCOPED_TRACE(c.distance);
        ExpectNear(s->Evaluate(c.distance), c.point);
    }
    ExpectNear(s->Tangent(1.0), {1, 0, 0});
    ExpectNear(s->Tangent(4.0), {0, 0, 1});
}

TEST_F(SplineTest, PathFollowsItsObjectIntoTheWorldAndAfterItMoves) {
    GameObject* root = GameObject::Create("conveyor");
    root->transform().SetLocalPosition({10, 0.5f, -17});
    root->transform().SetLocalEulerAngles({0, 90, 0}); // +x turns into -z
    Spline* s = MakeSpline({{0, 0, 0}, {2, 0, 0}}, Spline::Kind::Linear, root);
    ExpectNear(s->Evaluate(0.0), {10, 0.5f, -17});
    ExpectNear(s->Evaluate(2.0), {10, 0.5f, -19});
    // The path has already been measured at length 2, so this fails if a length or point from
    // before the parent's change is reused. Doubling the scale makes the length 4, and the turn
    // still sends +x to -z.
    root->transform().SetLocalPosition({0, 0, 0});
    root->transform().SetLocalScale({2, 2, 2});
    EXPECT_NEAR(s->length(), 4.0, 1e-6) << "lengths are world units";
    ExpectNear(s->Evaluate(4.0), {0, 0, -4});
}

// The length is compared with the direct line from first to last point, sqrt(8² + 4²), about 8.94.
TEST_F(SplineTest, CurvePassesThroughEveryPointAndIsMeasuredAlongItsBends) {
    const std::vector<glm::vec3> pts{{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {8, 0, 4}};
    Spline* s = MakeSpline(pts, Spline::Kind::CatmullRom);
    ExpectNear(s->Evaluate(0.0), pts.front());
    ExpectNear(s->Evaluate(s->length()), pts.back());
    // Rounding the corners is longer than the straight chords between the points.
    EXPECT_GT(s->length(), glm::distance(pts[0], pts[3]));
    // Every control point lies on the curve: some distance reaches each within a hair.
    for (const glm::vec3& p : pts) {
        float best = 1e9f;
        // With samples 0.001 apart, the nearest one is at most about 0.0005 from an inner point
        // and less than 0.001 short of the last, which fits the limit below.
        for (double d = 0.0; d <= s->length(); d += 0.001)
            best = std::min(best, glm::distance(s->Evaluate(d), p));
        EXPECT_LT(best, 1e-3f);
    }
}

// The ride covers 180 x 1.5 / 60 = 4.5 units, so on the straight pieces it rounds the first
// corner, at 4.
TEST_F(SplineTest, FollowerKeepsOneSpeedInWorldUnitsRoundCornersAndCurves) {
    for (Spline::Kind kind : {Spline::Kind::Linear, Spline::Kind::CatmullRom}) {
        SCOPED_TRACE(Spline::ToString(kind));
        Spline* s = MakeSpline({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {8, 0, 4}, {8, 0, 9}}, kind);
        SplineFollower* f = MakeFollower(s, 1.5f);
        glm::vec3 last = f->transform().position();
        for (int i = 0; i < 60 * 3; ++i) {
            engine.Step(kFrame);
            const glm::vec3 now = f->transform().position();
            // Each frame covers 1.5 / 60 along the path; a straight step across a bend is a
            // chord of that: never more, and even across a right angle not below 1 / sqrt 2.
            const float step = glm::distance(now, last);
            EXPECT_LE(step, 1.5f / 60 + 1e-5f);
            EXPECT_GE(step, 1.5f / 60 * 0.7f);
            last = now;
        }
        // Floats near 4.5 are about 5e-7 apart, so this tolerance holds only if the distance is
        // summed in double.
        EXPECT_NEAR(f->distance(), 1.5 * 180 * static_cast<double>(kFrame), 1e-9);
    }
}

// 211 frames at 2 a second would reach about 7.03. The comparisons are exact because the distance
// must be cut to the length, 7, and the position must be the last point itself.
TEST_F(SplineTest, FollowerStopsExactlyOnTheLastPoint) {
    Spline* s = MakeSpline(kElbow);
    SplineFollower* f = MakeFollower(s, 2.0f);
    EXPECT_FALSE(f->atEnd());
    Frames(60 * 3 + 31); // 3.52 s at 2 per second passes the end at 7
    EXPECT_TRUE(f->atEnd());
    EXPECT_EQ(f->distance(), 7.0);
    EXPECT_EQ(f->transform().position(), glm::vec3(3, 0, 4));
}

// The last point repeats the first, so wrapping from the end to the start causes no jump. One lap
// is 5 + 3 + 5 + 3 = 16 units.
TEST_F(SplineTest, LongRideKeepsTimeWithoutDrifting) {
    // An hour on a loop at a speed whose steps are not exact in binary.
    Spline* s = MakeSpline({{0, 0, 0}, {5, 0, 0}, {5, 0, 3}, {0, 0, 3}, {0, 0, 0}});
    SplineFollower* f = MakeFollower(s, 1.3f);
    f->loop = true;
    const int frames = 60 * 60 * 60;
    Frames(frames);
    // One multiplication stands against 216000 added steps. The ride is about 4680 units, or 292
    // laps and 8 more, which ends near the corner (5, 0, 3).
    const double expected =
        std::fmod(static_cast<double>(1.3f) * static_cast<double>(kFrame) * frames, 16.0);
    EXPECT_NEAR(f->distance(), expected, 1e-6);
    ExpectNear(f->transform().position(), s->Evaluate(expected), 1e-4f);
}

TEST_F(SplineTest, SettingASplinePlacesTheObjectAtOnceAndChangingKeepsTheSpeed) {
    Spline* a = MakeSpline(kElbow);
    Spline* b = MakeSpline({{10, 0, 0}, {10, 0, -6}});
    SplineFollower* f = MakeFollower(a, 1.0f);
    Frames(60);
    // The follower is about 1 unit along the first path. The new one starts from its own
    // beginning, and the position is checked before any further step.
    f->SetSpline(b);
    EXPECT_EQ(f->transform().position(), glm::vec3(10, 0, 0));
    EXPECT_EQ(f->followSpeed, 1.0f);
    Frames(120);
    ExpectNear(f->transform().position(), {10, 0, -2});
    f->SetSpline(nullptr);
    Frames(60);
    ExpectNear(f->transform().position(), {10, 0, -2}); // off every spline it stays put
}

TEST_F(SplineTest, TemplateValuesNameTheKindAndThePoints) {
    Spline s;
    // In these braces a list becomes a JSON object only if every element is a pair starting with a
    // string, so the points stay arrays of numbers.
    s.Load({{"kind", "CatmullRom"}, {"points", {{0, 0, 0}, {1, 2, 3}}}});
    EXPECT_EQ(s.kind(), Spline::Kind::CatmullRom);
    ASSERT_EQ(s.points().size(), 2u);
    EXPECT_EQ(s.points()[1], glm::vec3(1, 2, 3));
    // An unknown kind and a point with two coordinates must both throw rather than fall back to a
    // default.
    EXPECT_THROW(s.Load({{"kind", "Bezier"}}), std::runtime_error);
    EXPECT_THROW(s.Load({{"points", {{0, 0}}}}), std::runtime_error);
}
