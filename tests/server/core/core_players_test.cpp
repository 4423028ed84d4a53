// Sessions in the core, on a clock of the test's own: they last their lifetime, whether the
// store or the server's memory of them answers.
#include "server/core/core_players.h"

#include <gtest/gtest.h>

#include "server/core/refusal.h"
#include "server/store/schema.h"
#include "server/store/sql_storage.h"
#include "support/temp_folder.h"

namespace {

class CoreSessions : public ::testing::Test {
protected:
    void SetUp() override { MigrateSchema(storage.Engine(), 0); }

    /// Whether the token opens the door, and if not, why.
    std::string Check(Core& core, const std::string& token) {
        try {
            Authenticate(core, token);
            return "ok";
        } catch (const Refusal& refusal) {
            return refusal.what();
        }
    }

    TempFolder folder;
    SqlStorage storage{OpenSqlite((folder.Path() / "core.db").string(), 2)};
    AcceptEveryScore check;
    std::int64_t nowUs = 1'000'000'000;
    Core core{storage, Catalog::Game(), check, [this] { return nowUs; }, {std::chrono::seconds(60)}};
};

TEST_F(CoreSessions, LastTheirLifetimeAndNoLonger) {
    const Credentials player = CreatePlayer(core, "Timed");
    const SessionGrant session = OpenSession(core, player.playerId, player.secret);
    EXPECT_EQ(session.expiresInS, 60);
    EXPECT_EQ(Check(core, session.token), "ok");  // now the server keeps it in memory too

    nowUs += 59'000'000;
    EXPECT_EQ(Check(core, session.token), "ok");
    nowUs += 1'000'000;
    EXPECT_EQ(Check(core, session.token), "the session has expired");

    // A second server process on the same store knows it only from the store, with the same end.
    Core other{storage, Catalog::Game(), check, [this] { return nowUs; }, {std::chrono::seconds(60)}};
    EXPECT_EQ(Check(other, session.token), "the session has expired");
    EXPECT_EQ(Check(other, OpenSession(other, player.playerId, player.secret).token), "ok");
    EXPECT_EQ(Check(core, "no such token"), "unknown session");
}

}  // namespace
