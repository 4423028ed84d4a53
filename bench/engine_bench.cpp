// The cost of the loop itself: an empty frame, and a frame of the main menu.
#include <benchmark/benchmark.h>

#include "content/scenes.h"
#include "platform/ads/ads.h"
#include "platform/ads/local_ads.h"
#include "platform/engine/engine.h"
#include "platform/games/games_client.h"
#include "platform/store/settings.h"

namespace {

void BM_EmptyFrame(benchmark::State& state) {
    Engine engine;
    engine.RegisterScene("empty", [](Engine&) {});
    engine.Launch();
    for (auto _ : state) engine.RunFrame();
}
BENCHMARK(BM_EmptyFrame);

/// A frame of the real game sitting on its main menu (headless, services offline).
void BM_MainMenuFrame(benchmark::State& state) {
    auto settings = MakeMemorySettings();
    UseSettings(settings.get());
    auto ads = MakeLocalAds();
    UseAds(ads.get());
    {
        Engine engine;
        engine.AddInputPump([] {
            Games().Pump();
            Ads().Pump();
        });
        RegisterScenes(engine);
        engine.Launch();
        for (int i = 0; i < 10; ++i) engine.RunFrame();
        for (auto _ : state) engine.RunFrame();
    }
    UseAds(nullptr);
    UseSettings(nullptr);
}
BENCHMARK(BM_MainMenuFrame);

}  // namespace
