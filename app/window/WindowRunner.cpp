#include "app/window/WindowRunner.h"

#include "app/cli/SavePath.h"
#include "app/headless/AudioRecording.h"
#include "app/headless/GameSession.h"
#include "app/headless/InputRecorder.h"
#include "app/headless/InputScript.h"
#include "app/headless/PlaySummary.h"
#include "app/render/Screenshot.h"
#include "app/window/FramePacer.h"
#include "app/window/WindowPlay.h"

#include "game/boot/GameBoot.h"

#include "engine/log/Log.h"

#include <SDL.h>

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <ostream>

namespace app {

namespace {

// Without waiting for the display, frames are spaced this far apart, so the game does not spend a
// whole core on frames nobody sees.
constexpr double kUnsyncedFrameTime = 1.0 / 60.0;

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
    void Redraw();
    int Finish(int code);

    const RunOptions& o_;
    std::ostream& out_;
    std::ostream& err_;
    InputScript script_;
    InputRecorder recorder_;
    AudioRecording audioOut_;
    std::unique_ptr<WindowPlay> play_;
    std::filesystem::path savePath_;
    bool redraw_ = false; // while paused: the window lost its picture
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
    const glm::ivec2 size = o_.screenGiven ? glm::ivec2{o_.screenWidth, o_.screenHeight}
                                           : glm::ivec2{DefaultWindowWidth, DefaultWindowHeight};
    if (!o_.record.empty()) {
        // Opened before the window and the store, so a path that can't be written stops here.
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

    WindowPlay::Options po;
    po.window.size = size;
    po.window.hidden = screenshot;
    po.window.needVisibleDisplay = !screenshot;
    po.assets = game::DefaultAssetRoot(programPath);
    // A screenshot is drawn offscreen at exactly the asked size; play draws into the window.
    if (screenshot)
        po.screen = size;
    po.savePath = o_.save.empty() ? DefaultSavePath() : std::filesystem::path(o_.save);
    savePath_ = po.savePath;
    po.seed = o_.seed;
    po.away = o_.away;
    po.adsDemo = o_.adsDemo;
    // With the dump on standard output the milestones go with the errors, as a headless run's do,
    // so the dump stays JSON.
    if (o_.autopilot)
        po.autopilot = o_.dump == "-" ? &err_ : &out_;
    if (!o_.input.empty())
        po.script = &script_;
    if (!o_.record.empty())
        po.recorder = &recorder_;
    if (!o_.audioOut.empty())
        po.audioOut = &audioOut_;
    // A screenshot is taken in silence; with a fixed step the sound's clock is the frame count
    // times it.
    po.speakers = !screenshot;
    if (o_.dtGiven || screenshot)
        po.fixedStep = o_.dt;
    // Only where a player is there to close it: a run of so many frames is a tool's, which the
    // box would hold up.
    po.failureOnScreen = !screenshot && !o_.frames && !o_.seconds;
    WindowPlay::Opened opened = WindowPlay::Open(po);
    if (!opened.play) {
        err_ << "beantobar: " << opened.error
             << (opened.noWindow ? "; run with --headless to play without one" : "") << "\n";
        return false;
    }
    play_ = std::move(opened.play);
    return true;
}

int WindowGame::RunScreenshot() {
    OffscreenFrame frame(play_->screen());
    if (!frame.ok()) {
        err_ << "beantobar: cannot draw the screenshot: " << frame.error() << "\n";
        return 1;
    }
    const int64_t frames = FramesOfRun(o_, 60);
    const float dt = static_cast<float>(o_.dt);
    frame.Bind();
    for (int64_t f = 0; f < frames; ++f) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) {
                err_ << "beantobar: interrupted before the screenshot was taken\n";
                return 1;
            }
        play_->Step(dt);
        play_->Draw();
    }
    const RgbaImage image = ReadFramebuffer(play_->screen());
    std::string why;
    if (!WritePng(o_.screenshot, image, why)) {
        err_ << "beantobar: " << why << "\n";
        return 1;
    }
    (o_.dump == "-" ? err_ : out_)
        << "screenshot " << o_.screenshot << " (" << image.width << "x" << image.height
        << ") after frame " << play_->session().engine().time().frameCount << "\n";
    return 0;
}

bool WindowGame::Handle(const SDL_Event& e) {
    GlWindow& window = play_->window();
    switch (e.type) {
    case SDL_QUIT:
        return false;
    case SDL_WINDOWEVENT:
        if (e.window.windowID != window.id())
            return true;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            play_->Pause();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (std::string why; !play_->Resume(&why)) {
                // The store is closed and safe; without a world there is nothing to play.
                err_ << "beantobar: the game could not start again after the time away: " << why
                     << "\n";
                err_.flush();
                std::_Exit(1);
            }
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            play_->Resize(window.windowSize(), window.drawableSize());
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
            window.ToggleFullscreen();
            return true;
        }
        break;
    default:
        break;
    }
    play_->HandleInput(e);
    return true;
}

void WindowGame::Redraw() {
    play_->Draw();
    play_->window().Swap();
}

int WindowGame::RunInteractive() {
    // Play lasts until the window closes, unless a number of frames was asked for.
    const bool limited = o_.frames || o_.seconds;
    const int64_t limit = limited ? FramesOfRun(o_, 0) : 0;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    FramePacer pacer(kUnsyncedFrameTime);
    play_->TakeFrameTime();
    for (int64_t frame = 0; !limited || frame < limit;) {
        SDL_Event e;
        if (play_->paused()) {
            // Asleep until the window comes back; the picture stays as it was, drawn again only
            // when the window asks for it.
            if (SDL_WaitEvent(&e) && !Handle(e))
                return 0;
        }
        while (SDL_PollEvent(&e))
            if (!Handle(e))
                return 0;
        if (play_->paused()) {
            if (redraw_) {
                Redraw();
                redraw_ = false;
            }
            continue;
        }

        const uint64_t now = SDL_GetPerformanceCounter();
        const double real = play_->TakeFrameTime();
        play_->Step(static_cast<float>(o_.dtGiven ? o_.dt : real));
        if (!play_->hasSession())
            return 1;
        // A start-up that stopped never becomes play: the window closes and says why.
        if (!play_->session().FailedStartupStep().empty())
            return 0;
        Redraw();
        ++frame;

        if (play_->window().swapInterval() == 0) {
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
    GameSession& session = play_->session();
    if (code == 0 && !o_.dump.empty() && !WriteDump(session.Dump(), o_.dump, out_, err_))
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
        const std::string failed = session.FailedStartupStep();
        if (!failed.empty()) {
            err_ << "beantobar: start-up stopped at " << failed << GameSession::BrokenAsset()
                 << (o_.log.empty() ? "" : "; see the log " + o_.log) << "\n";
            code = 1;
        }
    }
    // A window that played ends as a headless run does: saved, with the same summary line.
    if (code == 0 && session.InPlay() &&
        !SaveAndSummarise(session, savePath_, o_.dump != "-", out_, err_))
        code = 1;
    play_.reset();
    return code;
}

} // namespace

int RunWindowed(const RunOptions& options, const std::string& programPath, std::ostream& out,
                std::ostream& err) {
    WindowGame game(options, out, err);
    return game.Run(programPath);
}

} // namespace app
