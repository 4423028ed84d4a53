#include "game_app.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "content/scenes.h"
#include "content/sprites.h"
#include "platform/ads/ads.h"
#include "platform/ads/local_ads.h"
#include "platform/base/random.h"
#include "platform/engine/effects.h"
#include "platform/games/games_client.h"
#include "platform/games/http_games.h"
#include "platform/games/local_games.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/store/folder_lock.h"
#include "platform/store/settings.h"
#include "replay/replay_folder.h"
#include "replay_viewer.h"
#include "script_runner.h"
#include "services/leader_ghosts.h"

namespace {

// At exit, how long the stores' writes wait for another program to let go of a file.
constexpr auto kExitWait = std::chrono::seconds(30);
// At exit, how long the games service has to answer what the last frames asked, and to take
// what waits in the outbox; what it has not taken then waits for the next run.
constexpr auto kGamesExitWait = std::chrono::seconds(10);

/// Stores the script's `setting` lines, in order; the game reads them as it starts.
void StoreSetUpSettings(const ScriptSetUp& setUp, SettingsStore& store) {
    for (const ScriptSetUp::Setting& s : setUp.settings) {
        if (s.isText)
            store.SetString(s.key, s.value);
        else
            store.SetInt(s.key, std::stoi(s.value));  // checked as a 32-bit number when parsed
    }
}

}  // namespace

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "skyrocket";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "skyrocket";
    return std::filesystem::current_path() / "skyrocket-data";
}

GameApp::GameApp(const GameOptions& options)
    : options_(options), log_(std::make_unique<Log::Capture>(Log::Capture::Keep::Distinct)) {
    if (options_.dataDir.empty()) options_.dataDir = DefaultDataDir();
    if (options_.gamesDir.empty()) options_.gamesDir = options_.dataDir;
    // Before any store is opened or any file made, so that a refused second game changes nothing.
    lock_ = std::make_unique<FolderLock>(options_.dataDir);
    if (lock_->Result() == FolderLock::Outcome::Taken || lock_->Result() == FolderLock::Outcome::Failed)
        throw std::runtime_error(lock_->Message());
    std::error_code ec;
    std::filesystem::create_directories(options_.gamesDir, ec);

    if (options_.logFile) {
        if (!Log::ToFile(options_.logFile->string())) std::cerr << "cannot write the log to " << *options_.logFile << "\n";
    } else if (!options_.headless) {
        std::filesystem::remove(options_.dataDir / "skyrocket.log", ec);  // the log of the last windowed run
        Log::ToFile((options_.dataDir / "skyrocket.log").string());
    }
    Log::ToConsole(options_.headless ? Log::Level::Error : Log::Level::Info);
    if (lock_->Result() == FolderLock::Outcome::Unlockable) Log::Warning(lock_->Message() + "; playing without it");

    SetEffectsOn(options_.effects);
    if (options_.seed)
        Random::Seed(*options_.seed);
    else
        Random::SeedFromSystem();

    settings_ = OpenSettings(options_.dataDir);
    UseSettings(settings_.get());
    if (options_.script) StoreSetUpSettings(options_.script->setUp, *settings_);
    if (options_.gamesUrl)
        games_ = OpenHttpGames(*options_.gamesUrl, options_.dataDir, options_.acceptSignIn);
    else
        games_ = OpenLocalGames(options_.gamesDir, options_.acceptSignIn);
    UseGames(games_.get());
    auto ads = MakeLocalAds(/*closeOnPump=*/options_.headless);  // in a window the player closes the card
    LocalAds& localAds = *ads;
    ads_ = std::move(ads);
    UseAds(ads_.get());
    replays_ = std::make_unique<ReplayFolder>(options_.dataDir / "replays");
    UseReplays(replays_.get());
    if (options_.gamesUrl) {
        leaderGhosts_ = std::make_unique<LeaderGhosts>(*replays_);
        UseReplays(leaderGhosts_.get());
        UseGhosts(leaderGhosts_.get());
    }

    engine_ = std::make_unique<Engine>();
    engine_->AddInputPump([this] {
        Games().Pump();
        Ads().Pump();
        settings_->Pump();
        replays_->Pump();
    });
    if (!options_.headless) {
        SdlBackendOptions window;
        window.icon = Sprites::Icon(128);
        window.remember = true;
        backend_ = MakeSdlBackend(*engine_, window);
        if (backend_) engine_->SetBackend(backend_.get());
        if (backend_) {
            watcher_ = MakeWindowWatcher(*backend_, *engine_);
            UseWatcher(watcher_.get());
            StandStillUnderInterstitials(*engine_, localAds);
        }
    }
    RegisterScenes(*engine_);
}

