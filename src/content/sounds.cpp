#include "content/sounds.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace {

constexpr int kRate = 22050;
constexpr double kTau = 6.283185307179586;

struct Note {
    double midi;  // 0 = rest
    double beats;
};

double Frequency(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

/// A melody of soft square-ish notes with a short attack and release.
std::shared_ptr<const SoundClip> Melody(std::string name, std::initializer_list<Note> notes, double bpm,
                                        double volume) {
    auto clip = std::make_shared<SoundClip>();
    clip->name = std::move(name);
    clip->sampleRate = kRate;
    const double beat = 60.0 / bpm;
    for (const Note& n : notes) {
        int count = static_cast<int>(n.beats * beat * kRate);
        double f = n.midi > 0 ? Frequency(n.midi) : 0;
        for (int i = 0; i < count; ++i) {
            double t = static_cast<double>(i) / kRate;
            double env = std::min(1.0, t / 0.01) * std::min(1.0, (count - i) / (0.03 * kRate));
            double s = f > 0 ? (std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2 * f * t)) / 1.3 : 0;
            clip->samples.push_back(static_cast<std::int16_t>(s * env * volume * 32767));
        }
    }
    return clip;
}

/// A noise burst falling in pitch: the rocket bursting.
std::shared_ptr<const SoundClip> Noise(std::string name, double seconds, double volume) {
    auto clip = std::make_shared<SoundClip>();
    clip->name = std::move(name);
    clip->sampleRate = kRate;
    std::uint32_t state = 0x2545F491u;
    double low = 0;
    int count = static_cast<int>(seconds * kRate);
    for (int i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        double white = (state / 4294967295.0) * 2 - 1;
        double k = 0.35 * (1.0 - static_cast<double>(i) / count) + 0.02;
        low += (white - low) * k;
        double env = std::exp(-4.0 * i / count);
        clip->samples.push_back(static_cast<std::int16_t>(low * env * volume * 32767));
    }
    return clip;
}

}  // namespace

namespace Sounds {

std::shared_ptr<const SoundClip> MenuLoop() {
    static auto clip = Melody("menu loop",
                              {{60, 1}, {64, 1}, {67, 1}, {72, 1}, {67, 1}, {64, 1}, {62, 2},
                               {59, 1}, {62, 1}, {65, 1}, {71, 1}, {67, 2}, {0, 2}},
                              112, 0.25);
    return clip;
}

std::shared_ptr<const SoundClip> InFlightLoop() {
    static auto clip = Melody("in-flight loop",
                              {{57, 0.5}, {64, 0.5}, {69, 0.5}, {64, 0.5}, {57, 0.5}, {65, 0.5}, {69, 0.5},
                               {65, 0.5}, {55, 0.5}, {62, 0.5}, {67, 0.5}, {62, 0.5}, {55, 0.5}, {64, 0.5},
                               {67, 0.5}, {64, 0.5}},
                              140, 0.22);
    return clip;
}

std::shared_ptr<const SoundClip> WinJingle() {
    static auto clip = Melody("win jingle", {{72, 0.5}, {76, 0.5}, {79, 0.5}, {84, 1.5}}, 150, 0.3);
    return clip;
}

std::shared_ptr<const SoundClip> LossJingle() {
    static auto clip = Melody("loss jingle", {{67, 0.5}, {63, 0.5}, {60, 1.5}}, 120, 0.3);
    return clip;
}

std::shared_ptr<const SoundClip> Explosion() {
    static auto clip = Noise("explosion", 0.9, 0.8);
    return clip;
}

std::shared_ptr<const SoundClip> WinPanelChime() {
    static auto clip = Melody("win panel chime", {{84, 0.25}, {88, 0.25}, {91, 0.5}}, 180, 0.25);
    return clip;
}

std::shared_ptr<const SoundClip> MarathonPanelChime() {
    static auto clip = Melody("marathon panel chime", {{79, 0.25}, {76, 0.25}, {84, 0.75}}, 160, 0.25);
    return clip;
}

std::shared_ptr<const SoundClip> FocusTick() {
    static auto clip = [] {
        // 40 ms of a high sine that dies away fast, over a faint click of its own first cycle.
        auto tick = std::make_shared<SoundClip>();
        tick->name = "focus tick";
        tick->sampleRate = kRate;
        const int count = kRate / 25;
        for (int i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.009);
            const double s = std::sin(kTau * 1850 * t) + 0.35 * std::sin(kTau * 3700 * t);
            tick->samples.push_back(static_cast<std::int16_t>(s / 1.35 * env * 0.18 * 32767));
        }
        return std::shared_ptr<const SoundClip>(tick);
    }();
    return clip;
}

}  // namespace Sounds
