/*
 * Sits in front of the flight keeper. A flight handed in goes on to the keeper and, if it is a won
 * level flight that beats the kept best, to the games service as well. A request for a ghost is
 * answered at once from memory, while a background request may fill the map of leader flights for
 * a later call. The request and its callback share that map, keyed by level and difficulty, and a
 * shared flag tells the callback whether the object still exists.
 */
#include "services/leader_ghosts.h"

#include "content/levels.h"
#include "platform/base/log.h"
#include "platform/games/games_client.h"
#include "platform/store/settings.h"
#include "services/gpg_services.h"

namespace {

const std::string& ProgressBoard(Replay::Difficulty difficulty) {
    return difficulty == Replay::Difficulty::Normal ? GPGServices::TarvelChamp_LB
                                                    : GPGServices::TarvelCasualChamp_LB;
}

}  // namespace

void LeaderGhosts::Keep(std::shared_ptr<const Replay> flight) {
    if (!flight) return;
    // Compared before Keep, because afterwards the kept best could be this very flight.
    const bool share = flight->mode == Replay::Mode::Levels && flight->ending.won &&
                       BetterFlight(*flight, kept_.BestOf(flight->level, flight->difficulty).get());
    kept_.Keep(flight);
    if (share && Games().IsSignedIn())
        Games().ShareFlight(flight->level, DifficultyName(flight->difficulty), WriteReplay(*flight), nullptr);
}

std::shared_ptr<const Replay> LeaderGhosts::GhostFor(int level, Replay::Difficulty difficulty) {
    if (Settings().GetInt(kGhostLeaderSetting, 0) != 1 || !Games().IsSignedIn())
        return kept_.BestOf(level, difficulty);
    Ask(level, difficulty);
    if (level < FlightTuning::kLevelCount) Ask(level + 1, difficulty);
    // Ask has just made sure of an entry, but its flight stays null until a readable answer has
    // come.
    auto it = leaders_.find({level, difficulty});
    if (it != leaders_.end() && it->second.flight) return it->second.flight;
    return kept_.BestOf(level, difficulty);
}

void LeaderGhosts::Ask(int level, Replay::Difficulty difficulty) {
    const auto now = std::chrono::steady_clock::now();
    auto [it, added] = leaders_.try_emplace({level, difficulty});
    Asked& asked = it->second;
    // A request under way is not doubled, and an answer stands for 60 seconds: asked again after
    // 59 it returns here, after 60 it goes on. A failed answer counts too, so it is also retried
    // only then. The old flight stays in the entry meanwhile and can still be raced.
    if (!added && (!asked.answered || now - asked.at < kAnswerLasts)) return;
    asked.at = now;
    // Cleared before the call, so that an answer given during the call is not overwritten.
    asked.answered = false;
    Games().LoadLeaderFlight(ProgressBoard(difficulty), level, DifficultyName(difficulty),
                             [this, alive = alive_, key = it->first](bool ok, std::string bytes) {
                                 // The captured copy keeps the flag itself alive after the object
                                 // is gone, so it must be tested before any member is touched.
                                 if (!*alive) return;
                                 Asked& answer = leaders_[key];
                                 answer.answered = true;
                                 answer.at = std::chrono::steady_clock::now();
                                 if (!ok) {
                                     // None yet: the player's own best stands in until the leader has one.
                                     answer.flight = nullptr;
                                     return;
                                 }
                                 ReplayRead read = ReadReplay(bytes);
                                 if (!read.replay) {
                                     Log::Warning("The leader's flight of level " +
                                                  std::to_string(key.first) + " does not read (" +
                                                  read.message + ")");
                                     answer.flight = nullptr;
                                     return;
                                 }
                                 answer.flight = std::make_shared<const Replay>(std::move(*read.replay));
                             });
}
