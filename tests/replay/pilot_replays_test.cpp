// Each of the 96 flights of the level check (every level at both difficulties, flown by the
// built-in pilot) is recorded as it is flown and flies again from its replay to the same end.
#include <gtest/gtest.h>

#include <string>

#include "content/level_check.h"
#include "content/levels.h"
#include "replay/replay_run.h"

namespace {

struct PilotFlight {
    int level;
    bool easy;
};

class PilotReplayTest : public ::testing::TestWithParam<PilotFlight> {};

TEST_P(PilotReplayTest, FliesAgainToItsRecordedEnd) {
    CheckFlight flight;
    flight.level = GetParam().level;
    flight.easy = GetParam().easy;
    const CheckResult result = FlyCheckFlight(flight);
    ASSERT_TRUE(result.replay) << "the flight was not recorded";
    EXPECT_EQ(result.replay->ending.won, result.won);
    // The check counts the frames after the one in which the scene loaded; a replay counts that one.
    EXPECT_EQ(result.replay->ending.frames, result.frames + 1);

    const ReplayCheck check = PlayReplay(result.replay);
    EXPECT_TRUE(check.Reproduces()) << check.message;
    EXPECT_EQ(check.flown, result.replay->ending);
}

std::vector<PilotFlight> AllFlights() {
    std::vector<PilotFlight> flights;
    for (int level = 1; level <= FlightTuning::kLevelCount; ++level)
        for (bool easy : {true, false}) flights.push_back({level, easy});
    return flights;
}

INSTANTIATE_TEST_SUITE_P(Levels, PilotReplayTest, ::testing::ValuesIn(AllFlights()),
                         [](const ::testing::TestParamInfo<PilotFlight>& info) {
                             return "Level" + std::to_string(info.param.level) +
                                    (info.param.easy ? "Easy" : "Normal");
                         });

}  // namespace
