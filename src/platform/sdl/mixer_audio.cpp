#include "platform/sdl/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/log.h"

namespace {

/// SDL_mixer, loaded when a window opens its sound card rather than when the game starts: it brings
/// its codecs' libraries along (a few megabytes resident), which a headless run has no use for.
struct MixerLibrary {
    decltype(&Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&Mix_Playing) Playing = nullptr;
    decltype(&Mix_Volume) Volume = nullptr;
    decltype(&Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&Mix_QuickLoad_RAW) QuickLoad_RAW = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;

    /// Loads the library and every function the card uses; the reason when it cannot.
    std::string Load() {
        void* handle = SDL_LoadObject("libSDL2_mixer-2.0.so.0");
        if (!handle) return SDL_GetError();
        std::string missing;
        auto find = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(SDL_LoadFunction(handle, name));
            if (!function) missing = name;
        };
        find(OpenAudio, "Mix_OpenAudio");
        find(CloseAudio, "Mix_CloseAudio");
        find(QuerySpec, "Mix_QuerySpec");
        find(AllocateChannels, "Mix_AllocateChannels");
        find(HaltChannel, "Mix_HaltChannel");
        find(Playing, "Mix_Playing");
        find(Volume, "Mix_Volume");
        find(PlayChannel, "Mix_PlayChannel");
        find(QuickLoad_RAW, "Mix_QuickLoad_RAW");
        find(FreeChunk, "Mix_FreeChunk");
        if (!missing.empty()) return "SDL_mixer lacks " + missing;
        return {};
    }
};

MixerLibrary gMixer;  // filled once, by the card's opening thread, before any other use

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

constexpr int kRate = 22050;  // the rate the game's sounds are made at
constexpr int kBufferSamples = 512;
constexpr int kFirstChannels = 16;

/// A clip converted to the device's format, kept as long as the card lives.
struct Chunk {
    std::shared_ptr<const SoundClip> clip;  // holds the clip, so its address names it while cached
    std::vector<Uint8> bytes;
    Mix_Chunk* chunk = nullptr;
};

}  // namespace

/// The card: while it opens (or when it failed) a silent stand-in answers; once open, each source
/// gets a mixer channel of its own.
class SoundCard {
public:
    SoundCard() {
        opener_ = std::thread([this] {
            // The only SDL calls of this thread; the game thread waits with its own subsystem
            // changes until SettleMixerAudio has seen this finish.
            MuteAlsaMessages();
            subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            if (!subsystem_)
                error_ = SDL_GetError();
            else if (std::string reason = gMixer.Load(); !reason.empty())
                error_ = reason;
            else if (gMixer.OpenAudio(kRate, AUDIO_S16SYS, 2, kBufferSamples) < 0)
                error_ = SDL_GetError();
            else
                opened_ = true;
            finished_.store(true, std::memory_order_release);
        });
    }

