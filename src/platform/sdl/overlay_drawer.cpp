#include "platform/sdl/overlay_drawer.h"

#include <string>

#include "platform/ads.h"
#include "platform/games_client.h"
#include "platform/local_ads.h"
#include "platform/sdl/overlay_layout.h"

namespace {

constexpr Color kShadow{0, 0, 0, 0.4f};
constexpr int kMaxRows = 11;

void CloseButton(Painter& painter) {
    const Rect& r = OverlayLayout::kCloseButton;
    const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    painter.FillCircle(cx, cy + 4, r.w / 2, {0, 0, 0, 0.35f});
    painter.FillCircle(cx, cy, r.w / 2, {0.95f, 0.95f, 0.97f, 1});
    painter.Text("\xC3\x97", r, {52, true, TextAlign::Center},
                 {0.15f, 0.15f, 0.2f, 1});  // the multiplication sign
}

void DrawBanner(Painter& painter, const LocalAdsBanner& banner) {
    const Rect r = OverlayLayout::Banner(banner.size, banner.position);
    painter.FillRect(r, {0.12f, 0.12f, 0.14f, 1});
    painter.FillGradient({r.x + 2, r.y + 2, r.w - 4, r.h - 4}, {0.98f, 0.98f, 0.96f, 1},
                         {0.86f, 0.87f, 0.9f, 1});
    const Rect badge{r.x + 14, r.y + (r.h - 40) / 2, 56, 40};
    painter.FillRounded(badge, 6, {0.98f, 0.75f, 0.15f, 1});
    painter.Text("Ad", badge, {24, true, TextAlign::Center}, {0.2f, 0.15f, 0.05f, 1});
    painter.Text("Sample banner ad", {badge.x + badge.w + 16, r.y, r.w - badge.w - 44, r.h * 0.62f},
                 {30, true, TextAlign::Left}, {0.15f, 0.17f, 0.25f, 1});
    painter.Text(banner.adUnit, {badge.x + badge.w + 16, r.y + r.h * 0.55f, r.w - badge.w - 44, r.h * 0.4f},
                 {18, false, TextAlign::Left}, {0.4f, 0.42f, 0.5f, 1});
}

void DrawInterstitial(Painter& painter) {
    painter.FillRect(OverlayLayout::kFullScreen, {0.02f, 0.02f, 0.05f, 0.9f});
    const Rect card{50, 170, kCanvasWidth - 100, 940};
    painter.FillRounded({card.x, card.y + 10, card.w, card.h}, 30, kShadow);
    painter.FillRounded(card, 30, {0.98f, 0.55f, 0.2f, 1}, {0.75f, 0.2f, 0.45f, 1});
    painter.FillRounded({card.x + 30, card.y + 30, 110, 56}, 10, {1, 1, 1, 0.9f});
    painter.Text("Ad", {card.x + 30, card.y + 30, 110, 56}, {32, true, TextAlign::Center},
                 {0.7f, 0.25f, 0.3f, 1});
    painter.Text("Sample full-screen ad", {card.x + 40, card.y + 300, card.w - 80, 120},
                 {56, true, TextAlign::Center}, {1, 1, 1, 1}, kShadow);
    painter.Text("This placeholder stands where an advertisement would be.",
                 {card.x + 60, card.y + 460, card.w - 120, 120}, {32, false, TextAlign::Center},
                 {1, 1, 1, 0.9f}, kShadow);
    painter.Text("Close it with the button at the top.", {card.x + 60, card.y + 760, card.w - 120, 60},
                 {28, false, TextAlign::Center}, {1, 1, 1, 0.8f});
    CloseButton(painter);
}

std::string Percent(double value) {
    return std::to_string(static_cast<int>(value + 0.5)) + "%";
}

}  // namespace

void OverlayDrawer::Draw(Painter& painter) {
    if (auto* ads = dynamic_cast<LocalAds*>(&Ads())) {
        const LocalAdsView view = ads->View();
        for (const LocalAdsBanner& banner : view.banners) DrawBanner(painter, banner);
        if (view.interstitialShowing) DrawInterstitial(painter);
    }
    if (auto* games = dynamic_cast<LocalGames*>(&Games())) {
        const LocalGamesScreens& screens = games->Screens();
        if (screens.open == LocalGamesScreen::None) {
            seen_ = screens;
            return;
        }
        const bool asked = screens.open != seen_.open ||
                           screens.leaderboardsAsked != seen_.leaderboardsAsked ||
                           screens.achievementsAsked != seen_.achievementsAsked;
        if (asked) account_ = games->Account();
        seen_ = screens;
        DrawGamesScreen(painter, *games);
    }
}

void OverlayDrawer::DrawGamesScreen(Painter& painter, const LocalGames& games) {
    const bool boards = games.Screens().open == LocalGamesScreen::Leaderboards;
    painter.FillGradient(OverlayLayout::kFullScreen, {0.07f, 0.3f, 0.24f, 1}, {0.02f, 0.1f, 0.1f, 1});
    painter.Text(boards ? "Leaderboards" : "Achievements", {40, 40, kCanvasWidth - 180, 90},
                 {56, true, TextAlign::Left}, {1, 1, 1, 1}, kShadow);
    painter.Text("Local player", {40, 130, kCanvasWidth - 80, 50}, {30, false, TextAlign::Left},
                 {0.7f, 0.95f, 0.85f, 1});

    int row = 0;
    auto line = [&](const std::string& name, const std::string& value) {
        if (row >= kMaxRows) return;
        const Rect r{40, 220 + 92.0f * static_cast<float>(row), kCanvasWidth - 80, 76};
        painter.FillRounded(r, 16, {1, 1, 1, 0.1f});
        painter.Text(name, {r.x + 24, r.y, r.w * 0.65f, r.h}, {28, false, TextAlign::Left}, {1, 1, 1, 0.95f});
        painter.Text(value, {r.x + r.w * 0.65f, r.y, r.w * 0.35f - 24, r.h}, {32, true, TextAlign::Right},
                     {1, 0.85f, 0.35f, 1});
        ++row;
    };
    if (boards)
        for (const auto& [id, board] : account_.leaderboards) line(id, std::to_string(board.best));
    else
        for (const auto& [id, achievement] : account_.achievements)
            line(id, achievement.progress >= 100 ? "Unlocked" : Percent(achievement.progress));
    if (row == 0)
        painter.Text(boards ? "No scores yet." : "No achievements yet.", {40, 400, kCanvasWidth - 80, 80},
                     {36, false, TextAlign::Center}, {1, 1, 1, 0.8f});
    CloseButton(painter);
}
