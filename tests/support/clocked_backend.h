// A platform of the test's own for an engine: its clock of real time is the test's, and it
// counts the frame's verbs.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/engine.h"

class ClockedBackend final : public Backend {
public:
    void BeginFrame(Engine&) override { ++begun; }
    void Draw(Engine&) override { ++drawn; }
    void OpenLink(const std::string&) override {}
    bool CanOpenLink(std::string_view) const override { return false; }
    std::optional<std::chrono::steady_clock::time_point> Now() const override { return now; }

    std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
    int begun = 0, drawn = 0;
};