    ~SoundCard() {
        if (opener_.joinable()) opener_.join();
        if (opened_) {
            gMixer.HaltChannel(-1);
            for (auto& [clip, chunk] : chunks_) gMixer.FreeChunk(chunk.chunk);
            gMixer.CloseAudio();
        }
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Settle(bool wait) {
        if (settled_) return true;
        if (!wait && !finished_.load(std::memory_order_acquire)) return false;
        opener_.join();
        settled_ = true;
        if (!opened_) {
            Log::Warning("no sound: " + error_ + "; the game plays silently");
            return true;
        }
        int speakers = 0;
        gMixer.QuerySpec(&rate_, &format_, &speakers);
        speakers_ = speakers;
        gMixer.AllocateChannels(kFirstChannels);
        for (int c = kFirstChannels - 1; c >= 0; --c) free_.push_back(c);
        // What was asked to loop while the card opened starts now; one-shots have had their moment.
        std::vector<AudioSource*> loops(waiting_.begin(), waiting_.end());
        waiting_.clear();
        for (AudioSource* source : loops) {
            quiet_.Forget(*source);
            Play(*source);
        }
        return true;
    }

    bool Playing() const { return settled_ && opened_; }

    void Play(AudioSource& source) {
        if (!Playing()) {
            quiet_.Play(source);
            if (source.loop)
                waiting_.insert(&source);
            else
                waiting_.erase(&source);
            return;
        }
        Mix_Chunk* chunk = ChunkOf(source.clip);
        if (!chunk) return;
        const int channel = ChannelOf(source);
        gMixer.Volume(channel,
                   static_cast<int>(std::lround(std::clamp(source.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
        if (gMixer.PlayChannel(channel, chunk, source.loop ? -1 : 0) < 0)
            Log::Warning("cannot play " + source.clip->name + ": " + SDL_GetError());
    }

    void Stop(AudioSource& source) {
        waiting_.erase(&source);
        quiet_.Stop(source);
        if (auto it = channels_.find(&source); it != channels_.end()) gMixer.HaltChannel(it->second);
    }

    bool IsPlaying(const AudioSource& source) const {
        if (!Playing()) return quiet_.IsPlaying(source);
        auto it = channels_.find(&source);
        return it != channels_.end() && gMixer.Playing(it->second) != 0;
    }

    void Forget(AudioSource& source) {
        waiting_.erase(&source);
        quiet_.Forget(source);
        auto it = channels_.find(&source);
        if (it == channels_.end()) return;
        gMixer.HaltChannel(it->second);
        free_.push_back(it->second);
        channels_.erase(it);
    }

private:
    int ChannelOf(const AudioSource& source) {
        if (auto it = channels_.find(&source); it != channels_.end()) return it->second;
        if (free_.empty()) {
            const int had = gMixer.AllocateChannels(-1);
            gMixer.AllocateChannels(had * 2);
            for (int c = had * 2 - 1; c >= had; --c) free_.push_back(c);
        }
        const int channel = free_.back();
        free_.pop_back();
        channels_.emplace(&source, channel);
        return channel;
    }

    Mix_Chunk* ChunkOf(const std::shared_ptr<const SoundClip>& clip) {
        if (!clip || clip->samples.empty() || clip->sampleRate < 1) return nullptr;
        if (auto it = chunks_.find(clip.get()); it != chunks_.end()) return it->second.chunk;
        Chunk made;
        made.clip = clip;
        const int length = static_cast<int>(clip->samples.size() * sizeof(std::int16_t));
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip->sampleRate, format_, static_cast<Uint8>(speakers_),
                              rate_) < 0) {
            Log::Warning("cannot convert " + clip->name + " for the sound card: " + SDL_GetError());
            return nullptr;
        }
        cvt.len = length;
        made.bytes.resize(static_cast<std::size_t>(length) *
                          static_cast<std::size_t>(std::max(1, cvt.len_mult)));
        std::memcpy(made.bytes.data(), clip->samples.data(), static_cast<std::size_t>(length));
        if (cvt.needed) {
            cvt.buf = made.bytes.data();
            if (SDL_ConvertAudio(&cvt) < 0) {
                Log::Warning("cannot convert " + clip->name + " for the sound card: " + SDL_GetError());
                return nullptr;
            }
            made.bytes.resize(static_cast<std::size_t>(cvt.len_cvt));
        }
        made.chunk = gMixer.QuickLoad_RAW(made.bytes.data(), static_cast<Uint32>(made.bytes.size()));
        if (!made.chunk) return nullptr;
        Mix_Chunk* chunk = made.chunk;
        chunks_.emplace(clip.get(), std::move(made));
        return chunk;
    }

    // Written by the opener thread before `finished_`, read by the game thread after it.
    std::thread opener_;
    std::atomic<bool> finished_{false};
    bool subsystem_ = false;
    bool opened_ = false;
    std::string error_;

    bool settled_ = false;
    SilentAudio quiet_;
    std::unordered_set<AudioSource*> waiting_;  // loops asked for before the card opened
    int rate_ = kRate;
    Uint16 format_ = AUDIO_S16SYS;
    int speakers_ = 2;
    std::unordered_map<const SoundClip*, Chunk> chunks_;
    std::unordered_map<const AudioSource*, int> channels_;
    std::vector<int> free_;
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
