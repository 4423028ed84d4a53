// A real engine's frame drawn headless into a PNG and read back, for the drawing's tests.
#pragma once

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/engine/effects.h"
#include "platform/engine/engine.h"
#include "platform/sdl/sdl_backend.h"
#include "support/picture.h"

/// The engine's last frame, drawn at width x height into `folder/shot.png` and read back; with or
/// without the effects around the rules, which are on again afterwards.
inline Picture ShootFrame(Engine& engine, const std::filesystem::path& folder, bool effects = true,
                          int width = kScreenshotWidth, int height = kScreenshotHeight) {
    SetEffectsOn(effects);
    const auto file = folder / "shot.png";
    EXPECT_TRUE(SaveScreenshot(engine, file, width, height));
    SetEffectsOn(true);
    return LoadPicture(file);
}
