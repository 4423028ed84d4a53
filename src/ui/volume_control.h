// The volume levels of the settings screen: sounds and music from 0 to 100 %, beside the two
// switches, which still mute.
#pragma once

#include <string>

#include "platform/engine/audio.h"
#include "platform/engine/engine.h"

class Label;
class ProgressBar;

/// One level, stored in percent under its key and heard at once: its bar and its "70 %" follow it,
/// and its two buttons step it by kStep.
class VolumeControl : public Behaviour {
public:
    static constexpr const char* kSoundKey = "tq_sound_volume";
    static constexpr const char* kMusicKey = "tq_music_volume";
    static constexpr int kStep = 10;

    AudioGroup group = AudioGroup::Sound;
    Label* label = nullptr;
    ProgressBar* bar = nullptr;

    /// The group's key in the settings.
    static const char* KeyOf(AudioGroup group);
    /// The stored level of the group in percent, 0 to 100 (100 when none is stored).
    static int Stored(AudioGroup group);
    /// Gives the device both stored levels; at start, before anything plays.
    static void ApplyStored(Engine& engine);

    /// Raises (+1) or lowers (-1) the level by one step, stores it and lets it be heard.
    void Step(int direction);
    void OnEnabled() override;

private:
    void Show(int percent);
};
