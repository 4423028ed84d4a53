// The game's SDL window: where it opens, fullscreen, and the place it is remembered at.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/window_place.h"

/// Owns the SDL window. With `remember` it opens where the player left it (or at the largest 9:16
/// size that fits the display), keeps its frame on the screen at launch, and stores its place a
/// moment after each change and when it closes; with `fit` it opens and is kept the same way
/// without a place of its own to remember.
class GameWindow {
public:
    GameWindow() = default;
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    /// Opens the window with these SDL flags; false (SDL's error kept) when it cannot.
    bool Open(const SdlBackendOptions& options, std::uint32_t flags);
    /// Stores the place if it changed and closes the window (before SDL's video stops).
    void Close();
    SDL_Window* Sdl() const { return window_; }

    /// Takes in a window event of SDL (moves, size changes).
    void Handle(const SDL_WindowEvent& event);
    /// Desktop fullscreen on, or back to the window it was.
    void ToggleFullscreen();
    bool Fullscreen() const;
    /// Once a frame: the launch's check that the frame lies on the screen, and the delayed store.
    void Tend();

    /// How long the place must stay still before it is stored.
    static constexpr std::uint64_t kStoreAfterMs = 500;
    /// Frames to wait at launch for the window manager to tell the frame's borders.
    static constexpr int kBorderWaitFrames = 30;

private:
    /// The place now: the window's, or while fullscreen the window it will go back to.
    WindowPlace Current() const;
    void KeepFrameOnScreen();
    void Store();

    SDL_Window* window_ = nullptr;
    bool remember_ = false;
    bool placed_ = false;  // opened where the game's window goes, so kept on the screen
    WindowPlace stored_;          // as it opened, or as stored since
    WindowPlace windowed_;        // the last place seen out of fullscreen
    bool changed_ = false;        // since the last store
    std::uint64_t changedAt_ = 0;  // SDL ticks
    int framesSinceOpen_ = 0;
    bool checkedOnScreen_ = false;
};
