// /readyz tells a balancer whether to send this server requests: not while its store cannot take
// a write. Against real stores that cannot: a database file made immutable (chattr +i, which
// holds for root too) and a full disk (a small tmpfs). Each needs root; the test skips without.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "server/support/server_fixture.h"

namespace {

using namespace std::chrono_literals;

class Readiness : public ServerTest {
protected:
    /// The answer /readyz settles on within a few seconds (it probes at most once a second).
    int ReadyWithin(int wanted) {
        int status = 0;
        for (int i = 0; i < 40 && (status = client->Get("/readyz").status) != wanted; ++i)
            std::this_thread::sleep_for(100ms);
        return status;
    }

    static bool Chattr(const char* flag, const std::filesystem::path& file) {
        const std::string command = std::string("chattr ") + flag + " '" + file.string() + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }
};

TEST_P(Readiness, AnImmutableDatabaseFileIsNotReadyWhileTheServerStaysAlive) {
    ASSERT_EQ(ReadyWithin(200), 200);
    const auto db = folder.Path() / "server.db";
    const auto wal = folder.Path() / "server.db-wal";
    if (!Chattr("+i", db) || !Chattr("+i", wal)) {
        Chattr("-i", db);
        GTEST_SKIP() << "chattr +i is not allowed here";
    }
    EXPECT_EQ(ReadyWithin(503), 503);
    EXPECT_EQ(client->Get("/healthz").status, 200) << "alive, only not ready";
    EXPECT_EQ(client->Get("/v1/catalog").status, 200);
    Chattr("-i", db);
    Chattr("-i", wal);
    EXPECT_EQ(ReadyWithin(200), 200);
}

TEST_P(Readiness, AFullDiskIsNotReadyUntilThereIsRoomAgain) {
    const auto disk = folder.Path() / "disk";
    std::filesystem::create_directories(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16m") != 0) GTEST_SKIP() << "no tmpfs mount here";
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};

    client.reset();
    ASSERT_EQ(server.Terminate(), 0);
    db = "sqlite:" + (disk / "server.db").string();
    ASSERT_TRUE(StartServer({})) << server.Log();
    ASSERT_EQ(ReadyWithin(200), 200);
    const TestPlayer ann = NewPlayer("Ann");
    const std::string before = DumpTables();
    {
        // Fill what is left, as a log or another program would.
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 8192 && filler.write(block.data(), block.size()); ++i) filler.flush();
    }
    EXPECT_EQ(ReadyWithin(503), 503);
    EXPECT_EQ(client->Get("/healthz").status, 200);
    std::filesystem::remove(disk / "filler");
    EXPECT_EQ(ReadyWithin(200), 200);
    EXPECT_EQ(DumpTables(), before);
    EXPECT_FALSE(client->OpenSession(ann.id, ann.secret).empty());
    client.reset();
    EXPECT_EQ(server.Terminate(), 0) << server.Log();
}

INSTANTIATE_TEST_SUITE_P(Engines, Readiness, ::testing::Values(Engine::Sqlite), EngineName);

/// PostgreSQL: a database that cannot be reached.
class UnreachableStore : public ServerTest {};

TEST_P(UnreachableStore, IsNotReady) {
    ASSERT_EQ(client->Get("/readyz").status, 200);
    const std::string name = db.substr(db.find(":///") + 4, db.find('?') - db.find(":///") - 4);
    // The server's connections are ended and new ones refused: as good as a database gone.
    const std::unique_ptr<SqlEngine> admin = OpenPostgres(PostgresCluster::Shared().Uri("postgres"), 1);
    admin->RunOne("ALTER DATABASE " + name + " ALLOW_CONNECTIONS false", {}, true);
    admin->RunOne("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'", {},
                  false);
    int status = 0;
    for (int i = 0; i < 40 && (status = client->Get("/readyz").status) != 503; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(status, 503);
    EXPECT_EQ(client->Get("/healthz").status, 503) << "nor does it answer";
    admin->RunOne("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true", {}, true);
    for (int i = 0; i < 40 && (status = client->Get("/readyz").status) != 200; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(status, 200);
}

INSTANTIATE_TEST_SUITE_P(Engines, UnreachableStore, ::testing::Values(Engine::Postgres), EngineName);

}  // namespace
