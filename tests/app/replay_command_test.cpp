// The game's own binary: a headless first win keeps its replay, `skyrocket replay FILE --headless`
// flies it to the same end, replays that cannot be flown are refused with their reason, and the
// watch buttons show the flight just flown and leave the game where it was.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, just as an empty file does, so a caller
// that must tell the two apart checks first that the file exists.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The rest of every log line that starts with `prefix`, in order.
std::vector<std::string> After(const std::string& log, const std::string& prefix) {
    // The search goes on from the end of each prefix found, so the results keep the order of the
    // log. On a last line without a newline, find gives npos and substr cuts the huge count down
    // to what is left of the log.
    std::vector<std::string> found;
    std::size_t at = 0;
    while ((at = log.find(prefix, at)) != std::string::npos) {
        at += prefix.size();
        found.push_back(log.substr(at, log.find('\n', at) - at));
    }
    return found;
}

// gtest builds a new fixture for each test, so each one has its own folder and no replay or
// setting carries over from another test. Within one test Play and RunReplay share that folder:
// Play leaves the replays there that RunReplay is then given.
class ReplayCommandTest : public ::testing::Test {
protected:
    fs::path Data() const { return dir.Path() / "data"; }
    // The name is tied to level 1 on EASY, so a script has to win that level for this file to
    // appear.
    fs::path Best() const { return Data() / "replays" / "level-01-EASY-best.skyreplay"; }
    /// Plays a script headless on the data folder with its log in a file; the log's text.
    std::string Play(const std::string& script) {
        const fs::path file = dir.Path() / "test.play", log = dir.Path() / "game.log";
        // The unnamed stream closes at the end of this statement, so the whole script is on disk
        // before the game is started.
        std::ofstream(file) << script;
        // Without this, a second Play in the same test that wrote no log would return the text of
        // the run before.
        fs::remove(log);
        RunResult run = RunSkyrocket({"--headless", "--seed", "1", "--data-dir", Data().string(), "--script",
                                      file.string(), "--log", log.string()},
                                     dir.Path() / "o");
        // A failed run is noted but does not stop the test; the log is still returned so that the
        // caller can print it.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return Slurp(log);
    }
    // The exit code is left unchecked here, unlike in Play, because most callers want a refusal.
    // No data folder is passed either: the replay file is named in full by the caller.
    RunResult RunReplay(const std::vector<std::string>& args) {
        std::vector<std::string> all{"replay"};
        all.insert(all.end(), args.begin(), args.end());
        return RunSkyrocket(all, dir.Path() / "o");
    }

    TempFolder dir;
};

// Every line ends in a newline, the last one too, so a test can append its own commands directly.
// It is a plain pointer, so it has to become a std::string before anything is added to it.
constexpr const char* kToLevelOne =
    "frames 2\nclick OnPlayLevelsClick\nclick OnHelpOKClick\nclick Level1\nframes 2\n";

TEST_F(ReplayCommandTest, AHeadlessFirstWinKeepsAReplayThatFliesToTheSameEndAndFrames) {
    const std::string log = Play(std::string(kToLevelOne) + "fly\nexpect game WON\n");
    const std::vector<std::string> recorded = After(log, "[info] Flight recorded: ");
    ASSERT_EQ(recorded.size(), 1u) << log;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with "won ".
    ASSERT_EQ(recorded[0].rfind("won ", 0), 0u) << recorded[0];
    // Needed before the comparison below: two missing files would both read as empty and pass as
    // equal.
    ASSERT_TRUE(fs::exists(Best()));
    // After a single winning flight the best one is also the last one, so both files must hold the
    // same bytes.
    EXPECT_EQ(Slurp(Best()), Slurp(Data() / "replays" / "level-01-EASY-last.skyreplay"));

    const RunResult replay = RunReplay({Best().string(), "--headless"});
    EXPECT_EQ(replay.exitCode, 0) << replay.err;
    // The log's text after its prefix is the exact line the replay must print, so any difference
    // in how the flight ended shows here.
    EXPECT_EQ(replay.out, recorded[0] + "\n");
    EXPECT_EQ(replay.err, "");
}

// One way to spoil a replay. The maker gets the path of a good recording and the path to write its
// spoiled form to; the last text is a piece of the reason expected on the error stream.
struct Refusal {
    const char* name;
    std::function<void(const fs::path& good, const fs::path& file)> make;
    const char* says;
    bool flies = false;  // it flies, and how it ended is printed before the refusal
};

