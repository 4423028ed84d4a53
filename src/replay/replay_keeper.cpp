/*
 * Holds the app's current keeper, ghost source and watcher as plain global pointers, each with a
 * built-in fallback used while the pointer is null. The Use functions swap a pointer and return
 * the earlier one, so a caller can put it back later, as a replay run does. The pointers own
 * nothing and have no lock. BetterFlight is the one ranking that the keepers share.
 */
#include "replay/replay_keeper.h"

#include <map>
#include <utility>

#include "platform/base/log.h"
#include "replay/replay_run.h"

namespace {

/// The flight just flown and, when asked to keep them, the best of each level and difficulty.
class MemoryReplays final : public ReplayKeeper {
public:
    explicit MemoryReplays(bool keepBest) : keepBest_(keepBest) {}

    void Keep(std::shared_ptr<const Replay> flight) override {
        if (!flight) return;
        justFlown_ = flight;
        if (!keepBest_ || flight->mode != Replay::Mode::Levels) return;
        auto& best = best_[{flight->level, flight->difficulty}];
        // A crashed flight leaves the new slot null, which BestOf returns like a missing one.
        if (BetterFlight(*flight, best.get())) best = std::move(flight);
    }
    std::shared_ptr<const Replay> JustFlown() const override { return justFlown_; }
    std::shared_ptr<const Replay> BestOf(int level, Replay::Difficulty difficulty) const override {
        auto it = best_.find({level, difficulty});
        return it == best_.end() ? nullptr : it->second;
    }

private:
    const bool keepBest_;
    std::shared_ptr<const Replay> justFlown_;
    std::map<std::pair<int, Replay::Difficulty>, std::shared_ptr<const Replay>> best_;
};

/// The player's own best flight of the level.
class KeptGhosts final : public GhostSource {
public:
    std::shared_ptr<const Replay> GhostFor(int level, Replay::Difficulty difficulty) override {
        // The keeper is looked up on each call, so a later UseReplays takes effect here too.
        return Replays().BestOf(level, difficulty);
    }
};

/// Flies the replay out of sight and tells the log how it went.
class OutOfSight final : public ReplayWatcher {
public:
    void Watch(const std::shared_ptr<const Replay>& replay) override {
        const ReplayCheck check = PlayReplay(replay);
        Log::Info("Watched the flight: " + (check.ended ? DescribeEnding(check.flown) : check.message));
    }
};

ReplayKeeper* gReplays = nullptr;
GhostSource* gGhosts = nullptr;
ReplayWatcher* gWatcher = nullptr;

}  // namespace

ReplayKeeper& Replays() {
    static MemoryReplays memory(/*keepBest=*/false);
    return gReplays ? *gReplays : memory;
}

ReplayKeeper* UseReplays(ReplayKeeper* keeper) {
    return std::exchange(gReplays, keeper);
}

std::unique_ptr<ReplayKeeper> MakeMemoryReplays() {
    return std::make_unique<MemoryReplays>(/*keepBest=*/true);
}

bool BetterFlight(const Replay& flight, const Replay* kept) {
    // Tested before the null check, so a crashed level flight does not become a best even where
    // none is kept.
    if (flight.mode == Replay::Mode::Levels && !flight.ending.won) return false;
    if (!kept) return true;
    if (flight.mode == Replay::Mode::Marathon) return flight.ending.height > kept->ending.height;
    if (!kept->ending.won) return true;
    // Attempts come first: 2 attempts and 900 steps beat 3 attempts and 500 steps. A full tie
    // returns false, so the flight already kept stays.
    if (flight.attempts != kept->attempts) return flight.attempts < kept->attempts;
    return flight.ending.steps < kept->ending.steps;
}

GhostSource& Ghosts() {
    static KeptGhosts kept;
    return gGhosts ? *gGhosts : kept;
}

GhostSource* UseGhosts(GhostSource* source) {
    return std::exchange(gGhosts, source);
}

ReplayWatcher& Watcher() {
    static OutOfSight outOfSight;
    return gWatcher ? *gWatcher : outOfSight;
}

ReplayWatcher* UseWatcher(ReplayWatcher* watcher) {
    return std::exchange(gWatcher, watcher);
}
