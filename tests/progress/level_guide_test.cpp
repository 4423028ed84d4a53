// The level grid opens on the next level to play and tells the best of the level the focus is on.
#include "progress/level_guide.h"

#include <gtest/gtest.h>

#include "platform/engine/widgets.h"
#include "progress/level_info.h"
#include "support/game_fixture.h"

namespace {

using Level = StageManager::Level;
using Difficulty = StageManager::Difficulty;

class LevelGuideTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Launch();
    }
    StageManager& Stages() { return *hub().stageManager; }
    // Hands the model a result; the tests open the following level themselves with Open.
    void Won(int id, int stars, int attempts, Difficulty difficulty = Difficulty::EASY) {
        Stages().TakeBetterResult(Level{id, stars, attempts, false, difficulty});
    }
    // Turns a level number into its place within the stage and the stage number: 16 becomes (16,
    // 1), 17 becomes (1, 2) and 36 becomes (4, 3).
    void Open(int id) { Stages().RestoreUnlockedLevelsFromCloud(id - (id - 1) / 16 * 16, (id - 1) / 16 + 1); }
    // Gives 0 when nothing has the focus or the focused widget is not a level button.
    int FocusedLevel() {
        Widget* focus = engine->Widgets().Focus();
        const LevelInfo* info = focus ? focus->Object().Get<LevelInfo>() : nullptr;
        return info ? info->LevelIndex : 0;
    }
};

TEST_F(LevelGuideTest, TheNextLevelToPlayIsTheFirstOpenOneNotWonElseTheFirstShortOfThreeStars) {
    EXPECT_EQ(NextLevelToPlay(Stages()), 1) << "a first run";
    Won(1, 3, 1);
    Open(2);
    EXPECT_EQ(NextLevelToPlay(Stages()), 2);
    // Two stars on purpose: once level 3 is won too, this is the level the search falls back to.
    Won(2, 2, 4);
    Open(3);
    Won(3, 3, 2);
    EXPECT_EQ(NextLevelToPlay(Stages()), 2) << "every open level won: the first short of three stars";
    // The better result replaces the two stars, so no open level is short of three.
    Won(2, 3, 2);
    EXPECT_EQ(NextLevelToPlay(Stages()), 3) << "every open level has three: the last open";
    Open(4);
    EXPECT_EQ(NextLevelToPlay(Stages()), 4);
}

TEST_F(LevelGuideTest, TheBestOfALevelIsToldWithItsStarsAttemptsAndDifficulty) {
    Won(1, 2, 4, Difficulty::NORMAL);
    // Level 3 is opened without a result and level 4 is left alone, which gives the "not won yet"
    // and "locked" texts. Level 2's single attempt checks the singular.
    Open(3);
    Won(2, 1, 1);
    EXPECT_EQ(LevelBestText(Stages(), 1),
              "LEVEL 1   \xE2\x98\x85\xE2\x98\x85\xE2\x98\x86   4 attempts   NORMAL");
    EXPECT_EQ(LevelBestText(Stages(), 2),
              "LEVEL 2   \xE2\x98\x85\xE2\x98\x86\xE2\x98\x86   1 attempt   EASY");
    EXPECT_EQ(LevelBestText(Stages(), 3), "LEVEL 3   not won yet");
    EXPECT_EQ(LevelBestText(Stages(), 4), "LEVEL 4   locked");
}

TEST_F(LevelGuideTest, TheGridOpensOnThePageAndButtonOfTheNextLevelAndFollowsTheFocus) {
    struct Case {
        const char* what;
        // With 16 won the next level is 17, the first of stage 2, so the grid has to open on page
        // 2.
        int lastWon;  // levels 1 to lastWon won with three stars, the next open
        int focused, page;
    } cases[] = {{"a first run", 0, 1, 1},
                 {"five won", 5, 6, 1},
                 {"stage 1 done", 16, 17, 2},
                 {"into stage 3", 35, 36, 3}};
    // All cases run in one game and progress is not taken back between them, so lastWon has to
    // grow from row to row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int id = 1; id <= c.lastWon; ++id) {
            Open(id);
            Won(id, 3, 1);
        }
        Open(c.lastWon + 1);
        gui().ShowLevels();
        // The focus and the line are read after a frame, as they are after the key move below.
        Frames(1);
        EXPECT_EQ(FocusedLevel(), c.focused);
        EXPECT_EQ(gui().StageIndex, c.page);
        SceneObject* grids[] = {Stages().Stage1GRID, Stages().Stage2GRID, Stages().Stage3GRID};
        // Exactly the grid of the expected page may be active.
        for (int s = 1; s <= 3; ++s) EXPECT_EQ(grids[s - 1]->ActiveSelf(), s == c.page) << "grid " << s;
        EXPECT_EQ(engine->Widgets().FindLabel("LevelBestLabel")->text, LevelBestText(Stages(), c.focused));
    }
    // The line follows the focus as keys move it.
    engine->Widgets().QueueFocusMove(FocusMove::Previous);
    Frames(1);
    EXPECT_EQ(FocusedLevel(), 35);
    EXPECT_EQ(engine->Widgets().FindLabel("LevelBestLabel")->text,
              "LEVEL 35   \xE2\x98\x85\xE2\x98\x85\xE2\x98\x85   1 attempt   EASY");
}

}  // namespace
