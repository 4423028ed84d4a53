// The leader's ghost in the real game with the scripted games service: the best level flights
// are shared, and with the setting on the leader's flight of a level is raced once it has come,
// the player's own best until then.
#include "services/leader_ghosts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/store/settings.h"
#include "replay/ghost.h"
#include "replay/replay_fixture.h"
#include "services/gpg_services.h"

namespace {

using Args = std::vector<std::string>;

class LeaderGhostsTest : public ReplayFixture {
protected:
    void SetUp() override {
        ReplayFixture::SetUp();
        games.SetSignedIn(true);
        UseReplays(&leaders);
        UseGhosts(&leaders);
    }
    void TearDown() override {
        UseGhosts(nullptr);
        UseReplays(kept.get());
        ReplayFixture::TearDown();
    }
    std::vector<GamesCall> CallsOf(const std::string& op) const {
        std::vector<GamesCall> found;
        for (const GamesCall& call : games.Calls())
            if (call.op == op) found.push_back(call);
        return found;
    }
    const Replay* GhostFlown() { return engine->Find("Ghost")->Get<Ghost>()->Flight(); }

    /// The pilot wins level 1 at EASY: the player's own best of it.
    std::shared_ptr<const Replay> WinLevelOne() {
        BeginFlight(1);
        EXPECT_TRUE(Fly());
        return kept->BestOf(1, Replay::Difficulty::Easy);
    }

    LeaderGhosts leaders{*kept};
};

TEST_F(LeaderGhostsTest, AWonFlightBetterThanTheBestIsSharedAndNoOtherIs) {
    Launch();
    BeginFlight(1);
    ASSERT_TRUE(Fly(Pilot::Goal::Crash));
    EXPECT_TRUE(CallsOf("share flight").empty()) << "a crash is never a best";
    const std::shared_ptr<const Replay> best = WinLevelOne();
    ASSERT_TRUE(best);
    const std::vector<GamesCall> shared = CallsOf("share flight");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].args, (Args{"1", "EASY", std::to_string(WriteReplay(*best).size())}));

    // Won again in more attempts: kept as the last won, not as the best, and not shared.
    BeginFlight(1);
    ASSERT_TRUE(Fly(Pilot::Goal::Crash));
    Frames(70);
    gui().OnRetryButtonClicked();
    Frames(8);
    ASSERT_TRUE(Fly());
    EXPECT_EQ(kept->BestOf(1, Replay::Difficulty::Easy), best);
    EXPECT_EQ(CallsOf("share flight").size(), 1u);
}

TEST_F(LeaderGhostsTest, WithTheSettingOnTheLeadersFlightIsRacedOnceItHasComeAndTheOwnBestUntilThen) {
    Launch();
    const std::shared_ptr<const Replay> own = WinLevelOne();
    ASSERT_TRUE(own);
    Replay leader = *own;
    leader.attempts = 7;  // another flight of the same level, told apart
    games.SetLeaderFlight(GPGServices::TarvelCasualChamp_LB, 1, "EASY", WriteReplay(leader));

    BeginFlight(1);
    ASSERT_NE(GhostFlown(), nullptr);
    EXPECT_EQ(*GhostFlown(), *own) << "the setting is off";
    EXPECT_TRUE(CallsOf("load leader flight").empty());

    settings->SetInt(kGhostLeaderSetting, 1);
    BeginFlight(1);
    ASSERT_NE(GhostFlown(), nullptr);
    EXPECT_EQ(*GhostFlown(), *own) << "nothing waits for the service: the answer is not here yet";
    const std::vector<GamesCall> asked = CallsOf("load leader flight");
    ASSERT_EQ(asked.size(), 2u) << "the level, and the one after it";
    EXPECT_EQ(asked[0].args, (Args{GPGServices::TarvelCasualChamp_LB, "1", "EASY"}));
    EXPECT_EQ(asked[1].args, (Args{GPGServices::TarvelCasualChamp_LB, "2", "EASY"}));

    Frames(2);  // the answers come on the next Pump
    BeginFlight(1);
    ASSERT_NE(GhostFlown(), nullptr);
    EXPECT_EQ(*GhostFlown(), leader);
    EXPECT_EQ(CallsOf("load leader flight").size(), 2u) << "a fresh answer is not asked again";
}

TEST_F(LeaderGhostsTest, WithoutAFlightOfTheLeadersThePlayersOwnBestStandsIn) {
    Launch();
    const std::shared_ptr<const Replay> own = WinLevelOne();
    ASSERT_TRUE(own);
    settings->SetInt(kGhostLeaderSetting, 1);
    struct Case {
        const char* what;
        std::string bytes;  // empty: the service has none
    } cases[] = {{"none kept", ""}, {"bytes that are no replay", "SKY"}};
    for (const Case& c : cases) {
        if (!c.bytes.empty()) games.SetLeaderFlight(GPGServices::TarvelCasualChamp_LB, 1, "EASY", c.bytes);
        LeaderGhosts fresh(*kept);
        UseGhosts(&fresh);
        BeginFlight(1);
        Frames(2);
        BeginFlight(1);
        ASSERT_NE(GhostFlown(), nullptr) << c.what;
        EXPECT_EQ(*GhostFlown(), *own) << c.what;
        UseGhosts(&leaders);
    }
}

}  // namespace
