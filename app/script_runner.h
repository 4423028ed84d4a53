// Runs a parsed script against a running game, headless or in a window.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "script.h"

/// Steps the engine through the commands; stops at the first expectation that fails, and fails
/// when the game quits with lines of the script still to run.
class ScriptRunner {
public:
    ScriptRunner(Engine& engine, const Log::Capture& log) : engine_(engine), log_(log) {}
    std::optional<ScriptFailure> Run(const std::vector<ScriptCommand>& commands);

    /// Frames that fly or crash may take before the script gives up on the flight.
    static constexpr int kFlightFrameLimit = 60 * 240;
    /// How long `wait games` waits, in real time, for a service far away to answer.
    static constexpr std::chrono::seconds kGamesWait{10};

private:
    /// What stops the script at this command, if anything: "expected E, found F" or the reason.
    std::optional<std::string> Execute(const ScriptCommand& c);
    /// Runs frames until the expectation holds, for at most its `within` seconds.
    std::optional<std::string> Await(const ScriptCommand& c);
    /// Why fly or crash cannot steer now, if it cannot.
    std::optional<std::string> NoFlight() const;

    Engine& engine_;
    const Log::Capture& log_;
};
