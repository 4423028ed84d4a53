// The window build: launch to the main menu beside SDL alone opening a window, the cost of a
// windowed frame, of the effects in it, and the memory the game holds beside a bare window.
// Without a display the offscreen (or dummy) video driver stands in.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "content/sprites.h"
#include "core/game_master.h"
#include "flight/pilot.h"
#include "game_app.h"
#include "platform/ads/ads.h"
#include "platform/ads/local_ads.h"
#include "platform/base/log.h"
#include "platform/engine/effects.h"
#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"
#include "platform/games/games_client.h"
#include "platform/sdl/bare_window.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/store/settings.h"
#include "resident.h"
#include "rounds.h"
#include "support/x_display.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

/// An X display for the window benchmarks: the one there is, else a private Xvfb (with its window
/// manager) kept for the run. SDL's offscreen driver would stand in otherwise, and its GL pixel
/// buffers say nothing about a window: unthrottled they grow to gigabytes, and frames wait on
/// read-backs.
bool EnsureDisplay() {
    const char* set = std::getenv("DISPLAY");
    if (set && *set) return true;
    static xtest::XDisplay display(1920, 1080);
    if (!display.Ready()) return false;
    setenv("DISPLAY", display.Name().c_str(), 1);
    return true;
}

/// A display for a window, as the benchmarks want one; false when no video driver works at all.
bool WindowDriver() {
    EnsureDisplay();
    return ChooseVideoDriver();
}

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
    if (!WindowDriver()) {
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
    if (!WindowDriver()) {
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
    if (!WindowDriver()) {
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


/// Windowed frames with every effect on beside the same frames without them, taken in turn from one
/// run of flights, wins and crashes (GL renderer, no vsync). Reports the 99th percentile of the game
/// thread's CPU time a frame with the effects (p99_cpu_ms) and without (bare_p99_cpu_ms), their
/// ratio (x_bare; budget 1.3) and the wall-time percentiles.
void BM_FrameWithEffects(benchmark::State& state) {
    if (!WindowDriver()) {
        state.SkipWithError("no video driver works here");
        return;
    }
    Services services;
    Log::Capture log;
    SdlBackendOptions options;
    options.vsync = false;
    WindowedGame game(options);
    if (!game.backend) {
        state.SkipWithError(LastError(log).c_str());
        return;
    }
    Engine& engine = *game.engine;
    engine.Launch();
    Rounds rounds(engine);
    for (int i = 0; i < 60; ++i) {  // the first frames make the textures and texts both kinds draw
        rounds.BeforeFrame();
        SetEffectsOn(i % 2 == 0);
        engine.RunFrame();
    }
    std::vector<double> cpu[2], wall[2];
    bool effects = true;
    for (auto _ : state) {
        state.PauseTiming();
        rounds.BeforeFrame();
        SetEffectsOn(effects);
        state.ResumeTiming();
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuSeconds();
        engine.RunFrame();
        cpu[effects].push_back(ThreadCpuSeconds() - cpuStart);
        wall[effects].push_back(Seconds(start));
        effects = !effects;
    }
    SetEffectsOn(true);
    const double on = P99Ms(cpu[1]), off = P99Ms(cpu[0]);
    state.counters["p99_cpu_ms"] = on;
    state.counters["bare_p99_cpu_ms"] = off;
    state.counters["x_bare"] = off > 0 ? on / off : 0;
    state.counters["p99_ms"] = P99Ms(wall[1]);
    state.counters["bare_p99_ms"] = P99Ms(wall[0]);
}
BENCHMARK(BM_FrameWithEffects)->Unit(benchmark::kMicrosecond)->Iterations(8000);

/// Runs one of the measuring children (SKY_BARE_CHILD: SDL alone opening a window; SKY_GAME_CHILD:
/// the game, linked as the game is) and reads the resident memory it prints; nothing when it cannot.
std::optional<Resident> MeasureChild(const std::string& kind, const std::filesystem::path& scratch) {
    const std::filesystem::path out = scratch / (kind + ".txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = kind == "bare" ? SKY_BARE_CHILD : SKY_GAME_CHILD, data = (scratch / kind).string();
    char* argv[] = {program.data(), data.data(), nullptr};
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    Resident r;
    std::ifstream in(out);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !(in >> r.rssKb >> r.peakKb)) return std::nullopt;
    return r;
}

/// The game's resident memory in a window, flying, winning and crashing level 1 with every effect on,
/// on real stores in a fresh data folder (rss_mb, peak_mb), beside SDL alone opening a window with a
/// renderer as the backend opens them (bare_rss_mb, bare_peak_mb); x_bare is the ratio of the two
/// resident sizes (budget 1.2). Each is a fresh process.
void BM_WindowMemory(benchmark::State& state) {
    if (!WindowDriver()) {
        state.SkipWithError("no video driver works here");
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "skyrocket-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path scratch = pattern;
    std::optional<Resident> bare, game;
    for (auto _ : state) {
        bare = MeasureChild("bare", scratch);
        game = MeasureChild("game", scratch);
    }
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    if (!bare || !game) {
        state.SkipWithError("a measuring child did not report");
        return;
    }
    state.counters["rss_mb"] = static_cast<double>(game->rssKb) / 1024;
    state.counters["peak_mb"] = static_cast<double>(game->peakKb) / 1024;
    state.counters["bare_rss_mb"] = static_cast<double>(bare->rssKb) / 1024;
    state.counters["bare_peak_mb"] = static_cast<double>(bare->peakKb) / 1024;
    state.counters["x_bare"] = static_cast<double>(game->rssKb) / static_cast<double>(bare->rssKb);
}
BENCHMARK(BM_WindowMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
