/*
 * Plays the level grid of a launched game by clicking its page and level buttons, and reads back
 * what the button objects show. Progress is changed through the stage model and reaches the
 * buttons when a page click or InitLevelsUI redraws them. The helpers find a button under its
 * stage's grid and turn the active flags of its children into a lock, a star count or a page
 * number.
 */
#include <gtest/gtest.h>

#include "platform/engine/widgets.h"
#include "progress/level_info.h"
#include "progress/stage_manager.h"
#include "support/game_fixture.h"
#include "support/log_lines.h"

namespace {

using GameState = GameMaster::GameState;

class LevelGridTest : public GameFixture {
protected:
    // Launch comes before the grid is opened, and each test starts with the grid already on
    // screen.
    void SetUp() override {
        GameFixture::SetUp();
        Launch();
        gui().ShowLevels();
    }
    StageManager& stages() { return *hub().stageManager; }
    SceneObject* Button(int level) {
        SceneObject* grids[] = {stages().Stage1GRID, stages().Stage2GRID, stages().Stage3GRID};
        // Sixteen levels to a grid: level 16 gives 15 / 16 = 0, level 17 gives 1 and level 48
        // gives 2. The level must be 1 to 48, or the index leaves the array.
        return grids[(level - 1) / 16]->FindChild("Level" + std::to_string(level));
    }
    // Asks for the lock's own flag, so it also works for levels on pages that are not shown.
    bool Locked(int level) { return Button(level)->FindChild("lock")->ActiveSelf(); }
    // Adds three flags to 0 to 3; it does not tell which of the stars are lit.
    int Stars(int level) {
        LevelInfo* info = Button(level)->Get<LevelInfo>();
        return info->star1->ActiveSelf() + info->star2->ActiveSelf() + info->star3->ActiveSelf();
    }
    // Gives 1 to 3 for a single active grid, 0 for none and -1 when more than one is active, so a
    // page left on by mistake fails the comparison.
    int Page() {
        int shown = 0;
        SceneObject* grids[] = {stages().Stage1GRID, stages().Stage2GRID, stages().Stage3GRID};
        for (int i = 0; i < 3; ++i)
            if (grids[i]->ActiveSelf()) shown = shown ? -1 : i + 1;
        return shown;
    }
};

TEST_F(LevelGridTest, AFirstRunShowsLevelOneOpenAndEveryOtherLocked) {
    EXPECT_EQ(Page(), 1);
    EXPECT_FALSE(Locked(1));
    EXPECT_TRUE(Button(1)->FindChild("levelLabel")->ActiveSelf());
    for (int level = 2; level <= 48; ++level) {
        EXPECT_TRUE(Locked(level)) << level;
        EXPECT_FALSE(Button(level)->FindChild("levelLabel")->ActiveSelf()) << level;
    }
    for (int level = 1; level <= 48; ++level) EXPECT_EQ(Stars(level), 0) << level;
    EXPECT_EQ(Button(17)->FindChild("levelLabel")->Get<Label>()->text, "17");
}

TEST_F(LevelGridTest, PagesStepWithinTheThreeStagesAndRedrawAtTheEnds) {
    struct Step {
        const char* button;
        int page;
    } steps[] = {{"PreviousPage", 1}, {"NextPage", 2}, {"NextPage", 3}, {"NextPage", 3}, {"PreviousPage", 2}};
    // From page 1 the first click has nowhere to go and stays, and so does the third NextPage on
    // page 3.
    for (int i = 0; i < 5; ++i) {
        const Step& s = steps[i];
        // Progress that came in meanwhile shows with the click, also where the page stays.
        stages().RestoreUnlockedLevelsFromCloud(i + 1, 2);
        Click(s.button);
        EXPECT_EQ(Page(), s.page) << s.button;
        EXPECT_EQ(gui().StageIndex, s.page);
        // Level i + 1 of stage 2 is level 17 + i, so every step unlocks a fresh one. The first
        // step proves the redraw while page 1 is shown.
        EXPECT_FALSE(Locked(17 + i)) << s.button << " redraws level " << 17 + i;
    }
}

TEST_F(LevelGridTest, OpeningTheGridAgainStartsOnPageOne) {
    Click("NextPage");
    Click("NextPage");
    ASSERT_EQ(Page(), 3);
    gui().HideAllAndShow(gui().MainPanel);
    gui().ShowLevels();
    // Nothing has been won here, so the next level to play is level 1 and its page is the first.
    EXPECT_EQ(gui().StageIndex, 1);
    EXPECT_EQ(Page(), 1);
    // A page number left at 3 would keep this click on page 3.
    Click("NextPage");
    EXPECT_EQ(Page(), 2) << "paging goes on from page 1";
}

TEST_F(LevelGridTest, AButtonIsNamedAndLabelledWhenItIsFirstShown) {
    // A button on the page of stage 2, which is not shown yet.
    SceneObject& button = engine->CreateObject("button", stages().Stage2GRID);
    // The grid is inactive, so the component is not activated yet and its indexes can still be set
    // before NextPage shows it.
    LevelInfo& info = button.Add<LevelInfo>();
    info.LevelIndex = 23;
    info.StageIndex = 2;
    Label& label = engine->CreateObject("levelLabel", &button).Add<Label>();
    EXPECT_EQ(button.Name(), "button");
    Click("NextPage");
    EXPECT_EQ(button.Name(), "Level23");
    EXPECT_EQ(label.text, "23");
    // Only the first activation names it.
    button.SetName("renamed");
    // Hides the button's page and shows it again; naming on each activation would bring "Level23"
    // back.
    Click("PreviousPage");
    Click("NextPage");
    EXPECT_EQ(button.Name(), "renamed");
}

TEST_F(LevelGridTest, StarsShowTheBestOfEachLevel) {
    struct Case {
        int level, stars;
        int shown;
    } cases[] = {{1, 0, 0}, {2, 1, 1}, {3, 2, 2}, {4, 3, 3}, {5, 4, 0}, {6, 99, 0}};  // any other count: none
    for (const Case& c : cases) {
        // UpdateLevelData is given no level, just stars and attempts, so the hub's current level
        // has to be set first.
        hub().CurrentLevel = c.level;
        stages().UpdateLevelData(c.stars, 1);
    }
    // No page click follows the new results, so the grid is redrawn by hand.
    stages().InitLevelsUI();
    for (const Case& c : cases) {
        EXPECT_EQ(Stars(c.level), c.shown) << c.level;
        EXPECT_FALSE(Locked(c.level));
    }
    // This is the button of level 3, which has two stars. The sum alone would not show that the
    // first two are lit.
    LevelInfo* two = Button(3)->Get<LevelInfo>();
    EXPECT_TRUE(two->star1->ActiveSelf() && two->star2->ActiveSelf() && !two->star3->ActiveSelf());
}

TEST_F(LevelGridTest, ALockedLevelLogsTwoLinesAndStartsNothing) {
    // Level 20 belongs to stage 2, so a stage still at 1 afterwards shows that the locked click
    // left it alone, although CurrentLevel did change.
    hub().CurrentStage = 1;
    Click("NextPage");
    // Drops the lines logged by launching and paging, so exactly the click's two remain.
    log.Clear();
    Click("Level20");
    EXPECT_EQ(Lines(log), (std::vector<std::string>{"[info] CurrentLevel: 20", "[info] Level 20 is locked"}));
    EXPECT_EQ(hub().CurrentLevel, 20);
    EXPECT_EQ(hub().CurrentStage, 1);
    EXPECT_EQ(hub().gameState(), GameState::MAIN);
}

TEST_F(LevelGridTest, AnOpenLevelStartsWithItsStage) {
    // The second level of stage 2 is level 16 + 2 = 18.
    stages().RestoreUnlockedLevelsFromCloud(2, 2);
    stages().InitLevelsUI();
    Click("NextPage");
    Click("Level18");
    EXPECT_EQ(hub().CurrentLevel, 18);
    EXPECT_EQ(hub().CurrentStage, 2);
    EXPECT_EQ(hub().gameState(), GameState::STARTGAME);
}

}  // namespace
