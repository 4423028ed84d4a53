/*
 * Opens a window with a renderer and presents one black frame, and picks a driver so that this can
 * work without a display. ChooseVideoDriver leaves its choice in the environment, where SDL reads
 * it at the next start, so it has to run before Open.
 */
#include "platform/sdl/bare_window.h"

#include <SDL.h>

#include <cstdlib>

namespace {

bool VideoStarts() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool ChooseVideoDriver() {
    // With a display or a named driver, that is only tried out, with no fallback.
    if (Set("SDL_VIDEODRIVER") || Set("DISPLAY") || Set("WAYLAND_DISPLAY")) return VideoStarts();
    for (const char* driver : {"offscreen", "dummy"}) {
        SDL_setenv("SDL_VIDEODRIVER", driver, 1);
        if (VideoStarts()) return true;
    }
    return false;
}

// Runs in reverse order of opening, and copes with an Open that stopped halfway.
BareWindow::~BareWindow() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool BareWindow::Open(const SdlBackendOptions& options) {
    video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!video_) return false;
    window_ = SDL_CreateWindow("Skyrocket", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return false;
    const Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    // Without an accelerated renderer, a software one serves, without asking for vsync.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
}
