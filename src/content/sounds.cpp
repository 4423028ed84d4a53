/*
 * Computes the game's sounds as 16-bit samples, so no audio files are read here. Voice, Noise and
 * Strike work in doubles around -1 to 1, and Clip turns their output into the stored form;
 * FocusTick fills its clip directly. Each function in Sounds builds its sound in a static on the
 * first call and hands out the same shared clip afterwards, so the first call carries the cost of
 * making it.
 */
#include "content/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kTau = 6.283185307179586;

struct Note {
    double midi;  // 0 = rest
    double beats;
};

// Equal temperament from note 69 at 440 Hz: 12 steps up double the pitch, so 81 gives 880 and 84
// about 1046.5.
double Frequency(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Drops the fraction: 0.09 s would be 1984.5 samples and becomes 1984.
int Samples(double seconds) { return static_cast<int>(seconds * kRate); }

/// Soft square-ish notes with a short attack and release, as samples in -1..1.
std::vector<double> Voice(std::initializer_list<Note> notes, double bpm, double volume) {
    const double beat = 60.0 / bpm;
    std::size_t total = 0;
    for (const Note& n : notes) total += static_cast<std::size_t>(Samples(n.beats * beat));
    std::vector<double> out;
    out.reserve(total);
    for (const Note& n : notes) {
        const int count = Samples(n.beats * beat);
        const double f = n.midi > 0 ? Frequency(n.midi) : 0;
        for (int i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // Rises over 10 ms and falls over the last 30 ms, so a note starts at 0 and ends near
            // it; a jump there would be heard as a click.
            const double env = std::min(1.0, t / 0.01) * std::min(1.0, (count - i) / (0.03 * kRate));
            // Dividing by 1.3 keeps the tone and its fainter octave within -1..1. A rest has f = 0
            // and still adds its count of silent samples, which keeps the time.
            const double s = f > 0 ? (std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2 * f * t)) / 1.3 : 0;
            out.push_back(s * env * volume);
        }
    }
    return out;
}

std::shared_ptr<const SoundClip> Clip(std::string name, const std::vector<double>& samples) {
    auto clip = std::make_shared<SoundClip>();
    clip->name = std::move(name);
    clip->sampleRate = kRate;
    clip->samples.reserve(samples.size());
    // The clamp keeps loud sums from leaving the 16-bit range in the cast.
    for (double s : samples)
        clip->samples.push_back(static_cast<std::int16_t>(std::clamp(s, -1.0, 1.0) * 32767));
    return clip;
}

std::shared_ptr<const SoundClip> Melody(std::string name, std::initializer_list<Note> notes, double bpm,
                                        double volume) {
    return Clip(std::move(name), Voice(notes, bpm, volume));
}

/// A noise burst falling in pitch: the rocket bursting.
std::shared_ptr<const SoundClip> Noise(std::string name, double seconds, double volume) {
    // A fixed start makes the burst the same in each run. It must not be 0, because these shifts
    // and xors would then give 0 for ever.
    std::uint32_t state = 0x2545F491u;
    double low = 0;
    const int count = Samples(seconds);
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const double white = (state / 4294967295.0) * 2 - 1;
        // A low-pass filter: low moves towards the noise by the fraction k of the gap. k sinks
        // from 0.37 to about 0.02, so the high frequencies go first and the burst seems to fall in
        // pitch.
        const double k = 0.35 * (1.0 - static_cast<double>(i) / count) + 0.02;
        low += (white - low) * k;
        out.push_back(low * std::exp(-4.0 * i / count) * volume);
    }
    return Clip(std::move(name), out);
}

