// The window's sound mixing, free of SDL: the playing sources' clips summed into the sound card's
// buffer, loops wrapping round without a gap.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/engine/audio.h"

/// Mixes clips into signed 16-bit samples at one rate. The game thread plays and stops sources; the
/// sound card's thread asks for samples. Each source plays one clip at a time; a clip of another
/// rate is stepped through at its own speed.
class SoundMixer {
public:
    explicit SoundMixer(int rate);

    /// Starts the clip from its beginning for the source, replacing what the source played; it
    /// plays at volume times its group's level.
    void Play(const void* source, std::shared_ptr<const SoundClip> clip, bool loop, float volume,
              AudioGroup group = AudioGroup::Sound);
    /// The level of a group, 0..1, heard at once on what plays.
    void SetGroupVolume(AudioGroup group, float level);
    void Stop(const void* source);
    /// Whether the source still plays: a loop until stopped, a one-shot until its clip has run out.
    bool IsPlaying(const void* source) const;
    /// Fills `frames` frames of `channels` interleaved samples with the sum of what plays.
    void Mix(std::int16_t* out, int frames, int channels);

    int Rate() const { return rate_; }

private:
    struct Voice {
        const void* source = nullptr;
        std::shared_ptr<const SoundClip> clip;
        double position = 0;  // in the clip's samples
        double step = 1;      // clip samples per mixed sample
        bool loop = false;
        float volume = 1;
        AudioGroup group = AudioGroup::Sound;
    };

    int rate_;
    mutable std::mutex mutex_;  // the sound card's thread mixes while the game thread plays and stops
    std::vector<Voice> voices_;
    GroupVolumes groups_;
    std::vector<std::int32_t> sum_;  // the card's thread's scratch buffer
};
