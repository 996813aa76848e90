#pragma once

#include <SDL.h>

#include <glm/glm.hpp>

#include <memory>
#include <string>

namespace app {

// The desktop window with its OpenGL ES 3.0 context, current on this thread while it lives.
class GlWindow {
    // Only Open() makes one, fully set up.
    struct Key {
        explicit Key() = default;
    };

public:
    explicit GlWindow(Key) {}

    struct Options {
        std::string title = "Bean to Bar";
        glm::ivec2 size{540, 960}; // in window points
        bool hidden = false;
        // Refuse a window nobody can see: without a display SDL may quietly fall back to drawing
        // offscreen, which is fine for a screenshot and useless for play. Asking for that driver
        // by name (SDL_VIDEODRIVER) still gets it.
        bool needVisibleDisplay = true;
        // False where the platform has one surface to draw on and no display to look for (a
        // page's canvas): SDL's own driver is taken as it is.
        bool desktopDisplay = true;
        // Draw at the display's full pixel density; false where the caller sizes the drawable
        // itself (a page caps it below a phone's density).
        bool highDensity = true;
    };

    // None, with the reason in `error`, when there is no display or no GL context to be had.
    static std::unique_ptr<GlWindow> Open(const Options& options, std::string& error);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    SDL_Window* window() const { return window_; }
    Uint32 id() const { return SDL_GetWindowID(window_); }
    // In window points (mouse coordinates) and in pixels (what GL draws).
    glm::ivec2 windowSize() const;
    glm::ivec2 drawableSize() const;
    std::string driver() const;

    void Swap() { SDL_GL_SwapWindow(window_); }
    void ToggleFullscreen();
    // Frames per display refresh to wait for: 0 none, 1 every refresh, 2 every other. Returns
    // the interval in force afterwards.
    int SetSwapInterval(int interval);
    int swapInterval() const { return swapInterval_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    int requested_ = -100;
    int swapInterval_ = 0;
    bool sdlStarted_ = false;
};

} // namespace app
