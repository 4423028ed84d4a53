// The watch buttons of the win, crash and marathon result screens: last in each screen's focus
// order, so that a press still takes the screen's own way on; and a press on one shows the flight
// just flown and leaves the screen as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/widgets.h"
#include "replay/replay_fixture.h"
#include "support/log_lines.h"
#include "ui/gui_manager.h"

namespace {

struct Screen {
    const char* name;
    SceneObject* GUIManager::*panel;
    const char* first;  // the screen's own way on, where the focus starts
    const char* watch;
};

class WatchButtonTest : public ReplayFixture, public ::testing::WithParamInterface<Screen> {};

TEST_P(WatchButtonTest, ComesLastAndShowsTheFlightJustFlown) {
    const Screen& screen = GetParam();
    Launch();
    BeginFlight(1);
    ASSERT_TRUE(Fly(Pilot::Goal::Crash));
    ASSERT_TRUE(Flown());
    gui().HideAllAndShow(gui().*screen.panel);
    engine->RunFrame();

    std::vector<std::string> order;
    for (const Widget* w : engine->Widgets().FocusOrder()) order.push_back(w->Object().Name());
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order.front(), screen.first);
    EXPECT_EQ(order.back(), screen.watch);
    EXPECT_EQ(engine->Widgets().Focus()->Object().Name(), screen.first);

    ASSERT_TRUE(engine->Widgets().QueueClick(screen.watch));
    engine->RunFrame();
    EXPECT_TRUE(Logged(log, Log::Level::Info, "Watched the flight: " + DescribeEnding(Flown()->ending)));
    EXPECT_TRUE(IsPanelShown(gui().*screen.panel));
    EXPECT_EQ(hub().rocketState(), RocketState::PAUSE);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WatchButtonTest,
    ::testing::Values(Screen{"Won", &GUIManager::WONPanel, "NextLevelButton", "WonWatchButton"},
                      Screen{"Crashed", &GUIManager::RetryPanel, "RetryButton", "RetryWatchButton"},
                      Screen{"MarathonOver", &GUIManager::MarathonPanel, "RetryMarathonButton",
                             "MarathonWatchButton"}),
    [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

class NothingToWatchTest : public ReplayFixture {};

TEST_F(NothingToWatchTest, BeforeTheFirstFlightEndsAWatchSaysSo) {
    Launch();
    gui().OnWatchClicked();
    EXPECT_TRUE(Logged(log, Log::Level::Warning, "There is no flight to watch"));
}

}  // namespace