/// A struck tone that dies away: partials at the given multiples of the pitch, each quieter.
std::shared_ptr<const SoundClip> Strike(std::string name, double hertz, double seconds, double decay,
                                        std::initializer_list<double> partials, double volume) {
    const int count = Samples(seconds);
    std::vector<double> out(static_cast<std::size_t>(count));
    double weight = 1, sum = 0;
    for (double p : partials) {
        for (int i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The decay is multiplied by p, so higher partials die away sooner than the base tone.
            out[static_cast<std::size_t>(i)] += weight * std::sin(kTau * hertz * p * t) * std::exp(-decay * p * t);
        }
        // For three partials the weights are 1, 0.45 and 0.2025; dividing by their sum, 1.6525,
        // further down keeps the peak within volume. partials must hold at least one entry, or
        // that divisor is 0.
        sum += weight;
        weight *= 0.45;
    }
    for (int i = 0; i < count; ++i) {
        const double attack = std::min(1.0, i / (0.002 * kRate));  // no click at the start
        out[static_cast<std::size_t>(i)] *= attack * volume / sum;
    }
    return Clip(std::move(name), out);
}

}  // namespace

namespace Sounds {

std::shared_ptr<const SoundClip> MenuLoop() {
    // Sixteen beats with no rest at the end: the last notes lead back into the first, so the loop
    // plays on without a gap. A quiet bass of the same length lies under the tune.
    static auto clip = [] {
        std::vector<double> tune = Voice({{60, 1}, {64, 1}, {67, 1}, {72, 1}, {67, 1}, {64, 1}, {62, 2},
                                          {59, 1}, {62, 1}, {65, 1}, {71, 1}, {67, 2}, {64, 1}, {62, 1}},
                                         112, 0.22);
        const std::vector<double> bass = Voice({{48, 4}, {43, 4}, {41, 4}, {43, 4}}, 112, 0.12);
        // Note lengths are cut to whole samples one by one (a beat at 112 is 11812.5, taken as
        // 11812), so the two parts can differ by a few samples; the double bound stops at the
        // shorter one.
        for (std::size_t i = 0; i < tune.size() && i < bass.size(); ++i) tune[i] += bass[i];
        return Clip("menu loop", tune);
    }();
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
            // Dividing by 1.35 bounds the sum of the two sines by 1, so this cast needs no clamp.
            tick->samples.push_back(static_cast<std::int16_t>(s / 1.35 * env * 0.18 * 32767));
        }
        return std::shared_ptr<const SoundClip>(tick);
    }();
    return clip;
}

std::shared_ptr<const SoundClip> Click() {
    static auto clip = Strike("click", 1400, 0.05, 90, {1, 2.7}, 0.35);
    return clip;
}

std::shared_ptr<const SoundClip> LockedKnock() {
    static auto clip = [] {
        // Two dull knocks, the second lower: "no".
        const auto first = Strike("", 190, 0.09, 40, {1, 2.1}, 0.5);
        const auto second = Strike("", 150, 0.14, 30, {1, 2.1}, 0.5);
        std::vector<double> out(static_cast<std::size_t>(Samples(0.23)), 0.0);
        for (std::size_t i = 0; i < first->samples.size(); ++i) out[i] += first->samples[i] / 32767.0;
        // The second knock starts at 0.09 s, where the first one ends, and 0.09 + 0.14 fills the
        // 0.23 s buffer; the bound on gap + i guards against a sample too many from rounding.
        const auto gap = static_cast<std::size_t>(Samples(0.09));
        for (std::size_t i = 0; i < second->samples.size() && gap + i < out.size(); ++i)
            out[gap + i] += second->samples[i] / 32767.0;
        return Clip("locked knock", out);
    }();
    return clip;
}

std::shared_ptr<const SoundClip> StarPop(int star) {
    // Each star a step higher than the one before, like the panel's chime.
    static const std::shared_ptr<const SoundClip> pops[] = {
        Strike("star pop 1", Frequency(84), 0.45, 7, {1, 2, 3.01}, 0.3),
        Strike("star pop 2", Frequency(88), 0.45, 7, {1, 2, 3.01}, 0.3),
        Strike("star pop 3", Frequency(91), 0.55, 6, {1, 2, 3.01}, 0.3),
    };
    // Numbers outside 1..3 take the nearest pop: 0 gives the first, 7 the third.
    return pops[std::clamp(star, 1, 3) - 1];
}

}  // namespace Sounds
