// The game against one real games server, end to end: fresh data folders flying headless as
// players of one board, a third folder linked to the first player, and the account commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/games_account.h"
#include "platform/json.h"
#include "server/support/api_client.h"
#include "services/gpgs_ids.h"
#include "support/games_server.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

const std::string kFirstWin = std::string(SKY_CONTENT_DIR) + "/../tests/scripts/first_win.play";

std::string LastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    return trimmed.substr(trimmed.rfind('\n') == std::string::npos ? 0 : trimmed.rfind('\n') + 1);
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class GamesServerEndToEnd : public ::testing::TestWithParam<ServerStore> {
protected:
    void SetUp() override {
        server = std::make_unique<GamesServer>(GetParam(), folder.Path());
        ASSERT_TRUE(server->Start()) << server->Problem();
    }

    std::string Data(const std::string& name) const { return (folder.Path() / name).string(); }
    RunResult Run(std::vector<std::string> args) {
        return RunSkyrocket(std::move(args), folder.Path() / ("run" + std::to_string(runs_++)));
    }
    /// The name the player of a data folder has on the server.
    std::string NameOf(const std::string& data) {
        GamesAccountRead read = ReadGamesAccount(data, false);
        EXPECT_TRUE(read.account) << read.problem;
        if (!read.account) return {};
        ApiClient api(server->Port());
        return api.Get("/v1/players/me", api.OpenSession(read.account->playerId, read.account->secret))
            .body.value("name", "");
    }

    TempFolder folder;
    std::unique_ptr<GamesServer> server;
    int runs_ = 0;
};

