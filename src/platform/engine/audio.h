// Sound: clips, the sources that play them from the beginning and stop them, and the device
// they play on (the sound card in a window; a silent, recording one headless).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/engine.h"

/// A sound in memory: signed 16-bit mono samples.
struct SoundClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<std::int16_t> samples;
    /// Length in seconds; 0 for an empty clip or a rate below 1.
    double Seconds() const;
};

/// Which of the player's two volume levels a source follows.
enum class AudioGroup : std::uint8_t { Sound, Music };

/// Plays a clip on its object; the sound stops when the object becomes inactive or goes away.
class AudioSource : public Component {
public:
    ~AudioSource() override;

    std::shared_ptr<const SoundClip> clip;
    bool loop = false;
    float volume = 1;  ///< 0..1, times its group's level
    AudioGroup group = AudioGroup::Sound;

    /// Plays the clip from its beginning, also when it is already playing. Does nothing (with a
    /// warning) without a clip or while the object is inactive.
    void Play();
    void Stop();
    bool IsPlaying() const;

protected:
    void ActiveChanged(bool active) override;
};

/// Where sources play. A device keeps its own per-source state (a channel, an end time) and drops
/// it in Forget.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    /// Starts the source's clip from the beginning (source.clip is set; loop and volume are read
    /// now), replacing what that source was playing.
    virtual void Play(AudioSource& source) = 0;
    virtual void Stop(AudioSource& source) = 0;
    virtual bool IsPlaying(const AudioSource& source) const = 0;
    /// The source's object became inactive or the source goes away: stop it and drop its state.
    /// Called also for sources the device never played.
    virtual void Forget(AudioSource& source) = 0;
    /// The level, 0..1, that every source of the group plays at, those playing now too.
    virtual void SetGroupVolume(AudioGroup group, float level) = 0;
    virtual float GroupVolume(AudioGroup group) const = 0;
};

/// The two groups' levels, as a device keeps them.
class GroupVolumes {
public:
    void Set(AudioGroup group, float level);
    float Get(AudioGroup group) const { return levels_[static_cast<std::size_t>(group)]; }

private:
    float levels_[2] = {1, 1};
};

/// One play or stop asked of the silent device.
struct AudioCall {
    std::string source;  ///< the source's object name
    std::string clip;    ///< the clip's name, empty without a clip
    bool play = false;   ///< true for Play, false for Stop
    friend bool operator==(const AudioCall&, const AudioCall&) = default;
};

/// The headless device: plays nothing, records every call and keeps track of what would be
/// playing. A looping source plays until stopped; a one-shot for its clip's length in the
/// engine's unscaled time.
class SilentAudio : public AudioDevice {
public:
    void Play(AudioSource& source) override;
    void Stop(AudioSource& source) override;
    bool IsPlaying(const AudioSource& source) const override;
    void Forget(AudioSource& source) override;
    void SetGroupVolume(AudioGroup group, float level) override { volumes_.Set(group, level); }
    float GroupVolume(AudioGroup group) const override { return volumes_.Get(group); }

    /// The calls so far, oldest first; only the latest kMaxCalls are kept.
    const std::vector<AudioCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    static constexpr std::size_t kMaxCalls = 4096;

private:
    void Record(const AudioSource& source, bool play);
    struct Playing {
        bool loop = false;
        double endsAt = 0;  // unscaled time; one-shots only
    };
    std::unordered_map<const AudioSource*, Playing> playing_;
    std::vector<AudioCall> calls_;
    GroupVolumes volumes_;
};

/// The device of a headless engine.
std::unique_ptr<AudioDevice> MakeSilentAudio();
