#include "app/headless/HeadlessRunner.h"

#include "app/cli/SavePath.h"
#include "app/headless/AudioRecording.h"
#include "app/headless/GameSession.h"
#include "app/headless/InputScript.h"
#include "app/headless/PlaySummary.h"
#include "app/headless/QuickExit.h"
#include "app/headless/Timeline.h"
#include "app/headless/autopilot/Autopilot.h"

#include "game/boot/GameBoot.h"

#include "engine/log/Log.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <ostream>

namespace app {

int64_t FramesOfRun(const RunOptions& options, int64_t fallback) {
    int64_t frames = fallback;
    if (options.frames)
        frames = *options.frames;
    if (options.seconds)
        frames = static_cast<int64_t>(std::llround(*options.seconds / options.dt));
    return std::max<int64_t>(frames, 1);
}

bool WriteDump(const nlohmann::json& dump, const std::string& path, std::ostream& out,
               std::ostream& err) {
    if (path == "-") {
        out << dump.dump(2) << "\n";
        return true;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << dump.dump(2) << "\n";
    if (!file) {
        err << "beantobar: cannot write the dump file " << path << "\n";
        return false;
    }
    return true;
}

int RunHeadless(const RunOptions& options, const std::string& programPath, std::ostream& out,
                std::ostream& err) {
    if (!options.log.empty()) {
        std::string why;
        if (!engine::Log::AddFile(options.log, &why)) {
            err << "beantobar: cannot write the log file " << options.log << ": " << why << "\n";
            return 1;
        }
    }

    InputScript script;
    if (!options.input.empty()) {
        std::string why;
        if (!script.Load(options.input, why)) {
            err << "beantobar: " << why << "\n";
            return 2;
        }
    }

    // The timeline is opened before the store, so a path it can't write stops the run before
    // anything is played or saved.
    Timeline timeline;
    if (!options.timeline.empty()) {
        std::string why;
        if (!timeline.Open(options.timeline, why)) {
            err << "beantobar: " << why << "\n";
            return 1;
        }
    }

    // The sound too: it listens from before the game starts, so it hears the game's first frame.
    AudioRecording audio;
    if (!options.audioOut.empty()) {
        std::string why;
        if (!audio.Open(options.audioOut, why)) {
            err << "beantobar: " << why << "\n";
            return 1;
        }
    }

    SessionOptions so;
    so.savePath = options.save.empty() ? DefaultSavePath() : std::filesystem::path(options.save);
    so.assetRoot = game::DefaultAssetRoot(programPath);
    so.seed = options.seed;
    so.screenWidth = options.screenWidth;
    so.screenHeight = options.screenHeight;
    so.away = options.away;

    std::string error;
    auto session = GameSession::Create(so, error);
    if (!session) {
        err << "beantobar: " << error << GameSession::BrokenAsset() << "\n";
        return 1;
    }

    const int64_t frames = FramesOfRun(options, 60);
    const float dt = static_cast<float>(options.dt);
    std::unique_ptr<Autopilot> pilot =
        options.autopilot ? std::make_unique<Autopilot>(options.dump == "-" ? err : out) : nullptr;
    for (int64_t f = 0; f < frames; ++f) {
        if (const auto playTime = session->PlayTime()) {
            script.FeedUntil(*playTime);
            if (pilot)
                pilot->BeforeFrame(*playTime);
        }
        // Nothing left to buy: the autopilot's game is over, and so is the run.
        if (pilot && pilot->finished())
            break;
        // The frame's own stretch of sound is what the frames before it asked for: what it asks
        // for itself starts where the next one starts.
        audio.AdvanceTo(static_cast<double>(f + 1) * options.dt);
        session->Step(dt);
        // A tap on "Reset progress" in the script: the run goes on in the new game.
        if (session->StartOverAsked() &&
            !(session = GameSession::Rebuild(std::move(session), error))) {
            err << "beantobar: " << error << GameSession::BrokenAsset() << "\n";
            return 1;
        }
        if (timeline.open())
            if (const auto playTime = session->PlayTime())
                timeline.AfterFrame(*playTime, pilot.get());
    }
    if (!audio.Close()) {
        err << "beantobar: the audio file " << options.audioOut
            << " could not be written in full (is the disk full?)\n";
        return 1;
    }
    if (!timeline.good()) {
        err << "beantobar: the timeline file " << options.timeline
            << " could not be written in full (is the disk full?)\n";
        return 1;
    }

    // The whole dump is built only when asked for: the summary line needs three numbers of it.
    if (!options.dump.empty()) {
        nlohmann::json dump = session->Dump();
        if (pilot)
            dump["autopilot"] = pilot->Dump();
        if (!WriteDump(dump, options.dump, out, err))
            return 1;
    }
    engine::Log::Flush();

    const std::string failed = session->FailedStartupStep();
    if (!session->InPlay()) {
        err << "beantobar: start-up did not reach play"
            << (failed.empty() ? "" : " (stopped at " + failed + ")") << GameSession::BrokenAsset()
            << (options.log.empty() ? "" : "; see the log " + options.log) << "\n";
        return 1;
    }
    if (!SaveAndSummarise(*session, so.savePath, options.dump != "-", out, err))
        return 1;
    QuickExit::Leave(std::move(session));
    return 0;
}

} // namespace app
