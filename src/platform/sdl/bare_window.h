// What a launch is measured against: SDL alone opening a window, and a video driver for machines
// without a display.
#pragma once

#include "platform/sdl/sdl_backend.h"

struct SDL_Window;
struct SDL_Renderer;

/// Without a display (no DISPLAY nor WAYLAND_DISPLAY, no SDL_VIDEODRIVER chosen), points SDL at
/// its offscreen driver, or else its dummy one. False when no video driver can start.
bool ChooseVideoDriver();

/// SDL video, a window and a renderer opened as the backend opens them, with nothing of the game.
class BareWindow {
public:
    BareWindow() = default;
    /// Closes what Open opened.
    ~BareWindow();
    BareWindow(const BareWindow&) = delete;
    BareWindow& operator=(const BareWindow&) = delete;

    /// Starts SDL video, opens the window and the renderer, clears and presents one frame.
    /// False when a step fails.
    bool Open(const SdlBackendOptions& options);

private:
    bool video_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};
