/*
 * Sums the clips of the playing sources into one mono line and writes it to each output channel.
 * Play, Stop and SetGroupVolume change the voices and levels under the mutex that Mix holds while
 * summing, so a change is heard from the next buffer on. A voice keeps its position between calls
 * of Mix, which carries on where the last buffer ended.
 */
#include "platform/sdl/sound_mixer.h"

#include <algorithm>
#include <cmath>

// Play divides by the rate, so it is kept at 1 or more.
SoundMixer::SoundMixer(int rate) : rate_(std::max(1, rate)) {}

void SoundMixer::Play(const void* source, std::shared_ptr<const SoundClip> clip, bool loop, float volume,
                      AudioGroup group) {
    // A clip that cannot be played silences its source. It also keeps empty clips out of Mix,
    // whose wrap divides by the clip's length.
    if (!clip || clip->samples.empty() || clip->sampleRate < 1) {
        Stop(source);
        return;
    }
    Voice voice;
    voice.source = source;
    // A 22050 Hz clip mixed at 44100 Hz steps by 0.5, so each of its samples is used twice.
    voice.step = static_cast<double>(clip->sampleRate) / rate_;
    voice.clip = std::move(clip);
    voice.loop = loop;
    voice.volume = std::clamp(volume, 0.0f, 1.0f);
    voice.group = group;
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.source == source) {
            v = std::move(voice);
            return;
        }
    voices_.push_back(std::move(voice));
}

void SoundMixer::SetGroupVolume(AudioGroup group, float level) {
    std::lock_guard lock(mutex_);
    groups_.Set(group, level);
}

void SoundMixer::Stop(const void* source) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [source](const Voice& v) { return v.source == source; });
}

bool SoundMixer::IsPlaying(const void* source) const {
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(), [source](const Voice& v) { return v.source == source; });
}

void SoundMixer::Mix(std::int16_t* out, int frames, int channels) {
    if (frames <= 0 || channels <= 0) return;
    const auto count = static_cast<std::size_t>(frames);
    {
        std::lock_guard lock(mutex_);
        sum_.assign(count, 0);
        for (Voice& v : voices_) {
            const std::vector<std::int16_t>& samples = v.clip->samples;
            const auto length = static_cast<double>(samples.size());
            // Fixed point with 256 as full level: volume 0.5 in a group at 0.5 gives 64, which
            // turns a sample of 1000 into 250.
            const auto gain = static_cast<std::int32_t>(std::lround(v.volume * groups_.Get(v.group) * 256));
            for (std::size_t i = 0; i < count; ++i) {
                if (v.position >= length) {
                    if (!v.loop) break;
                    // The remainder keeps the fraction: position 100.5 in a clip of 100 samples
                    // goes on at 0.5.
                    v.position = std::fmod(v.position, length);  // straight round to the start: no gap
                }
                sum_[i] += samples[static_cast<std::size_t>(v.position)] * gain / 256;
                v.position += v.step;
            }
        }
        // Dropping finished one-shots here is what makes IsPlaying turn false for them.
        std::erase_if(voices_, [](const Voice& v) {
            return !v.loop && v.position >= static_cast<double>(v.clip->samples.size());
        });
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Two voices at 30000 sum to 60000, which is held at 32767 instead of wrapping round to a
        // negative sample.
        const auto s = static_cast<std::int16_t>(std::clamp<std::int32_t>(sum_[i], -32768, 32767));
        for (int c = 0; c < channels; ++c) out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = s;
    }
}
