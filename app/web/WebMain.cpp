// Stands in for the page's entry point: links the game and the libraries the page draws with,
// prints the usage and plays nothing.
#include "app/cli/CommandLine.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>

int main() {
    SDL_version sdl{};
    SDL_GetVersion(&sdl);
    const SDL_version* ttf = TTF_Linked_Version();
    std::printf("SDL %d.%d.%d, SDL_ttf %d.%d.%d\n", sdl.major, sdl.minor, sdl.patch, ttf->major,
                ttf->minor, ttf->patch);
    char program[] = "beantobar";
    char help[] = "--help";
    char* args[] = {program, help, nullptr};
    return app::RunCommandLine(2, args);
}
