// The replays a player keeps, on a real folder: the best won flight of a level by attempts then
// time, the last won one, a marathon stage's highest; a file that does not read kept aside; what
// was kept read back by the next run for its ghosts.
#include "replay/replay_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "support/log_lines.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Difficulty = Replay::Difficulty;

// A file that is missing or can't be opened gives an empty string, so comparing the result with a
// non-empty text also proves that the file is there.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A flight of level 5 (or a marathon of stage 1) with the fields the keeping goes by.
std::shared_ptr<const Replay> Flight(bool won, int attempts, std::uint32_t steps, int height = 0,
                                     Replay::Mode mode = Replay::Mode::Levels) {
    auto r = std::make_shared<Replay>();
    r->build = ThisBuild();
    r->mode = mode;
    // The marathon's level agrees with its single draw below, 3 in both places; change them
    // together.
    r->level = mode == Replay::Mode::Levels ? 5 : 3;
    r->stage = 1;
    r->attempts = attempts;
    if (mode == Replay::Mode::Marathon) r->draws = {3};
    r->ending.won = won;
    r->ending.steps = steps;
    // One frame more than the steps, so 500 steps make 501 frames. The single run below spans that
    // same count, which keeps the frame list and the ending in agreement.
    r->ending.frames = steps + 1;
    r->ending.height = height;
    r->frames = {{r->ending.frames, 1.0f / 60, 1}};
    return r;
}

// Each test gets a temporary folder of its own. Dir() only names a subfolder and does not create
// it, so a test that plants files before any keeper exists has to create it first.
class ReplayFolderTest : public ::testing::Test {
protected:
    fs::path Dir() const { return folder.Path() / "replays"; }
    /// The flight kept in a file of the folder, or null.
    std::shared_ptr<const Replay> File(const std::string& name) const {
        // Reads the disk directly and not through a keeper, so the tests see what was really
        // written. Null stands for a missing file as well as for one that does not read.
        ReplayRead read = ReadReplayFile(Dir() / name);
        return read.replay ? std::make_shared<const Replay>(*read.replay) : nullptr;
    }
    /// Offers the flights to a keeper in turn and waits for its writes.
    void KeepAll(const std::vector<std::shared_ptr<const Replay>>& flights) {
        // The keeper lives only inside this call, so it is gone before the caller looks at the
        // files. Flush answers an empty text on success; any other text fails the assertion, which
        // leaves this helper but not the test that called it.
        ReplayFolder keeper(Dir());
        for (const auto& f : flights) keeper.Keep(f);
        ASSERT_EQ(keeper.Flush(std::chrono::steady_clock::now() + std::chrono::seconds(10)), "");
        keeper.Pump();
    }

    TempFolder folder;
    Log::Capture log;
};

struct KeepCase {
    const char* name;
    // Offered in this order, which decides the last won flight and can't be shuffled without
    // changing lastIndex.
    std::vector<std::shared_ptr<const Replay>> offered;
    int bestIndex;  // into offered; -1: no file
    int lastIndex;
};

