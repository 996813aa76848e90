#include "app/window/WindowPlay.h"

#include "app/headless/AudioRecording.h"
#include "app/headless/GameSession.h"
#include "app/headless/InputRecorder.h"
#include "app/headless/InputScript.h"
#include "app/headless/autopilot/Autopilot.h"
#include "app/render/Renderer.h"
#include "app/window/AdvertOverlay.h"
#include "app/window/InputRouter.h"
#include "app/window/SdlAudioOutput.h"
#include "app/window/SdlHaptics.h"

#include "game/ui/PauseWindow.h"

#include "engine/ads/DesktopAdsSdk.h"
#include "engine/log/Log.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Platform.h"
#include "engine/platform/WallClock.h"

#include "engine/ui/UI.h"
#include "game/boot/AwayMgr.h"

#include <algorithm>

namespace app {

namespace {

// A slow frame (a stall, a dragged window) moves the game at most this far at once.
constexpr double kMaxFrameTime = 0.333;

} // namespace

WindowPlay::Opened WindowPlay::Open(const Options& o) {
    Opened opened;
    std::unique_ptr<WindowPlay> play(new WindowPlay());
    std::string why;
    play->window_ = GlWindow::Open(o.window, why);
    if (!play->window_) {
        opened.error = "cannot open a window: " + why;
        opened.noWindow = true;
        return opened;
    }
    play->renderer_ = Renderer::Create(o.assets / "fonts", why);
    if (!play->renderer_) {
        opened.error = "the renderer did not start: " + why;
        return opened;
    }
    if (!play->renderer_->fontError().empty())
        engine::Log::Warning("texts are not drawn: " + play->renderer_->fontError());

    play->ads_ = dynamic_cast<engine::DesktopAdsSdk*>(&engine::Ads::Sdk());
    play->adsDemo_ = o.adsDemo;
    if (play->ads_)
        play->ads_->SetDemoMode(o.adsDemo);

    // Before the game starts, so its sounds are made for a device that is there.
    if (o.speakers)
        play->speakers_ = SdlAudioOutput::Open();
    if (!o.haptics && o.speakers)
        play->rumble_ = SdlHaptics::Open();
    engine::Haptics::Use(o.haptics ? o.haptics : play->rumble_.get());
    play->audioOut_ = o.audioOut;
    play->fixedStep_ = o.fixedStep;

    play->screen_ = o.screen ? *o.screen : play->window_->drawableSize();
    SessionOptions so;
    so.savePath = o.savePath;
    so.assetRoot = o.assets;
    so.seed = o.seed;
    so.screenWidth = play->screen_.x;
    so.screenHeight = play->screen_.y;
    so.away = o.away;
    play->session_ = GameSession::Create(so, opened.error);
    if (!play->session_) {
        opened.error += GameSession::BrokenAsset();
        if (o.failureOnScreen &&
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Bean to Bar cannot start",
                                     opened.error.c_str(), play->window_->window()) != 0)
            engine::Log::Warning(std::string("cannot show that on screen: ") + SDL_GetError());
        return opened;
    }
    play->router_ = std::make_unique<InputRouter>(o.adsDemo ? play->ads_ : nullptr);
    play->recorder_ = o.recorder;
    if (o.recorder)
        play->router_->SetRecorder(o.recorder);
    play->router_->SetScreen(o.screen ? *o.screen : play->window_->windowSize(), play->screen_);
    play->script_ = o.script;
    play->autopilotOut_ = o.autopilot;
    if (o.autopilot)
        play->pilot_ = std::make_unique<Autopilot>(*o.autopilot);
    play->lastTick_ = SDL_GetPerformanceCounter();
    opened.play = std::move(play);
    return opened;
}

WindowPlay::~WindowPlay() {
    engine::Haptics::Use(nullptr);
    rumble_.reset();
    speakers_.reset();
    session_.reset();
    renderer_.reset();
    if (ads_)
        ads_->SetDemoMode(false);
    window_.reset();
}

double WindowPlay::TakeFrameTime() {
    const uint64_t now = SDL_GetPerformanceCounter();
    const double real =
        static_cast<double>(now - lastTick_) / static_cast<double>(SDL_GetPerformanceFrequency());
    lastTick_ = now;
    return std::min(real, kMaxFrameTime);
}

