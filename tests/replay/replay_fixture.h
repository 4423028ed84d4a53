// A real game for replay tests: the flight fixture with the flights it ends kept in memory, and the
// built-in pilot to fly them.
#pragma once

#include <memory>

#include "flight/flight_fixture.h"
#include "flight/pilot.h"
#include "replay/replay.h"
#include "replay/replay_keeper.h"

class ReplayFixture : public FlightFixture {
protected:
    void SetUp() override {
        FlightFixture::SetUp();
        keeperBefore_ = UseReplays(kept.get());
    }
    void TearDown() override {
        FlightFixture::TearDown();
        UseReplays(keeperBefore_);
    }

    /// The pilot flies the flight under way until it ends; whether it did within four minutes.
    bool Fly(Pilot::Goal goal = Pilot::Goal::Finish) {
        Pilot pilot(*engine, goal);
        return pilot.FlyUntilLanded(60 * 240);
    }
    /// The pilot flies this many frames of the flight under way, then lets go.
    void FlyFrames(int frames) {
        Pilot pilot(*engine, Pilot::Goal::Finish);
        for (int i = 0; i < frames; ++i) {
            pilot.Steer();
            engine->RunFrame();
        }
        pilot.LiftFingers();
    }
    /// The flight that ended last, as its recorder kept it.
    std::shared_ptr<const Replay> Flown() const { return kept->JustFlown(); }

    std::unique_ptr<ReplayKeeper> kept = MakeMemoryReplays();

private:
    ReplayKeeper* keeperBefore_ = nullptr;
};
