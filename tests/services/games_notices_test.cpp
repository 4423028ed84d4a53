// The games service's notices over the screens: an achievement unlocked, a sign-in that failed.
#include "services/games_notices.h"

#include <gtest/gtest.h>

#include "platform/engine/widgets.h"
#include "services/gpg_init.h"
#include "services/gpg_services.h"
#include "support/game_fixture.h"

namespace {

class GamesNoticesTest : public GameFixture {
protected:
    std::string Notice() {
        if (!engine->Widgets().IsShown("NoticePanel")) return "(none)";
        return engine->Widgets().FindLabel("noticeLabel")->text;
    }
    void RunSeconds(double seconds) {
        const double until = engine->Time().unscaledTime + seconds;
        engine->RunUntil([&] { return engine->Time().unscaledTime >= until; }, 100000);
    }
};

TEST_F(GamesNoticesTest, AnUnlockShowsTheAchievementsNameOnceAndTheNextWaitsItsTurn) {
    Launch();
    ASSERT_TRUE(engine->RunUntil([&] { return games.IsSignedIn() && games.PendingCount() == 0; }, 30));
    EXPECT_EQ(Notice(), "(none)");
    GPGServices& services = GPGServices::Instance();
    services.UnlockAchievement(GPGServices::attempts2);
    services.UnlockAchievement(GPGServices::attempts10);
    services.UnlockAchievement(GPGServices::attempts2);  // unlocked already: reported, not news
    Frames(2);
    EXPECT_EQ(Notice(), "Achievement unlocked: That was easy");
    RunSeconds(GamesNotices::kShownSeconds + 0.1);
    EXPECT_EQ(Notice(), "Achievement unlocked: Almost a decade");
    RunSeconds(GamesNotices::kShownSeconds + 0.1);
    EXPECT_EQ(Notice(), "(none)");
    EXPECT_EQ(games.Count("report progress"), 3);
}

TEST_F(GamesNoticesTest, ARefusedSignInSaysSoOnTheScreenAndASuccessfulOneSaysNothing) {
    games.SetAnswer("sign in", false);
    Launch();
    ASSERT_TRUE(engine->RunUntil([&] { return games.Count("sign in") == 1 && games.PendingCount() == 0; }, 30));
    Frames(1);
    EXPECT_EQ(Notice(), GPGInit::kSignInFailedNotice);
    EXPECT_TRUE(gui().gpgLoginButton->ActiveSelf());

    RunSeconds(GamesNotices::kShownSeconds + 0.1);
    games.SetAnswer("sign in", true);
    gui().OnGPGLoginClicked();
    ASSERT_TRUE(engine->RunUntil([&] { return games.IsSignedIn() && games.PendingCount() == 0; }, 30));
    EXPECT_EQ(Notice(), "(none)");
}

}  // namespace
