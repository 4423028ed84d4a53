// What the services put over the game: the local ads' banner strip and interstitial card, and the
// games service's leaderboard and achievement screens.
#pragma once

#include "platform/games/games_screens.h"
#include "platform/sdl/painter.h"

/// Draws the services' pictures over the widgets.
class OverlayDrawer {
public:
    /// Draws the banners, then the interstitial, then the open games screen.
    void Draw(Painter& painter);

private:
    void DrawGamesScreen(Painter& painter, const GamesScreens& screens);
    void DrawBoards(Painter& painter, const GamesScreens& screens);
    void DrawBoard(Painter& painter, const GamesScreens::BoardPage& page);
    void DrawAchievements(Painter& painter, const GamesScreens& screens);
};
