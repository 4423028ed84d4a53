// The sound card through SDL's own audio: the game's mixer fills its buffers, so no codec library
// is loaded for sounds the game makes itself. The card opens in the background, so the window
// shows without waiting for the sound system.
#pragma once

#include <memory>

#include "platform/engine/audio.h"

class SoundCard;

/// The engine's sound device and the card behind it, shared with the window that settles it.
struct MixerAudio {
    std::unique_ptr<AudioDevice> device;
    std::shared_ptr<SoundCard> card;
};

/// Starts opening the sound card on a thread of its own. Until it is open the device answers as
/// the silent one does and keeps the looping sounds asked for, to start them once the card plays.
MixerAudio StartMixerAudio();

/// On the game thread, once a frame: when the opening has finished (or, with `wait`, once it has),
/// takes its result (a warning when there is no sound) and starts the waiting loops. True once
/// settled. Until then nothing else may start or stop an SDL subsystem.
bool SettleMixerAudio(SoundCard& card, bool wait = false);
