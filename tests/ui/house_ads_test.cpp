// The game's own content in the ads' places: what the banner turns through and the card shows,
// and the switch that turns them off.
#include "ui/house_ads.h"

#include <gtest/gtest.h>

#include "platform/engine/widgets.h"
#include "progress/stage_manager.h"
#include "services/gpg_services.h"
#include "support/game_fixture.h"

namespace {

class HouseAdsTest : public GameFixture {
protected:
    // The end is worked out once in unscaled time, so a change of time scale does not stretch or
    // shorten the wait.
    void RunSeconds(double seconds) {
        const double until = engine->Time().unscaledTime + seconds;
        engine->RunUntil([&] { return engine->Time().unscaledTime >= until; }, 100000);
    }
};

TEST_F(HouseAdsTest, TheBannerTurnsThroughTheNextLevelTheRankAndATipAndTheCardShowsTheNextLevel) {
    games.SetSignedIn(true);
    // The row flagged true is the player's; its rank of 4 is what the headline "#4 on Champion
    // (EASY)" is built from.
    games.SetBoard(GPGServices::TarvelCasualChamp_LB, {}, {{3, "Someone", 900, false}, {4, "Me", 800, true}});
    Launch();
    Frames(40);
    const HouseAds& given = ads.House();
    EXPECT_TRUE(given.shown);
    EXPECT_EQ(given.card, (HouseAd{"NEXT UP", "Level 1 is waiting", "Win it for its first stars"}));
    EXPECT_EQ(given.banner, given.card) << "the banner starts where the card does";
    std::vector<std::string> seen{given.banner.headline};
    for (int turn = 0; turn < 4; ++turn) {
        // The extra 0.6 s puts the reading after the change of banner, not on its edge. It adds up
        // to 2.4 s over the four turns.
        RunSeconds(HouseAdsFeed::kTurnSeconds + 0.6);
        seen.push_back(ads.House().banner.headline);
    }
    // The headlines are searched for anywhere in the five readings, so the test does not depend on
    // the order of the turns.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "#4 on Champion (EASY)"), seen.end())
        << ::testing::PrintToString(seen);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Open 15 levels of stage 1"), seen.end());
    EXPECT_EQ(games.Count("load around player"), 1) << "the rank is asked once a minute at most";

    // With a result for level 1 and level 2 opened, the card has to move on to level 2 in the
    // running game, without a new launch.
    hub().stageManager->RestoreUnlockedLevelsFromCloud(2, 1);
    hub().stageManager->TakeBetterResult({1, 3, 1, false, StageManager::Difficulty::EASY});
    RunSeconds(1);
    EXPECT_EQ(ads.House().card.headline, "Level 2 is waiting");
}

TEST_F(HouseAdsTest, TheTipsSwitchTurnsThemOffAndOnAndIsKept) {
    Launch();
    Frames(40);
    ASSERT_TRUE(ads.House().shown);
    // The switch sits on the settings panel, so that is opened before the click.
    gui().OnSettingsPanelClicked();
    Click("HouseAdsToggle");
    Frames(40);
    // A 0 and not the fallback -1 shows that the click stored the choice.
    EXPECT_EQ(settings->GetInt(HouseAdsFeed::kSetting, -1), 0);
    EXPECT_FALSE(ads.House().shown);
    EXPECT_GT(ads.Count("show banner"), 0) << "the banner's rules still run";
    Click("HouseAdsToggle");
    Frames(40);
    EXPECT_TRUE(ads.House().shown);
    EXPECT_EQ(settings->GetInt(HouseAdsFeed::kSetting, -1), 1);
}

TEST_F(HouseAdsTest, AStoredOffIsShownByTheSwitchAtStart) {
    // Stored before Launch, since both the feed and the switch take their first state from it.
    settings->SetInt(HouseAdsFeed::kSetting, 0);
    Launch();
    Frames(40);
    EXPECT_FALSE(ads.House().shown);
    EXPECT_FALSE(engine->Widgets().Find<Toggle>("HouseAdsToggle")->Value());
}

}  // namespace
