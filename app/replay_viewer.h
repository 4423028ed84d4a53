// Watching a replay in the window: the flight flown again frame by frame and drawn, with pause and
// 1x / 2x / 4x speed; from `skyrocket replay FILE` and from the watch buttons of a game.
#pragma once

#include <cstdint>
#include <memory>

#include "replay/replay_keeper.h"
#include "replay/replay_run.h"

class Backend;
class Engine;

/// How watching ended.
struct Watched {
    ReplayCheck check;         ///< as far as the flight was flown
    std::uint64_t frames = 0;  ///< flight frames shown
    bool closed = false;       ///< the player closed the window meanwhile
};

/// Plays the replay in the window until two seconds after its flight ends, or until the back key
/// (Escape) or the window is closed. The window's input goes to `viewer`, an engine of no scene
/// that only hears the keys: P pauses and resumes, 1, 2 and 4 set the speed. The flight itself
/// hears nothing of the player.
Watched WatchInWindow(Backend& backend, Engine& viewer, const std::shared_ptr<const Replay>& replay,
                      int speed);

/// The watcher of a game in a window: it plays the replay over the game, which stands still
/// meanwhile and goes on where it was; closing the window quits the game.
std::unique_ptr<ReplayWatcher> MakeWindowWatcher(Backend& backend, Engine& game);
