// The game in a browser: the same session, renderer and input as the desktop's window, driven by
// the page. The browser owns the loop, one frame an animation frame; the store lives in memory
// and is copied out to IndexedDB; the page's address says what the command line would.
#include "app/headless/GameSession.h"
#include "app/headless/autopilot/Autopilot.h"
#include "app/web/CanvasFit.h"
#include "app/web/PageOptions.h"
#include "app/web/StoreFlush.h"
#include "app/window/WindowPlay.h"

#include "game/boot/GameBoot.h"

#include "engine/log/Log.h"
#include "engine/platform/Haptics.h"
#include "engine/prefs/PrefStore.h"

#include <SDL.h>

#include <emscripten.h>
#include <emscripten/html5.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Where the page keeps its stores, mounted over IndexedDB.
constexpr const char* kStoreFolder = "/save";

// The page's side is JavaScript, which the C++ formatter would break (=== is not == =).
// clang-format off
EM_JS(int, PageSearch, (char* out, int room), {
    var search = location.search || "";
    if (lengthBytesUTF8(search) + 1 > room)
        return -1;
    stringToUTF8(search, out, room);
    return 0;
});

EM_JS(void, PageStatus, (const char* text, double fraction), {
    if (window.beantobarPage)
        window.beantobarPage.status(UTF8ToString(text), fraction);
});

EM_JS(void, PageFailed, (const char* text), {
    var why = UTF8ToString(text);
    console.error("beantobar: " + why);
    if (window.beantobarPage)
        window.beantobarPage.failed(why);
});

// Play has started: `ready` resolves and `dump()` answers from now on.
EM_JS(void, PageStarted, (), {
    var dump = function() {
        var text = Module["_beantobar_dump"]();
        return JSON.parse(UTF8ToString(text));
    };
    if (window.beantobarPage)
        window.beantobarPage.started(dump);
});

// The store's folder over IndexedDB, read in before the game opens its store.
EM_JS(void, MountStoreFolder, (const char* folder), {
    var path = UTF8ToString(folder);
    try {
        FS.mkdir(path);
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        console.warn("the browser keeps no storage for the game: " + e);
        Module["_beantobar_store_read"](1);
        return;
    }
    FS.syncfs(true, function(err) {
        if (err)
            console.warn("the storage of the game in this browser could not be read: " + err);
        Module["_beantobar_store_read"](err ? 1 : 0);
    });
});

// Copies every file of the store's folder that changed out to IndexedDB, in one transaction. A
// failure is told once, until a copy succeeds again.
EM_JS(void, CopyStoreOut, (), {
    FS.syncfs(false, function(err) {
        if (err && !Module.storeCopyFailing)
            console.warn("the progress is kept in the page only, until the storage of the " +
                         "browser takes it again: " + err);
        else if (!err && Module.storeCopyFailing)
            console.warn("the progress is kept in the storage of the browser again");
        Module.storeCopyFailing = !!err;
        Module["_beantobar_store_copied"](err ? 1 : 0);
    });
});

// The page going away or coming back: a tab hidden, a phone's app switcher, a page closed.
EM_JS(void, WatchPageVisibility, (), {
    var tell = function(hidden) { Module["_beantobar_page_hidden"](hidden ? 1 : 0); };
    document.addEventListener("visibilitychange",
                              function() { tell(document.visibilityState === "hidden"); });
    window.addEventListener("pagehide", function() { tell(true); });
    window.addEventListener("pageshow", function() {
        if (document.visibilityState !== "hidden")
            tell(false);
    });
    document.addEventListener("freeze", function() { tell(true); });
    document.addEventListener("resume", function() { tell(document.visibilityState === "hidden"); });
});

// A saved game of the page's own site, fetched and written as the store's file, for a store that
// does not exist yet ("?from=").
EM_JS(void, FetchSavedGame, (const char* from, const char* to), {
    var url = UTF8ToString(from), path = UTF8ToString(to);
    fetch(url, {cache: "no-store"})
        .then(function(r) {
            if (!r.ok)
                throw new Error("HTTP " + r.status);
            return r.arrayBuffer();
        })
        .then(function(body) {
            FS.writeFile(path, new Uint8Array(body));
            Module["_beantobar_saved_game_fetched"](0);
        })
        .catch(function(e) {
            console.error("beantobar: the saved game " + url + " could not be fetched: " + e);
            Module["_beantobar_saved_game_fetched"](1);
        });
});

EM_JS(double, ViewportWidth, (), { return window.innerWidth || 1; });
EM_JS(double, ViewportHeight, (), { return window.innerHeight || 1; });

EM_JS(void, PlaceCanvas, (double left, double width, double height), {
    var style = Module["canvas"].style;
    style.left = left + "px";
    style.width = width + "px";
    style.height = height + "px";
});

// A phone's vibration motor, where the browser lets a page reach it (most desktop browsers and
// some phones' have none). Every pulse asked for is also counted on the page, for its tests.
EM_JS(int, PageCanVibrate, (), {
    return typeof navigator !== "undefined" && typeof navigator.vibrate === "function" ? 1 : 0;
});
EM_JS(void, PageVibrate, (int milliseconds), {
    Module["vibrations"] = (Module["vibrations"] || 0) + 1;
    try {
        navigator.vibrate(milliseconds);
    } catch (e) {
    }
});

