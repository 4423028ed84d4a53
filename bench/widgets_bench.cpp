// The focus of keys and pads, brought up to date once a drawn frame, on the screen with the most
// widgets (the level grid), beside its reference: the walk over the shown widgets that drawing and
// every tap make already.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/scenes.h"
#include "platform/ads/ads.h"
#include "platform/ads/local_ads.h"
#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"
#include "platform/games/games_client.h"
#include "platform/store/settings.h"

namespace {

/// The real game headless, on its level grid.
class LevelGrid {
public:
    LevelGrid() {
        UseSettings(settings_.get());
        UseAds(ads_.get());
        engine_ = std::make_unique<Engine>();
        engine_->AddInputPump([] {
            Games().Pump();
            Ads().Pump();
        });
        RegisterScenes(*engine_);
        engine_->Launch();
        for (const char* click : {"OnPlayLevelsClick", "OnHelpOKClick"}) {
            engine_->Widgets().QueueClick(click);
            engine_->RunFrame();
        }
        engine_->RunFrame();
    }
    ~LevelGrid() {
        engine_.reset();
        UseAds(nullptr);
        UseSettings(nullptr);
    }
    WidgetSystem& Widgets() { return engine_->Widgets(); }

private:
    std::unique_ptr<SettingsStore> settings_ = MakeMemorySettings();
    std::unique_ptr<LocalAds> ads_ = MakeLocalAds();
    std::unique_ptr<Engine> engine_;
};

void BM_ShownWidgetsOnTheLevelGrid(benchmark::State& state) {
    LevelGrid grid;
    for (auto _ : state) benchmark::DoNotOptimize(grid.Widgets().ShownWidgets());
    state.counters["widgets"] = static_cast<double>(grid.Widgets().ShownWidgets().size());
}
BENCHMARK(BM_ShownWidgetsOnTheLevelGrid)->Unit(benchmark::kMicrosecond);

void BM_FocusOnTheLevelGrid(benchmark::State& state) {
    LevelGrid grid;
    for (auto _ : state) benchmark::DoNotOptimize(grid.Widgets().Focus());
    state.counters["focusable"] = static_cast<double>(grid.Widgets().FocusOrder().size());
}
BENCHMARK(BM_FocusOnTheLevelGrid)->Unit(benchmark::kMicrosecond);

}  // namespace
