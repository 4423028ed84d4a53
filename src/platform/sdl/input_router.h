// The window's input, free of SDL: where the canvas lies in the window, and what a press, a held
// key or the back button means for the game (a widget tap, a finger on a touch zone, an overlay).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"

/// Where the 720 x 1280 canvas lies in a window: centred, as large as fits, with bars beside.
struct Letterbox {
    float x = 0, y = 0;  ///< window pixels of the canvas's top-left corner
    float scale = 1;     ///< window pixels per canvas pixel
    int windowWidth = 0, windowHeight = 0;
};

/// The letterbox of the canvas in a window of this size (a degenerate size gives scale 0).
Letterbox FitCanvas(int windowWidth, int windowHeight);

/// A window point in canvas coordinates, and whether it lies on the canvas (not on a bar).
struct CanvasPoint {
    float x = 0, y = 0;
    bool inside = false;
};

/// The canvas point under a window pixel; outside points are kept as they are, not clamped.
CanvasPoint WindowToCanvas(const Letterbox& box, float windowX, float windowY);

/// The touch zones a key or a stick holds.
enum class ZoneSide { Left, Right };

/// Who holds a zone; each holds and lets go on its own, the zone's finger stays while any holds.
enum class ZoneHolder : std::uint8_t { ArrowKey, LetterKey, DPad, Stick };

/// Turns the window's presses, keys and buttons into the engine's taps, fingers and keys.
class InputRouter {
public:
    /// Touch-input finger ids of the held zones (the same the scripts use) and of the first pointer.
    static constexpr int kLeftZoneFinger = 1;
    static constexpr int kRightZoneFinger = 2;
    static constexpr int kPointerFingerBase = 100;

    explicit InputRouter(Engine& engine);
    ~InputRouter();
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    /// The engine that the window's input goes to from now on (a replay watched in the window
    /// has its own); what was held on the one before is let go there first.
    void Retarget(Engine& engine);
    Engine& Target() const { return *engine_; }

    /// The window's size in the units of its pointer events.
    void SetWindowSize(int width, int height);
    const Letterbox& Box() const { return box_; }

    /// A mouse button or a finger goes down at a window point. `pointer` tells pointers apart
    /// (0 the mouse, 1 and up the fingers of a touch screen; at most kMaxPointers).
    void PointerDown(int pointer, float windowX, float windowY);
    void PointerMove(int pointer, float windowX, float windowY);
    void PointerUp(int pointer);
    /// A key, the d-pad or the stick starts or stops holding a touch zone.
    void HoldZone(ZoneSide side, ZoneHolder holder, bool down);
    /// The back button was released: it takes a service's screen one step back (a board to the
    /// list of boards, else off the game), else goes to the widgets (which close an open list or
    /// answer a dialog) and through them to the game.
    void Back();
    /// Keys and pads on the menus: a move of the focus, and a press of the focused widget. Over
    /// the games service's screens a move walks the list of boards and a press opens the board
    /// (elsewhere it goes back); over the interstitial a press closes it and a move does nothing.
    void MoveFocus(FocusMove move);
    void Press();
    /// A shortcut key reaches the game; over a service's screen only mute does.
    void Shortcut(Key key);
    /// A key of the keyboard went down (not a repeat) or up; `key` is any number that tells keys
    /// apart. One that goes down while nothing shown can take the focus (a flight) is held from
    /// the flight: until it is released its repeats move no focus on the screens that follow.
    void KeyChanged(int key, bool down);
    /// A key's move of the focus: as MoveFocus, unless it is a repeat of a key held from the flight.
    void KeyMovesFocus(int key, FocusMove move, bool repeat);
    /// Whether a text field is being edited: then keys are for it, not for the game or the focus.
    bool Editing() const;
    /// Typed text and the keys of an edit, for the text field being edited.
    void Text(std::string typed);
    void Edit(EditKey key);
    /// The window lost the focus: every finger and held zone is let go, and the game hears pause.
    void FocusLost();
    /// The last canvas point the mouse was over, for hover highlights.
    CanvasPoint Hover() const { return hover_; }

    static constexpr int kMaxPointers = 16;

private:
    struct Pointer {
        bool down = false;
        bool finger = false;  // false: it went to a widget or an overlay and steers nothing
    };
    void SetZone(ZoneSide side, bool held);
    /// Whether an overlay of a service took the press (and swallowed it).
    bool PressOverlay(CanvasPoint p);
    /// Closes a service's screen over the game; false when none is open.
    bool CloseOverlay();

    /// Lets go of every pointer and held zone, as the window losing the focus does.
    void ReleaseAll();

    Engine* engine_;
    Letterbox box_;
    CanvasPoint hover_;
    std::array<Pointer, kMaxPointers> pointers_{};
    std::array<std::uint8_t, 2> holders_{};  // per side, a bit per ZoneHolder
    std::vector<int> heldFromFlight_;        // keys down since a flight, not yet released
};
