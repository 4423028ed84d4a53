// What the embedded services put over the game: the local ads' banner strip and interstitial card,
// and the local games service's leaderboard and achievement screens.
#pragma once

#include "platform/local_games.h"
#include "platform/sdl/painter.h"

/// Draws the services' pictures over the widgets; only the embedded local services draw anything.
class OverlayDrawer {
public:
    /// Draws the banners, then the interstitial, then the open games screen.
    void Draw(Painter& painter);

private:
    void DrawGamesScreen(Painter& painter, const LocalGames& games);

    // The account as read when its screen opened; read again when another screen is asked for.
    LocalAccount account_;
    LocalGamesScreens seen_;
};
