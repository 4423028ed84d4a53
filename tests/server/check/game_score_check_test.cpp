// Scores proven by replay, through the real server on both engines: marathons flown by the game's
// pilot and recorded by the game, ranked verified when their replays fly to their heights and
// refused when anything in them was changed; progress scores held to the saved game's open levels;
// and the workers that fly the replays, replaced when one dies and gone with the server.
#include "server/check/game_score_check.h"

#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "server/check/progress_bound.h"
#include "server/support/marathon_flights.h"
#include "server/support/server_fixture.h"

namespace {

const std::string kChampion = "/v1/leaderboards/CgkI0000000000000J";
const std::string kMarathonEasy = "/v1/leaderboards/CgkI0000000000000H";
const std::string kMarathonStage1 = "/v1/leaderboards/CgkI0000000000000K";

/// A stage-1 marathon at EASY: the pilot passes a few levels, then crashes.
const Replay& EasyMarathon() {
    static const std::shared_ptr<const Replay> flight =
        RecordMarathon({.stage = 1, .normal = false, .seed = 7, .seconds = 12});
    return *flight;
}

/// The same marathon, ended a few seconds sooner: a lower height.
const Replay& ShorterEasyMarathon() {
    static const std::shared_ptr<const Replay> flight =
        RecordMarathon({.stage = 1, .normal = false, .seed = 7, .seconds = 4});
    return *flight;
}

/// A process's state letter and parent from /proc; nullopt when there is no such process.
std::optional<std::pair<char, pid_t>> StateOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    // pid (name) state ppid ...: the name may hold spaces, so read on from its last parenthesis.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(line.substr(close + 1));
    char state = '?';
    pid_t parent = 0;
    rest >> state >> parent;
    return std::pair{state, parent};
}

/// Whether the process runs: a zombie waiting for its parent to reap it has ended.
bool Running(pid_t pid) {
    const auto state = StateOf(pid);
    return state && state->first != 'Z';
}

/// The running processes the server has started: its replay check workers.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        const auto state = StateOf(pid);
        if (state && state->second == parent && state->first != 'Z') children.push_back(pid);
    }
    closedir(proc);
    return children;
}

/// Whether every one of the processes has ended, waiting for them at most two seconds.
bool AllGone(const std::vector<pid_t>& pids) {
    for (int i = 0; i < 400; ++i) {
        bool any = false;
        for (pid_t pid : pids) any = any || Running(pid);
        if (!any) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class ProvenScores : public ServerTest {
protected:
    ApiResponse SubmitFlight(const TestPlayer& player, const std::string& board, std::int64_t score,
                             const std::string& replay) {
        Json body{{"score", score}};
        if (!replay.empty()) body["replay"] = EncodeBase64(Bytes(replay.begin(), replay.end()));
        return client->Send("POST", board + "/scores", body, player.token);
    }
    ApiResponse SubmitFlight(const TestPlayer& player, const std::string& board, const Replay& flight) {
        return SubmitFlight(player, board, flight.ending.height, WriteReplay(flight));
    }
};

TEST_P(ProvenScores, AnHonestMarathonIsRankedVerifiedAndCarriesItsReplay) {
    const Replay& flight = EasyMarathon();
    ASSERT_GT(flight.ending.height, 0);
    auto ann = NewPlayer("Ann");
    auto first = SubmitFlight(ann, kMarathonEasy, flight);
    ASSERT_EQ(first.status, 200) << first.text;
    EXPECT_EQ(first.body, (Json{{"best", flight.ending.height}, {"rank", 1}, {"verified", true}}));

    auto top = client->Get(kMarathonEasy + "/top").body["entries"];
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]["score"], flight.ending.height);
    EXPECT_EQ(top[0]["hasReplay"], true);
    EXPECT_EQ(top[0]["verified"], true);
    // The leader's flight, for anyone to watch or race: the very bytes that proved it.
    auto kept = client->Get(kMarathonEasy + "/replays/" + ann.id);
    ASSERT_EQ(kept.status, 200) << kept.text;
    const std::string bytes = WriteReplay(flight);
    EXPECT_EQ(kept.body["replay"], EncodeBase64(Bytes(bytes.begin(), bytes.end())));

    // A lower honest flight, and the first one sent again, change nothing; the answer is about
    // the best, which stays proven.
    const Replay& lower = ShorterEasyMarathon();
    ASSERT_LT(lower.ending.height, flight.ending.height);
    auto second = SubmitFlight(ann, kMarathonEasy, lower);
    EXPECT_EQ(second.body, (Json{{"best", flight.ending.height}, {"rank", 1}, {"verified", true}}))
        << second.text;
    EXPECT_EQ(SubmitFlight(ann, kMarathonEasy, flight).body["verified"], true);
    EXPECT_EQ(client->Get(kMarathonEasy + "/replays/" + ann.id).body["replay"], kept.body["replay"]);

    // Another player's lower flight ranks below, proven too.
    auto ben = NewPlayer("Ben");
    EXPECT_EQ(SubmitFlight(ben, kMarathonEasy, lower).body,
              (Json{{"best", lower.ending.height}, {"rank", 2}, {"verified", true}}));
}

