// The names a service takes, and the names of the catalog as the screens and the server show them.
#include "platform/games/player_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "platform/games/games_catalog.h"
#include "server/core/catalog.h"

namespace {

TEST(PlayerName, IsTrimmedAndTakenOnlyWithinTheServersRules) {
    struct Case {
        const char* what;
        std::string typed;
        std::optional<std::string> kept;
    };
    // Parentheses pick the count-and-character constructor, giving 24 letters. With braces the
    // string would hold just two characters, the code 24 and 'a'.
    const std::string twentyFour(24, 'a');
    std::string accented;  // 24 two-byte letters: counted as characters, not bytes
    // The result is 48 bytes long, so a limit of 24 applied to size() would refuse a name that the
    // table expects to be kept.
    for (int i = 0; i < 24; ++i) accented += "\xC3\xA9";
    // Each row gives the typed text and the name expected back, with nullopt for a refusal. Two
    // literals are split before "Ada" because its letters are all hex digits: written in one
    // piece, the escape before it would swallow them.
    const Case cases[] = {
        {"plain", "Ada", "Ada"},
        {"spaces at the ends dropped", "  Ada Lovelace ", "Ada Lovelace"},
        {"24 characters", twentyFour, twentyFour},
        {"24 two-byte characters", accented, accented},
        {"25 characters", twentyFour + "a", std::nullopt},
        {"empty", "", std::nullopt},
        {"spaces only", "    ", std::nullopt},
        {"a tab", "Ada\tL", std::nullopt},
        {"a line separator", "Ada\xE2\x80\xA8L", std::nullopt},
        {"a right-to-left override", "\xE2\x80\xAE" "Ada", std::nullopt},
        {"a byte-order mark", "\xEF\xBB\xBF" "Ada", std::nullopt},
        {"broken UTF-8", "Ad\xC3", std::nullopt},
        {"an overlong form", "\xC0\xAF", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanPlayerName(c.typed), c.kept) << c.what;
}

TEST(PlayerName, AGeneratedNameIsAPilotWithFourDigits) {
    EXPECT_EQ(GeneratedPlayerName(4821), "Pilot-4821");
    EXPECT_EQ(GeneratedPlayerName(7), "Pilot-0007");
    // Numbers above four digits keep their last four, so 123456 gives 3456, while shorter ones
    // such as 7 are padded with zeros.
    EXPECT_EQ(GeneratedPlayerName(123456), "Pilot-3456");
    // 99999 shortens to Pilot-9999; a generated name has to pass the same rules as a typed one.
    EXPECT_TRUE(CleanPlayerName(GeneratedPlayerName(99999)));
}

TEST(GamesCatalog, TheGameAndTheServerNameEveryBoardAndAchievementAlike) {
    const Catalog& server = Catalog::Game();
    // Entries are compared by position, so both lists must keep the same order. The size check is
    // fatal because the loop indexes the game's list with the server's count.
    ASSERT_EQ(CatalogBoards().size(), server.Boards().size());
    for (std::size_t i = 0; i < server.Boards().size(); ++i) {
        const Board& theirs = server.Boards()[i];
        const CatalogBoard& ours = CatalogBoards()[i];
        EXPECT_EQ(ours.id, theirs.id);
        EXPECT_EQ(ours.name, theirs.name);
        EXPECT_EQ(ours.metres, theirs.unit == "m") << theirs.name;
        // Comparing addresses asks for the list's own entry, not an equal copy, so CatalogBoards()
        // has to hand out the same storage on each call.
        EXPECT_EQ(FindCatalogBoard(theirs.id), &ours);
    }
    ASSERT_EQ(CatalogAchievements().size(), server.Achievements().size());
    for (std::size_t i = 0; i < server.Achievements().size(); ++i) {
        const AchievementInfo& theirs = server.Achievements()[i];
        const CatalogAchievement& ours = CatalogAchievements()[i];
        EXPECT_EQ(ours.id, theirs.id);
        EXPECT_EQ(ours.name, theirs.name);
        EXPECT_EQ(ours.description, theirs.description);
        EXPECT_EQ(FindCatalogAchievement(theirs.id), &ours);
    }
    // Boards and achievements share one set, so an identifier used twice, even across the two
    // kinds, would bring the count below 11.
    std::set<std::string_view> ids;
    for (const CatalogBoard& board : CatalogBoards()) ids.insert(board.id);
    for (const CatalogAchievement& achievement : CatalogAchievements()) ids.insert(achievement.id);
    EXPECT_EQ(ids.size(), 11u) << "every identifier of the build settings once";
    EXPECT_EQ(FindCatalogBoard("CgkI_no_such_board"), nullptr);
}

TEST(GamesCatalog, ScoresShowInPointsOrMetresWithThousandsMarked) {
    // The positions matter here: the list must start with a points board and have a metres board
    // third. The two assertions below catch a reordering before the formats are compared.
    const CatalogBoard* points = &CatalogBoards()[0];
    const CatalogBoard* metres = &CatalogBoards()[2];
    ASSERT_FALSE(points->metres);
    ASSERT_TRUE(metres->metres);
    EXPECT_EQ(FormatScore(points, 0), "0");
    EXPECT_EQ(FormatScore(points, 999), "999");
    EXPECT_EQ(FormatScore(points, 175224), "175,224");
    EXPECT_EQ(FormatScore(points, -2147483648LL), "-2,147,483,648");
    EXPECT_EQ(FormatScore(metres, 1234567), "1,234,567 m");
    // Without a board no unit is added. INT64_MIN has no positive counterpart in 64 bits, so
    // formatting it by negating first would overflow.
    EXPECT_EQ(FormatScore(nullptr, INT64_MIN), "-9,223,372,036,854,775,808");
}

}  // namespace
