// Where finished flights go, where ghosts come from, and who shows a replay to the player: three
// seams that the app fills once, as it chooses the settings store and the services.
#pragma once

#include <memory>

#include "replay/replay.h"

/// Keeps the flights the game flies.
class ReplayKeeper {
public:
    virtual ~ReplayKeeper() = default;
    /// A flight has ended, won or crashed. Called on the game thread; returns at once.
    virtual void Keep(std::shared_ptr<const Replay> flight) = 0;
    /// The flight that ended last, for the watch buttons; null before the first.
    virtual std::shared_ptr<const Replay> JustFlown() const = 0;
    /// The best flight kept of a level at a difficulty, as far as it is known yet; null for none.
    virtual std::shared_ptr<const Replay> BestOf(int level, Replay::Difficulty difficulty) const = 0;
    /// The game thread's turn, once a frame: takes in what the keeper's own work has finished.
    virtual void Pump() {}
};

/// The keeper the game hands its flights to: the one given to UseReplays, else one that keeps
/// only the flight just flown, in memory.
ReplayKeeper& Replays();
/// Chooses the keeper; nullptr goes back to the one in memory. The caller keeps the keeper alive
/// while it is chosen. Returns the keeper chosen before (null for the one in memory).
ReplayKeeper* UseReplays(ReplayKeeper* keeper);

/// A keeper in memory only: the flight just flown and the best of each level and difficulty.
std::unique_ptr<ReplayKeeper> MakeMemoryReplays();

/// Whether `flight` is a better flight of its level (or marathon stage) than `kept`: a won level
/// in fewer attempts, then in less time in the air; a marathon higher. A crashed level flight is
/// never better; anything is better than nothing.
bool BetterFlight(const Replay& flight, const Replay* kept);

/// Where the ghost of a level's flight comes from: the player's own best (the default), or, with a
/// games server, the flight of a board's leader.
class GhostSource {
public:
    virtual ~GhostSource() = default;
    /// The flight to fly beside this level at this difficulty, or null for none.
    virtual std::shared_ptr<const Replay> GhostFor(int level, Replay::Difficulty difficulty) = 0;
};

/// The source the ghost asks: the one given to UseGhosts, else the keeper's best of the level.
GhostSource& Ghosts();
/// Chooses the source; nullptr goes back to the keeper's best. Returns the one chosen before.
GhostSource* UseGhosts(GhostSource* source);

/// Shows a replay to the player.
class ReplayWatcher {
public:
    virtual ~ReplayWatcher() = default;
    /// Plays the replay to the player and returns when it is over. Called on the game thread from
    /// a command of the screens, in the middle of a frame.
    virtual void Watch(const std::shared_ptr<const Replay>& replay) = 0;
};

/// The watcher the watch buttons use: the one given to UseWatcher, else one that flies the
/// replay at once out of sight and logs how it ended ("Watched the flight: won ...").
ReplayWatcher& Watcher();
/// Chooses the watcher; nullptr goes back to the one out of sight. Returns the one chosen before.
ReplayWatcher* UseWatcher(ReplayWatcher* watcher);
