/*
 * Flies levels and the marathon headless with a simulated human pilot and turns the tallies into a
 * Markdown report. Both flight functions pass a lambda to FlyInAFreshGame, which builds a
 * throwaway game around it and returns one HumanFlight. The caller adds flights to rows with
 * Count, then gives the rows to CurveMarkdown, which asks OutOfLine for the levels that break the
 * curve. A flight swaps the settings and replay stores and reseeds Random, all shared state, so
 * flights must run one after another. In a row, a level above 0 is a level and 0 is the marathon.
 */
#include "content/difficulty_curve.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "content/levels.h"
#include "content/scenes.h"
#include "core/game_constants.h"
#include "core/game_master.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/engine/engine.h"
#include "platform/store/settings.h"
#include "progress/stage_manager.h"
#include "replay/replay_keeper.h"

namespace {

// 18000 frames, or 300 seconds at 60 frames a second: the bound for a level flight that neither
// finishes nor crashes.
constexpr int kMaxLevelFrames = 60 * 300;

/// A fresh game on a store in memory, launched, with the mode and difficulty set, its game scene
/// loaded and flying; done runs the flight, then everything goes.
template <class Fly>
HumanFlight FlyInAFreshGame(GameMaster::GameMode mode, int level, int stage, bool easy, std::uint64_t seed,
                            Fly fly) {
    // When no GameMaster exists after the first frame, this goes back as constructed, and Count
    // still adds it as a flight.
    HumanFlight result;
    Log::Capture quiet;  // the flights' own lines are not the curve's
    std::unique_ptr<SettingsStore> store = MakeMemorySettings();
    UseSettings(store.get());
    // Seeded before the engine exists, so that draws made during launch and scene loading follow
    // the seed too.
    Random::Seed(seed);
    std::unique_ptr<ReplayKeeper> kept = MakeMemoryReplays();
    ReplayKeeper* keeperBefore = UseReplays(kept.get());
    {
        // The engine lives in a block of its own so that it is destroyed while the memory stores
        // are still in use; they are unhooked only after it is gone.
        Engine engine;
        RegisterScenes(engine);
        engine.Launch();
        engine.RunFrame();
        if (GameMaster* hub = GameMaster::Instance()) {
            // Difficulty goes into both the settings and the stage manager, and the stage into
            // both the hub and the stage manager. All of it is set before LoadScene, so the game
            // scene starts with these values.
            store->SetString(GameConstants::PREF_DIFFICULTY,
                             easy ? GameConstants::EASY_DIFFICULTY : GameConstants::NORMAL_DIFFICULTY);
            hub->GAMEMODE = mode;
            hub->CurrentLevel = level;
            hub->CurrentStage = stage;
            if (hub->stageManager) {
                hub->stageManager->gameDifficulty =
                    easy ? StageManager::Difficulty::EASY : StageManager::Difficulty::NORMAL;
                hub->stageManager->CurrentMarathonStage = stage;
            }
            engine.LoadScene(GameConstants::SCENE_GAME);
            engine.RunFrame();
            // Taken after the frame that follows the scene load, so launching and loading are not
            // part of the flight's time.
            const std::uint64_t before = engine.Time().frameCount;
            result = fly(engine);
            // Game time rather than wall time: 1800 frames are 30 seconds however fast the machine
            // runs them. This replaces any value the lambda set.
            result.seconds = static_cast<double>(engine.Time().frameCount - before) / 60;
        }
    }
    UseReplays(keeperBefore);
    UseSettings(nullptr);
    return result;
}

}  // namespace

// The stage follows from the level at 16 levels a stage: level 16 gives 15 / 16 + 1 = 1, level 17
// gives 16 / 16 + 1 = 2.
HumanFlight FlyLevelAsAPlayer(int level, bool easy, std::uint64_t seed, const HumanTraits& traits) {
    return FlyInAFreshGame(
        GameMaster::GameMode::LEVELS, level, (level - 1) / 16 + 1, easy, seed, [&](Engine& engine) {
            // The pilot's seed is derived from the game's but differs from it (seed 1 gives 7920),
            // and the same arguments give the pilot the same seed again.
            HumanPilot pilot(engine, seed * 7919 + 1, traits);
            pilot.FlyUntilLanded(kMaxLevelFrames);
            HumanFlight flight;
            const GameMaster* hub = GameMaster::Instance();
            // The end of the flight does not tell a finish from a crash, so the hub's state
            // decides. A flight stopped by the frame limit counts as lost unless the level was
            // finished.
            flight.won = hub && hub->rocketState() == GameMaster::RocketState::FINISH_LEVEL;
            return flight;
        });
}

