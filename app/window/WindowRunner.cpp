#include "app/window/WindowRunner.h"

#include "app/cli/SavePath.h"
#include "app/headless/AudioRecording.h"
#include "app/headless/GameSession.h"
#include "app/headless/InputRecorder.h"
#include "app/headless/InputScript.h"
#include "app/headless/PlaySummary.h"
#include "app/headless/autopilot/Autopilot.h"
#include "app/render/Renderer.h"
#include "app/render/Screenshot.h"
#include "app/window/AdvertOverlay.h"
#include "app/window/FramePacer.h"
#include "app/window/GlWindow.h"
#include "app/window/InputRouter.h"
#include "app/window/SdlAudioOutput.h"

#include "game/boot/GameBoot.h"

#include "engine/ads/DesktopAdsSdk.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/ui/UI.h"

#include <SDL.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace app {

namespace {

// A slow frame (a stall, a dragged window) moves the game at most this far at once.
constexpr double kMaxFrameTime = 0.333;
// Without waiting for the display, frames are spaced this far apart, so the game does not spend a
// whole core on frames nobody sees.
constexpr double kUnsyncedFrameTime = 1.0 / 60.0;

int64_t FramesToRun(const RunOptions& o, int64_t fallback) {
    if (o.frames)
        return *o.frames;
    if (o.seconds)
        return static_cast<int64_t>(std::llround(*o.seconds / o.dt));
    return fallback;
}

class WindowGame {
public:
    WindowGame(const RunOptions& options, std::ostream& out, std::ostream& err)
        : o_(options), out_(out), err_(err) {}

    int Run(const std::string& programPath);

private:
    bool Open(const std::string& programPath);
    int RunScreenshot();
    int RunInteractive();
    // Handles one window event; false once the window is to close.
    bool Handle(const SDL_Event& e);
    void StepGame(float dt);
    void Draw(const glm::ivec2& size);
    void ApplyPlatformSettings();
    void Resized();
    int Finish(int code);

