// What every commit of a saved game writes beside its data, and the check its read bytes go
// through first: shared by the game's two saved games.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

/// The current local date and time in the user's general form: short date, a space, long time.
std::string LocalDateTime();

/// Whole seconds since the game was launched: of real time in a window, of the simulated frames
/// headless; 0 when no game runs.
std::chrono::seconds SecondsSinceLaunch();

/// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(const std::vector<std::uint8_t>& bytes);

class StageManager;

/// The stage model of the running game, or null when there is none (during shutdown, say).
StageManager* RunningStages();