HumanFlight FlyMarathonAsAPlayer(int stage, bool easy, std::uint64_t seed, double seconds,
                                 const HumanTraits& traits) {
    return FlyInAFreshGame(GameMaster::GameMode::MARATHON, 1, stage, easy, seed, [&](Engine& engine) {
        HumanPilot pilot(engine, seed * 7919 + 1, traits);
        // The limit is in frames: 60 seconds make 3600, and a fraction of a frame is cut off.
        const bool landed = pilot.FlyUntilLanded(static_cast<int>(seconds * 60));
        HumanFlight flight;
        flight.won = !landed;  // still flying when the minute was over
        // Read here because the lambda runs while the engine is alive; the hub is not to be relied
        // on after FlyInAFreshGame returns.
        if (const GameMaster* hub = GameMaster::Instance()) flight.metres = hub->rocketDistance;
        return flight;
    });
}

// Keeps sums only, and means and rates are worked out when the row is read. A lost flight of
// exactly kEarlySeconds still counts as an early crash.
void Count(CurveRow& row, const HumanFlight& flight) {
    ++row.flights;
    if (flight.won) ++row.won;
    if (!flight.won && flight.seconds <= kEarlySeconds) ++row.earlyCrashes;
    row.seconds += flight.seconds;
    row.metres += flight.metres;
}

// Neighbours are found by position, so the rows must be of one difficulty and in level order. With
// `by` at 0.2 and rates of 0.9, 0.6 and 0.85, the middle level is reported as harder, since 0.6 is
// below both 0.7 and 0.65.
std::vector<std::string> OutOfLine(const std::vector<CurveRow>& levels, double by) {
    auto stageOf = [&levels](std::size_t i) { return (levels[i].level - 1) / 16; };
    // The step is signed and the sum is checked before indexing, since stepping back from row 0 in
    // an unsigned index would wrap. A row in another stage counts as no neighbour.
    auto inStage = [&](std::size_t i, std::ptrdiff_t step) -> const CurveRow* {
        const std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) + step;
        if (j < 0 || j >= static_cast<std::ptrdiff_t>(levels.size())) return nullptr;
        return stageOf(static_cast<std::size_t>(j)) == stageOf(i) ? &levels[static_cast<std::size_t>(j)]
                                                                  : nullptr;
    };
    std::vector<std::string> out;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // The two levels beside it; at a stage's end, the two next to it inside the stage.
        const CurveRow* a = inStage(i, -1);
        const CurveRow* b = inStage(i, +1);
        if (!a && b) a = inStage(i, +2);
        if (a && !b) b = inStage(i, -2);
        // A stage with fewer than three rows has no two neighbours to compare with, so its levels
        // are passed over.
        if (!a || !b) continue;
        const CurveRow& row = levels[i];
        const double rate = row.SuccessRate(), ra = a->SuccessRate(), rb = b->SuccessRate();
        // Both comparisons must hold, so a level that lies between its neighbours on a steep slope
        // is not reported.
        const bool harder = rate < ra - by && rate < rb - by;
        const bool easier = rate > ra + by && rate > rb + by;
        if (!harder && !easier) continue;
        char line[200];
        std::snprintf(line, sizeof line, "%s (%s): %.0f %% won, against %.0f %% (%s) and %.0f %% (%s)",
                      row.name.c_str(), harder ? "harder" : "easier", rate * 100, ra * 100, a->name.c_str(),
                      rb * 100, b->name.c_str());
        out.push_back(line);
    }
    return out;
}

