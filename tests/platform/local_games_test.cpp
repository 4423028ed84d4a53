/*
 * Exercises the local games client against a real temporary folder, from sign-in through scores,
 * achievements, saved games and screens to the stored account. Requests are asynchronous: a test
 * makes one, then calls Pump until its completion runs, which the fixture's helpers wrap into
 * plain return values. A client needs Initialize, Activate, SignIn and a Pump, in that order,
 * before requests are accepted. Clients opened on the same folder share one stored account, which
 * is how the tests play a second device or a later run. Stored results are checked through
 * Account() or the text from DumpLocalGames.
 */
#include "platform/local_games.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>

#include "platform/log.h"

namespace fs = std::filesystem;

namespace {

// Copies the characters as they are, without a terminating zero, so the result compares equal to
// saved game data of the same length.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

/// A fresh account folder, removed afterwards.
class LocalGamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable string, and
        // dir_ is taken from it only after the call has filled in the real name.
        std::string pattern = (fs::temp_directory_path() / "skyrocket-games-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    /// A client as the game brings it up: configured, activated and, when accepted, signed in.
    std::unique_ptr<LocalGames> SignedIn(bool savedGames = true) {
        auto games = OpenLocalGames(dir_, true);
        games->Initialize(GamesConfig{.savedGames = savedGames});
        games->Activate();
        // No completion is needed here: the Pump on the next line delivers the answer, and
        // IsSignedIn() then shows the outcome.
        games->SignIn(nullptr);
        games->Pump();
        EXPECT_TRUE(games->IsSignedIn());
        return games;
    }

    /// Pumps until the completion has set result (a few frames at most).
    template <class T>
    static T Await(GamesClient& games, std::optional<T>& result) {
        // Stops as soon as the completion has filled in the result, so a quick answer costs one
        // Pump. A missing one fails the test and yields a default value, which lets the caller
        // carry on without reading an empty optional.
        for (int frame = 0; frame < 3 && !result; ++frame) games.Pump();
        EXPECT_TRUE(result.has_value()) << "no completion after 3 frames";
        return result.value_or(T{});
    }

    // The callback writes into a local of this function, which works because Await pumps before
    // the function returns. The other request helpers follow the same pattern.
    static std::pair<GamesStatus, SavedGameHandle> Open(GamesClient& games, const std::string& name) {
        std::optional<std::pair<GamesStatus, SavedGameHandle>> result;
        games.OpenSavedGame(name, DataSource::CacheOrNetwork, ConflictPolicy::LongestPlaytime,
                            [&](GamesStatus status, SavedGameHandle game) { result.emplace(status, game); });
        return Await(games, result);
    }

    static std::pair<GamesStatus, std::vector<std::uint8_t>> Read(GamesClient& games, SavedGameHandle game) {
        std::optional<std::pair<GamesStatus, std::vector<std::uint8_t>>> result;
        games.ReadSavedGame(game, [&](GamesStatus status, std::vector<std::uint8_t> data) {
            result.emplace(status, std::move(data));
        });
        return Await(games, result);
    }

    // The handle in the answer describes the game as written, while the one passed in comes from
    // an earlier Open. Refusal tests pass null for it.
    static std::pair<GamesStatus, SavedGameHandle> Commit(GamesClient& games, SavedGameHandle game,
                                                          const SavedGameUpdate& update,
                                                          const std::string& data) {
        std::optional<std::pair<GamesStatus, SavedGameHandle>> result;
        games.CommitSavedGame(game, update, Bytes(data), [&](GamesStatus status, SavedGameHandle written) {
            result.emplace(status, written);
        });
        return Await(games, result);
    }

    // Returns what the completion reported, so false means the score was refused.
    static bool Score(GamesClient& games, std::int64_t score, const std::string& leaderboard) {
        std::optional<bool> taken;
        games.ReportScore(score, leaderboard, [&](bool ok) { taken = ok; });
        return Await(games, taken);
    }

    /// The answer to a best-score request: whether it went through, and the best.
    static std::pair<bool, std::optional<std::int64_t>> Best(GamesClient& games, const std::string& leaderboard) {
        // The outer optional tells whether the completion has run, the inner one whether the board
        // has a score. Await looks only at the outer one, so an empty board still counts as an
        // answer.
        std::optional<std::pair<bool, std::optional<std::int64_t>>> result;
        games.LoadPlayerScore(leaderboard, [&](bool ok, std::optional<std::int64_t> best) { result.emplace(ok, best); });
        return Await(games, result);
    }

    static bool Progress(GamesClient& games, const std::string& achievement, double percent) {
        std::optional<bool> taken;
        games.ReportProgress(achievement, percent, [&](bool ok) { taken = ok; });
        return Await(games, taken);
    }

    fs::path dir_;
};

TEST_F(LocalGamesTest, SignInAnswersTheChosenAnswerOnceActivated) {
    struct Case {
        bool accept;
        bool activate;
        // Accepting is not enough by itself: the last case accepts but never activates, and its
        // sign-in must fail.
        bool expected;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "accept " << c.accept << ", activate " << c.activate);
        auto games = OpenLocalGames(dir_, c.accept);
        games->Initialize(GamesConfig{.savedGames = true});
        EXPECT_FALSE(games->IsSignedIn());
        if (c.activate) games->Activate();
        std::optional<bool> answer;
        games->SignIn([&](bool ok) { answer = ok; });
        // SignIn has only queued the answer at this point, so the state may change no earlier than
        // the Pump inside Await.
        EXPECT_FALSE(games->IsSignedIn()) << "signed in before the answer";
        EXPECT_EQ(Await(*games, answer), c.expected);
        EXPECT_EQ(games->IsSignedIn(), c.expected);
    }
}

