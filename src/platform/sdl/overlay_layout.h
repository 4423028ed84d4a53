// Where the services' pictures lie on the canvas: the banner strip, the interstitial card and the
// games service's screens, each with its close button. Drawing and input share these rects.
#pragma once

#include <cstddef>

#include "platform/ads/ads.h"
#include "platform/engine/widgets.h"

namespace OverlayLayout {

/// Canvas pixels per banner point: a phone 360 points wide spans the 720-pixel canvas.
inline constexpr float kPointScale = kCanvasWidth / 360;

/// A banner of the given size, centred at the top or the bottom edge.
inline Rect Banner(AdSize size, AdPosition position) {
    const float w = static_cast<float>(size.width) * kPointScale;
    const float h = static_cast<float>(size.height) * kPointScale;
    return {(kCanvasWidth - w) / 2, position == AdPosition::Top ? 0 : kCanvasHeight - h, w, h};
}

/// The full-screen card of an interstitial, and the services' screens.
inline constexpr Rect kFullScreen{0, 0, kCanvasWidth, kCanvasHeight};
/// The close button at the top right of the interstitial and of the services' screens.
inline constexpr Rect kCloseButton{kCanvasWidth - 110, 30, 80, 80};
/// The back button at the top left of a leaderboard's page.
inline constexpr Rect kBackButton{30, 30, 80, 80};

/// The row of the list of boards at this place.
inline constexpr Rect BoardRow(std::size_t i) { return {40, 220 + 130.0f * static_cast<float>(i), kCanvasWidth - 80, 110}; }
/// A row of a board's top, and of the rows around the player below it.
inline constexpr Rect TopRow(std::size_t i) { return {40, 250 + 62.0f * static_cast<float>(i), kCanvasWidth - 80, 56}; }
inline constexpr Rect AroundRow(std::size_t i) { return {40, 950 + 62.0f * static_cast<float>(i), kCanvasWidth - 80, 56}; }
/// The row of an achievement.
inline constexpr Rect AchievementRow(std::size_t i) {
    return {40, 220 + 170.0f * static_cast<float>(i), kCanvasWidth - 80, 150};
}

}  // namespace OverlayLayout
