/*
 * Supplies the silent device, a bare AudioDevice with no behaviour added.
 */
#include "platform/audio.h"

std::unique_ptr<AudioDevice> MakeSilentAudio() { return std::make_unique<AudioDevice>(); }
