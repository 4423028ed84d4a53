/*
 * Gives the menus their feedback: click and lock sounds, a shake, dimmed buttons and star chimes.
 * Presses arrive through a listener held while PressFeedback is enabled, whereas the dimmers and
 * the chime check their state every frame. Both dimmers go through DimmableButton, which keeps the
 * button's colours from creation. The sounds obey the stored audio setting, read anew each time.
 */
#include "ui/panel_feedback.h"

#include "core/game_constants.h"
#include "core/game_master.h"
#include "platform/engine/audio.h"
#include "platform/engine/effects.h"
#include "platform/store/settings.h"
#include "progress/stage_manager.h"
#include "ui/gui_manager.h"

namespace {

bool SoundOn() { return Settings().GetInt(GameConstants::PREF_AUDIO, 1) == 1; }

void Play(AudioSource* sound) {
    if (sound && sound->Object().ActiveInHierarchy()) sound->Play();
}

}  // namespace

// --- Press feedback ------------------------------------------------------------------------------

void PressFeedback::OnEnabled() {
    GetEngine().Widgets().SetPressListener([this](Widget& widget) { Pressed(widget); });
}

// The listener holds a bare pointer to this object, so it must be removed before the object can go
// away.
void PressFeedback::OnDisabled() { GetEngine().Widgets().SetPressListener(nullptr); }

void PressFeedback::Pressed(Widget& widget) {
    // Read after the press's handlers ran: switching the sound on is heard, switching it off is not.
    const bool sound = SoundOn();
    // Only buttons can be locked, and a lock child that is hidden counts as open, giving the
    // ordinary click.
    const SceneObject* lock = dynamic_cast<Button*>(&widget) ? widget.Object().FindChild(lockName) : nullptr;
    if (lock && lock->ActiveInHierarchy()) {
        // The shake does not depend on the sound setting, so a muted player still sees that the
        // button is locked.
        if (auto* shake = widget.Object().Get<WidgetMotion>(); shake && shake->kind == WidgetMotion::Kind::Shake)
            shake->Start();
        if (sound) Play(locked);
        return;
    }
    if (sound) Play(click);
}

// --- Page buttons and the marathon's lock --------------------------------------------------------

void DimmableButton::OnCreated() {
    if (const Button* button = Object().Get<Button>()) {
        face_ = button->color;
        caption_ = button->textColor;
    }
}

void DimmableButton::Dim(bool dimmed, float captionShade) {
    Button* button = Object().Get<Button>();
    if (!button) return;
    // Computed from the saved colours, never from the current ones, since Dim runs every frame: at
    // shade 0.5 a red of 0.8 stays at 0.4 instead of sinking further.
    button->color = dimmed ? Color{face_.r * shade, face_.g * shade, face_.b * shade, face_.a} : face_;
    button->textColor = dimmed ? Color{caption_.r, caption_.g, caption_.b, caption_.a * captionShade} : caption_;
}

void PageDimmer::OnFrame() {
    const GUIManager* gui = GUIManager::Instance();
    const GameMaster* hub = GameMaster::Instance();
    if (!gui || !hub || !hub->stageManager) return;
    // With three stages, the next button dims at StageIndex 3 and the other at 1.
    Dim(next ? gui->StageIndex >= hub->stageManager->GetMaxStages() : gui->StageIndex <= 1, shade);
}

void MarathonLock::OnFrame() {
    const GameMaster* hub = GameMaster::Instance();
    if (!hub || !hub->stageManager) return;
    // Must match the gate in OnPlayMarathonClick, which does the refusing; this only sets the
    // look.
    constexpr int kMarathonGate = 15;  // the levels of stage 1 a marathon needs open
    const bool locked = hub->stageManager->GetLevelsUnlocked(1) < kMarathonGate;
    Dim(locked, 0.6f);
    if (lock && lock->ActiveSelf() != locked) lock->SetActive(locked);
}

// --- Star chimes ---------------------------------------------------------------------------------

void StarChime::OnEnabled() { played_ = false; }

void StarChime::OnFrame() {
    if (played_) return;
    const WidgetMotion* pop = Object().Get<WidgetMotion>();
    if (!pop || pop->startedAt < 0) return;
    // A pop started at 10 with a delay of 0.4 chimes from 10.4 on.
    if (GetEngine().Time().unscaledTime < pop->startedAt + pop->delay) return;
    // Marked even when the sound is off, so switching it on later brings no late chime; enabling
    // the star again resets it.
    played_ = true;
    if (SoundOn()) Play(Object().Get<AudioSource>());
}
