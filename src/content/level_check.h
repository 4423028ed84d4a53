// The level check: every level flown by the built-in pilot in the headless engine.
#pragma once

#include <optional>
#include <ostream>
#include <string>

/// Flies each level (or one) at both difficulties (or one), printing "level N EASY won|lost" lines.
/// Returns 0 when every flight was won, 1 otherwise.
int VerifyLevels(std::optional<int> level, std::optional<std::string> difficulty, std::ostream& out);