    const RunOptions& o_;
    std::ostream& out_;
    std::ostream& err_;
    InputScript script_;
    InputRecorder recorder_;
    AudioRecording audioOut_;
    // Seconds the game has been stepped, the clock the recording of its sound follows.
    double stepped_ = 0.0;
    int64_t steps_ = 0;
    std::unique_ptr<SdlAudioOutput> speakers_;
    std::unique_ptr<GlWindow> window_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<GameSession> session_;
    std::unique_ptr<InputRouter> router_;
    // The built-in player, playing in view (--autopilot): its milestones go to the console.
    std::unique_ptr<Autopilot> pilot_;
    engine::DesktopAdsSdk* ads_ = nullptr;
    std::filesystem::path savePath_;
    glm::ivec2 screen_{DefaultWindowWidth, DefaultWindowHeight};
    bool paused_ = false;
    bool redraw_ = false; // while paused: the window lost its picture
    bool screensaverOff_ = false;
    bool screensaverKnown_ = false;
    uint64_t lastTick_ = 0;
};

int WindowGame::Run(const std::string& programPath) {
    if (!Open(programPath))
        return 1;
    return Finish(o_.screenshot.empty() ? RunInteractive() : RunScreenshot());
}

bool WindowGame::Open(const std::string& programPath) {
    if (!o_.log.empty()) {
        std::string why;
        if (!engine::Log::AddFile(o_.log, &why)) {
            err_ << "beantobar: cannot write the log file " << o_.log << ": " << why << "\n";
            return false;
        }
    }
    if (!o_.input.empty()) {
        std::string why;
        if (!script_.Load(o_.input, why)) {
            err_ << "beantobar: " << why << "\n";
            return false;
        }
    }

    const bool screenshot = !o_.screenshot.empty();
    if (!o_.record.empty()) {
        // Opened before the window and the store, so a path that can't be written stops here.
        const glm::ivec2 size = o_.screenGiven
                                    ? glm::ivec2{o_.screenWidth, o_.screenHeight}
                                    : glm::ivec2{DefaultWindowWidth, DefaultWindowHeight};
        // A screenshot steps the fixed --dt too; only play in the window goes at real frame
        // times, which a replay cannot match to the bit.
        const bool fixedDt = o_.dtGiven || screenshot;
        const std::string replay =
            fmt::format("beantobar --headless --screen {}x{} --seed {}{} --input FILE", size.x,
                        size.y, o_.seed, fixedDt ? fmt::format(" --dt {}", o_.dt) : "");
        const std::string about =
            fixedDt ? fmt::format("input recorded in a {}x{} window, seed {}, frames of {} s; "
                                  "replay it exactly with: {}",
                                  size.x, size.y, o_.seed, o_.dt, replay)
                    : fmt::format("input recorded in a {}x{} window, seed {}, at real frame "
                                  "times; replay it with: {} (frames of 1/60 s: each event "
                                  "comes at its time, the state may differ by a fraction of a "
                                  "frame)",
                                  size.x, size.y, o_.seed, replay);
        std::string why;
        if (!recorder_.Open(o_.record, about, why)) {
            err_ << "beantobar: " << why << "\n";
            return false;
        }
    }
    if (!o_.audioOut.empty()) {
        std::string why;
        if (!audioOut_.Open(o_.audioOut, why)) {
            err_ << "beantobar: " << why << "\n";
            return false;
        }
    }
    GlWindow::Options wo;
    wo.size = o_.screenGiven ? glm::ivec2{o_.screenWidth, o_.screenHeight}
                             : glm::ivec2{DefaultWindowWidth, DefaultWindowHeight};
    wo.hidden = screenshot;
    wo.needVisibleDisplay = !screenshot;
    std::string why;
    window_ = GlWindow::Open(wo, why);
    if (!window_) {
        err_ << "beantobar: cannot open a window: " << why
             << "; run with --headless to play without one\n";
        return false;
    }

    const auto assets = game::DefaultAssetRoot(programPath);
    renderer_ = Renderer::Create(assets / "fonts", why);
    if (!renderer_) {
        err_ << "beantobar: the renderer did not start: " << why << "\n";
        return false;
    }
    if (!renderer_->fontError().empty())
        engine::Log::Warning("texts are not drawn: " + renderer_->fontError());

    // Before the game starts, so its sounds are made for a device that is there. A screenshot
    // is taken in silence.
    if (!screenshot)
        speakers_ = SdlAudioOutput::Open();

    ads_ = dynamic_cast<engine::DesktopAdsSdk*>(&engine::Ads::Sdk());
    if (ads_)
        ads_->SetDemoMode(o_.adsDemo);

    // A screenshot is drawn offscreen at exactly the asked size; play draws into the window.
    screen_ = screenshot ? wo.size : window_->drawableSize();
    SessionOptions so;
    so.savePath = o_.save.empty() ? DefaultSavePath() : std::filesystem::path(o_.save);
    savePath_ = so.savePath;
    so.assetRoot = assets;
    so.seed = o_.seed;
    so.screenWidth = screen_.x;
    so.screenHeight = screen_.y;
    std::string error;
    session_ = GameSession::Create(so, error);
    if (!session_) {
        err_ << "beantobar: " << error << GameSession::BrokenAsset() << "\n";
        return false;
    }
    router_ = std::make_unique<InputRouter>(o_.adsDemo ? ads_ : nullptr);
    if (!o_.record.empty())
        router_->SetRecorder(&recorder_);
    router_->SetScreen(screenshot ? screen_ : window_->windowSize(), screen_);
    if (o_.autopilot)
        pilot_ = std::make_unique<Autopilot>(out_);
    return true;
}

void WindowGame::StepGame(float dt) {
    if (const auto playTime = session_->PlayTime()) {
        script_.FeedUntil(*playTime, o_.record.empty() ? nullptr : &recorder_);
        // Once everything is bought the window stays open on the finished game.
        if (pilot_ && !pilot_->finished())
            pilot_->BeforeFrame(*playTime);
    }
    router_->Update();
    // The frame's stretch of sound holds what the frames before it asked for, as a headless
    // run's does; with a fixed step the clock is the frame count times it.
    ++steps_;
    stepped_ = o_.dtGiven || !o_.screenshot.empty() ? static_cast<double>(steps_) * o_.dt
                                                    : stepped_ + static_cast<double>(dt);
    audioOut_.AdvanceTo(stepped_);
    session_->Step(dt);
    // Window events handled before the next step reach the game at this time of play, as the
    // replay's events do.
    recorder_.SetNow(session_->PlayTime().value_or(0.0));
    ApplyPlatformSettings();
}

void WindowGame::Draw(const glm::ivec2& size) {
    renderer_->DrawScene(size);
    if (ads_ && o_.adsDemo)
        DrawAdverts(*renderer_, *ads_, size);
    renderer_->Flush();
}

void WindowGame::ApplyPlatformSettings() {
    window_->SetSwapInterval(std::clamp(engine::Platform::VSyncCount(), 0, 4));
    const bool off = engine::Platform::SleepTimeout() == engine::Platform::NeverSleep;
    if (screensaverKnown_ && off == screensaverOff_)
        return;
    off ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
    screensaverOff_ = off;
    screensaverKnown_ = true;
}

int WindowGame::RunScreenshot() {
    OffscreenFrame frame(screen_);
    if (!frame.ok()) {
        err_ << "beantobar: cannot draw the screenshot: " << frame.error() << "\n";
        return 1;
    }
    const int64_t frames = FramesToRun(o_, 60);
    const float dt = static_cast<float>(o_.dt);
    frame.Bind();
    // Nothing stepped still draws what the scene holds before its first frame.
    if (frames == 0)
        Draw(screen_);
    for (int64_t f = 0; f < frames; ++f) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) {
                err_ << "beantobar: interrupted before the screenshot was taken\n";
                return 1;
            }
        StepGame(dt);
        Draw(screen_);
    }
    const RgbaImage image = ReadFramebuffer(screen_);
    std::string why;
    if (!WritePng(o_.screenshot, image, why)) {
        err_ << "beantobar: " << why << "\n";
        return 1;
    }
    out_ << "screenshot " << o_.screenshot << " (" << image.width << "x" << image.height
         << ") after frame " << session_->engine().time().frameCount << "\n";
    return 0;
}

