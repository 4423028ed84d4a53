/*
 * Draws the ads and the games service's screens over whatever the painter has drawn so far,
 * keeping no state of its own. Draw takes the ads' view and the open page afresh at each call, and
 * the page chooses the function that fills it. Later shapes cover earlier ones, so backgrounds
 * come first and the close button last. Row and button positions come from OverlayLayout.
 */
#include "platform/sdl/overlay_drawer.h"

#include <string>

#include "platform/ads/ads.h"
#include "platform/ads/local_ads.h"
#include "platform/games/games_catalog.h"
#include "platform/games/games_client.h"
#include "platform/sdl/overlay_layout.h"

namespace {

constexpr Color kShadow{0, 0, 0, 0.4f};

/// A round button's face on r, with its shadow below.
void RoundButton(Painter& painter, const Rect& r) {
    const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    // The shadow is the same circle 4 pixels lower, drawn first so that the face leaves just its
    // lower rim showing.
    painter.FillCircle(cx, cy + 4, r.w / 2, {0, 0, 0, 0.35f});
    painter.FillCircle(cx, cy, r.w / 2, {0.95f, 0.95f, 0.97f, 1});
}

void CloseButton(Painter& painter) {
    const Rect& r = OverlayLayout::kCloseButton;
    RoundButton(painter, r);
    painter.Text("\xC3\x97", r, {52, true, TextAlign::Center},
                 {0.15f, 0.15f, 0.2f, 1});  // the multiplication sign
}

/// The kicker's badge at the left of a banner or the top of a card.
void Badge(Painter& painter, const std::string& kicker, Rect at, int size) {
    painter.FillRounded(at, 8, {0.98f, 0.75f, 0.15f, 1});
    painter.Text(kicker, at, {size, true, TextAlign::Center}, {0.25f, 0.15f, 0.05f, 1});
}

// A 320 x 50 point banner is 640 x 100 pixels at x 40: the badge starts at 54 and is 150 wide, so
// the text starts at 54 + 150 + 16 = 220 and is 446 wide, which leaves 14 pixels free at the
// right.
void DrawBanner(Painter& painter, const LocalAdsBanner& banner, const HouseAd& ad) {
    const Rect r = OverlayLayout::Banner(banner.size, banner.position);
    painter.FillRect(r, {0.05f, 0.06f, 0.16f, 1});
    // The gradient is inset by 2 pixels, so the darker fill beneath shows as a border.
    painter.FillGradient({r.x + 2, r.y + 2, r.w - 4, r.h - 4}, {0.14f, 0.17f, 0.38f, 1}, {0.08f, 0.1f, 0.25f, 1});
    const Rect badge{r.x + 14, r.y + (r.h - 40) / 2, 150, 40};
    Badge(painter, ad.kicker, badge, 20);
    const float left = badge.x + badge.w + 16, width = r.x + r.w - left - 14;
    // Without a detail line the headline gets the full height and is centred in it. Otherwise the
    // two boxes share the height and overlap a little: at 100 pixels the headline's spans 4 to 59
    // and the detail's 52 to 94, with the text centred vertically in its own box.
    if (ad.detail.empty()) {
        painter.Text(ad.headline, {left, r.y, width, r.h}, {24, true, TextAlign::Left}, {1, 1, 1, 1});
        return;
    }
    painter.Text(ad.headline, {left, r.y + 4, width, r.h * 0.55f}, {24, true, TextAlign::Left}, {1, 1, 1, 1});
    painter.Text(ad.detail, {left, r.y + r.h * 0.52f, width, r.h * 0.42f}, {19, false, TextAlign::Left},
                 {0.8f, 0.85f, 1, 1});
}

void DrawInterstitial(Painter& painter, const HouseAd& ad) {
    // At 0.9 alpha the game still shows faintly around the card.
    painter.FillRect(OverlayLayout::kFullScreen, {0.02f, 0.02f, 0.05f, 0.9f});
    const Rect card{50, 170, kCanvasWidth - 100, 940};
    painter.FillRounded({card.x, card.y + 10, card.w, card.h}, 30, kShadow);
    painter.FillRounded(card, 30, {0.16f, 0.2f, 0.48f, 1}, {0.06f, 0.07f, 0.2f, 1});
    Badge(painter, ad.kicker, {card.x + 40, card.y + 40, 220, 60}, 30);
    // A rocket climbing to a star: the game's own picture, drawn from shapes.
    const float cx = card.x + card.w / 2, top = card.y + 170;
    // With the card at y 170, top is 340 and cx is 360. The nose spans y 380 to 490, the body 490
    // to 580 and the flame 580 to 640, which ends above the headline's box at 690. Moving the
    // picture down by more than 50 pixels would run it into that box.
    painter.FillCircle(cx + 110, top + 40, 26, {1, 0.85f, 0.35f, 1});
    painter.FillTriangle(cx, top + 40, cx - 34, top + 150, cx + 34, top + 150, {0.95f, 0.35f, 0.25f, 1});
    painter.FillRect({cx - 34, top + 150, 68, 90}, {0.95f, 0.95f, 0.97f, 1});
    painter.FillTriangle(cx - 20, top + 240, cx + 20, top + 240, cx, top + 300, {1, 0.7f, 0.2f, 1});
    painter.Text(ad.headline, {card.x + 40, card.y + 520, card.w - 80, 130}, {50, true, TextAlign::Center},
                 {1, 1, 1, 1}, kShadow);
    painter.Text(ad.detail, {card.x + 60, card.y + 660, card.w - 120, 100}, {32, false, TextAlign::Center},
                 {0.85f, 0.9f, 1, 0.95f}, kShadow);
    painter.Text("Close it with the button at the top.", {card.x + 60, card.y + 820, card.w - 120, 60},
                 {26, false, TextAlign::Center}, {1, 1, 1, 0.7f});
    CloseButton(painter);
}

// Adding a half before the cast, which cuts off the fraction, rounds a value of zero or more to
// the nearest whole: 12.4 gives 12% and 12.5 gives 13%.
std::string Percent(double value) {
    return std::to_string(static_cast<int>(value + 0.5)) + "%";
}

constexpr Color kRow{1, 1, 1, 0.1f};
constexpr Color kOwnRow{1, 0.85f, 0.35f, 0.28f};
constexpr Color kGold{1, 0.85f, 0.35f, 1};
constexpr Color kText{1, 1, 1, 0.95f};
constexpr Color kDim{1, 1, 1, 0.4f};
constexpr Color kSoft{0.7f, 0.95f, 0.85f, 1};

void BackButton(Painter& painter) {
    const Rect& r = OverlayLayout::kBackButton;
    RoundButton(painter, r);
    const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    // The tip is at cx - 18 and the upright side at cx + 12, so the arrow points left.
    painter.FillTriangle(cx - 18, cy, cx + 12, cy - 20, cx + 12, cy + 20, {0.15f, 0.15f, 0.2f, 1});
}

/// A message in the middle of a page: what is being read, or why nothing is shown.
void Note(Painter& painter, const std::string& text, float y = 520) {
    painter.Text(text, {40, y, kCanvasWidth - 80, 80}, {34, false, TextAlign::Center}, {1, 1, 1, 0.8f});
}

/// One row of a board: rank, name and score, the player's own picked out.
void EntryRow(Painter& painter, const Rect& r, const LeaderboardEntry& entry, const CatalogBoard* board) {
    painter.FillRounded(r, 12, entry.isPlayer ? kOwnRow : kRow);
    // Right-aligned in a box that ends at r.x + 102, ranks of one and several digits line up on
    // their last digit, 22 pixels before the names start.
    painter.Text(std::to_string(entry.rank), {r.x + 12, r.y, 90, r.h}, {28, true, TextAlign::Right}, kGold);
    painter.Text(entry.playerName, {r.x + 124, r.y, r.w * 0.55f, r.h}, {28, entry.isPlayer, TextAlign::Left}, kText);
    painter.Text(FormatScore(board, entry.score), {r.x + r.w * 0.62f, r.y, r.w * 0.38f - 20, r.h},
                 {28, true, TextAlign::Right}, kText);
}

/// What a board's scores count, said once on its page.
std::string WhatTheScoresAre(const CatalogBoard* board) {
    // A null board falls through to the points text with base 150. By that text, an EASY level 3
    // won with 5 attempts counts (100 - 5) x 3 = 285.
    if (board && board->metres) return "metres climbed in one marathon";
    // The progress score: each won level adds (base - attempts) x its number, the base 100 at EASY.
    const bool easy = board && board->name.find("EASY") != std::string_view::npos;
    return std::string("points: (") + (easy ? "100" : "150") + " \xE2\x88\x92 attempts) \xC3\x97 level, summed";
}

// Looks for the player's own entry; an empty list gives false.
bool Listed(const std::vector<LeaderboardEntry>& entries) {
    for (const LeaderboardEntry& entry : entries)
        if (entry.isPlayer) return true;
    return false;
}

}  // namespace

