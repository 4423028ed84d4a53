// The leader's ghost: with the games server, the player's best level flights are shared as the
// keeper takes them, and a level's ghost can be the progress board leader's flight of it.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <utility>

#include "replay/replay_keeper.h"

/// The switch setting that races the leader's ghost in place of the player's own; off by default,
/// only 1 means on.
inline constexpr const char* kGhostLeaderSetting = "tq_ghost_leader";

/// Both seams at once: a keeper in front of the app's own (every flight goes on to it, and a won
/// level flight better than its best is shared with the games service too), and the ghost source.
/// The ghost of a level at a difficulty is, with kGhostLeaderSetting on, the flight of the
/// leader of that difficulty's progress board once the service has handed it over, else the
/// keeper's best. Asking is never waiting: a flight not here yet is asked for in the background
/// (with the level after it, which the win screen leads to) and raced from the next flight on.
class LeaderGhosts final : public ReplayKeeper, public GhostSource {
public:
    explicit LeaderGhosts(ReplayKeeper& kept) : kept_(kept) {}
    /// Answers still due from the service find nobody and are dropped.
    ~LeaderGhosts() override { *alive_ = false; }
    LeaderGhosts(const LeaderGhosts&) = delete;
    LeaderGhosts& operator=(const LeaderGhosts&) = delete;

    void Keep(std::shared_ptr<const Replay> flight) override;
    std::shared_ptr<const Replay> JustFlown() const override { return kept_.JustFlown(); }
    std::shared_ptr<const Replay> BestOf(int level, Replay::Difficulty difficulty) const override {
        return kept_.BestOf(level, difficulty);
    }
    /// The keeper's own turn is its owner's: this one has nothing of its own to take in.
    void Pump() override {}
    std::vector<KeptReplay> Kept() const override { return kept_.Kept(); }
    void Load(const std::string& name, std::function<void(std::shared_ptr<const Replay>)> done) override {
        kept_.Load(name, std::move(done));
    }

    std::shared_ptr<const Replay> GhostFor(int level, Replay::Difficulty difficulty) override;

    /// How long an answer of the service stands before it is asked again.
    static constexpr std::chrono::seconds kAnswerLasts{60};

private:
    using Key = std::pair<int, Replay::Difficulty>;
    struct Asked {
        std::chrono::steady_clock::time_point at;
        bool answered = false;
        std::shared_ptr<const Replay> flight;  // null: none, or one that did not read
    };
    /// Asks the service for the leader's flight, unless an answer under way or still fresh stands.
    void Ask(int level, Replay::Difficulty difficulty);

    ReplayKeeper& kept_;
    std::map<Key, Asked> leaders_;
    /// Tells the answers of a service asked before this object went from those it may still ask.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
