// The effects: what the window draws around the rules, from records the scenes attach to objects.
//
// None of these records changes the game. Headless they are data that nobody draws; in a window
// (and in a screenshot) the backend draws them while the effects switch is on, and draws the same
// frame without them while it is off, so the two can be compared.
//
// [SECTION] The switch
// [SECTION] In the world: trail, shake, debris
// [SECTION] On the canvas: backdrops and widget motions
#pragma once

#include <array>
#include <cstddef>

#include "platform/engine/engine.h"

// [SECTION] The switch ---------------------------------------------------------------------------

/// Whether the backend draws the effects; on unless the command line or a benchmark turns them off.
bool EffectsOn();
void SetEffectsOn(bool on);

// [SECTION] In the world: trail, shake, debris ---------------------------------------------------

/// A trail of sparks where its object has been: it notes its object's world position every frame
/// while the renderer on the same object is drawn (an exhaust flame), and the backend draws each
/// note as a spark that drifts, shrinks and fades for `lifetime` seconds of game time.
class Trail : public Behaviour {
public:
    static constexpr std::size_t kMaxNotes = 48;
    /// One noted place, with the game time it was noted at.
    struct Note {
        Vec3 at;
        double time = 0;
    };

    Color hot{1, 0.95f, 0.7f, 1};    ///< a fresh spark
    Color cool{0.95f, 0.3f, 0.1f, 1};  ///< a spark about to go out
    float lifetime = 0.5f;             ///< seconds a spark lasts (at most kMaxNotes frames)
    float size = 0.26f;                ///< a fresh spark's half size, in world units
    float drift = 1.6f;                ///< world units a second a spark sinks behind its object

    void OnEnabled() override;
    void OnFrame() override;

    /// The notes, oldest first, that are younger than `lifetime` at `now`.
    template <class Visit>
    void ForEachLive(double now, Visit visit) const {
        for (std::size_t i = 0; i < count_; ++i) {
            const Note& n = notes_[(first_ + i) % kMaxNotes];
            if (now - n.time < lifetime) visit(n, i);
        }
    }
    std::size_t Count() const { return count_; }

private:
    std::array<Note, kMaxNotes> notes_{};
    std::size_t first_ = 0, count_ = 0;
};

/// Something that plays out for a while from the moment its object becomes active.
class TimedEffect : public Component {
public:
    double startedAt = -1;  ///< scaled game time at which its object became active

protected:
    void ActiveChanged(bool active) override;
};

/// Shakes the view of the world for a moment: a crash.
class CameraShake : public TimedEffect {
public:
    float seconds = 0.4f;
    float strength = 0.25f;  ///< world units of the first jolt; it dies away over `seconds`
};

/// Pieces flung out of the object's place that tumble and fall: what is left of a rocket.
class Debris : public TimedEffect {
public:
    int pieces = 14;
    float speed = 5;        ///< world units a second, the fastest piece's
    float gravity = 9;      ///< world units a second squared
    float lifetime = 1.6f;  ///< seconds before the last piece has faded
    float size = 0.16f;     ///< half the length of a piece, world units
    std::array<Color, 3> colors{{{0.9f, 0.15f, 0.15f, 1}, {0.95f, 0.95f, 0.95f, 1}, {1, 0.8f, 0.2f, 1}}};
};

// [SECTION] On the canvas: backdrops and widget motions -------------------------------------------

/// Marks a full-screen panel that stands in front of the world. While it is shown the world behind
/// it draws only its sky, its stars and its sparks (no obstacle shows through the panel), and with
/// the effects on the panel is drawn in these see-through colours instead of its own.
class Backdrop : public Component {
public:
    Color top{0.03f, 0.04f, 0.12f, 0.55f};
    Color bottom{0.03f, 0.04f, 0.12f, 0.8f};
};

/// How a widget's object, and every widget under it, comes in or is nudged: drawn moved, scaled
/// and faded while the motion plays. Only the drawing moves; taps find the widgets where they are.
/// Motions count unscaled time, so they also play on the pause screen.
class WidgetMotion : public Component {
public:
    enum class Kind {
        SlideIn,  ///< rises `distance` canvas pixels into place, fading in
        Pop,      ///< grows from nothing past its size and settles, about its own rect's centre
        Shake,    ///< shakes sideways by `distance` pixels, dying away; plays from Start()
    };
    Kind kind = Kind::SlideIn;
    float delay = 0;       ///< seconds before it starts; until then a SlideIn or Pop is not drawn
    float seconds = 0.6f;  ///< how long it plays
    float distance = 160;
    double startedAt = -1;  ///< unscaled time; a SlideIn or Pop sets it as its object becomes active

    /// Plays the motion from now (a Shake each time its widget is pressed).
    void Start();
    /// Where the motion stands at unscaled time `now`: 0 before it starts, 1 once it has played.
    float Progress(double now) const;

protected:
    void ActiveChanged(bool active) override;
};
