#include "flight/pilot.h"

#include "core/game_master.h"

Pilot::Pilot(Engine& engine, Goal goal) : engine_(engine), goal_(goal) {}

bool Pilot::FlyUntilLanded(int maxFrames) {
    auto landed = [] {
        GameMaster* hub = GameMaster::Instance();
        return !hub || hub->rocketState() != GameMaster::RocketState::FLYING;
    };
    return engine_.RunUntil(landed, maxFrames);
}
