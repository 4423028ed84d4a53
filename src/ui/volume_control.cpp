/*
 * Keeps a volume level as a whole percentage in the settings and passes it to the audio device as
 * a fraction. Step and OnEnabled both read the stored level, so the label and bar follow the
 * settings.
 */
#include "ui/volume_control.h"

#include <algorithm>

#include "platform/engine/widgets.h"
#include "platform/store/settings.h"

const char* VolumeControl::KeyOf(AudioGroup group) {
    return group == AudioGroup::Music ? kMusicKey : kSoundKey;
}

int VolumeControl::Stored(AudioGroup group) {
    return std::clamp(Settings().GetInt(KeyOf(group), 100), 0, 100);
}

void VolumeControl::ApplyStored(Engine& engine) {
    for (AudioGroup group : {AudioGroup::Sound, AudioGroup::Music})
        engine.Audio().SetGroupVolume(group, static_cast<float>(Stored(group)) / 100);
}

void VolumeControl::Step(int direction) {
    // Rounding differs by direction: 75 goes up to (7 + 1) * 10 = 80 and down to (84 / 10 - 1) *
    // 10 = 70, while 70 goes down to 60. The clamp holds the ends at 0 and 100.
    const int now = Stored(group);
    // A level off the steps (stored by hand) goes to the next step its way.
    const int next = std::clamp(
        direction > 0 ? (now / kStep + 1) * kStep : ((now + kStep - 1) / kStep - 1) * kStep, 0, 100);
    if (next != now) Settings().SetInt(KeyOf(group), next);
    GetEngine().Audio().SetGroupVolume(group, static_cast<float>(next) / 100);
    Show(next);
}

void VolumeControl::OnEnabled() {
    Show(Stored(group));
}

void VolumeControl::Show(int percent) {
    if (label) label->text = std::to_string(percent) + " %";
    if (bar) bar->value = static_cast<float>(percent) / 100;
}
