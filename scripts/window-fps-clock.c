// Preloaded into the game by scripts/window-fps.sh, for measuring only: notes when each frame
// reaches the screen, and with FPS_UNPACED=1 takes the frame pacing away, so that any build of
// the game (today's and older ones alike) shows what a frame costs rather than a capped rate.
//   FPS_SWAPS=FILE   at every buffer swap, one a line: the time and the CPU time the game has
//                    used in all its threads, in milliseconds (on a busy machine the CPU time
//                    still says what the frames cost)
//   FPS_UNPACED=1    the game's waits between frames return at once and vsync is asked off
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

// The game loads SDL with its window module, out of the global scope RTLD_NEXT would search.
static void* Real(const char* name) {
    static void* sdl;
    if (!sdl)
        sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    void* f = sdl ? dlsym(sdl, name) : NULL;
    if (!f) {
        fprintf(stderr, "window-fps-clock: no %s in SDL\n", name);
        abort();
    }
    return f;
}

static int unpaced(void) {
    const char* v = getenv("FPS_UNPACED");
    return v && *v && strcmp(v, "0") != 0;
}

void SDL_Delay(unsigned ms) {
    if (unpaced())
        return;
    static void (*real)(unsigned);
    if (!real)
        real = (void (*)(unsigned))Real("SDL_Delay");
    real(ms);
}

int SDL_GL_SetSwapInterval(int interval) {
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))Real("SDL_GL_SetSwapInterval");
    return real(unpaced() ? 0 : interval);
}

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*);
    static int fd = -2;
    if (!real)
        real = (void (*)(void*))Real("SDL_GL_SwapWindow");
    real(window);
    if (fd == -2) {
        const char* path = getenv("FPS_SWAPS");
        fd = path && *path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }
    if (fd < 0)
        return;
    struct timespec t, cpu;
    clock_gettime(CLOCK_MONOTONIC, &t);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    char line[64];
    const int n = snprintf(line, sizeof line, "%.3f %.3f\n", t.tv_sec * 1e3 + t.tv_nsec / 1e6,
                           cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6);
    if (write(fd, line, (size_t)n) != n)
        fd = -1;
}