// The phone's back gesture (or the browser's back button) is the game's back key: the page
// keeps one entry of its own on top of the history, put there on the first touch (browsers skip
// entries a page adds before the player did anything), and going back to it asks the game.
EM_JS(void, WatchBackGesture, (), {
    var mark = function() { history.pushState({beantobar: true}, ""); };
    var first = function() {
        window.removeEventListener("pointerdown", first, true);
        mark();
    };
    window.addEventListener("pointerdown", first, true);
    window.addEventListener("popstate", function() {
        mark();
        Module["_beantobar_back"]();
    });
});

// clang-format on

// The buzz of the page's platform, when it has one.
class PageHaptics : public engine::Haptics {
public:
    bool Available() const override { return available_; }
    void Pulse(int milliseconds) override { PageVibrate(milliseconds); }

private:
    bool available_ = PageCanVibrate() != 0;
};

enum class Stage { ReadingStore, FetchingSavedGame, Opening, Playing, Stopped };

struct Page {
    app::PageOptions options;
    Stage stage = Stage::ReadingStore;
    // The saved game was read from the browser's storage. When it could not be, nothing is ever
    // copied back: a copy would put an empty game over the player's.
    bool storeKept = true;
    std::unique_ptr<app::WindowPlay> play;
    PageHaptics haptics;
    app::StoreFlush flush;
    bool started = false;
    int64_t stepped = 0; // frames played
    // The canvas as last placed: in points on the page, and its drawing buffer in pixels.
    glm::dvec2 placed{0.0};
    glm::ivec2 pixels{0};
    glm::ivec2 windowPoints{0};
    std::string dumpText;
};

Page& ThePage() {
    static Page page;
    return page;
}

double Now() {
    return emscripten_get_now() / 1000.0;
}

void Stop(const std::string& why) {
    Page& page = ThePage();
    page.stage = Stage::Stopped;
    engine::Log::Error(why);
    engine::Log::Flush();
    PageFailed(why.c_str());
    emscripten_cancel_main_loop();
}

// The canvas as the page's size and the screen's density want it, checked every frame, so a
// resize, a rotation or a move to a screen of another density is followed.
void FitCanvas() {
    Page& page = ThePage();
    const app::CanvasFit fit =
        app::FitCanvasTo({ViewportWidth(), ViewportHeight()}, emscripten_get_device_pixel_ratio());
    if (fit.size != page.placed) {
        PlaceCanvas(fit.left, fit.size.x, fit.size.y);
        page.placed = fit.size;
    }
    glm::ivec2 now{0};
    emscripten_get_canvas_element_size("#canvas", &now.x, &now.y);
    // SDL sets the buffer to the page's points when the browser's window is resized.
    if (now != fit.pixels)
        emscripten_set_canvas_element_size("#canvas", fit.pixels.x, fit.pixels.y);
    // Mouse positions come in SDL's window units, touches as fractions of the canvas.
    glm::ivec2 points{1, 1};
    SDL_GetWindowSize(page.play->window().window(), &points.x, &points.y);
    if (fit.pixels != page.pixels || points != page.windowPoints) {
        page.pixels = fit.pixels;
        page.windowPoints = points;
        page.play->Resize(glm::max(points, 1), fit.pixels);
    }
}

std::string StorePath() {
    return std::string(kStoreFolder) + "/" + ThePage().options.store + ".sqlite3";
}

void CopyOutIf(bool start) {
    if (start && ThePage().storeKept)
        CopyStoreOut();
}

void Open() {
    Page& page = ThePage();
    app::WindowPlay::Options po;
    po.window.desktopDisplay = false;
    po.window.highDensity = false; // the page sets the drawing buffer's density itself
    po.window.size = glm::ivec2(app::FitCanvasTo({ViewportWidth(), ViewportHeight()}, 1.0).size);
    po.assets = game::DefaultAssetRoot({});
    po.savePath = StorePath();
    // A fixed frame time steps the sound's clock exactly too.
    po.fixedStep = page.options.dt;
    po.seed = page.options.seed;
    po.adsDemo = page.options.adsDemo;
    po.haptics = &page.haptics;
    if (page.options.autopilot)
        po.autopilot = &std::cout;
    // A touch is a finger, never also a mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    app::WindowPlay::Opened opened = app::WindowPlay::Open(po);
    if (!opened.play) {
        Stop(opened.error);
        return;
    }
    page.play = std::move(opened.play);
    if (!page.storeKept)
        engine::Log::Warning("this browser keeps no storage for the game: progress lasts until "
                             "the page is closed");
    FitCanvas();
    WatchPageVisibility();
    WatchBackGesture();
    page.play->TakeFrameTime();
    page.stage = Stage::Playing;
}

