// The server at its door, against the real server on loopback, other 127.x addresses standing
// in for other clients: what one person with one machine can try, turned away while a normal
// client on its own address is still served, and nothing stored changed by it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "server/core/secrets.h"
#include "server/support/raw_connection.h"
#include "server/support/server_fixture.h"

namespace {

using namespace std::chrono_literals;

const std::string kTop = "/v1/leaderboards/CgkI0000000000000J/top";

class Door : public ServerTest {
protected:
    std::vector<std::string> ServerArgs() const override {
        return {"--header-seconds",          "2", "--idle-seconds", "2", "--body-seconds", "2",
                "--connections-per-address", "16"};
    }
    // A few at once from one address, then one a second: small enough for a test to go past.
    std::vector<std::string> DoorArgs() const override {
        return {"--limit", "players=1,5",       "--limit", "link=1,5",
                "--limit", "wrong-secrets=1,5", "--limit", "sessions=600,30"};
    }

    /// Whether a normal client, on its own address, is answered while the attack goes on.
    void ExpectServed(const char* during) {
        ApiClient other(server.Port(), "127.0.0.1");
        const auto answer = other.Get(kTop);
        EXPECT_EQ(answer.status, 200) << during;
    }
};

TEST_P(Door, ConnectionsThatHoldTheServerAreCutOffAndNothingChanges) {
    struct Row {
        const char* what;
        int connections;  // at once, each from 127.0.0.(2 + i / perAddress)
        int perAddress;
        std::function<bool(RawConnection&)> send;  // the first bytes; false: the server closed
        std::vector<int> answers;                  // what each connection may get (0: a close, no answer)
    };
    const std::string hugeHeader =
        "GET " + kTop + " HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(1 << 20, 'a') + "\r\n\r\n";
    std::string manyFields = "GET " + kTop + " HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 100; ++i) manyFields += "X-F" + std::to_string(i) + ": 1\r\n";
    manyFields += "\r\n";
    const std::string longUri =
        "GET " + kTop + "?limit=1&pad=" + std::string(8000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n";
    const Row rows[] = {
        {"header bytes sent one at a time, more than one address may hold",
         40,
         40,
         [](RawConnection& c) {
             // A byte every 200 ms for up to 8 s: each comes in time, the whole header does not.
             const std::string header =
                 "GET /v1/catalog HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(40, 'a');
             for (char byte : header) {
                 if (!c.Send(std::string(1, byte))) return false;
                 std::this_thread::sleep_for(200ms);
             }
             return true;
         },
         {408, 503, 0}},
        {"idle connections from many addresses", 300, 15, [](RawConnection&) { return true; }, {503, 0}},
        {"a header of a megabyte",
         8,
         8,
         [&](RawConnection& c) {
             c.Send(hugeHeader);
             return true;
         },
         {431, 0}},
        {"a hundred header fields", 8, 8, [&](RawConnection& c) { return c.Send(manyFields); }, {431}},
        {"a target of 8,000 bytes", 8, 8, [&](RawConnection& c) { return c.Send(longUri); }, {414}},
        {"a body that never comes",
         8,
         8,
         [](RawConnection& c) {
             return c.Send("POST /v1/players HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"na");
         },
         {408}},
        {"a chunked body past the route's limit",
         4,
         4,
         [](RawConnection& c) {
             std::string request =
                 "POST /v1/players HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
             for (int i = 0; i < 8; ++i) request += "400\r\n" + std::string(1024, ' ') + "\r\n";
             c.Send(request);
             return true;
         },
         {413, 0}},
    };
    NewPlayer("Keeper");
    const std::string before = DumpTables();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<RawConnection> connections(static_cast<std::size_t>(row.connections));
        std::vector<std::thread> senders;
        std::vector<int> got(connections.size(), -1);
        for (int i = 0; i < row.connections; ++i) {
            const std::string from = "127.0.0." + std::to_string(2 + i / row.perAddress);
            ASSERT_TRUE(connections[i].Open(server.Port(), from)) << from;
        }
        for (int i = 0; i < row.connections; ++i)
            senders.emplace_back([&, i] {
                row.send(connections[i]);
                got[i] = connections[i].Status(6s);
                connections[i].ClosedWithin(3s);
            });
        std::this_thread::sleep_for(300ms);
        ExpectServed(row.what);
        for (auto& sender : senders) sender.join();
        for (int i = 0; i < row.connections; ++i) {
            EXPECT_THAT(row.answers, ::testing::Contains(got[i])) << "connection " << i;
            EXPECT_TRUE(connections[i].Closed()) << "connection " << i << " is still open";
        }
        ExpectServed(row.what);
    }
    EXPECT_EQ(DumpTables(), before);
}

TEST_P(Door, WrongSecretsCountAgainstTheirAddressNotThePlayerTheyName) {
    const TestPlayer victim = NewPlayer("Victim");
    ApiClient attacker(server.Port(), "127.0.0.7");
    int refused = 0, unauthorized = 0;
    for (int i = 0; i < 60; ++i) {
        const auto answer =
            attacker.Send("POST", "/v1/sessions", Json{{"playerId", victim.id}, {"secret", NewSecret()}});
        refused += answer.status == 429;
        unauthorized += answer.status == 401;
        // The owner, on her own address, opens her sessions all along.
        if (i % 10 == 0) {
            EXPECT_FALSE(client->OpenSession(victim.id, victim.secret).empty())
                << "after " << i << " wrong secrets";
        }
    }
    EXPECT_EQ(unauthorized, 5) << "wrong secrets are checked only while the address's allowance lasts";
    EXPECT_EQ(refused, 55);
    // The right secret from the attacker's address is refused too: the address, not the secret, is held.
    EXPECT_EQ(attacker.Send("POST", "/v1/sessions", Json{{"playerId", victim.id}, {"secret", victim.secret}})
                  .status,
              429);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM sessions").rows[0].Int(0), 1 + 6) << "the victim's own sessions only";
}

TEST_P(Door, PlayersAndLinkCodesAreLimitedPerAddress) {
    struct Row {
        const char* what;
        std::function<ApiResponse(ApiClient&, int)> call;
        int allowed;  // the burst: 5 of each
        int allowedAnswer;
    };
    const TestPlayer owner = NewPlayer("Owner");
    const Row rows[] = {
        {"player creation",
         [](ApiClient& api, int i) {
             return api.Send("POST", "/v1/players", Json{{"name", "Flood " + std::to_string(i)}});
         },
         5, 201},
        {"link-code guesses",
         [](ApiClient& api, int) {
             return api.Send("POST", "/v1/link", Json{{"code", "AAAAA-AAAAA"}});
         },
         5, 404},
    };
    int address = 10;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ApiClient flood(server.Port(), "127.0.0." + std::to_string(address++));
        int allowed = 0, refused = 0;
        for (int i = 0; i < 50; ++i) {
            const auto answer = row.call(flood, i);
            allowed += answer.status == row.allowedAnswer;
            if (answer.status == 429) {
                ++refused;
                EXPECT_GE(std::stoi(answer.Header("Retry-After")), 1);
            }
        }
        EXPECT_EQ(allowed, row.allowed);
        EXPECT_EQ(refused, 50 - row.allowed);
        // Another address has an allowance of its own.
        ApiClient next(server.Port(), "127.0.0." + std::to_string(address++));
        EXPECT_EQ(row.call(next, 99).status, row.allowedAnswer);
    }
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM players").rows[0].Int(0), 1 + 5 + 1);
    EXPECT_FALSE(client->OpenSession(owner.id, owner.secret).empty());
}

TEST_P(Door, NamesThatShowNothingAreRefusedAndNamesAreKeptInNfc) {
    const TestPlayer ann = NewPlayer("Ann");
    const std::string before = DumpTables();
    int from = 40;  // each creation from an address of its own, within its allowance
    for (const char* name : {"\xE2\x80\x83\xE2\x80\x83", "Ada\xC2\xA0",
                             "A\xE2\x80\x8B"
                             "da",
                             "Ada\xEE\x80\x80", "\xE3\x85\xA4"}) {
        ApiClient creator(server.Port(), "127.0.0." + std::to_string(from++));
        EXPECT_EQ(creator.Send("POST", "/v1/players", Json{{"name", name}}).status, 400) << name;
        EXPECT_EQ(client->Send("PATCH", "/v1/players/me", Json{{"name", name}}, ann.token).status, 400)
            << name;
    }
    EXPECT_EQ(DumpTables(), before);
    const auto renamed = client->Send("PATCH", "/v1/players/me", Json{{"name", "Zoe\xCC\x88"}}, ann.token);
    EXPECT_EQ(renamed.body["name"], "Zo\xC3\xAB");
    EXPECT_EQ(client->Get("/v1/players/me", ann.token).body["name"], "Zo\xC3\xAB");
}

TEST_P(Door, MetricsAreServedOnlyToTheAddressesTheOptionOpens) {
    client.reset();
    ASSERT_EQ(server.Terminate(), 0);
    ASSERT_TRUE(StartServer({"--metrics-from", "127.0.0.1"})) << server.Log();
    EXPECT_EQ(client->Get("/metrics").status, 200);
    ApiClient outsider(server.Port(), "127.0.0.9");
    EXPECT_EQ(outsider.Get("/metrics").status, 403);
    EXPECT_EQ(outsider.Get("/healthz").status, 200);
}

TEST_P(Door, ABalancerNamesItsClientsAndIsNotHeldToOneAddressesConnections) {
    client.reset();
    ASSERT_EQ(server.Terminate(), 0);
    ASSERT_TRUE(StartServer({"--forwarded-from", "127.0.0.20", "--metrics-from", "127.0.0.30"}))
        << server.Log();
    // More kept-alive connections from the balancer than one address may hold (64), each served.
    std::vector<std::unique_ptr<ApiClient>> through;
    for (int i = 0; i < 80; ++i) {
        through.push_back(std::make_unique<ApiClient>(server.Port(), "127.0.0.20"));
        EXPECT_EQ(through.back()->Get(kTop).status, 200) << "connection " << i;
    }
    // The client it names is the one the limits and the metrics' door see.
    ApiClient balancer(server.Port(), "127.0.0.20");
    EXPECT_EQ(
        balancer.Send("GET", "/metrics", nullptr, "", {{"X-Forwarded-For", "10.0.0.1, 127.0.0.30"}}).status,
        200);
    EXPECT_EQ(
        balancer.Send("GET", "/metrics", nullptr, "", {{"X-Forwarded-For", "127.0.0.30, 10.0.0.1"}}).status,
        403);
    ApiClient direct(server.Port(), "127.0.0.21");
    EXPECT_EQ(direct.Send("GET", "/metrics", nullptr, "", {{"X-Forwarded-For", "127.0.0.30"}}).status, 403)
        << "only the balancer is believed";
}

TEST_P(Door, AStopDrainsReadinessFirstAndAnswersWhatItHasTaken) {
    client.reset();
    ASSERT_EQ(server.Terminate(), 0);
    ASSERT_TRUE(StartServer({"--drain-seconds", "2"})) << server.Log();
    EXPECT_EQ(client->Get("/readyz").status, 200);
    const auto stopped = std::chrono::steady_clock::now();
    kill(server.Process().Pid(), SIGTERM);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(client->Get("/readyz").status, 503);
    EXPECT_EQ(client->Get("/healthz").status, 200) << "everything else is still served";
    EXPECT_EQ(client->Get(kTop).status, 200);
    client.reset();
    // A request half sent as the listener closes is still answered; a new connection is not taken.
    std::this_thread::sleep_until(stopped + 1500ms);
    RawConnection late;
    ASSERT_TRUE(late.Open(server.Port()));
    ASSERT_TRUE(late.Send("GET /v1/catalog HTTP/1.1\r\nHost: x\r\n"));
    std::this_thread::sleep_until(stopped + 2800ms);
    RawConnection refused;
    EXPECT_FALSE(refused.Open(server.Port()));
    ASSERT_TRUE(late.Send("\r\n"));
    EXPECT_EQ(late.Status(5s), 200);
    EXPECT_EQ(server.Process().Wait(std::chrono::seconds(20)), 0) << server.Log();
}

INSTANTIATE_TEST_SUITE_P(Engines, Door, ::testing::Values(Engine::Sqlite), EngineName);

}  // namespace
