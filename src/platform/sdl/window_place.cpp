/*
 * Works out where the window goes from plain rectangles, and moves that place to and from the
 * settings. The choice starts from the default place on the first display and gives it up only for
 * a remembered size that passes the checks. A load that finds a number missing returns no place,
 * which the choice answers with the default.
 */
#include "platform/sdl/window_place.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/store/settings.h"

namespace {

/// The margin on each side of a default window: a twenty-fifth of the display, at least 32 pixels.
int Margin(int length) { return std::max(32, static_cast<int>(std::lround(length * 0.04))); }

WindowPlace Centred(const ScreenRect& area, int width, int height) {
    return {area.x + (area.w - width) / 2, area.y + (area.h - height) / 2, width, height, false};
}

}  // namespace

WindowPlace DefaultWindowPlace(const ScreenRect& usable) {
    // Heights in steps of 16 keep the width a whole number of pixels at exactly 9:16.
    int steps = (usable.h - 2 * Margin(usable.h)) / 16;
    // For 1920 x 1080 the height allows (1080 - 86) / 16 = 62 steps and the width 196, so the
    // window is 558 x 992.
    steps = std::min(steps, (usable.w - 2 * Margin(usable.w)) / 9);
    // At least 40 steps, 360 x 640, even if that overhangs a small area.
    steps = std::max(steps, kMinWindowHeight / 16);
    return Centred(usable, steps * 9, steps * 16);
}

WindowPlace ChooseWindowPlace(const std::optional<WindowPlace>& remembered, const std::vector<ScreenRect>& usable) {
    const ScreenRect first = usable.empty() ? ScreenRect{0, 0, 1280, 720} : usable.front();
    WindowPlace place = DefaultWindowPlace(first);
    if (!remembered) return place;
    const WindowPlace& r = *remembered;
    const bool bigEnough = r.width >= kMinWindowWidth && r.height >= kMinWindowHeight;
    // A window straddling two displays is held by neither, so it is centred on the first if its
    // size fits.
    if (bigEnough && std::any_of(usable.begin(), usable.end(), [&](const ScreenRect& u) { return u.Holds(r.Rect()); }))
        place = r;
    else if (bigEnough && r.width <= first.w && r.height <= first.h)
        place = Centred(first, r.width, r.height);
    // Set last, as the default and centred places both carry false.
    place.fullscreen = r.fullscreen;
    return place;
}

ScreenRect KeepInside(ScreenRect frame, const ScreenRect& area) {
    frame.w = std::min(frame.w, area.w);
    frame.h = std::min(frame.h, area.h);
    // The size is cut first: std::clamp needs its upper bound not below its lower.
    frame.x = std::clamp(frame.x, area.x, area.x + area.w - frame.w);
    frame.y = std::clamp(frame.y, area.y, area.y + area.h - frame.h);
    return frame;
}

std::optional<WindowPlace> LoadWindowPlace(const SettingsStore& settings) {
    WindowPlace place;
    struct Field {
        const char* key;
        int* value;
    };
    // INT_MIN stands for a key that is missing or holds a text.
    for (const Field& f : {Field{WindowKeys::kX, &place.x}, Field{WindowKeys::kY, &place.y},
                           Field{WindowKeys::kWidth, &place.width}, Field{WindowKeys::kHeight, &place.height}}) {
        *f.value = settings.GetInt(f.key, INT_MIN);
        if (*f.value == INT_MIN) return std::nullopt;
    }
    // Unlike the four numbers, this key may be missing: it then reads as windowed.
    place.fullscreen = settings.GetInt(WindowKeys::kFullscreen, 0) == 1;
    return place;
}

void SaveWindowPlace(SettingsStore& settings, const WindowPlace& place) {
    auto set = [&settings](const char* key, int value) {
        // The fallback differs from the value, so a key holding a text is rewritten too.
        if (!settings.HasKey(key) || settings.GetInt(key, value + 1) != value) settings.SetInt(key, value);
    };
    set(WindowKeys::kX, place.x);
    set(WindowKeys::kY, place.y);
    set(WindowKeys::kWidth, place.width);
    set(WindowKeys::kHeight, place.height);
    set(WindowKeys::kFullscreen, place.fullscreen ? 1 : 0);
}
