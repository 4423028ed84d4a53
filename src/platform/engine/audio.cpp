/*
 * Passes each source's play and stop requests to the engine's audio device, once Play has found a
 * clip and an active object. The silent device makes no sound. It logs the requests and keeps, for
 * each source, whether it loops and when its clip would end, which IsPlaying compares with
 * unscaled time. Its entries are keyed by the source's address, so the source's destructor has to
 * call Forget.
 */
#include "platform/engine/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"

// --- Clips and sources ---------------------------------------------------------------------------

double SoundClip::Seconds() const {
    if (sampleRate < 1) return 0;
    return static_cast<double>(samples.size()) / sampleRate;
}

AudioSource::~AudioSource() {
    GetEngine().Audio().Forget(*this);
}

void AudioSource::Play() {
    if (!clip) {
        Log::Warning("audio source " + Object().Name() + " has no clip to play");
        return;
    }
    if (!Object().ActiveInHierarchy() || Object().Destroyed()) {
        Log::Warning("audio source " + Object().Name() + " cannot play while its object is inactive");
        return;
    }
    GetEngine().Audio().Play(*this);
}

void AudioSource::Stop() {
    GetEngine().Audio().Stop(*this);
}

bool AudioSource::IsPlaying() const {
    return GetEngine().Audio().IsPlaying(*this);
}

void AudioSource::ActiveChanged(bool active) {
    if (!active) GetEngine().Audio().Forget(*this);
}

void GroupVolumes::Set(AudioGroup group, float level) {
    // NaN would pass straight through clamp, so a level that is not finite becomes 1, minus
    // infinity included.
    levels_[static_cast<std::size_t>(group)] = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 1.0f;
}

// --- The silent device ---------------------------------------------------------------------------

void SilentAudio::Record(const AudioSource& source, bool play) {
    // Keeps a long headless run from growing: the oldest half goes when the record is full.
    if (calls_.size() >= kMaxCalls) calls_.erase(calls_.begin(), calls_.begin() + kMaxCalls / 2);
    calls_.push_back({source.Object().Name(), source.clip ? source.clip->name : std::string(), play});
}

void SilentAudio::Play(AudioSource& source) {
    Record(source, true);
    const double now = source.GetEngine().Time().unscaledTime;
    const double length = source.clip ? source.clip->Seconds() : 0;
    // Overwrites an earlier entry, so a replay counts from now: 22050 samples at 44100 Hz started
    // at 10.0 end at 10.5, and IsPlaying is already false at exactly 10.5.
    playing_[&source] = {source.loop, now + length};
}

void SilentAudio::Stop(AudioSource& source) {
    Record(source, false);
    playing_.erase(&source);
}

bool SilentAudio::IsPlaying(const AudioSource& source) const {
    auto it = playing_.find(&source);
    if (it == playing_.end()) return false;
    if (it->second.loop) return true;
    return source.GetEngine().Time().unscaledTime < it->second.endsAt;
}

void SilentAudio::Forget(AudioSource& source) {
    playing_.erase(&source);
}

std::unique_ptr<AudioDevice> MakeSilentAudio() {
    return std::make_unique<SilentAudio>();
}
