// The window build: an SDL2 window that draws the scene and the widgets, plays sound and reads input.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/engine/engine.h"

/// How the window opens.
struct SdlBackendOptions {
    int width = 540;  ///< the window's size, centred, when it does not remember its place
    int height = 960;
    /// Open where the player left the window (its place in the settings), else at the largest 9:16
    /// size that fits the display; and remember where it goes.
    bool remember = false;
    /// Open at the largest 9:16 size that fits the display, as the game's window does the first
    /// time, its frame kept on the screen; and remember nothing (a replay's window).
    bool fit = false;
    /// Keep frames to 60 a second: the display's vsync, and a limiter for displays faster or
    /// without it. Off, frames run as fast as they can (benchmarks).
    bool vsync = true;
    /// Draw with SDL's own software renderer, loading no GL driver: far less memory (a GL driver
    /// on the CPU maps tens of megabytes), slower frames (about 5 ms a menu frame).
    bool software = false;
    /// The window's icon, straight-alpha RGBA; without one the window manager shows its own.
    std::shared_ptr<const Texture> icon;
};

/// Opens the window, the renderer and the sound device; null (with an error logged) if it cannot.
std::unique_ptr<Backend> MakeSdlBackend(Engine& engine, const SdlBackendOptions& options);

/// The size of a screenshot: the widgets' canvas, pixel for pixel.
inline constexpr int kScreenshotWidth = 720;
inline constexpr int kScreenshotHeight = 1280;

/// Draws the engine's current frame with the software renderer into a PNG file, as a window of
/// that size would show it (kScreenshotWidth x kScreenshotHeight unless told); works headless.
/// False (logged) when it cannot be written.
bool SaveScreenshot(Engine& engine, const std::filesystem::path& file, int width = kScreenshotWidth,
                    int height = kScreenshotHeight);
