// The other device a script names, played before the script's own game starts.
#pragma once

#include "game_app.h"
#include "script.h"

/// Plays the script's `device` file, if it names one, headless on a fresh data folder of its own
/// that shares the games folder of `options`, and removes that folder after. Returns 0 when there
/// is none or it passed, else its exit code (its failure is printed on stderr).
int PlayOtherDevice(const Script& script, const GameOptions& options);
