#include "game_app.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "content/scenes.h"
#include "platform/ads.h"
#include "platform/effects.h"
#include "platform/games_client.h"
#include "platform/local_ads.h"
#include "platform/local_games.h"
#include "platform/random.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/settings.h"
#include "script_runner.h"

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "skyrocket";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "skyrocket";
    return std::filesystem::current_path() / "skyrocket-data";
}

GameApp::GameApp(const GameOptions& options) : options_(options), log_(std::make_unique<Log::Capture>()) {
    if (options_.dataDir.empty()) options_.dataDir = DefaultDataDir();
    if (options_.gamesDir.empty()) options_.gamesDir = options_.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(options_.dataDir, ec);
    std::filesystem::create_directories(options_.gamesDir, ec);

    if (options_.logFile) {
        if (!Log::ToFile(options_.logFile->string())) std::cerr << "cannot write the log to " << *options_.logFile << "\n";
    } else if (!options_.headless) {
        std::filesystem::remove(options_.dataDir / "skyrocket.log", ec);  // the log of the last windowed run
        Log::ToFile((options_.dataDir / "skyrocket.log").string());
    }
    Log::ToConsole(!options_.headless);

    SetEffectsOn(options_.effects);
    if (options_.seed)
        Random::Seed(*options_.seed);
    else
        Random::SeedFromSystem();

    settings_ = OpenSettings(options_.dataDir);
    UseSettings(settings_.get());
    games_ = OpenLocalGames(options_.gamesDir, options_.acceptSignIn);
    UseGames(games_.get());
    ads_ = MakeLocalAds(/*closeOnPump=*/options_.headless);  // in a window the player closes the card
    UseAds(ads_.get());

    engine_ = std::make_unique<Engine>();
    engine_->AddInputPump([] {
        Games().Pump();
        Ads().Pump();
    });
    if (!options_.headless) {
        backend_ = MakeSdlBackend(*engine_, SdlBackendOptions{});
        if (backend_) engine_->SetBackend(backend_.get());
    }
    RegisterScenes(*engine_);
}

GameApp::~GameApp() {
    engine_.reset();
    backend_.reset();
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
    int code = options_.headless ? RunHeadless() : RunWindow();
    if (options_.screenshot && !SaveScreenshot(*engine_, *options_.screenshot)) {
        std::cerr << "skyrocket: cannot write the screenshot " << *options_.screenshot << "\n";
        if (code == 0) code = 1;
    }
    return code;
}

int GameApp::RunHeadless() {
    if (options_.script) {
        std::ifstream in(*options_.script);
        if (!in) {
            std::cerr << "skyrocket: cannot read the script " << *options_.script << "\n";
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        ParsedScript parsed = ParseScript(text.str());
        if (parsed.error) {
            std::cerr << "script line " << parsed.error->line << ": " << parsed.error->message << "\n";
            return 2;
        }
        ScriptRunner runner(*engine_, *log_);
        if (auto failure = runner.Run(parsed.commands)) {
            std::cerr << failure->Message() << "\n";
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

int GameApp::RunWindow() {
    using clock = std::chrono::steady_clock;
    constexpr auto kFrame = std::chrono::microseconds(16667);
    auto next = clock::now();
    auto last = next;
    long frames = 0;
    while (!engine_->QuitRequested()) {
        auto now = clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        engine_->RunFrame(std::min(dt, 0.1f));
        if (options_.frames && ++frames >= *options_.frames) break;
        // The renderer may wait for vsync already; the limiter keeps 60 a second on faster displays.
        next += kFrame;
        if (next < clock::now()) next = clock::now();
        std::this_thread::sleep_until(next);
    }
    return 0;
}
