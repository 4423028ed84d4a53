// The window build: launch to the main menu beside SDL alone opening a window, and the cost of a
// windowed frame. Without a display the offscreen (or dummy) video driver stands in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "content/sprites.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/games_client.h"
#include "platform/local_ads.h"
#include "platform/log.h"
#include "platform/sdl/bare_window.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/settings.h"
#include "platform/widgets.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

/// The CPU time this thread has used, in seconds.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// The value below which 99 in 100 of the samples lie, in milliseconds.
double P99Ms(std::vector<double>& samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return 1000 * samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

/// The services as a windowed run has them, minus the games account on disk.
struct Services {
    Services() {
        UseSettings(settings.get());
        UseAds(ads.get());
    }
    ~Services() {
        UseAds(nullptr);
        UseSettings(nullptr);
    }
    std::unique_ptr<SettingsStore> settings = MakeMemorySettings();
    std::unique_ptr<LocalAds> ads = MakeLocalAds(false);
};

/// Why the backend did not open: its last error line, for the skip message.
std::string LastError(const Log::Capture& log) {
    std::string last = "the backend cannot open a window";
    for (const Log::Entry& e : log.Entries())
        if (e.level == Log::Level::Error) last = e.text;
    return last;
}

/// The engine and its window, in the order the game makes them.
struct WindowedGame {
    explicit WindowedGame(const SdlBackendOptions& options) : engine(std::make_unique<Engine>()) {
        engine->AddInputPump([] {
            Games().Pump();
            Ads().Pump();
        });
        backend = MakeSdlBackend(*engine, options);
        if (backend) engine->SetBackend(backend.get());
        RegisterScenes(*engine);
    }
    ~WindowedGame() {
        engine.reset();  // first, while the backend's sound device and window still exist
        backend.reset();
    }
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Backend> backend;
};

/// The reference: SDL video started, a window and a renderer opened and one frame presented.
void BM_BareSdlWindow(benchmark::State& state) {
    if (!ChooseVideoDriver()) {
        state.SkipWithError("no video driver works here");
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        BareWindow window;
        if (!window.Open(SdlBackendOptions{})) {
            state.SkipWithError("SDL cannot open a window");
            return;
        }
        state.SetIterationTime(Seconds(start));
    }
}
BENCHMARK(BM_BareSdlWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

/// From nothing to the main menu presented: engine, window, renderer, sound, scenes, first frames.
void BM_LaunchToMenu(benchmark::State& state) {
    if (!ChooseVideoDriver()) {
        state.SkipWithError("no video driver works here");
        return;
    }
    Services services;
    Log::Capture log;
    int retries = 0;
    for (auto _ : state) {
        // SDL's X11 driver now and then fails to start again after a quit and SDL falls back on its
        // offscreen one, which the backend refuses; such a start is tried again and not counted.
        std::unique_ptr<WindowedGame> game;
        auto start = Clock::now();
        for (int attempt = 0; attempt < 3 && !(game && game->backend); ++attempt) {
            game.reset();
            if (attempt > 0) ++retries;
            start = Clock::now();
            SdlBackendOptions options;
            options.icon = Sprites::Icon(128);  // drawn at every launch, as the game does
            game = std::make_unique<WindowedGame>(options);
        }
        if (!game->backend) {
            state.SkipWithError(LastError(log).c_str());
            return;
        }
        Engine& engine = *game->engine;
        engine.Launch();
        // A frame draws and presents at its end, so the first frame after which the menu is shown
        // is the one that showed it.
        int frames = 0;
        do engine.RunFrame();
        while (!engine.Widgets().IsShown("MainPanel") && ++frames < 10);
        state.SetIterationTime(Seconds(start));
        if (!engine.Widgets().IsShown("MainPanel")) {
            state.SkipWithError("the main menu did not show");
            return;
        }
    }
    state.counters["retries"] = retries;
}
BENCHMARK(BM_LaunchToMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

/// One windowed frame, drawn and presented without waiting for vsync: on the main menu (first
/// argument 0) or in the first level's flight and what follows it (1), with the GL renderer
/// (second argument 0) or SDL's software one (1). Reports the 99th percentile of the game thread's
/// CPU time a frame as p99_cpu_ms, and of the wall time as p99_ms.
void BM_WindowFrame(benchmark::State& state) {
    if (!ChooseVideoDriver()) {
        state.SkipWithError("no video driver works here");
        return;
    }
    Services services;
    Log::Capture log;
    SdlBackendOptions options;
    options.vsync = false;
    options.software = state.range(1) == 1;
    WindowedGame game(options);
    if (!game.backend) {
        state.SkipWithError(LastError(log).c_str());
        return;
    }
    Engine& engine = *game.engine;
    engine.Launch();
    for (int i = 0; i < 5; ++i) engine.RunFrame();
    if (state.range(0) == 1) {
        for (const char* click : {"OnPlayLevelsClick", "OnHelpOKClick", "Level1"}) {
            engine.Widgets().QueueClick(click);
            engine.RunFrame();
        }
        for (int i = 0; i < 5; ++i) engine.RunFrame();
    }
    std::vector<double> wall, cpu;
    wall.reserve(100000);
    cpu.reserve(100000);
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuSeconds();
        engine.RunFrame();
        cpu.push_back(ThreadCpuSeconds() - cpuStart);
        wall.push_back(Seconds(start));
    }
    state.counters["p99_cpu_ms"] = P99Ms(cpu);
    state.counters["p99_ms"] = P99Ms(wall);
}
BENCHMARK(BM_WindowFrame)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
