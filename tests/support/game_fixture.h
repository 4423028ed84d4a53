// A real run of the game for tests: the real scenes and loop on a store in memory, with the two
// online services replaced by their doubles.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "content/scenes.h"
#include "core/game_master.h"
#include "doubles/recording_ads.h"
#include "doubles/scripted_games.h"
#include "platform/base/log.h"
#include "platform/engine/audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"
#include "platform/store/settings.h"
#include "ui/gui_manager.h"

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        UseSettings(settings.get());
        UseGames(&games);
        UseAds(&ads);
        engine = std::make_unique<Engine>();
        engine->AddInputPump([this] {
            games.Pump();
            ads.Pump();
        });
        RegisterScenes(*engine);
    }

    void TearDown() override {
        engine.reset();
        UseAds(nullptr);
        UseGames(nullptr);
        UseSettings(nullptr);
    }

    /// Builds the start-up scene and runs the first frame, as a launch does.
    void Launch() {
        engine->Launch();
        engine->RunFrame();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine->RunFrame();
    }
    /// Clicks the shown widget of that name, as a player's tap does, and runs the frame that takes it.
    void Click(std::string_view name) {
        ASSERT_TRUE(engine->Widgets().QueueClick(name)) << name << " is not shown";
        engine->RunFrame();
    }

    GameMaster& hub() { return *GameMaster::Instance(); }
    GUIManager& gui() { return *GUIManager::Instance(); }
    SilentAudio& audio() { return dynamic_cast<SilentAudio&>(engine->Audio()); }

    std::unique_ptr<SettingsStore> settings = MakeMemorySettings();
    ScriptedGames games;
    RecordingAds ads;
    Log::Capture log;
    std::unique_ptr<Engine> engine;
};
