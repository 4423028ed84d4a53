/*
 * Opens the window at a chosen place, follows its moves and size changes, and saves the place
 * through the settings. Handle and ToggleFullscreen only note that something changed and when;
 * Tend, run once a frame, saves after the window has been still for a while, and Close saves what
 * is still pending. The last place seen out of fullscreen is kept throughout, so a fullscreen
 * window still has one to save.
 */
#include "platform/sdl/game_window.h"

#include <vector>

#include "platform/store/settings.h"

namespace {

struct Borders {
    int top = 0, left = 0, bottom = 0, right = 0;
    // A window without a frame never becomes known, so Tend also counts frames.
    bool Known() const { return top != 0 || left != 0 || bottom != 0 || right != 0; }
};

/// The window manager's frame around the window; all zero until it has told them (or without one).
Borders BordersOf(SDL_Window* window) {
    Borders b;
    if (SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) != 0) return {};
    return b;
}

}  // namespace

GameWindow::~GameWindow() { Close(); }

void GameWindow::Close() {
    // Makes a second Close, such as the destructor's, do nothing.
    if (!window_) return;
    // Storing reads the place from SDL, so it comes before the window is destroyed.
    if (remember_ && changed_) Store();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
}

bool GameWindow::Open(const SdlBackendOptions& options, std::uint32_t flags) {
    remember_ = options.remember;
    placed_ = options.remember || options.fit;
    WindowPlace place{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED),
                      options.width, options.height, false};
    if (placed_) {
        std::vector<ScreenRect> usable;
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i)
            if (SDL_Rect r; SDL_GetDisplayUsableBounds(i, &r) == 0) usable.push_back({r.x, r.y, r.w, r.h});
        place = ChooseWindowPlace(remember_ ? LoadWindowPlace(Settings()) : std::nullopt, usable);
    }
    if (place.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Skyrocket", place.x, place.y, place.width, place.height, flags);
    if (!window_) return false;
    SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
    stored_ = place;
    windowed_ = place;
    windowed_.fullscreen = false;
    return true;
}

bool GameWindow::Fullscreen() const {
    // The flag is made of several bits, one shared with exclusive fullscreen, so all of them must
    // match.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

WindowPlace GameWindow::Current() const {
    if (Fullscreen()) {
        WindowPlace place = windowed_;
        place.fullscreen = true;
        return place;
    }
    // SDL reports where the drawn area is, but is asked where the frame goes.
    WindowPlace place;
    SDL_GetWindowPosition(window_, &place.x, &place.y);
    SDL_GetWindowSize(window_, &place.width, &place.height);
    const Borders b = BordersOf(window_);
    // A drawn area at y 130 under a 30-pixel title bar gives y 100; keeping 130 would lower the
    // window by a title bar at each launch.
    place.x -= b.left;
    place.y -= b.top;
    return place;
}

void GameWindow::Handle(const SDL_WindowEvent& event) {
    if (event.event != SDL_WINDOWEVENT_MOVED && event.event != SDL_WINDOWEVENT_SIZE_CHANGED) return;
    if (!Fullscreen()) windowed_ = Current();
    changed_ = true;
    changedAt_ = SDL_GetTicks64();
}

void GameWindow::ToggleFullscreen() {
    const bool fullscreen = Fullscreen();
    // Taken before the switch: once fullscreen, Current answers from windowed_ itself.
    if (!fullscreen) windowed_ = Current();
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    changed_ = true;
    changedAt_ = SDL_GetTicks64();
}

void GameWindow::Tend() {
    if (!placed_) return;
    if (!checkedOnScreen_) {
        ++framesSinceOpen_;
        if (Fullscreen()) {
            checkedOnScreen_ = true;
        } else if (BordersOf(window_).Known() || framesSinceOpen_ >= kBorderWaitFrames) {
            checkedOnScreen_ = true;
            KeepFrameOnScreen();
        }
    }
    // Each change restarts the wait, so a long drag is stored once, after it ends.
    if (remember_ && changed_ && SDL_GetTicks64() - changedAt_ >= kStoreAfterMs) Store();
}

void GameWindow::KeepFrameOnScreen() {
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect usable;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    const Borders b = BordersOf(window_);
    const ScreenRect frame{x - b.left, y - b.top, w + b.left + b.right, h + b.top + b.bottom};
    const ScreenRect kept = KeepInside(frame, {usable.x, usable.y, usable.w, usable.h});
    if (kept == frame) return;
    // The kept size includes the borders while SDL takes the drawn area: a kept height of 1000
    // with a 30-pixel title bar asks for 970.
    if (kept.w != frame.w || kept.h != frame.h)
        SDL_SetWindowSize(window_, kept.w - b.left - b.right, kept.h - b.top - b.bottom);
    SDL_SetWindowPosition(window_, kept.x, kept.y);
}

void GameWindow::Store() {
    changed_ = false;
    const WindowPlace place = Current();
    // The window manager's own moves at launch leave the place as it was chosen: nothing to store.
    if (place == stored_) return;
    SaveWindowPlace(Settings(), place);
    stored_ = place;
}
