#pragma once

#include "app/headless/GameSession.h"
#include "app/window/GlWindow.h"

#include <SDL.h>

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class DesktopAdsSdk;
class Haptics;
} // namespace engine

namespace app {

class AudioRecording;
class Autopilot;
class GameSession;
class InputRecorder;
class InputRouter;
class InputScript;
class Renderer;
class SdlAudioOutput;
class SdlHaptics;

// The game played in a window, whoever runs its frames: the window and its GL context, the
// renderer, the session on the player's store, the input and, when asked, the built-in player,
// all prepared one way, then stepped and drawn a frame at a time. The desktop's runner loops
// over it; a page in a browser steps it once an animation frame. Which of a platform's events
// send the player away or change the size is the platform's to say (Pause, Resume, Resize).
class WindowPlay {
public:
    struct Options {
        GlWindow::Options window;
        std::filesystem::path assets; // the asset root, the fonts under it
        std::filesystem::path savePath;
        uint64_t seed = 0;
        // The size the game is played at, in pixels, pointer positions included (a screenshot
        // drawn offscreen); none: the window's own sizes.
        std::optional<glm::ivec2> screen;
        bool adsDemo = false;
        std::ostream* autopilot = nullptr; // the built-in player's milestones; none: no player
        InputScript* script = nullptr;     // scripted input, fed by the time of play
        InputRecorder* recorder = nullptr; // everything handed to the game is written down here
        bool speakers = true;              // the game is heard on the platform's sound device
        // What buzzes in the player's hand; none: SDL's first haptic device that rumbles, when
        // the game is heard on speakers (a screenshot is taken still as well as silent).
        engine::Haptics* haptics = nullptr;
        AudioRecording* audioOut = nullptr; // the mix is also written down here
        // The frame time every step takes, which the recording's clock follows exactly; 0: real
        // frame times, added up.
        double fixedStep = 0.0;
        // Start as if the player had been away this long (--away); none: as the store says.
        std::optional<int64_t> away;
        // A game that cannot start (its store held by another copy, a broken asset) says so in
        // a box over the window as well, for a player who started it without a terminal.
        bool failureOnScreen = false;
    };

    // What Open gives: the game, or why there is none (no window, no renderer, no store, a
    // broken asset), as the end of a line for the player.
    struct Opened {
        std::unique_ptr<WindowPlay> play;
        std::string error;
        bool noWindow = false; // it failed at the window itself
    };
    static Opened Open(const Options& options);
    // The scene goes before the renderer and the window, the advert stand-in's demo mode with
    // the window.
    ~WindowPlay();
    WindowPlay(const WindowPlay&) = delete;
    WindowPlay& operator=(const WindowPlay&) = delete;

    // The real time since the last frame (or since play resumed), at most a third of a second,
    // so a stall moves the game a bounded step.
    double TakeFrameTime();
    // One frame of `dt` seconds: the script and the built-in player, the held input, the game,
    // and the screen settings the game asked for.
    void Step(float dt);
    // The game and, in demo mode, the advert stand-in, into the bound framebuffer.
    void Draw();
    // A pointer or key event for the game; none reaches it while paused. Escape (a phone's
    // back button) is the back key.
    void HandleInput(const SDL_Event& e);
    // The back key: closes the window on top, or pauses.
    void Back();

    // The player went away (the window lost focus, the page was hidden): nothing moves, nothing
    // stays held for their return, and everything played so far is committed, since they may
    // not come back (a phone closes apps it has sent away).
    void Pause();
    // Back again: the time away is not a frame. Back after a minute or more, the game starts
    // again from its store, as a game closed and opened again would, so that the business's
    // earnings meanwhile are paid and the player welcomed back; false, with the reason in
    // `error`, when it could not.
    bool Resume(std::string* error = nullptr);
    bool paused() const { return paused_; }

    // The window's size in points and what it draws in pixels.
    void Resize(const glm::ivec2& windowSize, const glm::ivec2& drawableSize);
    const glm::ivec2& screen() const { return screen_; }

    GlWindow& window() { return *window_; }
    Renderer& renderer() { return *renderer_; }
    GameSession& session() { return *session_; }
    // False once a reset's new game could not be built: nothing more is played or drawn.
    bool hasSession() const { return session_ != nullptr; }
    Autopilot* autopilot() { return pilot_.get(); }

private:
    WindowPlay() = default;
    void ApplyPlatformSettings();
    // The player reset their progress: the new game replaces the old session.
    void StartOver();

    std::unique_ptr<GlWindow> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<GameSession> session_;
    std::unique_ptr<InputRouter> router_;
    std::unique_ptr<Autopilot> pilot_;
    std::unique_ptr<SdlAudioOutput> speakers_;
    std::unique_ptr<SdlHaptics> rumble_;
    std::ostream* autopilotOut_ = nullptr;
    int64_t pausedAt_ = 0; // the time of day the player went away
    AudioRecording* audioOut_ = nullptr;
    double fixedStep_ = 0.0;
    // Seconds the game has been stepped, the clock the recording of its sound follows.
    double stepped_ = 0.0;
    int64_t steps_ = 0;
    engine::DesktopAdsSdk* ads_ = nullptr;
    bool adsDemo_ = false;
    InputScript* script_ = nullptr;
    InputRecorder* recorder_ = nullptr;
    glm::ivec2 screen_{1, 1};
    bool paused_ = false;
    bool screensaverOff_ = false;
    bool screensaverKnown_ = false;
    uint64_t lastTick_ = 0;
};

} // namespace app