void OverlayDrawer::Draw(Painter& painter) {
    // Banners and cards are drawn for LocalAds alone, as the cast gives null for another ads
    // service. One view serves both steps, so the banners and the interstitial come from the same
    // state.
    if (auto* ads = dynamic_cast<LocalAds*>(&Ads())) {
        const LocalAdsView view = ads->View();
        for (const LocalAdsBanner& banner : view.banners) DrawBanner(painter, banner, view.banner);
        if (view.interstitialShowing) DrawInterstitial(painter, view.card);
    }
    // Screens() may be null, so it is tested before the page is asked for. Drawn after the ads, an
    // open page covers them with its opaque background.
    if (GamesScreens* screens = Games().Screens(); screens && screens->Open() != GamesScreens::Page::None)
        DrawGamesScreen(painter, *screens);
}

void OverlayDrawer::DrawGamesScreen(Painter& painter, const GamesScreens& screens) {
    using Page = GamesScreens::Page;
    painter.FillGradient(OverlayLayout::kFullScreen, {0.07f, 0.3f, 0.24f, 1}, {0.02f, 0.1f, 0.1f, 1});
    const bool board = screens.Open() == Page::Board;
    // The Board page reads its title through the board pointer, which must therefore be set
    // whenever that page is open, although the score helpers below accept null.
    const std::string title = board ? std::string(screens.Board().board->name)
                              : screens.Open() == Page::Boards ? "Leaderboards"
                                                               : "Achievements";
    // The back button ends at x 110, so a board's title starts at 130 instead of 40. In both cases
    // the title's box ends at 580, short of the close button at 610.
    const float left = board ? 130 : 40;
    painter.Text(title, {left, 40, kCanvasWidth - left - 140, 90}, {board ? 46 : 56, true, TextAlign::Left},
                 {1, 1, 1, 1}, kShadow);
    // This line starts at y 130, below the close button's bottom edge at 110, so it may run
    // further right than the title.
    if (!screens.PlayerName().empty())
        painter.Text("Playing as " + screens.PlayerName(), {left, 130, kCanvasWidth - left - 40, 50},
                     {30, false, TextAlign::Left}, kSoft);
    if (board) {
        BackButton(painter);
        DrawBoard(painter, screens.Board());
    } else if (screens.Open() == Page::Boards) {
        DrawBoards(painter, screens);
    } else {
        DrawAchievements(painter, screens);
    }
    CloseButton(painter);
}

