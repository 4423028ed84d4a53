// What a script sets up before its game starts: the values stored first and the other device.
#pragma once

#include "game_app.h"
#include "script.h"

class SettingsStore;

/// Stores the script's `setting` lines, in order; the game reads them as it starts.
void StoreSetUpSettings(const ScriptSetUp& setUp, SettingsStore& store);

/// Plays the script's `device` file, if it names one, headless on a fresh data folder of its own
/// that shares the games folder of `options`, and removes that folder after. Returns 0 when there
/// is none or it passed, else its exit code (its failure is printed on stderr).
int PlayOtherDevice(const Script& script, const GameOptions& options);