void WindowGame::Resized() {
    screen_ = window_->drawableSize();
    engine::UIScreen::SetSize(screen_.x, screen_.y);
    router_->SetScreen(window_->windowSize(), screen_);
}

bool WindowGame::Handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        return false;
    case SDL_WINDOWEVENT:
        if (e.window.windowID != window_->id())
            return true;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Nothing moves while the player is away, and nothing stays held for their return.
            if (!paused_)
                router_->ReleaseAll();
            paused_ = true;
            if (speakers_)
                speakers_->SetPaused(true);
            // The player may not come back (a phone closes apps it has sent away): everything
            // played so far goes to disk now.
            session_->store().Commit();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // The time away is not a frame.
            paused_ = false;
            if (speakers_)
                speakers_->SetPaused(false);
            lastTick_ = SDL_GetPerformanceCounter();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            Resized();
            redraw_ = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            redraw_ = true;
            break;
        default:
            break;
        }
        return true;
    case SDL_KEYDOWN:
        if (e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat) {
            window_->ToggleFullscreen();
            return true;
        }
        break;
    default:
        break;
    }
    if (!paused_)
        router_->Handle(e);
    return true;
}

int WindowGame::RunInteractive() {
    // Play lasts until the window closes, unless a number of frames was asked for.
    const bool limited = o_.frames || o_.seconds;
    const int64_t limit = limited ? FramesToRun(o_, 0) : 0;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    FramePacer pacer(kUnsyncedFrameTime);
    ApplyPlatformSettings();
    lastTick_ = SDL_GetPerformanceCounter();
    for (int64_t frame = 0; !limited || frame < limit;) {
        SDL_Event e;
        if (paused_) {
            // Asleep until the window comes back; the picture stays as it was, drawn again only
            // when the window asks for it.
            if (SDL_WaitEvent(&e) && !Handle(e))
                return 0;
        }
        while (SDL_PollEvent(&e))
            if (!Handle(e))
                return 0;
        if (paused_) {
            if (redraw_) {
                Draw(screen_);
                window_->Swap();
                redraw_ = false;
            }
            continue;
        }

        const uint64_t now = SDL_GetPerformanceCounter();
        const double real = static_cast<double>(now - lastTick_) / frequency;
        lastTick_ = now;
        StepGame(static_cast<float>(o_.dtGiven ? o_.dt : std::min(real, kMaxFrameTime)));
        // A start-up that stopped never becomes play: the window closes and says why.
        if (!session_->FailedStartupStep().empty())
            return 0;
        Draw(screen_);
        window_->Swap();
        ++frame;

        if (window_->swapInterval() == 0) {
            const double wait =
                pacer.WaitAfter(static_cast<double>(now) / frequency,
                                static_cast<double>(SDL_GetPerformanceCounter()) / frequency);
            // Whole milliseconds: waking a little early is made up by the next wait.
            if (wait >= 0.001)
                SDL_Delay(static_cast<Uint32>(wait * 1000.0));
        }
    }
    return 0;
}

int WindowGame::Finish(int code) {
    if (code == 0 && !o_.dump.empty() && !WriteDump(session_->Dump(), o_.dump, out_, err_))
        code = 1;
    if (!audioOut_.Close() && code == 0) {
        err_ << "beantobar: the audio file " << o_.audioOut << " could not be written in full\n";
        code = 1;
    }
    if (code == 0 && !recorder_.good()) {
        err_ << "beantobar: the recording " << o_.record << " could not be written in full\n";
        code = 1;
    }
    engine::Log::Flush();
    if (code == 0) {
        const std::string failed = session_->FailedStartupStep();
        if (!failed.empty()) {
            err_ << "beantobar: start-up stopped at " << failed << GameSession::BrokenAsset()
                 << "; see the log\n";
            code = 1;
        }
    }
    // A window that played ends as a headless run does: saved, with the same summary line.
    if (code == 0 && session_->InPlay() &&
        !SaveAndSummarise(*session_, savePath_, o_.dump != "-", out_, err_))
        code = 1;
    // The scene goes before the renderer and the window, the SDK's demo mode with the window.
    speakers_.reset();
    session_.reset();
    renderer_.reset();
    if (ads_)
        ads_->SetDemoMode(false);
    window_.reset();
    return code;
}

} // namespace

int RunWindowed(const RunOptions& options, const std::string& programPath, std::ostream& out,
                std::ostream& err) {
    WindowGame game(options, out, err);
    return game.Run(programPath);
}

} // namespace app
