// In a window the interstitial stays up until the player closes it; meanwhile the whole game
// stands still, and goes on where it was once the card is closed.
#include <gtest/gtest.h>

#include "content/scenes.h"
#include "core/game_constants.h"
#include "core/game_master.h"
#include "doubles/scripted_games.h"
#include "game_app.h"
#include "platform/ads/local_ads.h"
#include "platform/engine/engine.h"
#include "platform/store/settings.h"
#include "progress/game_utils.h"
#include "ui/gui_manager.h"

namespace {

using RocketState = GameMaster::RocketState;
using GameState = GameMaster::GameState;

// Runs the engine in this process, frame by frame, with settings in memory, scripted games and an
// ad service that leaves its card up until told to close it. The fixture installs these services
// before the engine launches, and the engine pumps games and ads through one input hook. The test
// loses five times to bring up the card, then compares clock, scene loads and rocket state before
// and after it closes.
class InterstitialHoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseSettings(settings.get());
        UseGames(&games);
        UseAds(ads.get());
        engine = std::make_unique<Engine>();
        engine->AddInputPump([this] {
            games.Pump();
            ads->Pump();
        });
        RegisterScenes(*engine);
        StandStillUnderInterstitials(*engine, *ads);
        engine->Launch();
        engine->RunFrame();
    }
    void TearDown() override {
        // The engine goes first, while the services it and its scenes may use are still installed;
        // its input hook also refers to this fixture.
        engine.reset();
        UseAds(nullptr);
        UseGames(nullptr);
        UseSettings(nullptr);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine->RunFrame();
    }
    GameMaster& hub() { return *GameMaster::Instance(); }

    std::unique_ptr<SettingsStore> settings = MakeMemorySettings();
    ScriptedGames games;
    std::unique_ptr<LocalAds> ads = MakeLocalAds(/*closeOnPump=*/false);
    std::unique_ptr<Engine> engine;
};

TEST_F(InterstitialHoldTest, TheFifthLossShowsTheCardAndTheRetryWaitsUnderItUntilItCloses) {
    hub().CurrentLevel = 4;  // losses count from level 4 on
    hub().SetGameState(GameState::STARTGAME);
    Frames(3);
    for (int loss = 1; loss <= 5; ++loss) {
        SCOPED_TRACE(testing::Message() << "loss " << loss);
        ASSERT_EQ(hub().rocketState(), RocketState::FLYING);
        ASSERT_FALSE(ads->InterstitialShowing());
        hub().SetRocketState(RocketState::PAUSE);  // the crash
        GUIManager::Instance()->OnRetryButtonClicked();
        // No frames after the fifth loss, so the card and the RETRY state are checked before the
        // reload could run.
        if (loss < 5) Frames(10);  // the reload 0.1 s later flies the level again
    }
    ASSERT_TRUE(ads->InterstitialShowing()) << "requested at the third loss, shown at the fifth";
    ASSERT_EQ(hub().gameState(), GameState::RETRY);

    const Clock before = engine->Time();
    const std::uint64_t loads = engine->SceneLoads();
    // In the loop 10 frames were enough for a reload, so 120 without one show that the game stands
    // still and is not just slow.
    Frames(120);
    EXPECT_EQ(engine->SceneLoads(), loads) << "no reload under the card";
    EXPECT_EQ(hub().rocketState(), RocketState::LOST);
    EXPECT_EQ(engine->Time().time, before.time);
    EXPECT_EQ(engine->Time().frameCount, before.frameCount);
    // The first flight and five retries make 6: the fifth retry is already counted while its
    // reload waits.
    EXPECT_EQ(settings->GetInt(GameUtils::AttemptsKey(4), 0), 6);

    ads->CloseInterstitial();
    Frames(10);
    EXPECT_EQ(engine->SceneLoads(), loads + 1) << "the retry goes on where it was";
    EXPECT_EQ(hub().rocketState(), RocketState::FLYING);
    EXPECT_GT(engine->Time().frameCount, before.frameCount);
}

}  // namespace
