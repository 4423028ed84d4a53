// What the panels give back when they are used: a click for every press, a shake and a knock for a
// locked level, dimmed page buttons where the pages end, and a chime for each star of a win.
#pragma once

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"

class AudioSource;

/// Answers every press of a button, toggle or pop-up list with a click; a press on a level that is
/// still locked (its lock is shown) shakes the level's button and knocks instead. Sounds play under
/// the sound switch, as the game's other sounds do.
class PressFeedback : public Behaviour {
public:
    AudioSource* click = nullptr;
    AudioSource* locked = nullptr;
    std::string lockName = "lock";  ///< the child of a level button shown while the level is locked

    void OnEnabled() override;
    void OnDisabled() override;

private:
    void Pressed(Widget& widget);
};

/// A button's face and caption as built, dimmed on demand by what derives from it.
class DimmableButton : public Behaviour {
public:
    float shade = 0.45f;  ///< what the face's colour is multiplied by while dimmed

    void OnCreated() override;

protected:
    /// Dims the button (its caption's alpha times captionShade) or gives it its own colours back.
    void Dim(bool dimmed, float captionShade);

private:
    Color face_, caption_;
};

/// Dims a stage page button while there is no page its way: PreviousPage on the first stage,
/// NextPage on the last. The button still takes presses, as the page rules want.
class PageDimmer : public DimmableButton {
public:
    bool next = false;  ///< the button turns to the next page (else to the previous one)

    void OnFrame() override;
};

/// Draws the MARATHON button as locked while fewer levels of stage 1 are open than a marathon
/// needs: its face dimmed and its lock shown. The button still takes presses, which show the notice.
class MarathonLock : public DimmableButton {
public:
    SceneObject* lock = nullptr;  ///< shown while locked

    void OnFrame() override;
};

/// Plays the sound on its object once the star's pop-in (its WidgetMotion) begins, each time the
/// star is shown; under the sound switch.
class StarChime : public Behaviour {
public:
    void OnEnabled() override;
    void OnFrame() override;

private:
    bool played_ = false;
};