void OverlayDrawer::DrawBoards(Painter& painter, const GamesScreens& screens) {
    const auto boards = CatalogBoards();
    // The index ties three things together: the catalog's order, the row's place and Selected().
    // Row 2 lies at y 220 + 2 x 130 = 480, and input that uses BoardRow finds it there too.
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const Rect r = OverlayLayout::BoardRow(i);
        const bool selected = i == screens.Selected();
        painter.FillRounded(r, 16, selected ? Color{1, 1, 1, 0.22f} : kRow);
        if (selected) {
            painter.FillRect({r.x, r.y, r.w, 4}, kGold);
            painter.FillRect({r.x, r.y + r.h - 4, r.w, 4}, kGold);
        }
        painter.Text(std::string(boards[i].name), {r.x + 28, r.y, r.w * 0.7f, r.h}, {34, true, TextAlign::Left}, kText);
        // In a 640-pixel row the label ends at 570 from the row's left edge and the arrow starts
        // at 590.
        painter.Text(boards[i].metres ? "metres" : "points", {r.x + r.w * 0.6f, r.y, r.w * 0.4f - 70, r.h},
                     {26, false, TextAlign::Right}, kSoft);
        const float ax = r.x + r.w - 40, ay = r.y + r.h / 2;
        painter.FillTriangle(ax - 10, ay - 16, ax - 10, ay + 16, ax + 12, ay, kGold);
    }
}