class RefusedReplayCommandTest : public ReplayCommandTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedReplayCommandTest, ExitsOneSayingWhy) {
    // Each case flies first, even those that ignore the recording, so the good replay is there for
    // the makers that read it.
    Play(std::string(kToLevelOne) + "fly\n");
    const fs::path file = dir.Path() / "refused.skyreplay";
    GetParam().make(Best(), file);
    const RunResult replay = RunReplay({file.string(), "--headless"});
    EXPECT_EQ(replay.exitCode, 1);
    // Both sides are booleans: the output must begin with "won " when the case flies, and must not
    // when it is refused before flying.
    EXPECT_EQ(replay.out.rfind("won ", 0) == 0, GetParam().flies) << replay.out;
    EXPECT_EQ(replay.err.rfind("skyrocket: " + file.string() + ": ", 0), 0u) << replay.err;
    EXPECT_NE(replay.err.find(GetParam().says), std::string::npos) << replay.err;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedReplayCommandTest,
    ::testing::Values(
        Refusal{"Missing", [](const fs::path&, const fs::path&) {}, "no such file"},
        Refusal{"NotAReplay", [](const fs::path&, const fs::path& f) { std::ofstream(f) << "frames 2\n"; },
                "not a replay of this game"},
        Refusal{"Damaged",
                [](const fs::path& good, const fs::path& f) {
                    std::string bytes = Slurp(good);
                    // Flips the lowest bit of the middle byte and leaves the length alone, so the
                    // file is not merely cut short.
                    bytes[bytes.size() / 2] ^= 1;
                    std::ofstream(f, std::ios::binary) << bytes;
                },
                "the replay is damaged"},
        Refusal{"OfAnotherBuild",
                [](const fs::path& good, const fs::path& f) {
                    ReplayRead read = ReadReplayFile(good);
                    // The replay is read, changed in this one field and written again, so the
                    // refusal comes from the build and not from damage. The expected message
                    // quotes the same text; change both together.
                    read.replay->build = "0.9.0+000000000000";
                    std::ofstream(f, std::ios::binary) << WriteReplay(*read.replay);
                },
                "a replay of build 0.9.0+000000000000, which would not fly the same in this build"},
        Refusal{"ThatEndsOtherwise",
                [](const fs::path& good, const fs::path& f) {
                    ReplayRead read = ReadReplayFile(good);
                    // The recorded flight stays as it was and still ends in a win, but the ending
                    // stored with it is now 1 higher than the one reached. The mismatch shows only
                    // after the flight, hence the true at the end of this case.
                    read.replay->ending.height += 1;
                    std::ofstream(f, std::ios::binary) << WriteReplay(*read.replay);
                },
                "; it says it won ", true}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(ReplayCommandTest, TheWatchButtonsShowTheFlightJustFlownAndTheGameGoesOnFromThere) {
    // The crash is the first attempt and the retry the second, so the label must still read 2
    // after both flights have been watched. Each watch must also come back to the panel it was
    // started from.
    const std::string log = Play(std::string(kToLevelOne) +
                                 "crash\n"
                                 "within 2 expect panel RetryPanel\n"
                                 "click OnWatchClicked\n"
                                 "expect panel RetryPanel\n"
                                 "click OnRetryButtonClicked\n"
                                 "within 1 expect rocket FLYING\n"
                                 "fly\n"
                                 "expect panel WONPanel\n"
                                 "click WonWatchButton\n"
                                 "expect panel WONPanel\n"
                                 "expect label attemptsLabel Attempts : 2\n"
                                 "click OnNextLevelClicked\n"
                                 "expect game NEXTLEVEL\n");
    const std::vector<std::string> recorded = After(log, "[info] Flight recorded: ");
    const std::vector<std::string> watched = After(log, "[info] Watched the flight: ");
    // Two flights flown and two watched must give two recordings, so watching does not record a
    // flight again.
    ASSERT_EQ(recorded.size(), 2u) << log;
    EXPECT_EQ(recorded[0].rfind("crashed ", 0), 0u) << recorded[0];
    EXPECT_EQ(watched, recorded) << log;
}

TEST_F(ReplayCommandTest, AReplayCommandWithoutAFileOrAtAnotherSpeedIsABadCommandLine) {
    EXPECT_EQ(RunReplay({}).exitCode, 2);
    // No test makes this file, yet the code is 2 and not the 1 of a missing replay: the bad speed
    // is refused before the file matters.
    const RunResult speed = RunReplay({"x.skyreplay", "--speed", "3"});
    EXPECT_EQ(speed.exitCode, 2);
    EXPECT_NE(speed.err.find("--speed"), std::string::npos) << speed.err;
}

}  // namespace