TEST_F(LocalGamesTest, EveryCompletionRunsOnceOnALaterPumpNeverInsideTheCall) {
    auto games = SignedIn();
    // The read and commit rows below need a valid handle, so the game is opened before the table
    // is built and the lambdas capture the handle by reference.
    SavedGameHandle game = Open(*games, "slot").second;
    ASSERT_NE(game, nullptr);
    struct Case {
        const char* name;
        // The counter is passed by reference so that a completion running after the request has
        // returned still reaches the loop's own variable.
        std::function<void(GamesClient&, int&)> request;
    } cases[] = {
        {"sign in", [](GamesClient& g, int& runs) { g.SignIn([&](bool) { ++runs; }); }},
        {"score", [](GamesClient& g, int& runs) { g.ReportScore(1, "board", [&](bool) { ++runs; }); }},
        {"load score",
         [](GamesClient& g, int& runs) {
             g.LoadPlayerScore("board", [&](bool, std::optional<std::int64_t>) { ++runs; });
         }},
        {"progress",
         [](GamesClient& g, int& runs) { g.ReportProgress("ach", 100.0, [&](bool) { ++runs; }); }},
        {"open",
         [](GamesClient& g, int& runs) {
             g.OpenSavedGame("slot", DataSource::CacheOrNetwork, ConflictPolicy::LongestPlaytime,
                             [&](GamesStatus, SavedGameHandle) { ++runs; });
         }},
        {"read",
         [&](GamesClient& g, int& runs) {
             g.ReadSavedGame(game, [&](GamesStatus, std::vector<std::uint8_t>) { ++runs; });
         }},
        {"commit",
         [&](GamesClient& g, int& runs) {
             g.CommitSavedGame(game, {}, Bytes("x"), [&](GamesStatus, SavedGameHandle) { ++runs; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        c.request(*games, runs);
        EXPECT_EQ(runs, 0) << "ran inside the call";
        games->Pump();
        EXPECT_EQ(runs, 1);
        // Two further frames with no new request would reveal a completion left in the queue and
        // run again.
        games->Pump();
        games->Pump();
        EXPECT_EQ(runs, 1) << "ran more than once";
    }

    // A request made from a completion is answered on the next frame, not in the same Pump.
    int chained = 0;
    // The first Pump runs the outer completion, which queues the second score, and the second Pump
    // answers that one. Handling new requests within the same Pump could keep a frame from ending
    // if completions go on making requests.
    games->ReportScore(1, "board", [&](bool) { games->ReportScore(2, "board", [&](bool) { ++chained; }); });
    games->Pump();
    EXPECT_EQ(chained, 0);
    games->Pump();
    EXPECT_EQ(chained, 1);
}

TEST_F(LocalGamesTest, ScoresKeepTheBestAndCountEverySubmission) {
    auto games = SignedIn();
    // A board without scores answers successfully with no value, which keeps it distinct from a
    // refused request and from a best of 0.
    EXPECT_EQ(Best(*games, "marathon"), std::make_pair(true, std::optional<std::int64_t>{}));
    // 2 to the power 40 does not fit in 32 bits, so a score narrowed anywhere between the report,
    // the storage and the reply would show.
    const std::int64_t kBig = std::int64_t{1} << 40;
    // The best comes in the middle: 300 replaces 120, then 50 leaves it alone. Keeping the latest
    // score would give 50, and counting improvements alone would give 2 submissions, not 3.
    for (std::int64_t score : {120, 300, 50}) EXPECT_TRUE(Score(*games, score, "marathon"));
    EXPECT_TRUE(Score(*games, kBig, "champion"));
    EXPECT_TRUE(Progress(*games, "attempts1", 100.0));
    EXPECT_TRUE(Progress(*games, "attempts1", 100.0));

    // A local copy, so the lookups with operator[] below, which add an entry when a key is
    // missing, cannot alter the stored account.
    LocalAccount account = games->Account();
    EXPECT_EQ(account.leaderboards["marathon"].best, 300);
    EXPECT_EQ(account.leaderboards["marathon"].submissions, 3);
    EXPECT_EQ(account.leaderboards["champion"].best, kBig);
    EXPECT_EQ(Best(*games, "marathon"), std::make_pair(true, std::optional<std::int64_t>{300}));
    EXPECT_EQ(Best(*games, "champion"), std::make_pair(true, std::optional<std::int64_t>{kBig}));
    EXPECT_EQ(account.achievements["attempts1"].reports, 2);
    EXPECT_EQ(account.achievements["attempts1"].progress, 100.0);
}

// Signed out, everything is refused. With saved games not enabled, only the saved game calls are,
// so scores still go through and signIn doubles as the expected answer for them.
TEST_F(LocalGamesTest, RequestsThatCannotGoAheadAreRefusedAndStoreNothing) {
    struct Case {
        const char* name;
        bool signIn;
        bool savedGames;
        GamesStatus expected;
    } cases[] = {
        {"signed out", false, true, GamesStatus::AuthenticationError},
        {"saved games not enabled", true, false, GamesStatus::InternalError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins without a database, so nothing stored by the case before it can affect
        // the result.
        fs::remove_all(dir_ / "games.db");
        Log::Capture log;
        auto games = OpenLocalGames(dir_, c.signIn);
        games->Initialize(GamesConfig{.savedGames = c.savedGames});
        games->Activate();
        games->SignIn(nullptr);
        games->Pump();
        EXPECT_EQ(Open(*games, "slot").first, c.expected);
        // A null handle is enough here, since the request must be refused with the expected status
        // before the handle matters.
        EXPECT_EQ(Read(*games, nullptr).first, c.expected);
        EXPECT_EQ(Commit(*games, nullptr, {}, "data").first, c.expected);
        EXPECT_EQ(Score(*games, 5, "board"), c.signIn);
        EXPECT_EQ(Best(*games, "board").first, c.signIn);
        EXPECT_TRUE(games->Account().savedGames.empty());
    }
}

// Opening alone stores the entry: the account lists the game before any commit, with no data, no
// played time and no cover.
TEST_F(LocalGamesTest, OpeningAMissingSavedGameCreatesItEmpty) {
    auto games = SignedIn();
    auto [status, game] = Open(*games, "dizodaruzide");
    ASSERT_EQ(status, GamesStatus::Success);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->Name(), "dizodaruzide");
    EXPECT_EQ(game->TotalTimePlayed(), std::chrono::milliseconds(0));
    EXPECT_EQ(game->Description(), "");

    auto [readStatus, data] = Read(*games, game);
    EXPECT_EQ(readStatus, GamesStatus::Success);
    EXPECT_TRUE(data.empty());
    ASSERT_EQ(games->Account().savedGames.count("dizodaruzide"), 1u);
    EXPECT_FALSE(games->Account().savedGames["dizodaruzide"].hasCover);
}

TEST_F(LocalGamesTest, ACommittedGameReadsBackHereAndOnASecondDevice) {
    auto games = SignedIn();
    auto other = OpenLocalGames(dir_, true);  // open at the same time, as a second process would be
    other->Initialize(GamesConfig{.savedGames = true});
    other->Activate();
    other->SignIn(nullptr);
    other->Pump();

    SavedGameHandle opened = Open(*games, "dizodaruzide").second;
    const std::string kData =
        R"({"levelsUnlocked":5,"levels2Unlocked":0,"levels3Unlocked":0,"CoinsTotal":0})";
    // The fields are played time, description and cover. The cover is optional, and the later
    // commit from the second device leaves it out.
    SavedGameUpdate update{std::chrono::milliseconds(65000), "Saved Game at 1/2/2025 10:00:00", Bytes("PNG")};
    auto [status, written] = Commit(*games, opened, update, kData);
    ASSERT_EQ(status, GamesStatus::Success);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->TotalTimePlayed(), std::chrono::milliseconds(65000));
    EXPECT_EQ(written->Description(), "Saved Game at 1/2/2025 10:00:00");

    // The second client was opened before the commit, so it passes only if opening and reading
    // look at what is stored now and not at a state remembered from its start.
    for (GamesClient* device :
         {static_cast<GamesClient*>(games.get()), static_cast<GamesClient*>(other.get())}) {
        auto [openStatus, reopened] = Open(*device, "dizodaruzide");
        ASSERT_EQ(openStatus, GamesStatus::Success);
        EXPECT_EQ(reopened->TotalTimePlayed(), std::chrono::milliseconds(65000));
        EXPECT_EQ(reopened->Description(), "Saved Game at 1/2/2025 10:00:00");
        EXPECT_EQ(Read(*device, reopened).second, Bytes(kData));
    }

    // The second device's commit without a cover keeps the stored cover; its played time replaces.
    SavedGameHandle fromOther = Open(*other, "dizodaruzide").second;
    ASSERT_EQ(
        Commit(*other, fromOther, {std::chrono::milliseconds(70000), "later", std::nullopt}, "{}").first,
        GamesStatus::Success);
    // A third client reads the account without being initialized or signed in, so the values can
    // come only from storage.
    auto fresh = OpenLocalGames(dir_, true);
    LocalAccount::SavedGame stored = fresh->Account().savedGames["dizodaruzide"];
    EXPECT_EQ(stored.data, Bytes("{}"));
    EXPECT_EQ(stored.playedTimeMs, 70000);
    EXPECT_EQ(stored.description, "later");
    EXPECT_TRUE(stored.hasCover);
    // Sharing works in the other direction too: a score sent by the second device shows up in the
    // first one's account.
    EXPECT_TRUE(Score(*other, 9, "board"));
    EXPECT_EQ(games->Account().leaderboards["board"].best, 9);
}

TEST_F(LocalGamesTest, DumpPrintsTheAccountAsOneCompactObject) {
    // A folder that does not exist dumps as an account with three empty groups, not as an error.
    EXPECT_EQ(DumpLocalGames(dir_ / "nobody"), R"({"leaderboards":{},"achievements":{},"savedGames":{}})");
    {
        // The client lives in an inner scope, so it is closed before the dump and the text
        // reflects what was left on disk.
        auto games = SignedIn();
        Score(*games, 42, "lbB");
        // The lower score leaves the best at 42 but raises the submissions to 2. lbB is also
        // reported before lbA, yet the dump lists lbA first, so boards come out in name order and
        // not in order of arrival.
        Score(*games, 17, "lbB");
        Score(*games, 3, "lbA");
        Progress(*games, "ach1", 100.0);
        SavedGameHandle game = Open(*games, "dizodaruzide").second;
        Commit(*games, game, {std::chrono::milliseconds(1234), "Saved \"here\"", Bytes("png")}, R"({"a":1})");
        // Opened but never committed, so the dump must list it with empty data and hasCover false.
        Open(*games, "empty");
    }
    // Saved data is printed as a JSON string, not as a nested object, which is why the quotes
    // inside {"a":1} appear escaped. The adjacent raw strings join into one line without spaces or
    // breaks.
    EXPECT_EQ(DumpLocalGames(dir_),
              R"({"leaderboards":{"lbA":{"best":3,"submissions":1},"lbB":{"best":42,"submissions":2}},)"
              R"("achievements":{"ach1":{"reports":1}},)"
              R"("savedGames":{"dizodaruzide":{"data":"{\"a\":1}","description":"Saved \"here\"",)"
              R"("playedTimeMs":1234,"hasCover":true},)"
              R"("empty":{"data":"","description":"","playedTimeMs":0,"hasCover":false}}})");
}

TEST_F(LocalGamesTest, AFileThatIsNotADatabaseIsKeptAsideAndAFreshAccountStarts) {
    const std::string kJunk = "this is not an account, just some text that someone wrote here\n";
    // The temporary stream closes at the end of the statement, so the text is fully written before
    // a client opens the file.
    std::ofstream(dir_ / "games.db") << kJunk;
    // Capturing starts before the client is opened, since opening the broken file is what logs the
    // error.
    Log::Capture log;
    auto games = SignedIn();

    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, Log::Level::Error);
    // The old file must survive under the new name with its content unchanged, so that whatever it
    // held is not lost when the new account takes its place.
    std::ifstream kept(dir_ / "games.db.corrupt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), kJunk);
    EXPECT_TRUE(Score(*games, 7, "board"));
    EXPECT_EQ(games->Account().leaderboards["board"].best, 7);
}

TEST_F(LocalGamesTest, AFolderThatCannotHoldAnAccountDegradesToRefusals) {
    std::ofstream(dir_ / "file") << "x";  // a file where the folder should be
    Log::Capture log;
    auto games = OpenLocalGames(dir_ / "file", true);
    games->Initialize(GamesConfig{.savedGames = true});
    games->Activate();
    games->SignIn(nullptr);
    games->Pump();

    EXPECT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries()[0].level, Log::Level::Error);
    EXPECT_FALSE(Score(*games, 1, "board"));
    // InternalError, and not the AuthenticationError of a signed-out client, shows that the
    // missing storage is the reason for the refusal.
    auto [status, game] = Open(*games, "slot");
    EXPECT_EQ(status, GamesStatus::InternalError);
    EXPECT_EQ(game, nullptr);
    // With no game opened there is no handle to give, so the commit passes null and must still be
    // answered through its completion.
    EXPECT_EQ(Commit(*games, nullptr, {}, "x").first, GamesStatus::InternalError);
    EXPECT_TRUE(games->Account().leaderboards.empty());
}

TEST_F(LocalGamesTest, ScreensAreCountedAndOpenOnlyWhileSignedIn) {
    auto signedOut = OpenLocalGames(dir_, false);
    // The request is counted even though no screen opens, so the counter records what was asked
    // for and open records what is showing.
    signedOut->ShowLeaderboards();
    EXPECT_EQ(signedOut->Screens().leaderboardsAsked, 1);
    EXPECT_EQ(signedOut->Screens().open, LocalGamesScreen::None);

    // A new client on the same folder starts its own counters: leaderboardsAsked is 1 further
    // down, although the signed-out client has already counted one.
    auto games = SignedIn();
    games->ShowLeaderboards();
    EXPECT_EQ(games->Screens().open, LocalGamesScreen::Leaderboards);
    // Asking for another screen replaces the open one without CloseScreen in between, and asking
    // again for the one already showing still adds to its count.
    games->ShowAchievements();
    games->ShowAchievements();
    EXPECT_EQ(games->Screens().open, LocalGamesScreen::Achievements);
    EXPECT_EQ(games->Screens().leaderboardsAsked, 1);
    EXPECT_EQ(games->Screens().achievementsAsked, 2);
    // Closing clears only the open screen.
    games->CloseScreen();
    EXPECT_EQ(games->Screens().open, LocalGamesScreen::None);
}

}  // namespace
