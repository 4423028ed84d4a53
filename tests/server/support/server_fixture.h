// The games server under test: the real skyrocket-server process on 127.0.0.1, once on SQLite
// in a temporary folder and once on a PostgreSQL database of a cluster the test starts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/store/sql_engine.h"
#include "server/support/api_client.h"
#include "server/support/postgres_cluster.h"
#include "server/support/server_process.h"
#include "support/temp_folder.h"

enum class Engine { Sqlite, Postgres };

inline std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

/// Runs a TEST_P suite once on each engine.
#define SERVER_TEST_ON_BOTH_ENGINES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName)

class ServerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Engine::Postgres) {
            PostgresCluster& cluster = PostgresCluster::Shared();
            ASSERT_TRUE(cluster.Ok()) << cluster.Problem();
            const std::string database = cluster.NewDatabase();
            ASSERT_FALSE(database.empty());
            db = cluster.Uri(database);
        } else {
            db = "sqlite:" + (folder.Path() / "server.db").string();
        }
        ASSERT_TRUE(StartServer(ServerArgs())) << server.Log();
    }

    void TearDown() override {
        direct_.reset();
        client.reset();  // an idle kept-alive connection would hold the stop up for its timeout
        if (server.Running()) {
            EXPECT_EQ(server.Terminate(), 0) << server.Log();
        }
    }

    /// Arguments the suite starts its servers with, besides --listen and --db.
    virtual std::vector<std::string> ServerArgs() const { return {}; }
    /// The limits of the calls anyone may make: lifted, for suites that make many players from
    /// 127.0.0.1; a suite about them says its own.
    virtual std::vector<std::string> DoorArgs() const { return LooseDoorLimits(); }

    /// Starts a server on the test's database; the client talks to it.
    bool StartServer(const std::vector<std::string>& args) {
        std::vector<std::string> all{"--db", db};
        const std::vector<std::string> door = DoorArgs();
        all.insert(all.end(), door.begin(), door.end());
        all.insert(all.end(), args.begin(), args.end());
        if (!server.Start(all, folder.Path() / "server.log")) return false;
        client = std::make_unique<ApiClient>(server.Port());
        return true;
    }

    /// Stops the server with SIGTERM (it must exit 0) and starts a new one on the same database.
    void RestartServer() {
        client.reset();
        ASSERT_EQ(server.Terminate(), 0) << server.Log();
        ASSERT_TRUE(StartServer(ServerArgs())) << server.Log();
    }

    /// A new player with an open session.
    TestPlayer NewPlayer(const std::string& name = "Pilot") {
        TestPlayer player = client->NewPlayer(name);
        EXPECT_FALSE(player.id.empty()) << "no player " << name;
        return player;
    }

    /// Writes the player's saved game as the game's cloud save does, with this many levels of each
    /// stage open: what their progress scores are held to.
    void OpenLevels(const TestPlayer& player, int stage1, int stage2 = 0, int stage3 = 0) {
        const std::string record = "{\"levelsUnlocked\":" + std::to_string(stage1) +
                                   ",\"levels2Unlocked\":" + std::to_string(stage2) +
                                   ",\"levels3Unlocked\":" + std::to_string(stage3) + ",\"CoinsTotal\":0}";
        const Bytes data(record.begin(), record.end());
        auto written = client->Send(
            "PUT", "/v1/saved-games/dizodaruzide",
            Json{{"data", EncodeBase64(data)}, {"description", "Saved Game"}, {"playedTimeMs", 1}},
            player.token, {{"If-Match", "0"}});
        EXPECT_EQ(written.status, 200) << written.text;
    }

    /// Runs SQL on the server's database from outside the server, for what no answer shows.
    SqlResult Sql(const std::string& sql, const std::vector<SqlValue>& params = {}) {
        if (!direct_) {
            direct_ = db.starts_with("sqlite:") ? OpenSqlite(db.substr(7), 1) : OpenPostgres(db, 1);
        }
        return direct_->RunOne(sql, params, true);
    }

    /// Every table's rows as text, to show that a refused request changed nothing.
    std::string DumpTables() {
        std::string dump;
        for (const char* table : {"players", "credentials", "sessions", "link_codes", "scores", "replays",
                                  "achievements", "saved_games", "schema_versions"}) {
            dump += std::string(table) + ":\n";
            for (const SqlRow& row : Sql(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2").rows) {
                for (std::size_t c = 0; c < row.Size(); ++c)
                    dump += std::visit(ValueText{}, row.Value(c)) + "|";
                dump += '\n';
            }
        }
        return dump;
    }

    TempFolder folder;
    std::string db;  // the --db argument
    ServerProcess server;
    std::unique_ptr<ApiClient> client;

private:
    struct ValueText {
        std::string operator()(std::monostate) const { return "NULL"; }
        std::string operator()(std::int64_t n) const { return std::to_string(n); }
        std::string operator()(double x) const { return std::to_string(x); }
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(const Bytes& bytes) const { return "x" + EncodeBase64(bytes); }
    };

    std::unique_ptr<SqlEngine> direct_;
};
