// Where finished flights go, where ghosts come from, and who shows a replay to the player: three
// seams that the app fills once, as it chooses the settings store and the services.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "replay/replay.h"

/// One flight a keeper holds, as a list of them shows it.
struct KeptReplay {
    std::string name;  ///< the keeper's own name for it (a file's name)
    Replay::Mode mode = Replay::Mode::Levels;
    int level = 0;  ///< the level, or the marathon's stage
    Replay::Difficulty difficulty = Replay::Difficulty::Normal;
    bool best = true;  ///< the best of its level or stage, else the last won
    Replay::Ending ending;
    int attempt = 0;
    std::int64_t when = 0;  ///< seconds since 1970 of the moment it was kept
};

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
    /// The flights it keeps, as far as it knows them yet; a keeper in memory lists none.
    virtual std::vector<KeptReplay> Kept() const { return {}; }
    /// Reads a kept flight by its name; done runs once on the game thread, with null when the
    /// flight is gone or does not read: from a later Pump (a keeper of no files answers null at once).
    virtual void Load(const std::string& name, std::function<void(std::shared_ptr<const Replay>)> done) {
        (void)name;
        if (done) done(nullptr);
    }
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
