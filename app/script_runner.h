// Runs a parsed script against a running game, headless or in a window.
#pragma once

#include <optional>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "script.h"

/// Steps the engine through the commands; stops at the first expectation that fails.
class ScriptRunner {
public:
    ScriptRunner(Engine& engine, const Log::Capture& log) : engine_(engine), log_(log) {}
    std::optional<ScriptFailure> Run(const std::vector<ScriptCommand>& commands);

    /// Frames that fly or crash may take before the script gives up on the flight.
    static constexpr int kFlightFrameLimit = 60 * 240;

private:
    std::optional<ScriptFailure> Execute(const ScriptCommand& c);
    /// Runs frames until the expectation holds, for at most its `within` seconds.
    std::optional<ScriptFailure> Await(const ScriptCommand& c);

    Engine& engine_;
    const Log::Capture& log_;
};