void OverlayDrawer::DrawBoard(Painter& painter, const GamesScreens::BoardPage& page) {
    using Load = GamesScreens::Load;
    // While the board is being read, or after that failed, the note stands alone and none of the
    // page's lists is touched.
    if (page.load == Load::Waiting) return Note(painter, "Reading the board\xE2\x80\xA6");  // an ellipsis
    if (page.load == Load::Failed) return Note(painter, "The games service could not be reached.");
    painter.Text("Top " + std::to_string(GamesScreens::kTopRows), {40, 190, kCanvasWidth - 80, 54},
                 {30, true, TextAlign::Left}, kGold);
    painter.Text(WhatTheScoresAre(page.board), {180, 190, kCanvasWidth - 220, 54}, {20, false, TextAlign::Right},
                 kSoft);
    // An empty top ends the page here, so the lower part about the player's own rank is not drawn
    // either.
    if (page.top.empty()) return Note(painter, "No scores yet: be the first.");
    // The cap holds even if the service sends more rows than kTopRows, which would otherwise run
    // down into the heading at y 890.
    for (std::size_t i = 0; i < page.top.size() && i < static_cast<std::size_t>(GamesScreens::kTopRows); ++i)
        EntryRow(painter, OverlayLayout::TopRow(i), page.top[i], page.board);

    // The rank is taken from the rows around the player, not from the top. The pointer refers into
    // page.around, which stays unchanged while this function runs.
    const LeaderboardEntry* own = nullptr;
    for (const LeaderboardEntry& entry : page.around)
        if (entry.isPlayer) own = &entry;
    const Rect heading{40, 890, kCanvasWidth - 80, 54};
    if (!own) {
        painter.Text("No score of yours here yet.", heading, {30, false, TextAlign::Left}, kSoft);
        return;
    }
    painter.Text("Your rank: " + std::to_string(own->rank), heading, {30, true, TextAlign::Left}, kGold);
    // The neighbours only when the player is not among the top already.
    if (Listed(page.top)) return;
    // These rows start at y 950, under the heading that ends at 944, and include the player's own
    // row, which EntryRow highlights.
    for (std::size_t i = 0; i < page.around.size() && i < static_cast<std::size_t>(GamesScreens::kAroundRows); ++i)
        EntryRow(painter, OverlayLayout::AroundRow(i), page.around[i], page.board);
}

// The rows are drawn whatever the load state, since names and descriptions are there before the
// service answers; the state decides just the percentages and the note at the bottom.
void OverlayDrawer::DrawAchievements(Painter& painter, const GamesScreens& screens) {
    using Load = GamesScreens::Load;
    const auto& rows = screens.Achievements();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const GamesScreens::AchievementRow& row = rows[i];
        const Rect r = OverlayLayout::AchievementRow(i);
        // A locked achievement is dimmed; an unlocked one shines.
        const Color text = row.unlocked ? kText : kDim;
        painter.FillRounded(r, 18, row.unlocked ? Color{1, 0.85f, 0.35f, 0.22f} : Color{1, 1, 1, 0.06f});
        painter.FillCircle(r.x + 56, r.y + r.h / 2, 32, row.unlocked ? kGold : Color{1, 1, 1, 0.15f});
        // The 64-pixel box has its middle at r.x + 24 + 32 = r.x + 56, the circle's centre, so the
        // mark sits centred on the disc.
        painter.Text(row.unlocked ? "\xE2\x98\x85" : "?", {r.x + 24, r.y + r.h / 2 - 32, 64, 64},
                     {34, true, TextAlign::Center}, row.unlocked ? Color{0.35f, 0.2f, 0.05f, 1} : kDim);
        painter.Text(std::string(row.info->name), {r.x + 112, r.y + 16, r.w - 260, 60}, {34, true, TextAlign::Left},
                     text);
        painter.Text(std::string(row.info->description), {r.x + 112, r.y + 76, r.w - 136, 56},
                     {26, false, TextAlign::Left}, row.unlocked ? kSoft : kDim);
        // A percentage appears once the load is Ready; while waiting or after a failure the place
        // stays blank rather than showing a number that was not read.
        const std::string state = row.unlocked ? "Unlocked" : screens.AchievementsLoad() == Load::Ready
                                                                   ? Percent(row.percent)
                                                                   : "";
        painter.Text(state, {r.x + r.w - 200, r.y + 16, 180, 60}, {28, true, TextAlign::Right},
                     row.unlocked ? kGold : kDim);
    }
    // Row 4 ends at 220 + 4 x 170 + 150 = 1050, so y 1110 clears five rows; the default of 520
    // would put the note across them.
    if (screens.AchievementsLoad() == Load::Waiting) Note(painter, "Reading your achievements\xE2\x80\xA6", 1110);
    if (screens.AchievementsLoad() == Load::Failed) Note(painter, "The games service could not be reached.", 1110);
}
