// A player's rounds for the window benchmarks: level 1 won and crashed over and over, with the
// screens between the flights.
#pragma once

#include <memory>

#include "core/game_master.h"
#include "flight/pilot.h"
#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"

/// Plays level 1 over and over as a player would, a frame at a time: a flight the pilot wins and a
/// moment on the win screen with its fireworks, then a flight it crashes and the retry screen.
class Rounds {
public:
    explicit Rounds(Engine& engine) : engine_(engine) {}

    /// Does what the player does before the coming frame: a press, or the pilot's steering.
    void BeforeFrame() {
        WidgetSystem& widgets = engine_.Widgets();
        const GameMaster* hub = GameMaster::Instance();
        if (widgets.IsShown("HUDPanel") && hub && hub->rocketState() == GameMaster::RocketState::FLYING) {
            if (!pilot_) pilot_ = std::make_unique<Pilot>(engine_, crash_ ? Pilot::Goal::Crash : Pilot::Goal::Finish);
            pilot_->Steer();
            return;
        }
        if (pilot_) {
            pilot_.reset();
            crash_ = !crash_;
            waited_ = 0;
        }
        // A second and a half on the screen that ends a flight, then through the menus again.
        if (widgets.IsShown("WONPanel") || widgets.IsShown("RetryPanel")) {
            if (++waited_ > 90) widgets.QueueClick("OnMainMenuClicked");
            return;
        }
        for (const char* click : {"OnPlayLevelsClick", "OnHelpOKClick", "Level1"})
            if (widgets.QueueClick(click)) return;
    }

private:
    Engine& engine_;
    std::unique_ptr<Pilot> pilot_;
    bool crash_ = false;
    int waited_ = 0;
};
