// The memory benchmark's game: the game as it is linked for a player, in a window on the data folder
// DIR, playing level 1 won and crashed for forty seconds. Prints "RSS_KB PEAK_KB".
#include <cstdio>
#include <filesystem>

#include "game_app.h"
#include "platform/sdl/bare_window.h"
#include "resident.h"
#include "rounds.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;  // never the player's own data folder
    if (!ChooseVideoDriver()) return 1;
    GameOptions options;
    options.dataDir = argv[1];
    options.seed = 1;
    options.logFile = options.dataDir / "bench.log";
    GameApp app(options);
    Engine& engine = app.engine();
    engine.Launch();
    Rounds rounds(engine);
    for (int frame = 0; frame < 60 * 40; ++frame) {
        rounds.BeforeFrame();
        engine.RunFrame();
    }
    const Resident r = OwnResident();
    std::printf("%ld %ld\n", r.rssKb, r.peakKb);
    return 0;
}
