// The games service's screens as data, read through a scripted service.
#include "platform/games/games_screens.h"

#include <gtest/gtest.h>

#include "doubles/scripted_games.h"

namespace {

using Page = GamesScreens::Page;
using Load = GamesScreens::Load;

class GamesScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        games.SetSignedIn(true);
        games.SetBoard(std::string(CatalogBoards()[1].id), {{1, "Ann", 900, false}, {2, "Me", 800, true}},
                       {{1, "Ann", 900, false}, {2, "Me", 800, true}});
        games.SetBoard(std::string(CatalogBoards()[4].id), {{1, "Bea", 70, false}},
                       {{41, "Cy", 12, false}, {42, "Me", 11, true}, {43, "Di", 10, false}});
    }

    ScriptedGames games;
    GamesScreens screens{games};
};

TEST_F(GamesScreensTest, ABoardReadsItsTopAndTheRowsAroundThePlayer) {
    screens.ShowLeaderboards();
    EXPECT_EQ(screens.Open(), Page::Boards);
    screens.OpenBoard(4);
    EXPECT_EQ(screens.Board().load, Load::Waiting);
    games.Pump();
    ASSERT_EQ(screens.Board().load, Load::Ready);
    EXPECT_EQ(screens.Board().board, &CatalogBoards()[4]);
    ASSERT_EQ(screens.Board().top.size(), 1u);
    EXPECT_EQ(screens.Board().top[0].playerName, "Bea");
    ASSERT_EQ(screens.Board().around.size(), 3u);
    EXPECT_EQ(screens.Board().around[1].rank, 42);
    EXPECT_TRUE(screens.Board().around[1].isPlayer);
    const std::string id(CatalogBoards()[4].id);
    EXPECT_EQ(games.Calls().back().args, (std::vector<std::string>{id, std::to_string(GamesScreens::kAroundRows)}));
    EXPECT_EQ(games.Count("load top scores"), 1);
}

TEST_F(GamesScreensTest, AnAnswerForAPageThePlayerHasLeftIsDropped) {
    games.HoldCompletions(true);
    screens.ShowLeaderboards();
    screens.OpenBoard(4);
    screens.Back();
    screens.OpenBoard(1);
    games.RunHeld();
    EXPECT_EQ(screens.Board().board, &CatalogBoards()[1]);
    ASSERT_EQ(screens.Board().top.size(), 2u);
    EXPECT_EQ(screens.Board().top[1].playerName, "Me");

    screens.ShowAchievements();
    screens.Close();
    games.SetAchievements({{std::string(CatalogAchievements()[0].id), 100, true}});
    games.RunHeld();
    EXPECT_EQ(screens.Open(), Page::None);
    EXPECT_FALSE(screens.Achievements()[0].unlocked) << "read for a page that was closed";
}

TEST_F(GamesScreensTest, AFailedReadSaysSoAndTheAchievementsKeepTheirCatalogRows) {
    games.SetAnswer("load top scores", false);
    screens.ShowLeaderboards();
    screens.OpenBoard(1);
    games.Pump();
    EXPECT_EQ(screens.Board().load, Load::Failed);

    games.SetAnswer("load achievements", false);
    screens.ShowAchievements();
    games.Pump();
    EXPECT_EQ(screens.AchievementsLoad(), Load::Failed);
    ASSERT_EQ(screens.Achievements().size(), CatalogAchievements().size());
    for (const auto& row : screens.Achievements()) EXPECT_FALSE(row.unlocked) << row.info->name;
}

TEST_F(GamesScreensTest, KeysWalkTheBoardsWrappingAndAPressOpensTheOneMarkedThenGoesBack) {
    screens.ShowLeaderboards();
    screens.MoveSelection(-1);
    EXPECT_EQ(screens.Selected(), CatalogBoards().size() - 1);
    screens.MoveSelection(3);
    EXPECT_EQ(screens.Selected(), 2u);
    screens.Press();
    EXPECT_EQ(screens.Open(), Page::Board);
    EXPECT_EQ(screens.Board().board, &CatalogBoards()[2]);
    screens.Press();
    EXPECT_EQ(screens.Open(), Page::Boards);
    EXPECT_EQ(screens.Selected(), 2u) << "the list comes back where it was";
    screens.Back();
    EXPECT_EQ(screens.Open(), Page::None);
}

}  // namespace
