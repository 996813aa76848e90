#pragma once

#include "engine/nav/NavMeshMember.h"

#include <glm/glm.hpp>

#include <string>

namespace engine {

// Something walkers go round: a wall, a fence, a shelf, a counter's desk, a machine. While it is
// active and enabled its shape is cut out of the navigation mesh, grown by the walkers' radius,
// so no path crosses it and no walker stands in it. Switching it on (a shelf bought and shown),
// off, or moving it rebuilds the part of the mesh it covers at the next navigation step (or the
// next SetDestination, whichever comes first); agents walking across that part plan again.
//
// It only blocks walkers. To stop the player too, give the same piece a solid (non-trigger)
// BoxCollider of the same centre and size: the character controller walks into solid colliders,
// the agents into obstacles.
//
// Something that moves all the time (the player's character) does not carve ("carve": false):
// rebuilding the mesh under it every frame would cost far too much, and a walker whose way it
// crosses would plan round a hole that is gone a moment later. The walkers steer round it instead,
// as they steer round each other, and keep out of it (the crowd knows where it stands and how fast
// it goes, but never moves it). It leaves every way open: a walker sent to where it stands walks
// up to it and comes to a stand beside it (hasArrived), as it would at a walker standing on its
// spot. Its body is round: a capsule's radius, or the circle round a box's footprint.
//
// Template values: "shape" "Box" (default: `center` and `size`, like a BoxCollider, turning with
// the object's yaw and scaled by its scale) or "Capsule" (`center`, `radius`, `height`, standing
// upright); "carve" (default true; a change takes effect at the next navigation step). A shape
// whose bottom is above a walker's head (an awning, a lintel) blocks nothing.
class NavMeshObstacle : public NavMeshMember<NavMeshObstacle> {
public:
    enum class Shape { Box, Capsule };

    Shape shape = Shape::Box;
    glm::vec3 center{0.0f}; // offset from the object's origin, in its own axes
    glm::vec3 size{1.0f};   // box
    float radius = 0.5f;    // capsule
    float height = 2.0f;    // capsule
    bool carve = true;      // cut out of the mesh, or steered round by the walkers

    std::string TypeName() const override { return "NavMeshObstacle"; }
    void Load(const nlohmann::json& values) override;
    void Dump(nlohmann::json& out) const override;

private:
    friend class NavMeshScene;
    // A moving one's place among the walkers: -1 while the crowd has none for it.
    int crowdIndex_ = -1;
    glm::vec3 lastAt_{0.0f}; // where it stood at the last step, for its velocity
    float bodyRadius_ = 0.0f;
    bool stood_ = false; // lastAt_ and bodyRadius_ hold its body
};

} // namespace engine