std::string CurveMarkdown(const std::vector<CurveRow>& rows, const HumanTraits& traits) {
    std::ostringstream md;
    char line[256];
    md << "# The difficulty curve\n\n"
       << "Written by `make curve`: each level, and the marathon's first minute, flown headless by the "
          "human-like\n"
       << "pilot (`src/flight/human_pilot.h`): a reaction of " << traits.reactionSeconds << " s (spread "
       << traits.reactionSpread << " s), a look " << traits.lookAheadSeconds << " s ahead, a decision every "
       << traits.decisionSeconds << " s, holds " << traits.holdSpread * 100 << " % off, obstacles seen "
       << traits.sightSpread << " off and moving " << traits.motionSpread * 100 << " % off, and a room of "
       << traits.margin << " kept. Each flight starts afresh at the\n"
       << "level's start, as a retry does. A level's expected attempts are 1 / its success rate; an early "
          "crash\n"
       << "is one within the first " << kEarlySeconds << " s. The picture is `difficulty.png`.\n\n"
       << "| flown | difficulty | flights | won | expected attempts | early crashes | mean flight |\n"
       << "|---|---|---:|---:|---:|---:|---:|\n";
    std::vector<CurveRow> levels;
    for (const CurveRow& row : rows) {
        // A row without flights shows a mean of 0 instead of dividing by zero.
        const double mean = row.flights > 0 ? row.seconds / row.flights : 0;
        if (row.level > 0) {
            levels.push_back(row);
            // A level never won has no finite number of expected attempts, so the table gives a
            // bound instead: 20 flights without a win read "more than 20". A success rate of 25 %
            // reads 4.0.
            if (row.won > 0)
                std::snprintf(line, sizeof line, "| %s | %s | %d | %.0f %% | %.1f | %.0f %% | %.1f s |\n",
                              row.name.c_str(), row.easy ? "EASY" : "NORMAL", row.flights,
                              row.SuccessRate() * 100, row.ExpectedAttempts(), row.EarlyCrashRate() * 100,
                              mean);
            else
                std::snprintf(line, sizeof line,
                              "| %s | %s | %d | 0 %% | more than %d | %.0f %% | %.1f s |\n", row.name.c_str(),
                              row.easy ? "EASY" : "NORMAL", row.flights, row.flights,
                              row.EarlyCrashRate() * 100, mean);
        } else {
            // The marathon row keeps the table's seven columns but leaves expected attempts blank
            // and shows mean metres climbed in place of the mean time.
            std::snprintf(
                line, sizeof line,
                "| %s (first minute) | %s | %d | %.0f %% flew the minute | | %.0f %% | %.0f m climbed |\n",
                row.name.c_str(), row.easy ? "EASY" : "NORMAL", row.flights, row.SuccessRate() * 100,
                row.EarlyCrashRate() * 100, row.flights > 0 ? row.metres / row.flights : 0);
        }
        md << line;
    }
    md << "\n## Notes\n\n";
    // The difficulties are separated first because OutOfLine compares adjacent rows; mixed
    // together, a level's EASY row could be judged against a NORMAL one.
    for (bool easy : {true, false}) {
        std::vector<CurveRow> flown;
        for (const CurveRow& row : levels)
            if (row.easy == easy) flown.push_back(row);
        if (flown.empty()) continue;
        const char* word = easy ? "EASY" : "NORMAL";
        const std::vector<std::string> out = OutOfLine(flown, 0.2);
        if (out.empty()) {
            md << "- At " << word << " no level's success rate stands 20 points from both its neighbours'.\n";
            continue;
        }
        md << "- Out of line with their neighbours at " << word << " (20 points or more from both):\n";
        for (const std::string& o : out) md << "  - " << o << "\n";
    }
    // The marathon's start beside stage 1's first levels, at each difficulty it is flown at from stage 1.
    for (bool easy : {true, false}) {
        const CurveRow* marathon = nullptr;
        double firstLevels = 0;
        int counted = 0;
        for (const CurveRow& row : rows) {
            // The row is found by its exact name, so the caller's label for the marathon from
            // stage 1 must stay "marathon 1" or this note disappears.
            if (row.level == 0 && row.name == "marathon 1" && row.easy == easy) marathon = &row;
            if (row.level >= 1 && row.level <= 3 && row.easy == easy) {
                firstLevels += row.EarlyCrashRate();
                ++counted;
            }
        }
        if (!marathon || counted == 0) continue;
        // A plain mean of the levels' rates, not weighted by flights: 10 %, 20 % and 30 % give 20
        // %.
        firstLevels /= counted;
        const double start = marathon->EarlyCrashRate();
        // A difference within 5 points is not called harder or easier: against 20 % on the levels,
        // 30 % reads as harder, 10 % as easier and 22 % as no harder.
        std::snprintf(line, sizeof line,
                      "- The marathon's first obstacles at %s: %.0f %% of its flights crash within %.0f s, "
                      "against %.0f %% "
                      "on levels 1 to 3 of stage 1: %s.\n",
                      easy ? "EASY" : "NORMAL", start * 100, kEarlySeconds, firstLevels * 100,
                      start > firstLevels + 0.05   ? "harder than stage 1's first levels"
                      : start + 0.05 < firstLevels ? "easier than stage 1's first levels"
                                                   : "no harder than stage 1's first levels");
        md << line;
    }
    return md.str();
}
