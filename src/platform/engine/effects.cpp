#include "platform/engine/effects.h"

#include <algorithm>

namespace {
bool gEffectsOn = true;
}  // namespace

bool EffectsOn() { return gEffectsOn; }

void SetEffectsOn(bool on) { gEffectsOn = on; }

// --- Trail ---------------------------------------------------------------------------------------

void Trail::OnEnabled() {
    // A trail switched off and on again starts afresh rather than joining two places with sparks.
    first_ = count_ = 0;
}

void Trail::OnFrame() {
    const Renderer* flame = Object().Get<Renderer>();
    if (flame && !flame->enabled) return;
    const double now = GetEngine().Time().time;
    // Paused, time stands still: a second note at the same moment would only pile sparks up.
    if (count_ > 0 && notes_[(first_ + count_ - 1) % kMaxNotes].time >= now) return;
    if (count_ == kMaxNotes) {
        first_ = (first_ + 1) % kMaxNotes;
        --count_;
    }
    notes_[(first_ + count_) % kMaxNotes] = {Object().transform().Position(), now};
    ++count_;
}

// --- Timed effects -------------------------------------------------------------------------------

void TimedEffect::ActiveChanged(bool active) {
    if (active) startedAt = GetEngine().Time().time;
}

// --- Widget motions ------------------------------------------------------------------------------

void WidgetMotion::Start() { startedAt = GetEngine().Time().unscaledTime; }

float WidgetMotion::Progress(double now) const {
    if (startedAt < 0) return kind == Kind::Shake ? 1.0f : 0.0f;
    if (seconds <= 0) return now >= startedAt + delay ? 1.0f : 0.0f;
    return std::clamp(static_cast<float>((now - startedAt - delay) / seconds), 0.0f, 1.0f);
}

void WidgetMotion::ActiveChanged(bool active) {
    if (active && kind != Kind::Shake) Start();
}
