#include "app/window/GlWindow.h"

#include <cstdlib>
#include <cstring>
#include <string>

#ifdef __SANITIZE_ADDRESS__
#include <dlfcn.h>
#include <link.h>
#endif

namespace app {

namespace {

// The GL driver unloads itself at exit, before the leak checker looks; the memory its globals
// still pointed at then reads as leaked. Under the sanitizers every library loaded so far stays
// loaded, so only what the game itself loses is reported.
void KeepLibrariesLoaded() {
#ifdef __SANITIZE_ADDRESS__
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

// The displays the environment names, as "the display named by DISPLAY=:99 does not answer",
// so a display that is not there is named rather than lost behind whichever driver SDL fell
// back to. Empty when the environment names none.
std::string SilentDisplays() {
    std::string named;
    int count = 0;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) {
            named += (count++ ? " and " : "") + std::string(name) + "=" + v;
        }
    if (count == 0)
        return named;
    return (count == 1 ? "the display named by " + named + " does not answer"
                       : "the displays named by " + named + " do not answer");
}

} // namespace

std::unique_ptr<GlWindow> GlWindow::Open(const Options& options, std::string& error) {
    auto w = std::make_unique<GlWindow>(Key{});
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool named = asked && *asked;
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (options.desktopDisplay && !named && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        // Nothing to show a window on. Play says so at once rather than letting SDL probe every
        // driver (and the libraries print their own complaints); a screenshot needs no display
        // and is drawn offscreen.
        if (options.needVisibleDisplay) {
            error = "no display to open it on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
            return nullptr;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        const std::string silent = named ? std::string() : SilentDisplays();
        error = (silent.empty() ? std::string("no display to open it on") : silent) + " (" +
                SDL_GetError() + ")";
        return nullptr;
    }
    w->sdlStarted_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (options.desktopDisplay && options.needVisibleDisplay && invisible && !named) {
        const std::string silent = SilentDisplays();
        error = silent.empty() ? "no display to open it on (only SDL's " + std::string(driver) +
                                     " driver is left)"
                               : silent + " (no X server or compositor is there)";
        return nullptr;
    }

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // The renderer marks where it has drawn a silhouette, so that it tints each pixel once.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    if (options.highDensity)
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, options.size.x, options.size.y, flags);
    if (!w->window_) {
        error = std::string("the window was refused (") + SDL_GetError() + ")";
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = std::string("no OpenGL ES 3.0 context (") + SDL_GetError() + ")";
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(w->window_, w->context_) != 0) {
        error =
            std::string("the OpenGL ES context would not become current (") + SDL_GetError() + ")";
        return nullptr;
    }
    KeepLibrariesLoaded();
    return w;
}

GlWindow::~GlWindow() {
    if (context_)
        SDL_GL_DeleteContext(context_);
    if (window_)
        SDL_DestroyWindow(window_);
    if (sdlStarted_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::ivec2 GlWindow::windowSize() const {
    glm::ivec2 s{1, 1};
    SDL_GetWindowSize(window_, &s.x, &s.y);
    return glm::max(s, 1);
}

glm::ivec2 GlWindow::drawableSize() const {
    glm::ivec2 s{1, 1};
    SDL_GL_GetDrawableSize(window_, &s.x, &s.y);
    return glm::max(s, 1);
}

std::string GlWindow::driver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

void GlWindow::ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

int GlWindow::SetSwapInterval(int interval) {
    if (interval == requested_)
        return swapInterval_;
    requested_ = interval;
    // A driver that can't wait for every other refresh still waits for each one.
    if (SDL_GL_SetSwapInterval(interval) != 0 && interval > 1 && SDL_GL_SetSwapInterval(1) == 0)
        interval = 1;
    swapInterval_ = SDL_GL_GetSwapInterval();
    return swapInterval_;
}

} // namespace app
