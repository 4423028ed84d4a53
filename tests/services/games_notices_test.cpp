// The games service's notices over the screens: an achievement unlocked, a sign-in that failed.
#include "services/games_notices.h"

#include <gtest/gtest.h>

#include "platform/engine/widgets.h"
#include "services/gpg_init.h"
#include "services/gpg_services.h"
#include "support/game_fixture.h"

namespace {

// Drives the notice panel through a launched game and reads back what the player would see.
// Notices enter through unlocked achievements, a refused sign-in or direct calls to GamesNotices,
// and the tests then advance frames and compare the label's text. Ordinary notices wait in turn,
// while a notice of the moment cuts in, so most checks depend on how much time has passed since
// the previous one.
class GamesNoticesTest : public GameFixture {
protected:
    std::string Notice() {
        if (!engine->Widgets().IsShown("NoticePanel")) return "(none)";
        return engine->Widgets().FindLabel("noticeLabel")->text;
    }
    // Measures unscaled time and stops on the first frame at or past the target, so a run can
    // overshoot by up to a frame. The checks therefore keep a margin of at least 0.1 s around each
    // limit.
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
    // All three unlocks reach the service although just two produced a notice: the repeat is
    // filtered from the display, not from the reporting.
    EXPECT_EQ(games.Count("report progress"), 3);
}

TEST_F(GamesNoticesTest, ARefusedSignInSaysSoOnTheScreenAndASuccessfulOneSaysNothing) {
    // Set before the launch, because start-up makes the sign-in request by itself.
    games.SetAnswer("sign in", false);
    Launch();
    ASSERT_TRUE(engine->RunUntil([&] { return games.Count("sign in") == 1 && games.PendingCount() == 0; }, 30));
    Frames(1);
    EXPECT_EQ(Notice(), GPGInit::kSignInFailedNotice);
    EXPECT_TRUE(gui().gpgLoginButton->ActiveSelf());

    // Lets the refusal's notice run out first, otherwise the final check would still find it on
    // the panel.
    RunSeconds(GamesNotices::kShownSeconds + 0.1);
    games.SetAnswer("sign in", true);
    gui().OnGPGLoginClicked();
    ASSERT_TRUE(engine->RunUntil([&] { return games.IsSignedIn() && games.PendingCount() == 0; }, 30));
    EXPECT_EQ(Notice(), "(none)");
}

TEST_F(GamesNoticesTest, ANoticeGoesWhereItCoversNoButtonOfTheScreenUnderIt) {
    Launch();
    GamesNotices& notices = *GamesNotices::Find();
    for (SceneObject* screen : {gui().WONPanel, gui().MainPanel, gui().RetryPanel, gui().SettingsPanel,
                                gui().LevelsPanel, gui().MarathonPanel}) {
        SCOPED_TRACE(screen->Name());
        gui().HideAllAndShow(screen);
        notices.Show("Achievement unlocked: That was easy");
        Frames(1);
        const Rect at = engine->Widgets().Find<Panel>("NoticePanel")->rect;
        const Rect text = engine->Widgets().FindLabel("noticeLabel")->rect;
        EXPECT_TRUE(at.Contains(text.x + text.w / 2, text.y + text.h / 2)) << "the text goes with its panel";
        for (Widget* w : engine->Widgets().ShownWidgets()) {
            if (!dynamic_cast<Button*>(w) && !dynamic_cast<Toggle*>(w) && !dynamic_cast<PopupList*>(w)) continue;
            // Two rectangles are apart when one ends before the other begins on either axis.
            // Touching edges count as apart: a panel at x 10 with width 20 clears a button
            // starting at x 30.
            const bool apart = at.x + at.w <= w->rect.x || w->rect.x + w->rect.w <= at.x || at.y + at.h <= w->rect.y ||
                               w->rect.y + w->rect.h <= at.y;
            EXPECT_TRUE(apart) << "covers " << w->Object().Name();
        }
        RunSeconds(GamesNotices::kShownSeconds + 0.1);
    }
}

TEST_F(GamesNoticesTest, ANoticeOfTheMomentInterruptsAndTheInterruptedOneComesBackWhole) {
    Launch();
    GamesNotices& notices = *GamesNotices::Find();
    notices.Show("Achievement unlocked: That was easy");
    RunSeconds(1);
    notices.ShowAtOnce("Sound off");
    Frames(1);
    EXPECT_EQ(Notice(), "Sound off");
    RunSeconds(GamesNotices::kMomentSeconds + 0.1);
    EXPECT_EQ(Notice(), "Achievement unlocked: That was easy");
    // The notice has been back for about 0.1 s, so this reaches roughly kShownSeconds - 0.1. Had
    // it resumed with the second it already used deducted, it would be gone by now.
    RunSeconds(GamesNotices::kShownSeconds - 0.2);
    EXPECT_EQ(Notice(), "Achievement unlocked: That was easy") << "shown its whole time again";
    RunSeconds(0.4);
    EXPECT_EQ(Notice(), "(none)");
}

}  // namespace
