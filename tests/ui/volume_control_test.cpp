// The settings' volume levels: stored in percent, heard at once, stepped within 0 to 100 %.
#include "ui/volume_control.h"

#include <gtest/gtest.h>

#include "platform/engine/widgets.h"
#include "support/game_fixture.h"

namespace {

// Does not launch in SetUp, so a test can store levels first and see them taken up at the start.
class VolumeControlTest : public GameFixture {};

TEST_F(VolumeControlTest, TheStoredLevelsAreHeardFromTheStartAndTheButtonsStepThem) {
    settings->SetInt(VolumeControl::kMusicKey, 40);
    settings->SetInt(VolumeControl::kSoundKey, 250);  // out of range, as another program might store it
    Launch();
    EXPECT_FLOAT_EQ(audio().GroupVolume(AudioGroup::Music), 0.4f);
    EXPECT_FLOAT_EQ(audio().GroupVolume(AudioGroup::Sound), 1.0f);
    EXPECT_EQ(gui().mainLoop->group, AudioGroup::Music);
    EXPECT_EQ(gui().winAudio->group, AudioGroup::Music) << "the jingles follow the music, as their switch";
    EXPECT_EQ(gui().WONPanel->Get<AudioSource>()->group, AudioGroup::Sound);

    // The volume buttons and labels belong to the settings panel, so it is opened, and a frame
    // run, before they are used.
    gui().OnSettingsPanelClicked();
    Frames(1);
    WidgetSystem& widgets = engine->Widgets();
    EXPECT_EQ(widgets.FindLabel("MusicToggleVolumeLabel")->text, "40 %");
    // The cases run in order, each from the level the one before left: music goes 40, 50, 40.
    // Sound starts from the stored 250 held to 100, so one step down gives 90; stepping from 250
    // itself would not.
    struct Case {
        const char* button;
        AudioGroup group;
        const char* key;
        int stored;
    } cases[] = {
        {"MusicToggleVolumeUp", AudioGroup::Music, VolumeControl::kMusicKey, 50},
        {"MusicToggleVolumeDown", AudioGroup::Music, VolumeControl::kMusicKey, 40},
        {"AudioToggleVolumeDown", AudioGroup::Sound, VolumeControl::kSoundKey, 90},
        {"AudioToggleVolumeUp", AudioGroup::Sound, VolumeControl::kSoundKey, 100},
        {"AudioToggleVolumeUp", AudioGroup::Sound, VolumeControl::kSoundKey, 100},  // no further than full
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Click(c.button);
        EXPECT_EQ(settings->GetInt(c.key, -1), c.stored);
        // The heard volume is the stored percentage over 100, so 90 is heard as 0.9.
        EXPECT_FLOAT_EQ(audio().GroupVolume(c.group), static_cast<float>(c.stored) / 100);
    }
    // From 40, four clicks of 10 reach 0 and the other eight push against the lower limit.
    for (int i = 0; i < 12; ++i) Click("MusicToggleVolumeDown");
    EXPECT_EQ(settings->GetInt(VolumeControl::kMusicKey, -1), 0) << "no further than silence";
    EXPECT_EQ(widgets.FindLabel("MusicToggleVolumeLabel")->text, "0 %");
    EXPECT_FLOAT_EQ(widgets.Find<ProgressBar>("MusicToggleVolumeBar")->value, 0);
    // Volume and switch are separate settings: silence by volume must not turn the music switch
    // off.
    EXPECT_TRUE(gui().MusicToggle->Get<Toggle>()->Value()) << "the switch stays as it was";
}

}  // namespace