void PlayFrame() {
    Page& page = ThePage();
    FitCanvas();
    SDL_Event e;
    while (SDL_PollEvent(&e))
        page.play->HandleInput(e);
    if (page.play->paused())
        return;
    // Asked to hold still after so many frames, play goes on being drawn as it stands.
    if (page.options.frames >= 0 && page.stepped >= page.options.frames) {
        page.play->Draw();
        return;
    }
    ++page.stepped;
    const double real = page.play->TakeFrameTime();
    page.play->Step(static_cast<float>(page.options.dt > 0.0 ? page.options.dt : real));
    if (!page.play->hasSession()) {
        Stop("the new game could not be started" + app::GameSession::BrokenAsset());
        return;
    }
    app::GameSession& session = page.play->session();
    if (const std::string failed = session.FailedStartupStep(); !failed.empty()) {
        Stop("start-up stopped at " + failed + app::GameSession::BrokenAsset());
        return;
    }
    page.play->Draw();
    if (!page.started && session.InPlay()) {
        page.started = true;
        PageStarted();
    }
    CopyOutIf(page.flush.AfterFrame(session.store().diskChanges(), Now()));
}

void Frame() {
    Page& page = ThePage();
    switch (page.stage) {
    case Stage::ReadingStore:
    case Stage::FetchingSavedGame:
    case Stage::Stopped:
        return;
    case Stage::Opening:
        Open();
        return;
    case Stage::Playing:
        PlayFrame();
        return;
    }
}

} // namespace

extern "C" {

// The store's folder has been read in from IndexedDB (or the browser has none to give).
EMSCRIPTEN_KEEPALIVE void beantobar_store_read(int failed) {
    Page& page = ThePage();
    page.storeKept = failed == 0;
    if (page.stage != Stage::ReadingStore)
        return;
    std::error_code ec;
    if (!page.options.from.empty() && !std::filesystem::exists(StorePath(), ec)) {
        PageStatus("Fetching the saved game…", 0.9);
        page.stage = Stage::FetchingSavedGame;
        FetchSavedGame(page.options.from.c_str(), StorePath().c_str());
        return;
    }
    // Shown while the next frame opens the game.
    PageStatus("Opening the factory…", 0.95);
    page.stage = Stage::Opening;
}

// The saved game asked for with "?from=" has been written as the store's file, or could not be.
EMSCRIPTEN_KEEPALIVE void beantobar_saved_game_fetched(int failed) {
    Page& page = ThePage();
    if (page.stage != Stage::FetchingSavedGame)
        return;
    if (failed) {
        Stop("the saved game " + page.options.from + " could not be fetched");
        return;
    }
    PageStatus("Opening the factory…", 0.95);
    page.stage = Stage::Opening;
}

// A copy of the store's folder out to IndexedDB has ended.
EMSCRIPTEN_KEEPALIVE void beantobar_store_copied(int failed) {
    Page& page = ThePage();
    if (!page.play)
        return;
    CopyOutIf(page.flush.Finished(failed == 0, page.play->session().store().diskChanges(), Now()));
}

// The page was hidden or closed (1), or is shown again (0).
EMSCRIPTEN_KEEPALIVE void beantobar_page_hidden(int hidden) {
    Page& page = ThePage();
    if (page.stage != Stage::Playing)
        return;
    if (hidden) {
        // A hidden page may be discarded without another word, so this is its clean exit:
        // everything played is committed, backed up when the backups lack it, and copied out
        // at once.
        page.play->Pause();
        engine::PrefStore& store = page.play->session().store();
        store.BackUpChanges();
        CopyOutIf(page.flush.Hidden(store.diskChanges(), Now()));
    } else if (page.play->paused()) {
        // Back after a minute or more, the game opens again from its store and pays the time.
        if (std::string why; !page.play->Resume(&why))
            Stop("The game could not open again after the time away: " + why);
    }
}

// The back gesture: the game closes what is on top, or pauses.
EMSCRIPTEN_KEEPALIVE void beantobar_back() {
    Page& page = ThePage();
    if (page.stage == Stage::Playing && page.play && !page.play->paused())
        page.play->Back();
}

// The game's whole state, as the desktop's --dump writes it; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* beantobar_dump() {
    Page& page = ThePage();
    if (!page.play)
        return "null";
    nlohmann::json dump = page.play->session().Dump();
    if (app::Autopilot* pilot = page.play->autopilot())
        dump["autopilot"] = pilot->Dump();
    page.dumpText = dump.dump();
    return page.dumpText.c_str();
}

} // extern "C"

int main() {
    engine::Log::SetConsoleLevelWarnings();
    Page& page = ThePage();
    char search[4096];
    std::string error;
    if (PageSearch(search, sizeof search) != 0) {
        Stop("the page's address is too long to read");
        return 0;
    }
    if (!app::ParsePageQuery(search, page.options, error)) {
        Stop(error);
        return 0;
    }
    PageStatus("Reading the saved game…", 0.93);
    MountStoreFolder(kStoreFolder);
    // The browser calls a frame at every animation frame from here on; main never returns.
    emscripten_set_main_loop(Frame, 0, true);
    return 0;
}
