// One run of the game: its stores, services, engine and scenes, in a window or headless.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"

class SettingsStore;
class GamesClient;
class AdsService;
class Backend;

/// What the command line chose for a run.
struct GameOptions {
    bool headless = false;
    std::filesystem::path dataDir;
    std::filesystem::path gamesDir;  ///< empty: the data folder
    bool acceptSignIn = true;
    std::optional<std::uint64_t> seed;
    std::optional<std::filesystem::path> script;
    std::optional<long> frames;
    std::optional<std::filesystem::path> logFile;
    std::optional<std::filesystem::path> screenshot;
    bool effects = true;  ///< the effects around the rules: star field, trail, shake, debris, panels coming in
};

/// The per-user data folder: $XDG_DATA_HOME/skyrocket, else ~/.local/share/skyrocket.
std::filesystem::path DefaultDataDir();

/// Owns everything a run of the game needs. Services are chosen here, once.
class GameApp {
public:
    explicit GameApp(const GameOptions& options);
    ~GameApp();

    /// Plays until the game quits, the frames run out or the script ends; returns the exit code.
    int Run();

    Engine& engine() { return *engine_; }
    const Log::Capture& log() const { return *log_; }

private:
    int RunHeadless();
    int RunWindow();

    GameOptions options_;
    std::unique_ptr<Log::Capture> log_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<GamesClient> games_;
    std::unique_ptr<AdsService> ads_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Engine> engine_;  // last: it goes first, while the services still exist
};
