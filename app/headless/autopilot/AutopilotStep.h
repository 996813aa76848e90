#pragma once

namespace app {

class Pilot;

// One area's share of the autopilot's play. The autopilot asks its steps in order every frame;
// the first that has something to do takes the frame. A step finds what it reads once, keeps
// the pointers (nothing in the world is destroyed during play), and reads plain fields after.
class AutopilotStep {
public:
    virtual ~AutopilotStep() = default;

    // Finds the components the step reads; asked again each frame until it answers true, since
    // an area may be built after play starts.
    virtual bool Resolve() = 0;
    // Called every frame before any step plays, whichever step then takes the frame: notes
    // what has happened in the step's area.
    virtual void Observe(Pilot&) {}
    // Plays this frame if the step has something to do now; false leaves the frame to the next
    // step.
    virtual bool Play(Pilot& pilot) = 0;
    // The step played last frame and another took this one: whatever it was doing on the spot
    // has to be walked back to.
    virtual void Yielded() {}
    // What the step is doing, for the dump: "<area>: <phase>".
    virtual const char* Phase() const = 0;
};

} // namespace app