class KeepingTest : public ReplayFolderTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(KeepingTest, KeepsTheBestAndTheLastWonFlight) {
    const KeepCase& c = GetParam();
    KeepAll(c.offered);
    const std::shared_ptr<const Replay> best = File(ReplayFolder::LevelFile(5, Difficulty::Easy, true));
    const std::shared_ptr<const Replay> last = File(ReplayFolder::LevelFile(5, Difficulty::Easy, false));
    // A negative index asks for no file at all. Testing it first also keeps it from being cast to
    // a huge unsigned index in the other branch.
    if (c.bestIndex < 0) {
        EXPECT_FALSE(best);
    } else {
        ASSERT_TRUE(best);
        EXPECT_EQ(*best, *c.offered[static_cast<std::size_t>(c.bestIndex)]);
    }
    if (c.lastIndex < 0) {
        EXPECT_FALSE(last);
    } else {
        ASSERT_TRUE(last);
        EXPECT_EQ(*last, *c.offered[static_cast<std::size_t>(c.lastIndex)]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flights, KeepingTest,
    ::testing::Values(
        KeepCase{"FewerAttemptsWinOverLessTime",
                 {Flight(true, 3, 500), Flight(true, 1, 900), Flight(true, 2, 400)},
                 1,
                 2},
        KeepCase{"AtEqualAttemptsLessTimeWins",
                 {Flight(true, 1, 900), Flight(true, 1, 700), Flight(true, 1, 800)},
                 1,
                 2},
        KeepCase{"ATieKeepsTheFirst", {Flight(true, 1, 700), Flight(true, 1, 700)}, 0, 1},
        KeepCase{"ACrashIsNeitherBestNorLast", {Flight(true, 2, 700), Flight(false, 1, 100)}, 0, 0},
        KeepCase{"OnlyCrashesKeepNothing", {Flight(false, 1, 100), Flight(false, 2, 50)}, -1, -1}),
    [](const ::testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

TEST_F(ReplayFolderTest, AMarathonStageKeepsItsHighestAndACrashedLevelCanStillBeWatched) {
    // These flights are not won and take equal steps, so height alone tells them apart. The
    // highest, 340, is offered in the middle, so neither the first nor the last one kept would
    // pass.
    const auto marathon = [](int height) { return Flight(false, 1, 300, height, Replay::Mode::Marathon); };
    std::vector<std::shared_ptr<const Replay>> flights{marathon(120), marathon(340), marathon(200)};
    ReplayFolder keeper(Dir());
    for (const auto& f : flights) keeper.Keep(f);
    const auto crash = Flight(false, 4, 80);
    keeper.Keep(crash);
    // Compares pointers, not contents: the very flight offered is at hand before any write has
    // been waited for.
    EXPECT_EQ(keeper.JustFlown(), crash);
    ASSERT_EQ(keeper.Flush(std::chrono::steady_clock::now() + std::chrono::seconds(10)), "");
    const std::shared_ptr<const Replay> best = File(ReplayFolder::MarathonFile(1, Difficulty::Easy));
    ASSERT_TRUE(best);
    EXPECT_EQ(best->ending.height, 340);
    EXPECT_FALSE(fs::exists(Dir() / ReplayFolder::LevelFile(5, Difficulty::Easy, false)));
}

TEST_F(ReplayFolderTest, AFileThatDoesNotReadIsKeptAsideAndABetterOneWrittenInItsPlace) {
    fs::create_directories(Dir());
    const std::string name = ReplayFolder::LevelFile(5, Difficulty::Easy, true);
    // The unnamed stream closes at the end of its statement, so the text is on disk before a
    // keeper opens the folder.
    std::ofstream(Dir() / name) << "not a replay";
    std::ofstream(Dir() / (name + ".corrupt")) << "kept from before";
    {
        // The inner scope ends this keeper before the files are inspected and before another
        // damaged one is planted under the same name.
        ReplayFolder keeper(Dir());
        ASSERT_EQ(keeper.Flush(std::chrono::steady_clock::now() + std::chrono::seconds(10)), "");
        keeper.Pump();
        EXPECT_TRUE(keeper.Loaded());
        EXPECT_FALSE(keeper.BestOf(5, Difficulty::Easy));
    }
    EXPECT_FALSE(fs::exists(Dir() / name));
    // The name already taken is not overwritten: the damaged file moves on to the next free
    // number, .2 here and .3 further down.
    EXPECT_EQ(Slurp(Dir() / (name + ".corrupt")), "kept from before");
    EXPECT_EQ(Slurp(Dir() / (name + ".corrupt.2")), "not a replay");
    EXPECT_TRUE(Logged(log, Log::Level::Error,
                       "replay " + (Dir() / name).string() +
                           " does not read (not a replay of this game); kept as " + name + ".corrupt.2"));

    // A damaged file that turns up later is kept aside too when a flight is to be compared with it.
    const auto flight = Flight(true, 1, 600);
    std::ofstream(Dir() / name) << "SKYRPLAY damaged";
    KeepAll({flight});
    EXPECT_EQ(Slurp(Dir() / (name + ".corrupt.3")), "SKYRPLAY damaged");
    ASSERT_TRUE(File(name));
    EXPECT_EQ(*File(name), *flight);
}

TEST_F(ReplayFolderTest, WhatAKilledWriteLeftIsClearedAndNothingElse) {
    fs::create_directories(Dir());
    const fs::path left = Dir() / ".level-05-EASY-last.skyreplay.Ab12Cd", mine = Dir() / "notes.txt";
    std::ofstream(left) << "half a replay";
    std::ofstream(mine) << "the player's own";
    // With no flights offered, the clearing can only come from a keeper opening the folder.
    KeepAll({});
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(Slurp(mine), "the player's own");
}

TEST_F(ReplayFolderTest, TheNextRunReadsTheKeptBestBackForItsGhosts) {
    const auto first = Flight(true, 2, 600), better = Flight(true, 1, 900);
    KeepAll({first});
    ReplayFolder next(Dir());
    // What the folder holds becomes known through the flush and pump below, so a caller must
    // accept null right after construction.
    EXPECT_FALSE(next.BestOf(5, Difficulty::Easy)) << "known before the folder was read";
    ASSERT_EQ(next.Flush(std::chrono::steady_clock::now() + std::chrono::seconds(10)), "");
    next.Pump();
    ASSERT_TRUE(next.BestOf(5, Difficulty::Easy));
    EXPECT_EQ(*next.BestOf(5, Difficulty::Easy), *first);
    EXPECT_FALSE(next.BestOf(5, Difficulty::Normal));
    next.Keep(better);
    // The better flight (1 attempt against 2, despite 900 steps against 600) is the best at once,
    // as the same object and without a flush.
    EXPECT_EQ(next.BestOf(5, Difficulty::Easy), better);
}

TEST_F(ReplayFolderTest, ListsEveryKeptFileAndReadsOneBackByItsName) {
    KeepAll({Flight(true, 3, 400), Flight(true, 5, 300), Flight(true, 1, 0, 70, Replay::Mode::Marathon)});
    ReplayFolder keeper(Dir());
    std::ofstream(Dir() / "notes.txt") << "not a replay";  // not listed: no replay of this folder's
    // Loading finishes through Pump, so the loop has to call it and not just sleep. It gives up
    // after 200 turns of at least 5 ms, about a second.
    for (int i = 0; i < 200 && !keeper.Loaded(); ++i) {
        keeper.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(keeper.Loaded());
    std::vector<KeptReplay> listed = keeper.Kept();
    ASSERT_EQ(listed.size(), 3u);
    std::map<std::string, KeptReplay> byName;
    for (const KeptReplay& kept : listed) byName[kept.name] = kept;
    // A copy, because byName is cleared further down while best.name is still needed. The marathon
    // entry below is a reference into the map and must not be used after that clear.
    const KeptReplay best = byName.at(ReplayFolder::LevelFile(5, Difficulty::Easy, true));
    EXPECT_EQ(best.mode, Replay::Mode::Levels);
    EXPECT_EQ(best.level, 5);
    EXPECT_TRUE(best.best);
    EXPECT_EQ(best.attempt, 3) << "the best by attempts";
    EXPECT_EQ(byName.at(ReplayFolder::LevelFile(5, Difficulty::Easy, false)).attempt, 5) << "the last won";
    const KeptReplay& marathon = byName.at(ReplayFolder::MarathonFile(1, Difficulty::Easy));
    EXPECT_EQ(marathon.mode, Replay::Mode::Marathon);
    EXPECT_EQ(marathon.ending.height, 70);
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    EXPECT_NEAR(static_cast<double>(best.when), static_cast<double>(now), 60) << "dated by its file";

    // Read back on the writer, answered at a later pump; a name it does not keep answers null.
    std::shared_ptr<const Replay> read;
    // The callbacks write to these by reference, so they must stay in scope while the loop below
    // pumps. unknownAnswered turns true only for a null answer, so it checks the call and its
    // result together.
    bool answered = false, unknownAnswered = false;
    keeper.Load(best.name, [&](std::shared_ptr<const Replay> flight) {
        answered = true;
        read = std::move(flight);
    });
    keeper.Load("level-99-EASY-best.skyreplay",
                [&](std::shared_ptr<const Replay> flight) { unknownAnswered = flight == nullptr; });
    EXPECT_FALSE(answered) << "never inside the call";
    for (int i = 0; i < 200 && !(answered && unknownAnswered); ++i) {
        keeper.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(answered && unknownAnswered);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->attempts, 3);

    // A flight kept in this run is listed at once, in place of the file's own when better.
    keeper.Keep(Flight(true, 2, 500));
    byName.clear();
    for (const KeptReplay& kept : keeper.Kept()) byName[kept.name] = kept;
    // Two attempts beat the three on file, and the flight is also the latest won, so both entries
    // now show 2.
    EXPECT_EQ(byName.at(best.name).attempt, 2);
    EXPECT_EQ(byName.at(ReplayFolder::LevelFile(5, Difficulty::Easy, false)).attempt, 2);
    keeper.Keep(Flight(true, 9, 500));
    for (const KeptReplay& kept : keeper.Kept()) {
        if (kept.name == best.name) {
            EXPECT_EQ(kept.attempt, 2) << "a worse flight is no best";
        }
    }
    // Waits for the writes of the flights just offered, so that a failed one shows here, while the
    // temporary folder still exists.
    ASSERT_EQ(keeper.Flush(std::chrono::steady_clock::now() + std::chrono::seconds(10)), "");
}

}  // namespace
