// One run of the game: its stores, services, engine and scenes, in a window or headless.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/games/games_server_api.h"
#include "script.h"

class SettingsStore;
class GamesClient;
class FolderLock;
class AdsService;
class LocalAds;
class Backend;
class ReplayFolder;
class LeaderGhosts;
class ReplayWatcher;

/// What the command line chose for a run.
struct GameOptions {
    bool headless = false;
    std::filesystem::path dataDir;
    std::filesystem::path gamesDir;  ///< empty: the data folder
    std::optional<GamesServerUrl> gamesUrl;  ///< the games server instead of the embedded service
    bool acceptSignIn = true;
    std::optional<std::uint64_t> seed;
    std::shared_ptr<const Script> script;  ///< headless: played, then the run ends
    std::optional<long> frames;
    std::optional<std::filesystem::path> logFile;
    std::optional<std::filesystem::path> screenshot;
    bool effects = true;  ///< the effects around the rules: star field, trail, shake, debris, panels coming in
};

/// The per-user data folder: $XDG_DATA_HOME/skyrocket, else ~/.local/share/skyrocket.
std::filesystem::path DefaultDataDir();

/// While the ads' interstitial is on the screen the whole game stands still, as an app does under a
/// phone's full-screen ad, and goes on where it was once the card is closed (a window's ads stay up
/// until the player closes them).
void StandStillUnderInterstitials(Engine& engine, const LocalAds& ads);

/// Plays one game with these options to its end and gives its exit code; a game that cannot
/// start says why on stderr and gives 1.
int PlayGame(const GameOptions& options);

/// Owns everything a run of the game needs. Services are chosen here, once.
class GameApp {
public:
    /// Takes the data folder's lock first: throws, having changed nothing, when another game
    /// holds it or the folder cannot be used.
    explicit GameApp(const GameOptions& options);
    ~GameApp();

    /// Plays until the game quits, the frames run out or the script ends; then waits for the
    /// stores' writes. Returns the exit code (1 when some write could not be made).
    int Run();

    Engine& engine() { return *engine_; }
    const Log::Capture& log() const { return *log_; }

private:
    /// The script, then the frames asked for, else frames until the game quits.
    int RunFrames();
    /// Lets the games service answer what the last frames asked (the cloud save of a last won
    /// level), then waits (up to 30 s for a lock) until the stores have written everything; reports
    /// on stderr and in the log what they could not. Returns code, or 1 when something was not
    /// written.
    int FlushStores(int code);

    GameOptions options_;
    std::unique_ptr<FolderLock> lock_;  // first: it goes last, after the stores are closed
    std::unique_ptr<Log::Capture> log_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<GamesClient> games_;
    std::unique_ptr<AdsService> ads_;
    std::unique_ptr<ReplayFolder> replays_;
    std::unique_ptr<LeaderGhosts> leaderGhosts_;  // with the games server: in front of replays_
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<ReplayWatcher> watcher_;
    std::unique_ptr<Engine> engine_;  // last: it goes first, while the services still exist
};
