#include "platform/sdl/mixer_audio.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/base/log.h"
#include "platform/sdl/sound_mixer.h"

namespace {

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

/// ALSA prints its own lines on standard error while SDL tries its devices (eight of them when
/// there is no sound card), beside the one-line notice the game gives of the outcome; they are
/// turned off here. SDL opens this same library, so the handler set here is the one it meets,
/// and the library is never let go, so the handler stays for the whole run.
void MuteAlsaMessages() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = SDL_LoadObject("libasound.so.2");
    if (!alsa) return;  // without ALSA nothing of it can print
    auto setHandler = reinterpret_cast<int (*)(Handler)>(SDL_LoadFunction(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(IgnoreAlsaMessage);
}

constexpr int kRate = 22050;  // the rate the game's sounds are made at; SDL converts for the card
constexpr int kBufferSamples = 512;

}  // namespace

/// The card: while it opens (or when it failed) a silent stand-in answers; once open, SDL's audio
/// thread asks the mixer for every buffer.
class SoundCard {
public:
    SoundCard() : mixer_(kRate) {
        opener_ = std::thread([this] {
            // The only SDL calls of this thread; the game thread waits with its own subsystem
            // changes until SettleMixerAudio has seen this finish.
            MuteAlsaMessages();
            subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            if (subsystem_) {
                SDL_AudioSpec want{};
                want.freq = kRate;
                want.format = AUDIO_S16SYS;
                want.channels = 1;
                want.samples = kBufferSamples;
                want.callback = &SoundCard::Fill;
                want.userdata = this;
                device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
            }
            if (device_ == 0)
                error_ = SDL_GetError();
            else
                SDL_PauseAudioDevice(device_, 0);
            finished_.store(true, std::memory_order_release);
        });
    }

    ~SoundCard() {
        if (opener_.joinable()) opener_.join();
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Settle(bool wait) {
        if (settled_) return true;
        if (!wait && !finished_.load(std::memory_order_acquire)) return false;
        opener_.join();
        settled_ = true;
        if (device_ == 0) {
            Log::Warning("no sound: " + error_ + "; the game plays silently");
            return true;
        }
        // What was asked to loop while the card opened starts now; one-shots have had their moment.
        std::vector<AudioSource*> loops(waiting_.begin(), waiting_.end());
        waiting_.clear();
        for (AudioSource* source : loops) {
            quiet_.Forget(*source);
            Play(*source);
        }
        return true;
    }

    bool Playing() const { return settled_ && device_ != 0; }

    void Play(AudioSource& source) {
        if (!Playing()) {
            quiet_.Play(source);
            if (source.loop)
                waiting_.insert(&source);
            else
                waiting_.erase(&source);
            return;
        }
        mixer_.Play(&source, source.clip, source.loop, source.volume, source.group);
    }

    void Stop(AudioSource& source) {
        waiting_.erase(&source);
        quiet_.Stop(source);
        mixer_.Stop(&source);
    }

    bool IsPlaying(const AudioSource& source) const {
        if (!Playing()) return quiet_.IsPlaying(source);
        return mixer_.IsPlaying(&source);
    }

    void SetGroupVolume(AudioGroup group, float level) {
        quiet_.SetGroupVolume(group, level);
        mixer_.SetGroupVolume(group, level);
    }
    float GroupVolume(AudioGroup group) const { return quiet_.GroupVolume(group); }

    void Forget(AudioSource& source) {
        waiting_.erase(&source);
        quiet_.Forget(source);
        mixer_.Stop(&source);
    }

private:
    static void SDLCALL Fill(void* self, Uint8* stream, int bytes) {
        static_cast<SoundCard*>(self)->mixer_.Mix(reinterpret_cast<std::int16_t*>(stream),
                                                  bytes / static_cast<int>(sizeof(std::int16_t)), 1);
    }

    // Written by the opener thread before `finished_`, read by the game thread after it.
    std::thread opener_;
    std::atomic<bool> finished_{false};
    bool subsystem_ = false;
    SDL_AudioDeviceID device_ = 0;
    std::string error_;

    bool settled_ = false;
    SilentAudio quiet_;
    std::unordered_set<AudioSource*> waiting_;  // loops asked for before the card opened
    SoundMixer mixer_;
};

namespace {

/// The engine's side of the card.
class MixerDevice final : public AudioDevice {
public:
    explicit MixerDevice(std::shared_ptr<SoundCard> card) : card_(std::move(card)) {}
    void Play(AudioSource& source) override { card_->Play(source); }
    void Stop(AudioSource& source) override { card_->Stop(source); }
    bool IsPlaying(const AudioSource& source) const override { return card_->IsPlaying(source); }
    void Forget(AudioSource& source) override { card_->Forget(source); }
    void SetGroupVolume(AudioGroup group, float level) override { card_->SetGroupVolume(group, level); }
    float GroupVolume(AudioGroup group) const override { return card_->GroupVolume(group); }

private:
    std::shared_ptr<SoundCard> card_;
};

}  // namespace

MixerAudio StartMixerAudio() {
    MixerAudio audio;
    audio.card = std::make_shared<SoundCard>();
    audio.device = std::make_unique<MixerDevice>(audio.card);
    return audio;
}

bool SettleMixerAudio(SoundCard& card, bool wait) {
    return card.Settle(wait);
}