TEST_P(ProvenScores, AChangedOrUnfitReplayIsRefusedAndChangesNothing) {
    const Replay& honest = EasyMarathon();
    ASSERT_GE(honest.draws.size(), 2u) << "the pilot passed too few levels to change a draw";
    struct Case {
        const char* what;
        std::function<void(Replay&)> change;  // on the replay sent
        std::int64_t raiseScore;              // added to the replay's height for the score sent
        std::string board;
        int status;
        const char* says;
        std::function<std::string(std::string)> damage = nullptr;  // on the replay's bytes
    } cases[] = {
        {"the score raised by one", nullptr, 1, kMarathonEasy, 422, "not the replay's height"},
        {"the replay's height raised by one, and the score with it", [](Replay& r) { r.ending.height += 1; },
         0, kMarathonEasy, 422, "does not produce this score"},
        {"an input a frame later",
         [](Replay& r) {
             // The first run that steers starts a frame later and ends where it did; the run before
             // it, when it ends where this one began, lasts a frame longer.
             for (std::size_t i = 0; i < r.touches.size(); ++i)
                 if (r.touches[i].notices.front().zone != Replay::Zone::None && r.touches[i].frames > 1) {
                     if (i > 0 && r.touches[i - 1].frame + r.touches[i - 1].frames == r.touches[i].frame)
                         r.touches[i - 1].frames += 1;
                     r.touches[i].frame += 1;
                     r.touches[i].frames -= 1;
                     return;
                 }
         },
         0, kMarathonEasy, 422, "does not produce this score"},
        {"other marathon levels than its random source draws",
         [](Replay& r) { r.draws.back() = r.draws.back() == 1 ? 2 : 1; }, 0, kMarathonEasy, 422,
         "does not produce this score"},
        {"the random source a draw further on", [](Replay& r) { r.random.draws += 1; }, 0, kMarathonEasy, 422,
         "does not produce this score"},
        {"a byte of it changed", nullptr, 0, kMarathonEasy, 422, "does not read",
         [](std::string bytes) {
             bytes[bytes.size() / 2] ^= 0x20;
             return bytes;
         }},
        {"no replay", nullptr, 0, kMarathonEasy, 422, "only with the replay",
         [](std::string) { return std::string(); }},
        {"a replay of a level",
         [](Replay& r) {
             r.mode = Replay::Mode::Levels;
             r.draws.clear();
         },
         0, kMarathonEasy, 422, "of a level"},
        {"an EASY marathon on a NORMAL board", nullptr, 0, kMarathonStage1, 422, "another board"},
        {"an EASY marathon of stage 2", [](Replay& r) { r.stage = 2; }, 0, kMarathonEasy, 422, "only at NORMAL"},
        {"a replay of another build", [](Replay& r) { r.build = "0.9.0+000000000000"; }, 0, kMarathonEasy,
         409, "0.9.0+000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replay sent = honest;
        if (c.change) c.change(sent);
        std::string bytes = WriteReplay(sent);
        if (c.damage) bytes = c.damage(bytes);
        auto player = NewPlayer("Tamperer");
        const std::string before = DumpTables();
        auto answer = SubmitFlight(player, c.board, sent.ending.height + c.raiseScore, bytes);
        EXPECT_EQ(answer.status, c.status) << answer.text;
        EXPECT_THAT(answer.body.value("error", ""), ::testing::HasSubstr(c.says));
        if (c.status == 409) {
            EXPECT_EQ(answer.body["build"], ThisBuild()) << "the server says which build it flies";
            EXPECT_THAT(answer.body.value("error", ""), ::testing::HasSubstr(ThisBuild()));
        }
        EXPECT_EQ(DumpTables(), before);
    }
    EXPECT_TRUE(client->Get(kMarathonEasy + "/top").body["entries"].empty());
    EXPECT_EQ(SubmitFlight(NewPlayer("Honest"), kMarathonEasy, honest).body["verified"], true)
        << "the refusals leave the check answering";
}

TEST_P(ProvenScores, AProgressScoreIsHeldToTheLevelsItsSavedGameOpens) {
    struct Case {
        const char* what;
        std::vector<int> open;  // the saved game's counts; none: no saved game
        std::int64_t score;
        int status;
    } cases[] = {
        {"a fresh game: level 1 at its best", {}, 149, 200},
        {"a fresh game: one point more", {}, 150, 422},
        {"five levels open", {5, 0, 0}, 149 * 15, 200},
        {"five levels open: one point more", {5, 0, 0}, 149 * 15 + 1, 422},
        {"every level open", {16, 16, 16}, 149 * 48 * 49 / 2, 200},
        {"far below the bound: many attempts", {2, 0, 0}, -4000, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto player = NewPlayer("Climber");
        if (!c.open.empty()) OpenLevels(player, c.open[0], c.open[1], c.open[2]);
        const std::string before = DumpTables();
        auto answer = client->Send("POST", kChampion + "/scores", Json{{"score", c.score}}, player.token);
        EXPECT_EQ(answer.status, c.status) << answer.text;
        if (c.status != 200) {
            EXPECT_THAT(answer.body.value("error", ""), ::testing::HasSubstr("at most"));
            EXPECT_EQ(DumpTables(), before);
        } else {
            EXPECT_EQ(answer.body["verified"], false) << "plausible is not proven";
        }
    }

    // Opening more levels raises the bound; a lower score afterwards is answered with the best.
    auto player = NewPlayer("Later");
    ASSERT_EQ(client->Send("POST", kChampion + "/scores", Json{{"score", 300}}, player.token).status, 422);
    OpenLevels(player, 2);
    EXPECT_EQ(client->Send("POST", kChampion + "/scores", Json{{"score", 300}}, player.token).body["best"],
              300);
    EXPECT_EQ(client->Send("POST", kChampion + "/scores", Json{{"score", 10}}, player.token).body["best"],
              300);
    // A progress score has no flight to show.
    auto withReplay =
        client->Send("POST", kChampion + "/scores", Json{{"score", 20}, {"replay", "AAAA"}}, player.token);
    EXPECT_EQ(withReplay.status, 400) << withReplay.text;
}

SERVER_TEST_ON_BOTH_ENGINES(ProvenScores);

/// The limits that keep replays from taking the server over: the longest flight flown and the
/// replays flown for one player.
class ProvenScoreLimits : public ProvenScores {
protected:
    std::vector<std::string> ServerArgs() const override {
        return {"--check-minutes", "1", "--check-rate", "1", "--check-burst", "1"};
    }
};

TEST_P(ProvenScoreLimits, ALongerFlightIsNotFlownAndAPlayerWaitsBetweenFlights) {
    // A flight that sits a minute more in its last frames reads, but is longer than the limit.
    Replay longer = EasyMarathon();
    longer.frames.back().frames += 60 * 60;
    longer.ending.frames += 60 * 60;
    auto ann = NewPlayer("Ann");
    auto refused = SubmitFlight(ann, kMarathonEasy, longer);
    EXPECT_EQ(refused.status, 422) << refused.text;
    EXPECT_THAT(refused.body.value("error", ""), ::testing::HasSubstr("longer than the 1 min"));

    // One flight a minute: a better one straight after waits, and says how long.
    ASSERT_EQ(SubmitFlight(ann, kMarathonEasy, ShorterEasyMarathon()).body["verified"], true);
    auto soon = SubmitFlight(ann, kMarathonEasy, EasyMarathon());
    EXPECT_EQ(soon.status, 429) << soon.text;
    EXPECT_GE(std::stoi(soon.Header("Retry-After")), 1);
    EXPECT_EQ(client->Get(kMarathonEasy + "/top").body["entries"][0]["score"],
              ShorterEasyMarathon().ending.height);
    // What needs no flight is still answered: the same height again.
    EXPECT_EQ(SubmitFlight(ann, kMarathonEasy, ShorterEasyMarathon()).status, 200);
}

SERVER_TEST_ON_BOTH_ENGINES(ProvenScoreLimits);

/// The flights run in the server process itself, one at a time.
class ProvenScoresInProcess : public ProvenScores {
protected:
    std::vector<std::string> ServerArgs() const override { return {"--check-workers", "0"}; }
};

TEST_P(ProvenScoresInProcess, ProveAndRefuseAsWorkersDo) {
    EXPECT_TRUE(ChildrenOf(server.Process().Pid()).empty()) << "no workers";
    auto ann = NewPlayer("Ann");
    EXPECT_EQ(SubmitFlight(ann, kMarathonEasy, EasyMarathon().ending.height + 1, WriteReplay(EasyMarathon()))
                  .status,
              422);
    Replay raised = EasyMarathon();
    raised.ending.height += 1;
    EXPECT_EQ(SubmitFlight(ann, kMarathonEasy, raised).status, 422);
    EXPECT_EQ(SubmitFlight(ann, kMarathonEasy, EasyMarathon()).body["verified"], true);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProvenScoresInProcess, ::testing::Values(Engine::Sqlite), EngineName);

/// The replay check workers, on SQLite: they are the same on either store.
class CheckWorkers : public ProvenScores {};

TEST_P(CheckWorkers, ADeadWorkerIsReplacedAndTheWorkersGoWithTheServer) {
    std::vector<pid_t> workers = ChildrenOf(server.Process().Pid());
    ASSERT_EQ(workers.size(), 2u) << "two workers by default";
    for (pid_t worker : workers) kill(worker, SIGKILL);
    ASSERT_TRUE(AllGone(workers));
    auto ann = NewPlayer("Ann");
    auto answer = SubmitFlight(ann, kMarathonEasy, EasyMarathon());
    EXPECT_EQ(answer.status, 200) << answer.text << server.Log();
    EXPECT_EQ(answer.body["verified"], true);
    EXPECT_THAT(server.Log(), ::testing::HasSubstr("between flights; another is started"));

    // A stopped server takes its workers with it; a killed one too.
    workers = ChildrenOf(server.Process().Pid());
    EXPECT_FALSE(workers.empty());
    client.reset();
    ASSERT_EQ(server.Terminate(), 0) << server.Log();
    EXPECT_TRUE(AllGone(workers));
    ASSERT_TRUE(StartServer({})) << server.Log();
    workers = ChildrenOf(server.Process().Pid());
    ASSERT_EQ(workers.size(), 2u);
    client.reset();
    server.Process().Stop(SIGKILL, std::chrono::seconds(20));
    EXPECT_TRUE(AllGone(workers));
}

INSTANTIATE_TEST_SUITE_P(Engines, CheckWorkers, ::testing::Values(Engine::Sqlite), EngineName);

TEST(ProgressBound, CountsTheOpenLevelsAsTheGameReadsItsSavedGame) {
    const auto bytes = [](const std::string& text) {
        return std::optional<Bytes>(Bytes(text.begin(), text.end()));
    };
    struct Case {
        const char* what;
        std::optional<Bytes> savedGame;
        OpenLevels open;
    } cases[] = {
        {"no saved game", std::nullopt, {1, 0, 0}},
        {"the game's own record",
         bytes(R"({"levelsUnlocked":5,"levels2Unlocked":2,"levels3Unlocked":0,"CoinsTotal":0})"),
         {5, 2, 0}},
        {"members in any order, one missing",
         bytes(R"({"levels3Unlocked":1,"levelsUnlocked":16})"),
         {16, 0, 1}},
        {"stage 1 always has its first level",
         bytes(R"({"levelsUnlocked":0,"levels2Unlocked":3})"),
         {1, 3, 0}},
        {"counts past a stage", bytes(R"({"levelsUnlocked":99,"levels2Unlocked":2147483647})"), {16, 16, 0}},
        {"a negative count", bytes(R"({"levelsUnlocked":-3,"levels2Unlocked":16})"), {1, 0, 0}},
        {"a count past 32 bits", bytes(R"({"levelsUnlocked":2147483648})"), {1, 0, 0}},
        {"a count that is no integer", bytes(R"({"levelsUnlocked":"16"})"), {1, 0, 0}},
        {"no JSON", bytes("levels: 16"), {1, 0, 0}},
        {"no object", bytes("[16,16,16]"), {1, 0, 0}},
        {"empty", bytes(""), {1, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(OpenLevelsOf(c.savedGame), c.open) << c.what;

    EXPECT_EQ(ProgressBound({1, 0, 0}), 149);
    EXPECT_EQ(ProgressBound({16, 16, 16}), 175224) << "the champion boards' highest score";
    EXPECT_EQ(ProgressBound({1, 3, 0}), 149 * (1 + 17 + 18 + 19));
}

TEST(MarathonBoards, AreChosenAsTheGameChoosesThem) {
    struct Case {
        const char* what;
        Replay::Mode mode;
        Replay::Difficulty difficulty;
        std::vector<std::int32_t> draws;
        std::string board;
    } cases[] = {
        {"EASY, any level", Replay::Mode::Marathon, Replay::Difficulty::Easy, {3, 40}, "CgkI0000000000000H"},
        {"NORMAL, crashed on 16",
         Replay::Mode::Marathon,
         Replay::Difficulty::Normal,
         {20, 16},
         "CgkI0000000000000K"},
        {"NORMAL, crashed on 17",
         Replay::Mode::Marathon,
         Replay::Difficulty::Normal,
         {17},
         "CgkI0000000000000G"},
        {"NORMAL, crashed on 32",
         Replay::Mode::Marathon,
         Replay::Difficulty::Normal,
         {1, 32},
         "CgkI0000000000000G"},
        {"NORMAL, crashed on 33",
         Replay::Mode::Marathon,
         Replay::Difficulty::Normal,
         {33},
         "CgkI0000000000000A"},
        {"a level's flight", Replay::Mode::Levels, Replay::Difficulty::Normal, {}, ""},
    };
    for (const Case& c : cases) {
        Replay flight;
        flight.mode = c.mode;
        flight.difficulty = c.difficulty;
        flight.draws = c.draws;
        EXPECT_EQ(MarathonBoardOf(flight), c.board) << c.what;
    }
}

}  // namespace
