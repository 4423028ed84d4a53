/*
 * Lets the automatic pilot fly the levels and checks what the flights report. The first tests go
 * through the level checker and read its printed lines, exit code and flight result. The marathon
 * test instead sets up the game scene itself, steers the pilot frame by frame and counts flying
 * steps with a behaviour of its own, so that the game's distance can be held against an
 * independent count.
 */
#include "content/level_check.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/levels.h"
#include "flight/flight_fixture.h"
#include "flight/pilot.h"
#include "platform/base/random.h"
#include "platform/engine/widgets.h"
#include "ui/gui_manager.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// --- levels verify ---------------------------------------------------------------------------------

TEST(LevelCheckTest, PilotWinsEveryLevelAtBothDifficulties) {
    ASSERT_TRUE(GameLevels().Ok()) << GameLevels().error;
    std::ostringstream out;
    // Leaving both choices out flies the full set, level by level with EASY before NORMAL; the
    // comparison below holds that order as well as the results.
    int code = VerifyLevels(std::nullopt, std::nullopt, out);
    std::vector<std::string> expected;
    for (int level = 1; level <= FlightTuning::kLevelCount; ++level)
        for (const char* word : {"EASY", "NORMAL"})
            expected.push_back("level " + std::to_string(level) + " " + word + " won");
    EXPECT_EQ(Lines(out.str()), expected);
    EXPECT_EQ(code, 0);
}

TEST(LevelCheckTest, FliesOnlyTheChosenLevelAndDifficulty) {
    std::ostringstream out;
    EXPECT_EQ(VerifyLevels(7, std::string("NORMAL"), out), 0);
    EXPECT_EQ(out.str(), "level 7 NORMAL won\n");
}

TEST(LevelCheckTest, ALevelFlownIntoReportsItsEnd) {
    CheckFlight flight;
    flight.level = 33;
    flight.easy = false;
    CheckResult result = FlyCheckFlight(flight);
    EXPECT_TRUE(result.won);
    float length = GameLevels().levels.at(32).length;
    // The reported height is that of the rocket's centre, so its top is one radius higher.
    EXPECT_GT(result.height + FlightTuning::kRocketRadius, length);
    // Climbing at 7.2 units a second, 60 frames a second: the frames the climb needs, and a few.
    EXPECT_NEAR(static_cast<double>(result.frames), length / 7.2 * 60, 10);
    EXPECT_GT(result.searches, 0u);
}

// --- A marathon chain --------------------------------------------------------------------------------

/// Counts the fixed steps in which the rocket flies.
class FlyingSteps : public Behaviour {
public:
    int steps = 0;
    // Fixed steps and frames do not run in pace, 50 against 60 a second, so the count has to be
    // taken here and not in the frame loop.
    void OnFixedStep() override {
        GameMaster* hub = GameMaster::Instance();
        if (hub && hub->rocketState() == GameMaster::RocketState::FLYING) ++steps;
    }
};

class MarathonChainTest : public FlightFixture {};

TEST_F(MarathonChainTest, PilotFliesTwentyChainedLevelsAndTheHeightCountsEveryStep) {
    constexpr int kLevels = 20;
    Random::Seed(20);
    Launch();
    SetDifficulty(false);
    hub().stageManager->CurrentMarathonStage = 3;
    // On the hub's object, which outlives the scene loads; it counts from here on.
    FlyingSteps& counter = hub().Object().Add<FlyingSteps>();
    BeginFlight(33, Mode::MARATHON);
    ASSERT_EQ(hub().rocketState(), RocketState::FLYING);
    // Both counts may already have moved while the flight was being set up, so only their growth
    // from here is compared.
    const int distanceBefore = hub().rocketDistance;
    const int stepsBefore = counter.steps;

    Pilot pilot(*engine, Pilot::Goal::Finish);
    std::set<int> drawn{hub().CurrentLevel};
    int passed = 0;
    float lastY = RocketBody().Position().y;
    // The cap is 36000 frames, ten minutes of play at 60 a second.
    for (int frame = 0; frame < 60 * 60 * 10 && passed < kLevels; ++frame) {
        ASSERT_EQ(hub().rocketState(), RocketState::FLYING)
            << "crashed on level " << hub().CurrentLevel << " after " << passed << " levels";
        pilot.Steer();
        engine->RunFrame();
        float y = RocketBody().Position().y;
        if (y < lastY) {  // back at the spawn height: a finish was passed and a level chained
            ++passed;
            drawn.insert(hub().CurrentLevel);
            EXPECT_FLOAT_EQ(Rocket().rocketThrust, 0.901f);
        }
        lastY = y;
    }
    ASSERT_EQ(passed, kLevels);
    // The set drops repeats: the first level and 20 draws out of 33 to 47 must give at least five
    // different ones.
    EXPECT_GE(drawn.size(), 5u);
    for (int level : drawn) EXPECT_TRUE(level >= 33 && level <= 47) << level;

    const int grown = hub().rocketDistance - distanceBefore;
    EXPECT_EQ(grown, counter.steps - stepsBefore);
    // 20 levels of 40 units at 7.2 a second take about 111 seconds, or some 5555 steps.
    EXPECT_GT(grown, kLevels * 40 / 7.2f * 50);  // at least 40 units a level, 50 steps a second
    EXPECT_EQ(gui().heightLabelInGame->text, std::to_string(hub().rocketDistance) + " m");
}

}  // namespace
