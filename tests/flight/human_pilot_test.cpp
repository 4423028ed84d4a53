// The human-like pilot in real flights: it wins the first levels, fails where the levels get hard,
// acts only a reaction after it has seen, and flies the same flight again from the same seed.
#include "flight/human_pilot.h"

#include <gtest/gtest.h>

#include "content/difficulty_curve.h"
#include "flight/flight_fixture.h"
#include "platform/engine/touch.h"

namespace {

class HumanPilotTest : public FlightFixture {};

TEST_F(HumanPilotTest, ItsFingersFollowWhatItSawOneReactionLater) {
    for (double reaction : {0.2, 0.5}) {
        SCOPED_TRACE(testing::Message() << reaction << " s");
        StartFlight(1);
        EmptySky();
        Block({0, 5, 0}, 1.2f, 0.5f, GameConstants::TAG_ENEMY);  // straight above the rocket
        HumanTraits traits;
        traits.reactionSeconds = reaction;
        traits.reactionSpread = 0;
        HumanPilot pilot(*engine, 1, traits);
        int frame = 0;
        for (; frame < 120 && engine->Touch().FingerCount() == 0; ++frame) {
            pilot.Steer();
            engine->RunFrame();
        }
        EXPECT_GE(frame, static_cast<int>(reaction * 60) - 1) << "a finger before the reaction was over";
        EXPECT_LE(frame, static_cast<int>(reaction * 60) + 2) << "no finger as soon as it could move";
        pilot.LiftFingers();
        hub().SetGameState(GameState::MAIN);
        Frames(2);
    }
}

TEST_F(HumanPilotTest, WinsTheFirstLevelAndFailsWhereTheLevelsAreHard) {
    int firstWon = 0, lateWon = 0;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        firstWon += FlyLevelAsAPlayer(1, true, seed).won;
        lateWon += FlyLevelAsAPlayer(45, true, seed).won;
    }
    EXPECT_GE(firstWon, 7);
    EXPECT_LE(lateWon, 4) << "the built-in pilot wins level 45; a new player mostly does not";
}

TEST_F(HumanPilotTest, TheSameSeedFliesTheSameFlight) {
    const HumanFlight a = FlyLevelAsAPlayer(27, true, 5), b = FlyLevelAsAPlayer(27, true, 5);
    EXPECT_EQ(a.won, b.won);
    EXPECT_EQ(a.seconds, b.seconds);
    bool differs = false;
    for (std::uint64_t seed = 6; seed < 12 && !differs; ++seed)
        differs = FlyLevelAsAPlayer(27, true, seed).seconds != a.seconds;
    EXPECT_TRUE(differs) << "another seed, another player's hands";
}

TEST(DifficultyCurve, ALevelOutOfLineStandsFromBothNeighboursInItsStage) {
    auto row = [](int level, int won) {
        CurveRow r;
        r.name = "level " + std::to_string(level);
        r.level = level;
        r.flights = 10;
        r.won = won;
        return r;
    };
    const std::vector<CurveRow> levels = {row(13, 9), row(14, 9), row(15, 2), row(16, 9),
                                          row(17, 3), row(18, 8), row(19, 7), row(20, 9)};
    const std::vector<std::string> out = OutOfLine(levels, 0.2);
    ASSERT_EQ(out.size(), 2u) << ::testing::PrintToString(out);
    EXPECT_EQ(out[0], "level 15 (harder): 20 % won, against 90 % (level 14) and 90 % (level 16)");
    // Level 16 ends stage 1: beside 15 and 14, easier than one only. Level 17 starts stage 2:
    // beside 18 and 19 inside it, not 16 of the stage before.
    EXPECT_EQ(out[1], "level 17 (harder): 30 % won, against 70 % (level 19) and 80 % (level 18)");
    EXPECT_TRUE(OutOfLine(levels, 0.75).empty());
}

}  // namespace