GameApp::~GameApp() {
    UseWatcher(nullptr);
    engine_.reset();
    watcher_.reset();
    backend_.reset();
    UseGhosts(nullptr);
    UseReplays(nullptr);
    leaderGhosts_.reset();
    replays_.reset();
    UseAds(nullptr);
    UseGames(nullptr);
    UseSettings(nullptr);
}

int GameApp::Run() {
    if (!options_.headless && !backend_) {
        std::cerr << "skyrocket: no window could be opened; try --headless\n";
        return 1;
    }
    engine_->Launch();
    int code = RunFrames();
    if (options_.screenshot && !SaveScreenshot(*engine_, *options_.screenshot)) {
        std::cerr << "skyrocket: cannot write the screenshot " << *options_.screenshot << "\n";
        if (code == 0) code = 1;
    }
    return FlushStores(code);
}

int GameApp::FlushStores(int code) {
    const auto deadline = std::chrono::steady_clock::now() + kExitWait;
    // Answers run their completions on this thread as a frame's would: a save may still read,
    // merge and commit. No frame waits here: the last one is over.
    const auto gamesDeadline = std::chrono::steady_clock::now() + kGamesExitWait;
    while (games_->Busy() && std::chrono::steady_clock::now() < gamesDeadline) {
        games_->Pump();
        if (games_->Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<std::string> unwritten;
    if (std::string left = settings_->Flush(deadline); !left.empty()) unwritten.push_back("settings: " + left);
    if (auto* local = dynamic_cast<LocalGames*>(games_.get())) {
        if (std::string left = local->Flush(deadline); !left.empty()) unwritten.push_back("Local games: " + left);
    }
    if (auto* server = dynamic_cast<HttpGames*>(games_.get())) {
        if (std::string left = server->Flush(gamesDeadline, deadline); !left.empty())
            unwritten.push_back("Games outbox: " + left);
        server->Pump();  // the log lines of the last answers
    }
    if (std::string left = replays_->Flush(deadline); !left.empty()) unwritten.push_back("replays: " + left);
    // The console shows every error line, in a window and headless, so the log says it once for both.
    for (const std::string& line : unwritten) Log::Error(line);
    return unwritten.empty() || code != 0 ? code : 1;
}

// A frame is 1/60 s of game time in a window as headless, so a run's simulation is the same in
// both; in a window the backend holds the frames to 60 a second of real time.
int GameApp::RunFrames() {
    if (options_.script) {
        ScriptRunner runner(*engine_, *log_);
        if (auto failure = runner.Run(options_.script->commands)) {
            std::cerr << failure->Message(options_.script->file) << "\n";
            return 3;
        }
    }
    if (options_.frames) {
        for (long i = 0; i < *options_.frames && !engine_->QuitRequested(); ++i) engine_->RunFrame();
    } else if (!options_.script) {
        while (!engine_->QuitRequested()) engine_->RunFrame();
    }
    return 0;
}

void StandStillUnderInterstitials(Engine& engine, const LocalAds& ads) {
    engine.SetHold([&ads] { return ads.InterstitialShowing(); });
}

int PlayGame(const GameOptions& options) {
    try {
        GameApp game(options);
        return game.Run();
    } catch (const std::exception& e) {
        std::cerr << "skyrocket: " << e.what() << "\n";
        return 1;
    }
}
