// Sound: sources that play a sound from the beginning and stop it.
#pragma once

#include <memory>

#include "platform/engine.h"

/// Where sources play: the sound card in a window, nowhere (but recorded) headless.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
};

std::unique_ptr<AudioDevice> MakeSilentAudio();
