// Where the game's window opens, and what of it is remembered between runs: free of SDL, so the
// choice can be checked without a display.
#pragma once

#include <optional>
#include <vector>

class SettingsStore;

/// A rectangle of screen pixels, in the units SDL places windows in.
struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
    /// Whether `inner` lies wholly inside this rectangle.
    bool Holds(const ScreenRect& inner) const {
        return inner.x >= x && inner.y >= y && inner.x + inner.w <= x + w && inner.y + inner.h <= y + h;
    }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

/// The window's place: where SDL is asked to put it (under an X11 window manager, the corner of
/// its frame), its drawn size, and whether it fills its display.
struct WindowPlace {
    int x = 0, y = 0;
    int width = 0, height = 0;
    bool fullscreen = false;
    /// The drawn area, taken at the window's position.
    ScreenRect Rect() const { return {x, y, width, height}; }
    friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

/// Below this size the menus' text stops being readable.
inline constexpr int kMinWindowWidth = 360;
inline constexpr int kMinWindowHeight = 640;

/// The largest 9:16 window that fits the usable area with a margin all round (room for the window
/// manager's title bar), centred in it; never below the minimum size.
WindowPlace DefaultWindowPlace(const ScreenRect& usable);

/// Where the window opens: the remembered place when it still fits the usable area of one of the
/// displays; else the remembered size centred on the first display, if that fits it; else the
/// default place there. Fullscreen is kept as remembered, whatever the place. An empty display
/// list gives the default place of a 1280 x 720 display.
WindowPlace ChooseWindowPlace(const std::optional<WindowPlace>& remembered, const std::vector<ScreenRect>& usable);

/// The frame moved, and shrunk if it must, so that it lies inside the area.
ScreenRect KeepInside(ScreenRect frame, const ScreenRect& area);

/// The place stored under the window's keys, when all four numbers are there.
std::optional<WindowPlace> LoadWindowPlace(const SettingsStore& settings);
/// Stores the place under the window's keys (only those that changed).
void SaveWindowPlace(SettingsStore& settings, const WindowPlace& place);

/// The window's keys in the settings: the backend's own, beside the game's.
namespace WindowKeys {
inline constexpr const char* kX = "window.x";
inline constexpr const char* kY = "window.y";
inline constexpr const char* kWidth = "window.width";
inline constexpr const char* kHeight = "window.height";
inline constexpr const char* kFullscreen = "window.fullscreen";
}  // namespace WindowKeys