TEST_P(GamesServerEndToEnd, TwoFreshFoldersShareABoardAndAThirdLinkedToTheFirstGetsItsSavedGame) {
    const std::string url = server->Url();
    for (const char* player : {"first", "second"}) {
        RunResult won = Run({"--headless", "--seed", "1", "--data-dir", Data(player), "--games-url", url, "--script", kFirstWin});
        ASSERT_EQ(won.exitCode, 0) << player << ": " << won.err;
    }
    const std::string first = NameOf(Data("first")), second = NameOf(Data("second"));
    EXPECT_TRUE(std::regex_match(first, std::regex("Pilot-[0-9]{4}"))) << first;

    // Both won level 1 at EASY on the first try: the same progress score, the first to get there first.
    ApiClient api(server->Port());
    const ApiResponse top =
        api.Get(std::string("/v1/leaderboards/") + GPGSIds::leaderboard_tarvel_champion__easy + "/top");
    ASSERT_EQ(top.status, 200) << top.text;
    const Json& entries = top.body["entries"];
    ASSERT_EQ(entries.size(), 2u) << top.text;
    EXPECT_EQ(entries[0]["rank"], 1);
    EXPECT_EQ(entries[0]["name"], first);
    EXPECT_EQ(entries[1]["rank"], 2);
    EXPECT_EQ(entries[1]["name"], second);
    EXPECT_GT(entries[0]["score"].get<int>(), 0);
    EXPECT_EQ(entries[0]["score"], entries[1]["score"]);

    RunResult code = Run({"account", "link-code", "--games-url", url, "--data-dir", Data("first")});
    ASSERT_EQ(code.exitCode, 0) << code.err;
    const std::string typed = LastLine(code.out);
    EXPECT_TRUE(std::regex_match(typed, std::regex("[0-9A-HJKMNP-TV-Z]{5}-[0-9A-HJKMNP-TV-Z]{5}"))) << code.out;
    RunResult linked = Run({"account", "link", typed, "--games-url", url, "--data-dir", Data("third")});
    ASSERT_EQ(linked.exitCode, 0) << linked.err;
    EXPECT_NE(linked.out.find("now plays as " + first), std::string::npos) << linked.out;

    RunResult mine = Run({"games", "dump", "--games-url", url, "--data-dir", Data("first")});
    RunResult theirs = Run({"games", "dump", "--games-url", url, "--data-dir", Data("third")});
    ASSERT_EQ(mine.exitCode, 0) << mine.err;
    ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
    const std::optional<Json> dumped = ParseJson(theirs.out);
    ASSERT_TRUE(dumped) << theirs.out;
    EXPECT_EQ((*dumped)["savedGames"]["dizodaruzide"]["data"],
              R"({"levelsUnlocked":2,"levels2Unlocked":0,"levels3Unlocked":0,"CoinsTotal":0})");
    EXPECT_EQ((*dumped)["savedGames"], (*ParseJson(mine.out))["savedGames"]);
    const std::string board = GPGSIds::leaderboard_tarvel_champion__easy;
    EXPECT_EQ((*ParseJson(mine.out))["leaderboards"][board]["submissions"], 1);
    EXPECT_EQ((*dumped)["leaderboards"][board]["submissions"], 0) << "the count is each folder's own";

    // The linked folder's next sign-in loads the saved game: level 2 is open there.
    const fs::path script = folder.Path() / "linked.play";
    std::ofstream(script) << "frames 3\nwait games\nexpect log SaveGameLoaded, success=Success\n"
                             "click OnPlayLevelsClick\nclick OnHelpOKClick\nclick Level2\nexpect game STARTGAME\n";
    RunResult played = Run({"--headless", "--data-dir", Data("third"), "--games-url", url, "--script", script.string()});
    EXPECT_EQ(played.exitCode, 0) << played.err;

    RunResult again = Run({"account", "link", typed, "--games-url", url, "--data-dir", Data("fourth")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(Lines(again.err), 1) << again.err;
    EXPECT_NE(again.err.find("used"), std::string::npos) << again.err;
}

INSTANTIATE_TEST_SUITE_P(Stores, GamesServerEndToEnd, ::testing::Values(ServerStore::Sqlite, ServerStore::Postgres),
                         StoreName);

TEST(GamesServerCommands, ACommandThatCannotDoItsJobSaysWhyInOneLine) {
    TempFolder folder;
    GamesServer server(ServerStore::Sqlite, folder.Path());
    ASSERT_TRUE(server.Start()) << server.Problem();
    const std::string url = server.Url();
    const std::string empty = (folder.Path() / "empty").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"a code for a folder without a player", {"account", "link-code", "--games-url", url, "--data-dir", empty}, 1,
         "no games-server player"},
        {"a dump of a folder without a player", {"games", "dump", "--games-url", url, "--data-dir", empty}, 1,
         "no games-server player"},
        {"a code of the wrong form", {"account", "link", "NOT-A-CODE!", "--games-url", url, "--data-dir", empty}, 1,
         "is not a link code"},
        {"a code nobody asked for", {"account", "link", "ABCDE-FGHJK", "--games-url", url, "--data-dir", empty}, 1,
         "unknown, used or expired"},
        {"no server named", {"account", "link-code", "--data-dir", empty}, 2, "--games-url"},
        {"a URL that is none", {"account", "link-code", "--games-url", "ftp://x", "--data-dir", empty}, 2,
         "http:// or https://"},
        {"the embedded service's folder with a server",
         {"games", "dump", "--games-url", url, "--games-dir", empty, "--data-dir", empty}, 2, "--games-dir"},
    };
    int run = 0;
    for (const Case& c : cases) {
        RunResult result = RunSkyrocket(c.args, folder.Path() / ("run" + std::to_string(run++)));
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << "\n" << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.what << "\n" << result.err;
        if (c.exitCode == 1) {
            EXPECT_EQ(Lines(result.err), 1) << c.what << "\n" << result.err;
        }
        EXPECT_FALSE(fs::exists(fs::path(empty) / "account.json")) << c.what;
    }

    ASSERT_EQ(server.Stop(), 0);
    RunResult down = RunSkyrocket({"account", "link", "ABCDE-FGHJK", "--games-url", url, "--data-dir", empty},
                                  folder.Path() / "down");
    EXPECT_EQ(down.exitCode, 1);
    EXPECT_EQ(Lines(down.err), 1) << down.err;
    EXPECT_NE(down.err.find("cannot reach " + url), std::string::npos) << down.err;
}

}  // namespace