void WindowPlay::Step(float dt) {
    if (!session_)
        return;
    if (const auto playTime = session_->PlayTime()) {
        if (script_)
            script_->FeedUntil(*playTime, recorder_);
        // Once everything is bought the window stays open on the finished game.
        if (pilot_ && !pilot_->finished())
            pilot_->BeforeFrame(*playTime);
    }
    router_->Update();
    // The frame's stretch of sound holds what the frames before it asked for, as a headless
    // run's does.
    ++steps_;
    stepped_ = fixedStep_ > 0.0 ? static_cast<double>(steps_) * fixedStep_
                                : stepped_ + static_cast<double>(dt);
    if (audioOut_)
        audioOut_->AdvanceTo(stepped_);
    session_->Step(dt);
    if (session_->StartOverAsked())
        StartOver();
    // Window events handled before the next step reach the game at this time of play, as the
    // replay's events do.
    if (recorder_)
        recorder_->SetNow(session_->PlayTime().value_or(0.0));
    ApplyPlatformSettings();
}

void WindowPlay::Draw() {
    if (!session_)
        return;
    renderer_->DrawScene(screen_);
    if (ads_ && adsDemo_)
        DrawAdverts(*renderer_, *ads_, screen_);
    renderer_->Flush();
}

void WindowPlay::HandleInput(const SDL_Event& e) {
    if (paused_)
        return;
    // Escape on a keyboard, the back button on a phone: what a player presses to get out.
    if (e.type == SDL_KEYDOWN && !e.key.repeat &&
        (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
         e.key.keysym.scancode == SDL_SCANCODE_AC_BACK)) {
        Back();
        return;
    }
    router_->Handle(e);
}

void WindowPlay::Back() {
    game::PauseWindow::Back();
}

void WindowPlay::StartOver() {
    std::string error;
    session_ = GameSession::Rebuild(std::move(session_), error);
    if (!session_) {
        // The store was emptied and its old game kept, but the new one cannot be built here:
        // the next start builds it.
        engine::Log::Error("the new game could not be started: " + error +
                           GameSession::BrokenAsset());
    }
}

void WindowPlay::Pause() {
    if (!paused_)
        router_->ReleaseAll();
    // A player who left finds the game paused on return, not running on without them; a
    // machine player (a script, the autopilot) never looks at windows and just goes on.
    if (!paused_ && !pilot_ && !script_)
        game::PauseWindow::Show();
    paused_ = true;
    if (speakers_)
        speakers_->SetPaused(true);
    pausedAt_ = engine::WallClock::Now();
    session_->Leave();
}

bool WindowPlay::Resume(std::string* error) {
    const bool wasPaused = paused_;
    paused_ = false;
    if (speakers_)
        speakers_->SetPaused(false);
    lastTick_ = SDL_GetPerformanceCounter();
    const int64_t away = engine::WallClock::Now() - pausedAt_;
    if (!wasPaused || away < game::AwaySettings::Get().minimumSeconds)
        return true;
    // Everything played is in the store since the pause; the world is built again from it.
    std::string why;
    session_ = GameSession::Rebuild(std::move(session_), why);
    if (!session_) {
        why += GameSession::BrokenAsset();
        engine::Log::Error("the game could not start again after the time away: " + why);
        if (error)
            *error = why;
        return false;
    }
    // The built-in player finds its way round the new world from the start.
    if (autopilotOut_)
        pilot_ = std::make_unique<Autopilot>(*autopilotOut_);
    // Building the world again is not a frame either.
    lastTick_ = SDL_GetPerformanceCounter();
    return true;
}

void WindowPlay::Resize(const glm::ivec2& windowSize, const glm::ivec2& drawableSize) {
    screen_ = glm::max(drawableSize, 1);
    engine::UIScreen::SetSize(screen_.x, screen_.y);
    router_->SetScreen(windowSize, screen_);
}

void WindowPlay::ApplyPlatformSettings() {
    window_->SetSwapInterval(std::clamp(engine::Platform::VSyncCount(), 0, 4));
    const bool off = engine::Platform::SleepTimeout() == engine::Platform::NeverSleep;
    if (screensaverKnown_ && off == screensaverOff_)
        return;
    off ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
    screensaverOff_ = off;
    screensaverKnown_ = true;
}

} // namespace app
